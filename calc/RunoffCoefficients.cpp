#include "calc/RunoffCoefficients.h"

#include "catalogue/UserFormulaFile.h"
#include "common/Numbers.h"
#include "common/Paths.h"
#include "common/StormError.h"
#include "common/TextDecode.h"
#include "common/TextFile.h"

#include <QFile>
#include <QRegularExpression>
#include <cmath>

namespace RunoffCoefficients {

namespace {

const QString crlf = QStringLiteral("\r\n");

const QString shippedSource = QStringLiteral(
    "《建筑与小区雨水控制及利用工程技术规范》附录E表E.0.1“不同下垫面的径流系数”（据公开网页转载的条文，未与正式出版物核对）");

constexpr double maxAreaHa = 1e6;

double toHectare(double area, AreaUnit unit)
{
    return unit == AreaUnit::Hectare ? area : area / 10000.0;
}

QString unitText(AreaUnit unit)
{
    return unit == AreaUnit::Hectare ? QStringLiteral("ha") : QStringLiteral("m2");
}

// Splits one CSV line (quotes as Excel writes them).
QStringList csvFields(const QString &line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

QString csvField(const QString &text)
{
    // A cell that a spreadsheet would take for a formula is written as text.
    QString t = text;
    if (!t.isEmpty() && QStringLiteral("=+-@").contains(t.at(0)))
        t.prepend(QLatin1Char('\''));
    if (t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('"')))
        return QLatin1Char('"') + QString(t).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return t;
}

} // namespace

QString Value::text() const
{
    if (isRange())
        return Numbers::formatG(low) + QStringLiteral("~") + Numbers::formatG(high);
    return Numbers::formatG(low);
}

std::optional<Value> parseValue(const QString &text)
{
    static const QRegularExpression range(QStringLiteral("^\\s*([0-9.]+)\\s*[~～\\-－]\\s*([0-9.]+)\\s*$"));
    Value v;
    if (const QRegularExpressionMatch m = range.match(text); m.hasMatch()) {
        if (!Numbers::parseNumber(m.captured(1), &v.low) || !Numbers::parseNumber(m.captured(2), &v.high))
            return std::nullopt;
    } else {
        if (!Numbers::parseNumber(text.trimmed(), &v.low))
            return std::nullopt;
        v.high = v.low;
    }
    if (!(v.low >= 0) || !(v.high <= 1) || v.high < v.low)
        return std::nullopt;
    return v;
}

Table parseTable(const QStringList &lines, const QString &fileName)
{
    Table table;
    bool header = true;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.isEmpty() || line.count(QLatin1Char(',')) == line.size())
            continue;
        const QStringList f = csvFields(line);
        if (header) {
            header = false;
            const QString first = f.value(0).trimmed();
            if (first == QLatin1String("surface") || first == QStringLiteral("下垫面") || first == QStringLiteral("下垫面类型"))
                continue;
        }
        const int row = int(i) + 1;
        if (f.size() < 3)
            throw StormError(QStringLiteral("径流系数表“%1”第%2行应有下垫面、雨量径流系数和流量径流系数三列").arg(fileName).arg(row));
        Surface s;
        s.name = f.at(0).trimmed();
        if (s.name.isEmpty() || !controlCharacterOf(s.name).isEmpty())
            throw StormError(QStringLiteral("径流系数表“%1”第%2行的下垫面名称为空或含控制字符").arg(fileName).arg(row));
        const auto volume = parseValue(f.at(1));
        if (!volume)
            throw StormError(QStringLiteral("径流系数表“%1”第%2行的雨量径流系数“%3”应为0～1的数值或范围（如0.8~0.9）")
                                 .arg(fileName).arg(row).arg(f.at(1)));
        const auto flow = parseValue(f.at(2));
        if (!flow)
            throw StormError(QStringLiteral("径流系数表“%1”第%2行的流量径流系数“%3”应为0～1的数值或范围（如0.8~0.9）")
                                 .arg(fileName).arg(row).arg(f.at(2)));
        s.volume = *volume;
        s.flow = *flow;
        table.surfaces << s;
    }
    if (table.surfaces.isEmpty())
        throw StormError(QStringLiteral("径流系数表“%1”中没有下垫面").arg(fileName));
    return table;
}

Table shippedTable()
{
    QFile f(QStringLiteral(":/COEFFICIENTS"));
    if (!f.open(QIODevice::ReadOnly))
        throw StormError(QStringLiteral("程序内的径流系数表缺失"));
    Table t = parseTable(TextFile::splitLines(QString::fromUtf8(f.readAll())), QStringLiteral("程序内的径流系数表"));
    t.source = shippedSource;
    t.status = QStringLiteral("secondary");
    return t;
}

Table loadTable(const QString &userFile)
{
    const std::optional<QByteArray> bytes = TextFile::readBytesIfExists(userFile);
    if (!bytes)
        return shippedTable();
    Table t = parseTable(TextDecode::linesOfUtf8OrAnsi(*bytes), userFile);
    t.source = QStringLiteral("用户修改的径流系数表（%1），原表：").arg(userFile) + shippedSource;
    t.status = QStringLiteral("user");
    t.edited = true;
    return t;
}

