#include "calc/RunoffCapture.h"

#include "common/Numbers.h"
#include "common/StormError.h"
#include "common/TextDecode.h"
#include "common/TextFile.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <optional>

namespace RunoffCapture {

namespace {

// At most this many lines are named in one message; the rest are counted.
constexpr int namedLinesAtMost = 10;

QString joinLines(const QList<int> &lineNumbers)
{
    QStringList parts;
    for (int i = 0; i < lineNumbers.size() && i < namedLinesAtMost; ++i)
        parts << QString::number(lineNumbers.at(i));
    QString text = parts.join(QStringLiteral("、"));
    if (lineNumbers.size() > namedLinesAtMost)
        text += QStringLiteral(" 等%1行").arg(lineNumbers.size());
    return text;
}

std::optional<int> wholeNumber(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{1,8}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

// A date in one word: 2001-07-15, 2001/7/15, 2001.7.15, 20010715, 2001年7月15日.
std::optional<QDate> dateOfWord(const QString &word)
{
    static const QRegularExpression separated(
        QStringLiteral("^(\\d{4})[-/.年](\\d{1,2})[-/.月](\\d{1,2})日?$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    QRegularExpressionMatch m = separated.match(word);
    if (!m.hasMatch())
        m = compact.match(word);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

struct ParsedLine {
    bool dated = false;     // the line has a readable date
    QDate date;
    QString depthText;      // the word that should be the depth (may be empty)
};

ParsedLine parseLine(const QString &line)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\t ]+"));
    const QStringList words = line.normalized(QString::NormalizationForm_KC).trimmed().split(separators, Qt::SkipEmptyParts);
    ParsedLine parsed;
    // A date in one word, followed by the depth.
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (const std::optional<QDate> d = dateOfWord(words.at(i))) {
            parsed.dated = true;
            parsed.date = *d;
            parsed.depthText = i + 1 < words.size() ? words.at(i + 1) : QString();
            return parsed;
        }
    }
    // Year, month and day in three columns (a station number may stand before them).
    for (qsizetype i = 0; i + 2 < words.size(); ++i) {
        const std::optional<int> y = wholeNumber(words.at(i));
        const std::optional<int> mo = wholeNumber(words.at(i + 1));
        const std::optional<int> d = wholeNumber(words.at(i + 2));
        if (!y || !mo || !d || *y < 1000 || *y > 9999)
            continue;
        const QDate date(*y, *mo, *d);
        if (!date.isValid())
            continue;
        parsed.dated = true;
        parsed.date = date;
        parsed.depthText = i + 3 < words.size() ? words.at(i + 3) : QString();
        return parsed;
    }
    return parsed;
}

} // namespace

Record parseRecord(const QStringList &lines, const QString &fileName)
{
    Record record;
    QList<int> badDepth, badDate, repeated, outOfRange;
    QSet<qint64> seen;
    bool started = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        const int number = int(i) + 1;
        if (line.isEmpty())
            continue;
        const ParsedLine parsed = parseLine(line);
        if (!parsed.dated) {
            if (started)
                badDate << number;
            continue; // a heading before the first dated line
        }
        started = true;
        double depth = 0;
        if (!Numbers::parseNumber(parsed.depthText, &depth) || !std::isfinite(depth)) {
            badDepth << number;
            continue;
        }
        if (depth < 0 || depth > maxDailyRainMm) {
            outOfRange << number;
            continue;
        }
        if (seen.contains(parsed.date.toJulianDay())) {
            repeated << number;
            continue;
        }
        seen.insert(parsed.date.toJulianDay());
        record.days.append(Day{parsed.date, depth});
    }

