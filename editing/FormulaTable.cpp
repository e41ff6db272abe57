#include "editing/FormulaTable.h"

#include "catalogue/CatalogueDb.h"
#include "catalogue/FormulaScreen.h"
#include "editing/FormulaEdit.h"
#include "common/Numbers.h"
#include "common/StormError.h"

#include <QHash>
#include <QStringDecoder>
#include <cmath>

namespace FormulaTable {

namespace {

using FormulaEdit::TypeChoices;

// The columns of the table, in the order the export writes them.
enum Column { Province, City, Style, Unit, Log, A, C, B, N, Source, ColumnCount };

const QStringList &columnNames()
{
    static const QStringList names = {QStringLiteral("province"), QStringLiteral("city"), QStringLiteral("style"),
                                      QStringLiteral("unit"),     QStringLiteral("log"),  QStringLiteral("A"),
                                      QStringLiteral("C"),        QStringLiteral("b"),    QStringLiteral("n"),
                                      QStringLiteral("source")};
    return names;
}

// The column a header name stands for; -1 for a name we do not know.
int columnOf(const QString &header)
{
    static const QHash<QString, int> names = {
        {QStringLiteral("province"), Province}, {QStringLiteral("省"), Province},
        {QStringLiteral("省/直辖市"), Province}, {QStringLiteral("city"), City},
        {QStringLiteral("市"), City},           {QStringLiteral("市/地"), City},
        {QStringLiteral("style"), Style},       {QStringLiteral("样式"), Style},
        {QStringLiteral("公式样式"), Style},     {QStringLiteral("unit"), Unit},
        {QStringLiteral("quantity"), Unit},     {QStringLiteral("quantity/unit"), Unit},
        {QStringLiteral("单位"), Unit},          {QStringLiteral("公式类型"), Unit},
        {QStringLiteral("log"), Log},           {QStringLiteral("logarithm"), Log},
        {QStringLiteral("对数"), Log},           {QStringLiteral("a"), A},
        {QStringLiteral("a1"), A},              {QStringLiteral("c"), C},
        {QStringLiteral("ac"), C},              {QStringLiteral("a1c"), C},
        {QStringLiteral("b"), B},               {QStringLiteral("n"), N},
        {QStringLiteral("source"), Source},     {QStringLiteral("出处"), Source},
    };
    return names.value(header.trimmed().toLower(), -1);
}

// One record of the text and the line it starts on.
struct Record {
    int line = 0;
    QStringList fields;
};

// RFC 4180 over a decoded text: quoted fields may hold commas, quotes (doubled) and line
// breaks. Blank lines are no records. Throws StormError for a quote that is not closed.
QList<Record> parseCsv(const QString &text)
{
    QList<Record> records;
    Record record;
    QString field;
    bool quoted = false;
    int line = 1;
    record.line = 1;
    const qsizetype n = text.size();
    auto endRecord = [&] {
        record.fields << field;
        field.clear();
        if (!(record.fields.size() == 1 && record.fields.first().trimmed().isEmpty() && !quoted))
            records << record;
        record = Record();
        quoted = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('"') && field.trimmed().isEmpty() && !quoted) {
            const int start = line;
            quoted = true;
            field.clear();
            bool closed = false;
            for (++i; i < n; ++i) {
                const QChar q = text.at(i);
                if (q == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        field += QLatin1Char('"');
                        ++i;
                        continue;
                    }
                    closed = true;
                    break;
                }
                if (q == QLatin1Char('\n'))
                    ++line;
                field += q;
            }
            if (!closed)
                throw StormError(QStringLiteral("第%1行：引号没有闭合").arg(start));
            continue;
        }
        if (ch == QLatin1Char(',')) {
            record.fields << field;
            field.clear();
            quoted = false;
        } else if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            endRecord();
            if (ch == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            ++line;
            record.line = line;
        } else {
            field += ch;
        }
    }
    if (!field.isEmpty() || quoted || !record.fields.isEmpty())
        endRecord();
    return records;
}