void saveTable(const QString &userFile, const Table &table)
{
    QStringList lines{QStringLiteral("下垫面,雨量径流系数,流量径流系数")};
    for (const Surface &s : table.surfaces) {
        if (s.name.trimmed().isEmpty() || !controlCharacterOf(s.name).isEmpty())
            throw StormError(QStringLiteral("下垫面名称为空或含控制字符，径流系数表未保存"));
        lines << csvField(s.name) + QLatin1Char(',') + s.volume.text() + QLatin1Char(',') + s.flow.text();
    }
    TextFile::write(userFile, lines, TextFile::Encoding::Utf8Bom);
}

QString userTableFile()
{
    return Paths::userFilesDir() + QStringLiteral("自定义径流系数.csv");
}

std::optional<InputError> check(const Table &table, const QList<Part> &parts, AreaUnit unit)
{
    if (parts.isEmpty())
        return InputError{-1, QStringLiteral("没有输入任何下垫面的面积")};
    double total = 0;
    for (int i = 0; i < parts.size(); ++i) {
        const Part &p = parts.at(i);
        if (p.surface < 0 || p.surface >= table.surfaces.size())
            return InputError{i, QStringLiteral("第%1项的下垫面不在表中").arg(i + 1)};
        const Surface &s = table.surfaces.at(p.surface);
        if (!std::isfinite(p.area) || p.area <= 0 || toHectare(p.area, unit) > maxAreaHa)
            return InputError{i, QStringLiteral("[%1的面积(%2)]应大于0且不大于1000000ha").arg(s.name, unitText(unit))};
        if (p.volumeChoice && !(*p.volumeChoice >= s.volume.low && *p.volumeChoice <= s.volume.high))
            return InputError{i, QStringLiteral("[%1的雨量径流系数]应在%2之间").arg(s.name, s.volume.text())};
        if (p.flowChoice && !(*p.flowChoice >= s.flow.low && *p.flowChoice <= s.flow.high))
            return InputError{i, QStringLiteral("[%1的流量径流系数]应在%2之间").arg(s.name, s.flow.text())};
        total += p.area;
    }
    if (!(toHectare(total, unit) <= maxAreaHa))
        return InputError{-1, QStringLiteral("[总面积]应不大于1000000ha")};
    return std::nullopt;
}

Result weigh(const Table &table, const QList<Part> &parts, AreaUnit unit)
{
    if (const auto error = check(table, parts, unit))
        throw StormError(error->text);
    Result r;
    double volumeSum = 0;
    double flowSum = 0;
    QString book = QStringLiteral("综合径流系数（按面积加权）：") + crlf;
    book += QStringLiteral("其中：") + crlf;
    for (const Part &p : parts) {
        const Surface &s = table.surfaces.at(p.surface);
        const double volume = p.volumeChoice.value_or(s.volume.middle());
        const double flow = p.flowChoice.value_or(s.flow.middle());
        r.totalArea += p.area;
        volumeSum += volume * p.area;
        flowSum += flow * p.area;
        QString line = QStringLiteral("      %1：F=%2%3，ψc=%4，ψm=%5")
                           .arg(s.name, Numbers::formatG(p.area), unitText(unit), Numbers::formatG(volume),
                                Numbers::formatG(flow));
        QStringList ranges;
        if (s.volume.isRange())
            ranges << QStringLiteral("ψc在%1之间取%2").arg(s.volume.text(), p.volumeChoice ? QStringLiteral("用户选定值")
                                                                                          : QStringLiteral("中值"));
        if (s.flow.isRange())
            ranges << QStringLiteral("ψm在%1之间取%2").arg(s.flow.text(), p.flowChoice ? QStringLiteral("用户选定值")
                                                                                      : QStringLiteral("中值"));
        if (!ranges.isEmpty())
            line += QStringLiteral("（") + ranges.join(QStringLiteral("，")) + QStringLiteral("）");
        book += line + crlf;
    }
    r.volumeCoefficient = volumeSum / r.totalArea;
    r.flowCoefficient = flowSum / r.totalArea;
    book += QStringLiteral("      总面积 ΣF = %1%2").arg(Numbers::formatG(Numbers::roundDecimals(4, r.totalArea)), unitText(unit)) + crlf;
    book += QStringLiteral("计算 ： ") + crlf;
    book += QStringLiteral("      雨量径流系数 ψc = Σψci*Fi/ΣF = %1").arg(Numbers::formatG(Numbers::roundDecimals(4, r.volumeCoefficient)))
            + crlf;
    book += QStringLiteral("      流量径流系数 ψm = Σψmi*Fi/ΣF = %1").arg(Numbers::formatG(Numbers::roundDecimals(4, r.flowCoefficient)))
            + crlf;
    book += QStringLiteral("径流系数来源：%1").arg(table.source) + crlf;
    if (table.status == QLatin1String("secondary"))
        book += QStringLiteral("数据状态：二手资料，未与正式出版物核对，使用前请核对") + crlf;
    r.book = book;
    return r;
}

} // namespace RunoffCoefficients