    QStringList problems;
    if (!badDepth.isEmpty())
        problems << QStringLiteral("第%1行的日雨量不是数值").arg(joinLines(badDepth));
    if (!outOfRange.isEmpty())
        problems << QStringLiteral("第%1行的日雨量不在0～%2mm之间").arg(joinLines(outOfRange)).arg(maxDailyRainMm);
    if (!badDate.isEmpty())
        problems << QStringLiteral("第%1行没有可识别的日期").arg(joinLines(badDate));
    if (!repeated.isEmpty())
        problems << QStringLiteral("第%1行的日期与前面的行重复").arg(joinLines(repeated));
    if (!problems.isEmpty())
        throw StormError(QStringLiteral("日雨量资料“%1”有误：%2。请改正后再读入（程序不猜测缺测或非数值的日雨量）")
                             .arg(fileName, problems.join(QStringLiteral("；"))));
    if (record.days.isEmpty())
        throw StormError(QStringLiteral("日雨量资料“%1”中没有日期和日雨量的数据行").arg(fileName));

    QSet<int> years;
    qint64 first = record.days.first().date.toJulianDay();
    qint64 last = first;
    for (const Day &d : std::as_const(record.days)) {
        years.insert(d.date.year());
        first = std::min(first, d.date.toJulianDay());
        last = std::max(last, d.date.toJulianDay());
    }
    record.years = QList<int>(years.begin(), years.end());
    std::sort(record.years.begin(), record.years.end());
    record.missingDays = int(last - first + 1 - record.days.size());

