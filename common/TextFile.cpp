/*
 * Reads and writes line-based text files: tryReadBytes fetches the bytes, decode() takes the
 * encoding from the byte-order mark and splits the lines, while encode() joins lines with CR LF
 * and writeBytes stores the result through AtomicFile. The throwing readers wrap the try functions
 * and turn Unreadable into a StormError carrying the reason; Missing becomes std::nullopt, or an
 * error of its own in read(). A Content that was read can be handed back to write() to keep its
 * encoding. readAtMost stands apart: it reads through QFile with a size cap and does no decoding.
 */
#include "common/TextFile.h"

#include "common/AtomicFile.h"

#include "common/StormError.h"
#include "common/UserText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace TextFile {

namespace {

const QByteArray utf8Mark("\xEF\xBB\xBF", 3);
const QByteArray utf16LeMark("\xFF\xFE", 2);
const QByteArray utf16BeMark("\xFE\xFF", 2);

QByteArray markOf(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8Bom: return utf8Mark;
    case Encoding::Utf16LeBom: return utf16LeMark;
    case Encoding::Utf16BeBom: return utf16BeMark;
    case Encoding::Gbk: break;
    }
    return {};
}

QStringConverter::Encoding qtEncodingOf(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf16LeBom: return QStringConverter::Utf16LE;
    case Encoding::Utf16BeBom: return QStringConverter::Utf16BE;
    default: return QStringConverter::Utf8;
    }
}

QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

