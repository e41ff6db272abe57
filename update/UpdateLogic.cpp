/*
 * Holds the update rules that work on text alone: it splits and decodes the server's version
 * answer, compares version numbers as exact decimals, checks the server and package addresses
 * against the configured base, judges the relative paths a package names, and reads file lists.
 * The anonymous helpers stay internal: parseDecimal and compareMagnitude serve compareDecimal, and
 * effectivePort serves checkedServerUrl. The install path runs in a fixed order: planInstall fills
 * a plan and a list of dropped lines, and checkPlan must then see both before anything on disk
 * changes. No state is shared between calls.
 */
#include "update/UpdateLogic.h"

#include "common/StormError.h"
#include "common/TextFile.h"

#include <QFile>
#include <QHostAddress>
#include <QStringDecoder>

#include <algorithm>

namespace UpdateLogic {

namespace {

// A decimal number split into its parts, without leading zeros of the integer part and
// trailing zeros of the fraction, so that equal values have equal parts.
struct Decimal {
    // After parseDecimal, integer is empty for values below one: "007.50" gives integer "7" and
    // fraction "5", while ".5" gives integer "" and fraction "5".
    bool negative = false;
    QString integer;
    QString fraction;
};

bool isAsciiDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

// Reads an optional sign, then digits, then an optional "." with more digits, and counts the
// digits of both parts. "1." is accepted with an empty fraction, but ".", "+" and "" have no digit
// and throw. "-00.0" normalises to an empty integer and fraction, so its sign is reset.
Decimal parseDecimal(const QString &text)
{
    const auto fail = [&text]() {
        return StormError(QStringLiteral("版本号“%1”不是有效的数字").arg(text));
    };
    Decimal d;
    qsizetype i = 0;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        d.negative = text.at(i) == u'-';
        ++i;
    }
    qsizetype digits = 0;
    while (i < text.size() && isAsciiDigit(text.at(i))) {
        d.integer.append(text.at(i++));
        ++digits;
    }
    if (i < text.size() && text.at(i) == u'.') {
        ++i;
        while (i < text.size() && isAsciiDigit(text.at(i))) {
            d.fraction.append(text.at(i++));
            ++digits;
        }
    }
    // The i check rejects anything left unread, such as "2.3a", a second ".", or a leading or
    // trailing blank.
    if (digits == 0 || i != text.size())
        throw fail();
    while (d.integer.startsWith(u'0'))
        d.integer.remove(0, 1);
    while (d.fraction.endsWith(u'0'))
        d.fraction.chop(1);
    if (d.integer.isEmpty() && d.fraction.isEmpty())
        d.negative = false; // -0 equals 0
    return d;
}

// Compares the magnitudes of two normalised decimals.
int compareMagnitude(const Decimal &a, const Decimal &b)
{
    // With leading zeros stripped, a longer integer part means a larger magnitude, and an empty
    // one is below any other. Equal-length ASCII digit strings then compare in numeric order.
    if (a.integer.size() != b.integer.size())
        return a.integer.size() < b.integer.size() ? -1 : 1;
    if (const int c = a.integer.compare(b.integer))
        return c < 0 ? -1 : 1;
    // A missing fraction digit counts as '0'. For "2.4" against "2.32", the integers are equal and
    // the first fraction digits are '4' against '3', so the result is 1. For "2.3" against "2.32",
    // the second digits are '0' against '2', so the result is -1.
    const qsizetype n = qMax(a.fraction.size(), b.fraction.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QChar x = i < a.fraction.size() ? a.fraction.at(i) : QChar(u'0');
        const QChar y = i < b.fraction.size() ? b.fraction.at(i) : QChar(u'0');
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

int effectivePort(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == u"https" ? 443 : scheme == u"http" ? 80 : -1);
}

} // namespace

QString programVersion()
{
    return QStringLiteral(STORM_VERSION_TEXT);
}

QStringList splitAnswer(const QString &text)
{
    const qsizetype marker = text.indexOf(QLatin1String("@@@@"));
    QString rest = marker < 0 ? QString() : text.left(marker);
    rest.replace(QLatin1String("\r\n"), QLatin1String("|"));

    QStringList fields;
    qsizetype i = 0;
    const qsizetype n = rest.size();
    while (i < n) {
        QString field;
        // Characters after the closing quote, up to the next "|", still join the field: "\"a|b\"c"
        // gives "a|bc". An unclosed quote takes the rest of the text.
        if (rest.at(i) == u'"') {
            ++i;
            while (i < n) {
                if (rest.at(i) == u'"') {
                    if (i + 1 < n && rest.at(i + 1) == u'"') {
                        field.append(u'"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.append(rest.at(i++));
            }
        }
        while (i < n && rest.at(i) != u'|')
            field.append(rest.at(i++));
        fields.append(field);
        if (i < n) {
            ++i; // the "|"
            // A "|" in the middle starts another field, even an empty one; one at the very
            // end (the line end before the marker) does not.
        }
    }
    return fields;
}

VersionAnswer parseVersionAnswer(const QByteArray &body)
{
    // The byte-order mark is removed from the bytes before decoding, so it never reaches the first
    // field.
    QByteArray bytes = body;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw StormError(QStringLiteral("服务器的回答不是UTF-8文本"));

    const QStringList fields = splitAnswer(text);
    if (fields.size() < 2)
        throw StormError(QStringLiteral("服务器的回答不完整：缺少版本号或升级包地址"));
    VersionAnswer answer;
    answer.version = fields.at(0).trimmed();
    answer.packageUrl = fields.at(1).trimmed();
    // Note fields are kept untrimmed, so their blanks survive.
    for (qsizetype i = 2; i < fields.size(); ++i)
        answer.notes += fields.at(i) + QLatin1String("\r\n");
    return answer;
}

int compareDecimal(const QString &a, const QString &b)
{
    const Decimal x = parseDecimal(a);
    const Decimal y = parseDecimal(b);
    // The signs can be compared first because parseDecimal never leaves zero negative. For two
    // negatives the magnitude order flips: -3 against -2 gives -1.
    if (x.negative != y.negative)
        return x.negative ? -1 : 1;
    const int magnitude = compareMagnitude(x, y);
    return x.negative ? -magnitude : magnitude;
}

bool isNewerVersion(const QString &serverVersion, const QString &ownVersion)
{
    return compareDecimal(serverVersion, ownVersion) > 0;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // A string that is no IP literal gives a null address, so host names other than "localhost"
    // are not resolved and count as not loopback.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

void checkServerBase(const QUrl &base)
{
    const QString shown = base.toDisplayString();
    if (!base.isValid() || base.isRelative() || base.host().isEmpty())
        throw StormError(QStringLiteral("软件官网的地址无效：%1").arg(shown));
    if (!base.userInfo().isEmpty())
        throw StormError(QStringLiteral("软件官网的地址不能带用户名或密码：%1").arg(shown));
    const QString scheme = base.scheme().toLower();
    if (scheme == u"https")
        return;
    if (scheme == u"http" && isLoopbackHost(base.host()))
        return;
    throw StormError(QStringLiteral("软件官网的地址必须使用https：%1").arg(shown));
}

QUrl checkedServerUrl(const QString &address, const QUrl &base)
{
    const QString text = address.trimmed();
    // The address's own form is checked before the base, so a broken address is reported even when
    // the base is also wrong. Only scheme, host and port must match the base; any path on that
    // origin passes.
    const QUrl url(text, QUrl::TolerantMode);
    if (text.isEmpty() || !url.isValid() || url.isRelative() || url.host().isEmpty())
        throw StormError(QStringLiteral("升级包的地址无效：%1").arg(text));
    checkServerBase(base);
    if (!url.userInfo().isEmpty())
        throw StormError(QStringLiteral("升级包的地址不能带用户名或密码：%1").arg(text));
    if (url.scheme().compare(base.scheme(), Qt::CaseInsensitive) != 0
        || url.host().compare(base.host(), Qt::CaseInsensitive) != 0 || effectivePort(url) != effectivePort(base))
        throw StormError(QStringLiteral("升级包不在软件官网（%1）上：%2").arg(base.toDisplayString(), text));
    return url;
}

QUrl signatureUrl(const QString &packageAddress, const QUrl &base)
{
    return checkedServerUrl(packageAddress.trimmed() + QLatin1String(".sig"), base);
}

QString normalizePath(const QString &path)
{
    QString result = path;
    result.replace(u'\\', u'/');
    return result;
}

bool isSafeRelativePath(const QString &path, QString *reason)
{
    const auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    // Control characters are tested on the raw text, and the structure on the normalised one.
    // "res\..\x" becomes "res/../x" and fails at "..". "a//b" fails on an empty part, and "C:x"
    // fails on the colon.
    if (path.isEmpty())
        return refuse(QStringLiteral("空的文件名"));
    if (path.size() > maxPathLength)
        return refuse(QStringLiteral("文件名过长"));
    for (const QChar ch : path) {
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F)
            return refuse(QStringLiteral("文件名含有控制字符"));
    }
    const QString normal = normalizePath(path);
    if (normal.startsWith(u'/'))
        return refuse(QStringLiteral("绝对路径"));
    if (normal.contains(u':'))
        return refuse(QStringLiteral("带盘符或冒号的路径"));
    const QStringList parts = normal.split(u'/');
    for (const QString &part : parts) {
        if (part.isEmpty())
            return refuse(QStringLiteral("路径中有空的部分"));
        if (part == u"." || part == u"..")
            return refuse(QStringLiteral("路径指向上级文件夹"));
        if (part.endsWith(u'.') || part.endsWith(u' '))
            return refuse(QStringLiteral("路径的一部分以点或空格结尾"));
    }
    return true;
}

QStringList parseFileList(const QByteArray &bytes)
{
    QStringList lines;
    for (const QString &line : TextFile::decode(bytes).lines) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines;
}

QByteArray builtInFileListBytes()
{
    QFile file(QStringLiteral(":/UPDATEINI"));
    // When the resource cannot be opened, the result is empty bytes, and builtInFileList then
    // yields no lines.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QStringList builtInFileList()
{
    return parseFileList(builtInFileListBytes());
}

bool isProgramFileName(const QString &path)
{
    // Only the ending counts: "A.EXE" is a program, "a.exe.txt" is not.
    return path.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive);
}

QList<InstallStep> planInstall(const QStringList &updateIniLines, const QSet<QString> &unpacked,
                               const QSet<QString> &executables, QList<DroppedLine> *dropped)
{
    QList<InstallStep> steps;
    QSet<QString> planned;
    const auto drop = [dropped](const QString &line, const QString &reason) {
        if (dropped)
            dropped->append(DroppedLine{line, reason});
    };
    for (const QString &line : updateIniLines) {
        // Lines are deduplicated after normalising, so "res\a" and "res/a" are one step. The
        // second is skipped silently and never lands in dropped. A dropped entry keeps the trimmed
        // original text, not the normalised path.
        const QString path = normalizePath(line.trimmed());
        if (path.isEmpty() || planned.contains(path))
            continue;
        QString reason;
        if (!isSafeRelativePath(path, &reason)) {
            drop(line.trimmed(), reason);
            continue;
        }
        if (!unpacked.contains(path)) {
            drop(line.trimmed(), QStringLiteral("升级包中没有这个文件"));
            continue;
        }
        planned.insert(path);
        steps.append(InstallStep{path, isProgramFileName(path) || executables.contains(path)});
    }
    return steps;
}

void checkPlan(const QList<InstallStep> &plan, const QList<DroppedLine> &dropped)
{
    // Dropped lines are checked before emptiness, so a list whose every line was dropped reports
    // the first dropped line, not "no files".
    if (!dropped.isEmpty()) {
        const DroppedLine &first = dropped.first();
        throw StormError(QStringLiteral("升级包的update.ini中有无法安装的文件，已拒绝安装：%1（%2）")
                             .arg(first.line, first.reason));
    }
    if (plan.isEmpty())
        throw StormError(QStringLiteral("升级包的update.ini中没有列出任何文件，已拒绝安装"));
    if (std::none_of(plan.cbegin(), plan.cend(), [](const InstallStep &step) { return step.start; }))
        throw StormError(QStringLiteral("升级包的update.ini中没有要启动的程序，已拒绝安装"));
}

} // namespace UpdateLogic