// The text of the bytes: UTF-8 (a mark is skipped) or, when that does not read, GBK.
bool decode(const QByteArray &bytes, QString *text, QString *encoding, QString *error)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        *error = QStringLiteral("无法识别文件的编码：请存为UTF-8或GBK（ANSI）文本");
        return false;
    }
    if (bytes.contains('\0')) {
        *error = QStringLiteral("文件不是文本文件");
        return false;
    }
    const bool mark = bytes.startsWith("\xEF\xBB\xBF");
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString asUtf8 = utf8.decode(mark ? bytes.mid(3) : bytes);
    if (!utf8.hasError()) {
        *text = asUtf8;
        *encoding = QStringLiteral("UTF-8");
        return true;
    }
    if (mark) {
        *error = QStringLiteral("文件以UTF-8标记开头，但内容不是有效的UTF-8文本");
        return false;
    }
    QStringDecoder gbk("GBK", QStringDecoder::Flag::Stateless);
    const QString asGbk = gbk.decode(bytes);
    if (!gbk.isValid() || gbk.hasError()) {
        *error = QStringLiteral("无法识别文件的编码：请存为UTF-8或GBK（ANSI）文本");
        return false;
    }
    *text = asGbk;
    *encoding = QStringLiteral("GBK");
    return true;
}

bool readStyle(const QString &text, int *style)
{
    const QString s = text.trimmed().toLower();
    if (s == QStringLiteral("样式一") || s == QStringLiteral("1") || s == QStringLiteral("一") || s == QStringLiteral("one")) {
        *style = FormulaEdit::StyleOne;
        return true;
    }
    if (s == QStringLiteral("样式二") || s == QStringLiteral("2") || s == QStringLiteral("二") || s == QStringLiteral("two")) {
        *style = FormulaEdit::StyleTwo;
        return true;
    }
    return false;
}

bool readUnit(const QString &text, int *unit)
{
    QString s = text.toLower();
    s.remove(QLatin1Char(' '));
    s.remove(QStringLiteral("暴雨强度"));
    s.remove(QLatin1Char('('));
    s.remove(QLatin1Char(')'));
    if (s.contains(QStringLiteral("mm/min"))) {
        *unit = FormulaEdit::UnitI_MmMin;
        return true;
    }
    if (s.contains(QStringLiteral("mm/h"))) {
        *unit = FormulaEdit::UnitI_MmH;
        return true;
    }
    if (s.contains(QStringLiteral("l/s")) || s == QStringLiteral("q")) {
        *unit = FormulaEdit::UnitQ_LSha;
        return true;
    }
    return false;
}

bool readLog(const QString &text, int *log)
{
    const QString s = text.trimmed().toLower();
    if (s == QStringLiteral("lg")) {
        *log = FormulaEdit::LogLg;
        return true;
    }
    if (s == QStringLiteral("ln")) {
        *log = FormulaEdit::LogLn;
        return true;
    }
    return false;
}

// "" when the name can be stored, else the reason.
QString nameProblem(const QString &name, const QString &label)
{
    if (name.trimmed().isEmpty())
        return label + QStringLiteral("为空");
    if (name.contains(QLatin1Char('|')) || name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('\n')))
        return label + QStringLiteral("中不能有“|”或换行");
    return {};
}

bool isNumber(const QString &text)
{
    double v = 0;
    return !text.trimmed().isEmpty() && Numbers::parseNumber(text.trimmed(), &v) && std::isfinite(v);
}

// Two parameter texts are the same when they are the same number (or the same text).
bool sameParameter(const QString &x, const QString &y)
{
    double a = 0, b = 0;
    if (Numbers::parseNumber(x.trimmed(), &a) && Numbers::parseNumber(y.trimmed(), &b))
        return a == b;
    return x.trimmed() == y.trimmed();
}

// The parameter that multiplies lgP: c in style one, Ac in style two.
QString pTerm(const TFormulaObject &f)
{
    return (f.Formula_Type & FormulaTypeBits::StyleTwo) ? f.a1c : f.c;
}

bool sameFormula(const TFormulaObject &x, const TFormulaObject &y)
{
    return x.Formula_Type == y.Formula_Type && sameParameter(x.a1, y.a1) && sameParameter(pTerm(x), pTerm(y))
           && sameParameter(x.b, y.b) && sameParameter(x.n, y.n);
}

