#include "editing/ShareUpload.h"

#include "common/Paths.h"
#include "common/StormError.h"
#include "common/TextFile.h"
#include "common/UserText.h"
#include "common/MakerServer.h"
#include "common/ZipArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QHash>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace ShareUpload {

namespace {

// One line in GBK; characters without a GBK code become "?", one per character.
QByteArray gbkLine(const QString &line)
{
    QStringEncoder encoder("GBK");
    QByteArray bytes = encoder.encode(line);
    if (!encoder.hasError())
        return bytes;
    bytes.clear();
    for (qsizetype i = 0; i < line.size(); ++i) {
        qsizetype length = 1;
        if (line.at(i).isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate())
            length = 2;
        QStringEncoder one("GBK");
        const QByteArray encoded = one.encode(QStringView(line).mid(i, length));
        bytes += one.hasError() || encoded.isEmpty() ? QByteArray("?") : encoded;
        i += length - 1;
    }
    return bytes;
}

} // namespace

QString uploadPath()
{
    return MakerServer::uploadPath();
}

QUrl uploadUrlFor(const QString &serverBase)
{
    return MakerServer::uploadUrl(QUrl(serverBase.trimmed()));
}

QUrl defaultUploadUrl()
{
    return MakerServer::uploadUrl();
}

QString shareFolderPrefix()
{
    return QStringLiteral("formula_share-");
}

QString infoFileName()
{
    return QStringLiteral("信息.txt");
}

QStringList infoLines(const QString &memo, const QString &source, const QStringList &userFormulaLines)
{
    QStringList lines;
    lines << QStringLiteral("手机=") << QStringLiteral("留言=") + memo << QStringLiteral("出处=") + source;
    lines << userFormulaLines;
    return lines;
}

void writeInfoFile(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += gbkLine(line) + "\r\n";
    TextFile::writeBytes(path, bytes);
}

qint64 attachmentBytes(const QStringList &paths)
{
    // The archive holds one file per name, the last of the list.
    QHash<QString, qint64> sizes;
    for (const QString &path : paths) {
        const QFileInfo source(path);
        if (source.exists() && source.isFile())
            sizes.insert(source.fileName(), source.size());
    }
    qint64 total = 0;
    for (const qint64 size : std::as_const(sizes))
        total += size;
    return total;
}