Encoding detectEncoding(const QByteArray &bytes)
{
    if (bytes.startsWith(utf8Mark))
        return Encoding::Utf8Bom;
    if (bytes.startsWith(utf16LeMark))
        return Encoding::Utf16LeBom;
    if (bytes.startsWith(utf16BeMark))
        return Encoding::Utf16BeBom;
    // Any bytes without one of the three marks, the empty file included, are taken as GBK.
    return Encoding::Gbk;
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar ch = text.at(i);
        if (ch != u'\r' && ch != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // A CR directly followed by LF is one line end: "a\r\n\rb" gives "a", "", "b", the lone CR
        // making the empty line.
        if (ch == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

Content decode(const QByteArray &bytes)
{
    Content content;
    content.encoding = detectEncoding(bytes);
    // Drops exactly the mark's bytes; markOf gives an empty array for Gbk, so nothing is removed
    // then.
    const QByteArray body = bytes.mid(markOf(content.encoding).size());
    QString text;
    if (content.encoding == Encoding::Gbk) {
        QStringDecoder decoder("GBK");
        text = decoder.decode(body);
    } else {
        // The mark is already gone; a second one belongs to the text and must come back
        // when the file is written again (the decoder would otherwise drop it).
        QStringDecoder decoder(qtEncodingOf(content.encoding), QStringConverter::Flag::ConvertInitialBom);
        text = decoder.decode(body);
    }
    content.lines = splitLines(text);
    return content;
}

std::optional<QByteArray> encode(const QStringList &lines, Encoding encoding)
{
    QString text;
    qsizetype length = 0;
    // Two extra characters per line for CR LF, so the text is built with one allocation.
    for (const QString &line : lines)
        length += line.size() + 2;
    text.reserve(length);
    for (const QString &line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }

    QByteArray bytes = markOf(encoding);
    if (encoding == Encoding::Gbk) {
        QStringEncoder encoder("GBK");
        bytes += encoder.encode(text);
        // The code page cannot hold every character; writing "?" in its place would
        // silently change the user's text, so the caller reports it instead.
        if (encoder.hasError())
            return std::nullopt;
        // A text whose GBK bytes begin like a byte-order mark ("锘" and a character led by
        // BF for UTF-8; the code page's U+F8F5 (byte FF) and a character led by FE for
        // UTF-16 little-endian) would read back in that encoding and lose every line; it is
        // written as UTF-8 with its mark, which reads back as the same lines.
        if (detectEncoding(bytes) != Encoding::Gbk)
            return encode(lines, Encoding::Utf8Bom);
    } else {
        // No encoder error is checked here, so this branch never returns std::nullopt; the Utf8Bom
        // call from the GBK branch ends here and cannot recurse again.
        QStringEncoder encoder(qtEncodingOf(encoding));
        bytes += encoder.encode(text);
    }
    return bytes;
}

void removeStrayTemporaries(const QString &path)
{
    AtomicFile::removeStrayTemporaries(path);
}

ReadStatus tryReadBytes(const QString &path, QByteArray &bytes, QString *reason)
{
    if (path.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("没有给出文件名");
        return ReadStatus::Unreadable;
    }
    // Stray temporaries are removed before the path is examined, even when it then turns out
    // missing or unreadable.
    removeStrayTemporaries(path);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return ReadStatus::Missing;
    if (info.isDir()) {
        if (reason)
            *reason = QStringLiteral("这是一个文件夹");
        return ReadStatus::Unreadable;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = UserText::FileFailure(file.errorString());
        // A dangling link or a file removed in between counts as missing.
        return QFileInfo::exists(path) ? ReadStatus::Unreadable : ReadStatus::Missing;
    }
    // readAll gives no failure of its own, so the device's error state is checked after it.
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (reason)
            *reason = UserText::FileFailure(file.errorString());
        return ReadStatus::Unreadable;
    }
    return ReadStatus::Ok;
}

ReadStatus tryRead(const QString &path, Content &content, QString *reason)
{
    QByteArray bytes;
    const ReadStatus status = tryReadBytes(path, bytes, reason);
    if (status == ReadStatus::Ok)
        content = decode(bytes);
    return status;
}

std::optional<QByteArray> readBytesIfExists(const QString &path)
{
    QByteArray bytes;
    QString reason;
    switch (tryReadBytes(path, bytes, &reason)) {
    case ReadStatus::Ok: return bytes;
    case ReadStatus::Missing: return std::nullopt;
    case ReadStatus::Unreadable: break;
    }
    // Each Unreadable path of tryReadBytes sets the reason, so the message always carries a cause.
    throw StormError(QStringLiteral("无法读取文件：%1（%2）").arg(shownPath(path), reason));
}

std::optional<Content> readIfExists(const QString &path)
{
    Content content;
    QString reason;
    switch (tryRead(path, content, &reason)) {
    case ReadStatus::Ok: return content;
    case ReadStatus::Missing: return std::nullopt;
    case ReadStatus::Unreadable: break;
    }
    throw StormError(QStringLiteral("无法读取文件：%1（%2）").arg(shownPath(path), reason));
}

Content read(const QString &path)
{
    // Missing, which readIfExists returns as std::nullopt, becomes its own error here; Unreadable
    // has already thrown.
    std::optional<Content> content = readIfExists(path);
    if (!content)
        throw StormError(QStringLiteral("文件不存在：%1").arg(shownPath(path)));
    return *content;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    // fail always throws, so each call to it ends writeBytes.
    const auto fail = [&path](const QString &reason) {
        throw StormError(QStringLiteral("无法写入文件：%1（%2）").arg(shownPath(path), reason));
    };
    // A folder at the path is refused before AtomicFile is opened, with a wording of its own.
    if (QFileInfo(path).isDir())
        fail(QStringLiteral("同名的文件夹已存在"));
    AtomicFile file(path);
    if (!file.open())
        fail(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        // The reason is taken from the device before cancel() is called, so it describes the
        // failed write.
        const QString reason = UserText::FileFailure(file.device()->errorString());
        file.cancel();
        fail(reason);
    }
    if (!file.commit())
        fail(file.errorString());
}

void write(const QString &path, const QStringList &lines, Encoding encoding)
{
    const std::optional<QByteArray> bytes = encode(lines, encoding);
    if (!bytes)
        throw StormError(QStringLiteral("无法写入文件：%1（文字中有 GBK 编码无法表示的字符）").arg(shownPath(path)));
    writeBytes(path, *bytes);
}

void write(const QString &path, const Content &content)
{
    write(path, content.lines, content.encoding);
}

void writeNew(const QString &path, const QStringList &lines)
{
    // GBK is asked for, but encode() writes UTF-8 with a mark instead when the GBK bytes would
    // read back as a marked file.
    write(path, lines, Encoding::Gbk);
}

bool readAtMost(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *reason)
{
    // Emptied first, so a caller sees no bytes after any failure.
    bytes->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = UserText::FileFailure(file.errorString());
        return false;
    }
    // One byte past the limit is read so the caller can tell: with maxBytes 10, getting 11 bytes
    // back means the source holds more than 10.
    const qint64 limit = maxBytes + 1;
    while (bytes->size() < limit) {
        // Chunks of at most 64 KiB and never more than what is left to the limit, so the total
        // never passes maxBytes + 1.
        const QByteArray chunk = file.read(std::min<qint64>(limit - bytes->size(), 1 << 16));
        // An empty chunk is either the end of the data or a failure; only the device's error state
        // tells them apart.
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError) {
                *reason = UserText::FileFailure(file.errorString());
                bytes->clear();
                return false;
            }
            break;
        }
        bytes->append(chunk);
    }
    return true;
}

} // namespace TextFile