// The choices that write a type exactly; false for a type the dialog cannot make.
bool choicesOf(int type, TypeChoices *choices)
{
    *choices = FormulaEdit::choicesFromTypeBits(type, TypeChoices());
    return FormulaEdit::typeBitsFromChoices(*choices) == type;
}

QString styleWord(int style)
{
    return FormulaEdit::styleItems().value(style);
}

QString unitWord(int unit)
{
    static const QStringList words = {QStringLiteral("L/s·ha"), QStringLiteral("mm/min"), QStringLiteral("mm/h")};
    return words.value(unit);
}

// A CSV field: quoted when it holds a comma, a quote or a line break.
QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The row's formula from the table's fields, or the reason it cannot be read.
QString rowFromTable(const QStringList &fields, const QList<int> &columnAt, Row *row)
{
    QStringList value(ColumnCount);
    for (qsizetype i = 0; i < fields.size() && i < columnAt.size(); ++i)
        if (columnAt.at(i) >= 0)
            value[columnAt.at(i)] = fields.at(i);
    row->province = value.at(Province).trimmed();
    row->city = value.at(City).trimmed();
    row->source = value.at(Source).trimmed();
    for (const QString &problem : {nameProblem(value.at(Province), QStringLiteral("省/直辖市")),
                                   nameProblem(value.at(City), QStringLiteral("市/地"))})
        if (!problem.isEmpty())
            return problem;
    FormulaEdit::FormulaInput input;
    input.province = row->province;
    input.city = row->city;
    if (!readStyle(value.at(Style), &input.choices.style))
        return QStringLiteral("公式样式无法识别：“%1”（应为样式一或样式二）").arg(value.at(Style).trimmed());
    if (!readUnit(value.at(Unit), &input.choices.unit))
        return QStringLiteral("单位无法识别：“%1”（应为L/s·ha、mm/min或mm/h）").arg(value.at(Unit).trimmed());
    if (!readLog(value.at(Log), &input.choices.log))
        return QStringLiteral("对数无法识别：“%1”（应为lg或ln）").arg(value.at(Log).trimmed());
    const struct {
        int column;
        const char *name;
    } parameters[] = {{A, "A"}, {C, "C"}, {B, "b"}, {N, "n"}};
    for (const auto &p : parameters)
        if (!isNumber(value.at(p.column)))
            return QStringLiteral("参数%1不是数值：“%2”").arg(QLatin1String(p.name), value.at(p.column).trimmed());
    input.a1 = value.at(A);
    input.cField = value.at(C);
    input.b = value.at(B);
    input.n = value.at(N);
    row->formula = FormulaEdit::formulaFromInput(input);
    return {};
}

// The row's formula from a line of the user formulas file, or the reason.
QString rowFromUserLine(const QString &line, Row *row)
{
    const QStringList fields = userLineFields(line);
    if (fields.size() != 9)
        return QStringLiteral("公式行应有9个字段，这一行有%1个").arg(fields.size());
    row->province = fields.at(1).trimmed();
    row->city = fields.at(2).trimmed();
    for (const QString &problem : {nameProblem(fields.at(1), QStringLiteral("省/直辖市")),
                                   nameProblem(fields.at(2), QStringLiteral("市/地"))})
        if (!problem.isEmpty())
            return problem;
    bool ok = false;
    const int type = fields.at(3).trimmed().toInt(&ok);
    TypeChoices choices;
    if (!ok || !choicesOf(type, &choices))
        return QStringLiteral("公式类型无法识别：“%1”").arg(fields.at(3).trimmed());
    FormulaEdit::FormulaInput input;
    input.province = row->province;
    input.city = row->city;
    input.choices = choices;
    input.a1 = fields.at(4);
    input.cField = choices.style == FormulaEdit::StyleTwo ? fields.at(6) : fields.at(5);
    input.b = fields.at(7);
    input.n = fields.at(8);
    const struct {
        const QString *text;
        const char *name;
    } parameters[] = {{&input.a1, "A"}, {&input.cField, "C"}, {&input.b, "b"}, {&input.n, "n"}};
    for (const auto &p : parameters)
        if (!isNumber(*p.text))
            return QStringLiteral("参数%1不是数值：“%2”").arg(QLatin1String(p.name), p.text->trimmed());
    row->formula = FormulaEdit::formulaFromInput(input);
    return {};
}

} // namespace