void copyAttachments(const QString &folder, const QStringList &paths)
{
    const qint64 total = attachmentBytes(paths);
    if (total > maxAttachmentBytes)
        throw StormError(QStringLiteral("附件共 %1 MB，超过了分享的上限 %2 MB，无法分享。请删去或压缩部分附件后再试。")
                             .arg(QString::number(double(total) / (1024 * 1024), 'f', 1))
                             .arg(maxAttachmentBytes / (1024 * 1024)));
    const QString target = Paths::withTrailingSeparator(folder);
    for (const QString &path : paths) {
        const QFileInfo source(path);
        // The user may have deleted or moved the file since adding it to the list.
        if (!source.exists() || !source.isFile())
            continue;
        const QString copy = target + source.fileName();
        if (QFileInfo::exists(copy) && !QFile::remove(copy))
            throw StormError(QStringLiteral("无法替换文件：%1").arg(QDir::toNativeSeparators(copy)));
        QFile file(path);
        if (!file.copy(copy))
            throw StormError(QStringLiteral("无法复制附件：%1（%2）")
                                 .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}

QString randomArchiveName()
{
    return QString::number(QRandomGenerator::global()->bounded(1000, 9999)) + QStringLiteral(".zip");
}

void createArchive(const QString &folder, const QString &zipPath)
{
    const QDir root(folder);
    const QString archive = QFileInfo(zipPath).absoluteFilePath();
    QStringList names;
    QDirIterator it(root.absolutePath(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).absoluteFilePath() != archive)
            names << root.relativeFilePath(path);
    }
    names.sort();
    QList<ZipArchive::FileSource> files;
    for (const QString &name : std::as_const(names))
        files.append({QDir::fromNativeSeparators(name), root.absoluteFilePath(name)});
    ZipArchive::packFiles(files, zipPath);
}

QByteArray userAgent()
{
    return QByteArrayLiteral("StormCalc/" STORM_VERSION_TEXT);
}

QString answerCutNote()
{
    return QStringLiteral("\n\n（服务器的回复超过 %1 KB，其余部分未显示。）").arg(maxAnswerBytes / 1024);
}

namespace {

// The first `limit` bytes of a UTF-8 text at most, ending before a character that would
// be cut.
QByteArray utf8Prefix(const QByteArray &bytes, qsizetype limit)
{
    if (bytes.size() <= limit)
        return bytes;
    qsizetype end = limit;
    // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
    while (end > 0 && (uchar(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    return bytes.left(end);
}

} // namespace

QString UploadShareZip(const QString &zipPath, const QUrl &url, int connectTimeout, int responseTimeout)
{
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly))
        throw StormError(QStringLiteral("无法读取文件：%1（%2）").arg(QDir::toNativeSeparators(zipPath), file.errorString()));
    if (file.size() > maxArchiveBytes)
        throw StormError(QStringLiteral("分享的压缩包超过 %1 MB，无法上传。请删去或压缩部分附件后再试。")
                             .arg(maxArchiveBytes / (1024 * 1024)));
    const QByteArray archive = file.readAll();
    file.close();

    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/zip"));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(QFileInfo(zipPath).fileName()));
    part.setBody(archive);
    form->append(part);

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    // The answer to this very request is what the user sees, a redirect page included.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(manager.post(request, form));
    form->setParent(reply.get());

    enum class Timeout { None, Connect, Response };
    Timeout timedOut = Timeout::None;
    bool connected = false;
    QEventLoop loop;
    QTimer connectTimer;
    QTimer responseTimer;
    connectTimer.setSingleShot(true);
    responseTimer.setSingleShot(true);
    QObject::connect(&connectTimer, &QTimer::timeout, &loop, [&] {
        timedOut = Timeout::Connect;
        reply->abort();
    });
    QObject::connect(&responseTimer, &QTimer::timeout, &loop, [&] {
        timedOut = Timeout::Response;
        reply->abort();
    });
    // Any traffic shows the connection stands; from then on the answer has its own
    // time-out, counted from the last byte that moved either way.
    auto traffic = [&] {
        if (!connected) {
            connected = true;
            connectTimer.stop();
        }
        responseTimer.start(responseTimeout);
    };
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &loop, [&](qint64 sent, qint64) {
        if (sent > 0)
            traffic();
    });
    QObject::connect(reply.get(), &QNetworkReply::requestSent, &loop, traffic);
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, traffic);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, traffic);
    // The answer is taken as it comes, and no more of it than is ever shown: a server (or
    // something posing as one) that sends without end stops being read at the limit.
    QByteArray answer;
    bool cut = false;
    auto take = [&] {
        if (cut)
            return;
        answer += reply->read(maxAnswerBytes + 1 - answer.size());
        if (answer.size() > maxAnswerBytes) {
            cut = true;
            reply->abort();
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connectTimer.start(connectTimeout);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    connectTimer.stop();
    responseTimer.stop();

    if (cut)
        return QString::fromUtf8(utf8Prefix(answer, maxAnswerBytes)) + answerCutNote();
    switch (timedOut) {
    case Timeout::Connect:
        throw StormError(QStringLiteral("连接服务器超时（%1毫秒）：%2").arg(connectTimeout).arg(url.host()));
    case Timeout::Response:
        throw StormError(QStringLiteral("等待服务器响应超时（%1毫秒）：%2").arg(responseTimeout).arg(url.host()));
    case Timeout::None:
        break;
    }
    // An HTTP status means the server answered; its body is the answer whatever the status.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() && reply->error() != QNetworkReply::NoError)
        throw StormError(QStringLiteral("无法连接服务器：%1")
                             .arg(UserText::NetworkFailure(reply->error(), url, reply->errorString())));
    take();
    if (cut)
        return QString::fromUtf8(utf8Prefix(answer, maxAnswerBytes)) + answerCutNote();
    return QString::fromUtf8(answer);
}

QString shareFormula(const ShareRequest &request)
{
    // A folder of our own, made afresh under a name nobody can know beforehand and open to
    // this user only (mkdtemp): nothing that anyone placed in the shared temporary folder
    // can stand in for it. It goes, with everything in it, when the share ends, also when a
    // step throws; links inside are removed, never followed.
    QTemporaryDir share(Paths::withTrailingSeparator(QDir::tempPath()) + shareFolderPrefix() + QStringLiteral("XXXXXX"));
    if (!share.isValid())
        throw StormError(QStringLiteral("无法创建临时文件夹：%1（%2）")
                             .arg(QDir::toNativeSeparators(QDir::tempPath()), share.errorString()));
    const QString folder = Paths::withTrailingSeparator(share.path());

    writeInfoFile(folder + infoFileName(), infoLines(request.memo, request.source, request.userFormulaLines));
    copyAttachments(folder, request.attachments);
    const QString zipPath = folder + randomArchiveName();
    createArchive(folder, zipPath);
    return UploadShareZip(zipPath, request.url);
}

} // namespace ShareUpload