    if (record.years.size() < recommendedYears)
        record.warnings << QStringLiteral("资料只有%1年（%2—%3年），宜采用不少于%4年的日雨量资料")
                               .arg(record.years.size())
                               .arg(record.years.first())
                               .arg(record.years.last())
                               .arg(recommendedYears);
    if (record.missingDays > 0) {
        // The first few missing days, so that the user can find them.
        QStringList named;
        int count = 0;
        QList<qint64> present;
        present.reserve(record.days.size());
        for (const Day &d : std::as_const(record.days))
            present << d.date.toJulianDay();
        std::sort(present.begin(), present.end());
        for (qsizetype k = 1; k < present.size() && count < 3; ++k) {
            if (present.at(k) - present.at(k - 1) > 1) {
                const QDate from = QDate::fromJulianDay(present.at(k - 1) + 1);
                const QDate to = QDate::fromJulianDay(present.at(k) - 1);
                named << (from == to ? from.toString(QStringLiteral("yyyy-MM-dd"))
                                     : from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("至")
                                           + to.toString(QStringLiteral("yyyy-MM-dd")));
                ++count;
            }
        }
        record.warnings << QStringLiteral("资料缺%1日（%2%3），缺测日未计入").arg(record.missingDays)
                               .arg(named.join(QStringLiteral("、")), count >= 3 ? QStringLiteral("等") : QString());
    }
    return record;
}

Record readRecord(const QString &path)
{
    if (path.isEmpty())
        throw StormError(QStringLiteral("没有给出日雨量资料文件"));
    // A device or pipe has no size: at most one byte past the limit is read from anything.
    QByteArray bytes;
    QString reason;
    if (!TextFile::readAtMost(path, maxFileBytes, &bytes, &reason))
        throw StormError(QStringLiteral("无法读取日雨量资料“%1”（%2）").arg(path, reason));
    if (bytes.size() > maxFileBytes)
        throw StormError(QStringLiteral("日雨量资料“%1”超过%2 MB").arg(path).arg(maxFileBytes / (1024 * 1024)));
    return parseRecord(TextDecode::linesOfUtf8OrAnsi(bytes), path);
}

Curve buildCurve(const Record &record)
{
    Curve curve;
    for (const Day &d : record.days) {
        if (d.depthMm > rainDayThresholdMm)
            curve.sortedMm << d.depthMm;
        else
            ++curve.leftOutDays;
    }
    std::sort(curve.sortedMm.begin(), curve.sortedMm.end());
    curve.prefixMm.resize(curve.sortedMm.size() + 1);
    curve.prefixMm[0] = 0;
    for (qsizetype k = 0; k < curve.sortedMm.size(); ++k)
        curve.prefixMm[k + 1] = curve.prefixMm[k] + curve.sortedMm.at(k);
    curve.totalMm = curve.prefixMm.last();
    return curve;
}

double rateOfDepth(const Curve &curve, double depthMm)
{
    if (curve.isEmpty() || depthMm <= 0)
        return 0;
    // Days up to H count whole, the larger ones count H each.
    const qsizetype k = std::upper_bound(curve.sortedMm.begin(), curve.sortedMm.end(), depthMm) - curve.sortedMm.begin();
    const double captured = curve.prefixMm.at(k) + double(curve.sortedMm.size() - k) * depthMm;
    return std::min(1.0, captured / curve.totalMm);
}

double depthOfRate(const Curve &curve, double rate)
{
    if (curve.isEmpty() || rate <= 0)
        return 0;
    const qsizetype n = curve.sortedMm.size();
    if (rate >= 1)
        return curve.sortedMm.last();
    const double target = rate * curve.totalMm;
    // On [d(k), d(k+1)] (d(0) = 0) the captured depth is prefix(k) + (n − k)·H; find the first
    // segment whose upper end reaches the target and solve the straight line there.
    for (qsizetype k = 0; k < n; ++k) {
        const double atUpper = curve.prefixMm.at(k) + double(n - k) * curve.sortedMm.at(k);
        if (atUpper >= target)
            return (target - curve.prefixMm.at(k)) / double(n - k);
    }
    return curve.sortedMm.last();
}

QList<double> tableRates()
{
    return {0.60, 0.70, 0.75, 0.80, 0.85, 0.90};
}

QString InputError::line() const
{
    return QStringLiteral("[%1]%2").arg(field, reason);
}

std::optional<InputError> checkRatePercent(double percent)
{
    if (!std::isfinite(percent) || percent <= 0 || percent >= 100)
        return InputError{QStringLiteral("年径流总量控制率(%)"), QStringLiteral("应大于0且小于100")};
    return std::nullopt;
}

std::optional<InputError> checkDepthMm(double depthMm)
{
    if (!std::isfinite(depthMm) || depthMm <= 0 || depthMm > maxDailyRainMm)
        return InputError{QStringLiteral("设计降雨量H(mm)"), QStringLiteral("应大于0且不大于%1").arg(maxDailyRainMm)};
    return std::nullopt;
}

QString summary(const Record &record, const Curve &curve, const QString &fileName)
{
    QStringList lines;
    lines << QStringLiteral("日雨量资料：%1").arg(fileName);
    lines << QStringLiteral("资料年份：%1—%2年，共%3年，%4日")
                 .arg(record.years.first())
                 .arg(record.years.last())
                 .arg(record.years.size())
                 .arg(record.days.size());
    lines << QStringLiteral("计入的降雨日（日雨量大于%1mm）：%2日，总雨量%3mm；扣除%4日")
                 .arg(Numbers::formatG(rainDayThresholdMm))
                 .arg(curve.sortedMm.size())
                 .arg(Numbers::formatG(Numbers::roundDecimals(2, curve.totalMm)))
                 .arg(curve.leftOutDays);
    lines << QStringLiteral("方法：年径流总量控制率 = Σmin(日雨量, H) / Σ日雨量（计入的降雨日），H由排序后的日雨量线性求得");
    for (const QString &w : record.warnings)
        lines << QStringLiteral("注意：") + w;
    if (curve.isEmpty()) {
        lines << QStringLiteral("资料中没有日雨量大于%1mm的降雨日，无法求控制率").arg(Numbers::formatG(rainDayThresholdMm));
        return lines.join(QLatin1Char('\n'));
    }
    lines << QStringLiteral("年径流总量控制率(%)  设计降雨量H(mm)");
    for (double r : tableRates())
        lines << QStringLiteral("%1  %2")
                     .arg(Numbers::formatG(r * 100), -19)
                     .arg(Numbers::formatG(Numbers::roundDecimals(2, depthOfRate(curve, r))));
    return lines.join(QLatin1Char('\n'));
}

QString depthLine(double depthMm)
{
    return QStringLiteral("H=%1 mm").arg(Numbers::formatG(Numbers::roundDecimals(2, depthMm)));
}

QString rateLine(double ratePercent)
{
    return QStringLiteral("rate=%1 %").arg(Numbers::formatG(Numbers::roundDecimals(2, ratePercent)));
}

} // namespace RunoffCapture