int Table::acceptedCount() const
{
    int count = 0;
    for (const Row &r : rows)
        count += r.accepted;
    return count;
}

Table readTable(const QByteArray &bytes, const ExistingFormulas &existing)
{
    Table table;
    if (bytes.size() > MaxBytes) {
        table.error = QStringLiteral("文件太大（%1字节），上限为%2字节，未导入").arg(bytes.size()).arg(MaxBytes);
        return table;
    }
    QString text;
    if (!decode(bytes, &text, &table.encoding, &table.error))
        return table;

    // Lines of the user formulas file, or a table with its header.
    const QStringList lines = TextFile::splitLines(text);
    QString first;
    for (const QString &line : lines) {
        const UserLineKind kind = judgeUserLine(line);
        if (kind != UserLineKind::Empty && kind != UserLineKind::Comment) {
            first = line;
            break;
        }
    }
    if (first.isEmpty()) {
        table.error = QStringLiteral("文件中没有公式");
        return table;
    }
    table.userLines = first.contains(QLatin1Char('|'));

    QList<Row> rows;
    if (table.userLines) {
        int count = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const UserLineKind kind = judgeUserLine(lines.at(i));
            if (kind == UserLineKind::Empty || kind == UserLineKind::Comment)
                continue;
            if (++count > MaxRows) {
                table.error = QStringLiteral("文件超过%1个公式的上限，未导入").arg(MaxRows);
                return table;
            }
            Row row;
            row.line = static_cast<int>(i + 1);
            row.reason = kind == UserLineKind::Hidden ? QStringLiteral("这是删除公式的记录行，不是公式")
                                                      : rowFromUserLine(lines.at(i), &row);
            rows << row;
        }
    } else {
        QList<Record> records;
        try {
            records = parseCsv(text);
        } catch (const StormError &e) {
            table.error = e.message();
            return table;
        }
        if (records.size() - 1 > MaxRows) {
            table.error = QStringLiteral("表格超过%1行的上限，未导入").arg(MaxRows);
            return table;
        }
        const Record &header = records.first();
        QList<int> columnAt;
        QList<bool> seen(ColumnCount, false);
        for (const QString &name : header.fields) {
            const int column = columnOf(name);
            if (column >= 0 && seen[column]) {
                table.error = QStringLiteral("第%1行：列“%2”出现了两次").arg(header.line).arg(name.trimmed());
                return table;
            }
            if (column >= 0)
                seen[column] = true;
            columnAt << column;
        }
        QStringList missing;
        for (int c = 0; c < Source; ++c)
            if (!seen[c])
                missing << columnNames().at(c);
        if (!missing.isEmpty()) {
            table.error = QStringLiteral("第%1行：表头缺少列 %2（应有 %3）")
                              .arg(header.line)
                              .arg(missing.join(QStringLiteral(", ")), columnNames().join(QLatin1Char(',')));
            return table;
        }
        for (qsizetype r = 1; r < records.size(); ++r) {
            Row row;
            row.line = records.at(r).line;
            if (records.at(r).fields.size() != header.fields.size())
                row.reason = QStringLiteral("这一行有%1个字段，表头有%2个")
                                 .arg(records.at(r).fields.size())
                                 .arg(header.fields.size());
            else
                row.reason = rowFromTable(records.at(r).fields, columnAt, &row);
            rows << row;
        }
    }

    // The screen and the duplicates, for the rows that could be read.
    QHash<QString, QList<TFormulaObject>> known;
    QHash<QString, QList<std::pair<int, TFormulaObject>>> earlier;
    for (Row &row : rows) {
        if (!row.reason.isEmpty())
            continue;
        const FormulaScreen::Result screen = FormulaScreen::Screen(row.formula);
        row.q2y10Valid = screen.q2y10Valid;
        row.q2y10 = screen.q2y10;
        if (!screen.ok) {
            row.reason = QStringLiteral("未通过合理性检查：") + screen.reason;
            continue;
        }
        const QString place = row.province + QChar(0x1F) + row.city;
        if (!known.contains(place))
            known.insert(place, existing ? existing(row.province, row.city) : QList<TFormulaObject>());
        for (const TFormulaObject &f : known.value(place)) {
            if (sameFormula(f, row.formula)) {
                row.reason = QStringLiteral("与%1-%2已有的公式重复").arg(row.province, row.city);
                break;
            }
        }
        if (!row.reason.isEmpty())
            continue;
        for (const auto &[line, f] : earlier.value(place)) {
            if (sameFormula(f, row.formula)) {
                row.reason = QStringLiteral("与第%1行的公式重复").arg(line);
                break;
            }
        }
        if (!row.reason.isEmpty())
            continue;
        earlier[place].append({row.line, row.formula});
        row.accepted = true;
    }
    table.rows = rows;
    return table;
}

QList<TFormulaObject> placeFormulas(CatalogueDb &db, const UserFormulaLines &lines, const QString &province,
                                    const QString &city)
{
    CityFormulaRecords records;
    db.open(QStringLiteral("SELECT * FROM storm WHERE city = ? and province=? AND (hide IS NULL OR hide=\"\") "
                           "ORDER BY prior"),
            {city, province});
    for (; !db.eof(); db.next()) {
        TFormulaObject f;
        f.id = db.text(QStringLiteral("id"));
        f.Formula_Type = static_cast<int>(db.integer(QStringLiteral("type")));
        f.a1 = db.text(QStringLiteral("a1"));
        f.c = db.text(QStringLiteral("c"));
        f.a1c = db.text(QStringLiteral("a1c"));
        f.b = db.text(QStringLiteral("b"));
        f.n = db.text(QStringLiteral("n"));
        f.A_source = db.text(QStringLiteral("source"));
        records.append({f.id, f});
    }
    lines.applyToCityFormulas(province, city, records);
    QList<TFormulaObject> out;
    for (const auto &r : std::as_const(records))
        out << r.second;
    return out;
}

QStringList appendAccepted(UserFormulaLines &lines, const QString &path, const Table &table)
{
    QStringList ids;
    if (!table.error.isEmpty() || table.acceptedCount() == 0)
        return ids;
    UserFormulaLines changed = lines;
    for (const Row &row : table.rows)
        if (row.accepted)
            ids << QString::number(changed.addFormula(row.province, row.city, row.formula));
    changed.save(path);
    lines = std::move(changed);
    return ids;
}

QString exportTable(const QList<ExportFormula> &formulas, QStringList *skipped)
{
    QString out = columnNames().join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const ExportFormula &e : formulas) {
        const TFormulaObject &f = e.formula;
        TypeChoices choices;
        QString problem;
        if (!choicesOf(f.Formula_Type, &choices))
            problem = QStringLiteral("公式类型%1不能写入表格").arg(f.Formula_Type);
        else if (!isNumber(f.a1) || !isNumber(pTerm(f)) || !isNumber(f.b) || !isNumber(f.n))
            problem = QStringLiteral("参数不是数值（区间变量或表达式），不能写入表格");
        if (!problem.isEmpty()) {
            if (skipped)
                *skipped << QStringLiteral("%1-%2 %3：%4").arg(e.province, e.city, FormulaEdit::displayTextOf(f), problem);
            continue;
        }
        const QStringList fields = {e.province.trimmed(),       e.city.trimmed(),        styleWord(choices.style),
                                    unitWord(choices.unit),     choices.log == FormulaEdit::LogLn ? QStringLiteral("ln") : QStringLiteral("lg"),
                                    f.a1.trimmed(),             pTerm(f).trimmed(),      f.b.trimmed(),
                                    f.n.trimmed(),              f.A_source.trimmed()};
        QStringList written;
        for (const QString &field : fields)
            written << csvField(field);
        out += written.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return out;
}

QList<ExportFormula> allUserFormulas(const UserFormulaLines &lines)
{
    QList<ExportFormula> out;
    const QStringList &all = lines.lines();
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (judgeUserLine(all.at(i)) != UserLineKind::Formula)
            continue;
        const QStringList fields = userLineFields(all.at(i));
        ExportFormula e;
        e.formula = formulaFromUserLine(all.at(i), static_cast<int>(i + 1));
        e.province = fields.value(1).trimmed();
        e.city = fields.value(2).trimmed();
        out << e;
    }
    return out;
}

} // namespace FormulaTable
