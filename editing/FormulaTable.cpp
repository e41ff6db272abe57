#include "editing/FormulaTable.h"

#include "catalogue/AutoChoice.h"
#include "catalogue/CatalogueDb.h"
#include "catalogue/CatalogueNames.h"
#include "catalogue/DataStatus.h"
#include "catalogue/FormulaScreen.h"
#include "catalogue/NameSort.h"
#include "editing/FormulaEdit.h"
#include "common/Numbers.h"
#include "common/StormError.h"
#include "common/UserText.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cmath>

namespace FormulaTable {

namespace {

using FormulaEdit::TypeChoices;

// The columns of the table, in the order the export writes them.
// The columns up to n must be there; the others may be left out.
enum Column { Province, City, Style, Unit, Log, A, C, B, N, Source, Title, Condition, Area, Status, Choice, ColumnCount };
constexpr int RequiredColumns = Source;

const QStringList &columnNames()
{
    static const QStringList names = {QStringLiteral("province"), QStringLiteral("city"),      QStringLiteral("style"),
                                      QStringLiteral("unit"),     QStringLiteral("log"),       QStringLiteral("A"),
                                      QStringLiteral("C"),        QStringLiteral("b"),         QStringLiteral("n"),
                                      QStringLiteral("source"),   QStringLiteral("title"),     QStringLiteral("condition"),
                                      QStringLiteral("area"),     QStringLiteral("status"),    QStringLiteral("auto")};
    return names;
}

// Full-width digits, letters and signs as their plain forms (what a Chinese input method
// gives: "２．５" is 2.5), blanks trimmed.
QString plain(const QString &text)
{
    QString s = text.normalized(QString::NormalizationForm_KC).trimmed();
    s.replace(QChar(0x2212), QLatin1Char('-')); // minus sign
    s.replace(QChar(0x3002), QLatin1Char('.')); // ideographic full stop
    return s;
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
        {QStringLiteral("省份"), Province},      {QStringLiteral("省份/直辖市"), Province},
        {QStringLiteral("省/市"), Province},     {QStringLiteral("省市"), Province},
        {QStringLiteral("直辖市"), Province},    {QStringLiteral("城市"), City},
        {QStringLiteral("市/地区"), City},       {QStringLiteral("地区"), City},
        {QStringLiteral("城市/地区"), City},     {QStringLiteral("市县"), City},
        {QStringLiteral("样式一/二"), Style},    {QStringLiteral("title"), Title},
        {QStringLiteral("标题"), Title},         {QStringLiteral("名称"), Title},
        {QStringLiteral("condition"), Condition}, {QStringLiteral("适用条件"), Condition},
        {QStringLiteral("条件"), Condition},     {QStringLiteral("area"), Area},
        {QStringLiteral("适用地区"), Area},      {QStringLiteral("适用范围"), Area},
        {QStringLiteral("status"), Status},     {QStringLiteral("数据状态"), Status},
        {QStringLiteral("状态"), Status},        {QStringLiteral("auto"), Choice},
        {QStringLiteral("自动选择"), Choice},    {QStringLiteral("calc_type"), Choice},
    };
    QString name = plain(header);
    if (name.startsWith(QChar(0xFEFF)))
        name.remove(0, 1);
    return names.value(name.toLower(), -1);
}

// One record of the text and the line it starts on.
struct Record {
    int line = 0;
    QStringList fields;
};

// The field separator of a table: the one of ",", ";" and tab that its first line (outside
// quotes) holds most often; "," when it holds none.
QChar separatorOf(const QString &text)
{
    int counts[3] = {0, 0, 0};
    const QChar candidates[3] = {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')};
    bool quoted = false;
    bool started = false;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('"'))
            quoted = !quoted;
        if (!quoted && (ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))) {
            if (started)
                break;
            continue;
        }
        if (!ch.isSpace())
            started = true;
        for (int c = 0; c < 3; ++c)
            counts[c] += !quoted && ch == candidates[c];
    }
    int best = 0;
    for (int c = 1; c < 3; ++c)
        if (counts[c] > counts[best])
            best = c;
    return candidates[best];
}

// RFC 4180 over a decoded text: quoted fields may hold separators, quotes (doubled) and line
// breaks. Blank lines, and lines of nothing but separators and blanks (a spreadsheet's
// empty rows), are no records. Stops after `maxRecords` records and sets `*more` when the
// text holds another. Throws StormError for a quote that is not closed.
QList<Record> parseCsv(const QString &text, QChar separator, int maxRecords, bool *more)
{
    QList<Record> records;
    Record record;
    QString field;
    bool quoted = false;
    bool anyQuoted = false;
    int line = 1;
    record.line = 1;
    *more = false;
    const qsizetype n = text.size();
    // False when the record limit is passed: the record is counted, not kept.
    auto endRecord = [&]() -> bool {
        record.fields << field;
        field.clear();
        bool blank = !anyQuoted;
        for (const QString &f : std::as_const(record.fields))
            blank = blank && f.trimmed().isEmpty();
        if (!blank) {
            if (records.size() >= maxRecords) {
                *more = true;
                return false;
            }
            records << record;
        }
        record = Record();
        quoted = false;
        anyQuoted = false;
        return true;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('"') && field.trimmed().isEmpty() && !quoted) {
            const int start = line;
            quoted = true;
            anyQuoted = true;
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
        if (ch == separator) {
            record.fields << field;
            field.clear();
            quoted = false;
        } else if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            if (!endRecord())
                return records;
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
    const QString s = plain(text).toLower();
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
    QString s = plain(text).toLower();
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
    const QString s = plain(text).toLower();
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

// The first character of a text that GBK cannot hold, or "".
QString notInGbk(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QStringEncoder encoder("GBK");
        const QByteArray bytes = encoder.encode(QStringView(text).mid(i, len));
        if (encoder.hasError() || bytes.isEmpty())
            return text.mid(i, len);
        i += len - 1;
    }
    return {};
}

// "" when the text can be stored in the user formulas file, else the reason.
QString textProblem(const QString &text, const QString &label)
{
    if (text.contains(QLatin1Char('|')) || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')))
        return label + QStringLiteral("中不能有“|”或换行");
    const QString control = controlCharacterOf(text);
    if (!control.isEmpty())
        return label + QStringLiteral("中不能有控制字符（%1）").arg(control);
    const QString lacking = notInGbk(text);
    if (!lacking.isEmpty())
        return label + QStringLiteral("“%1”中有GBK编码无法表示的字符“%2”").arg(text.trimmed(), lacking);
    return {};
}

// "" when the name can be stored, else the reason.
QString nameProblem(const QString &name, const QString &label)
{
    if (name.trimmed().isEmpty())
        return label + QStringLiteral("为空");
    return textProblem(name, label);
}

bool isNumber(const QString &text)
{
    double v = 0;
    return !text.trimmed().isEmpty() && Numbers::parseNumber(text.trimmed(), &v) && std::isfinite(v);
}

// An expression in P (a range variable such as "167*(36.041-2.61LN(P-0.574))"): brackets,
// digits, the letters of P, LG, LN and EXP, the operators; the screen decides whether it
// computes.
bool isExpression(const QString &text)
{
    const QString t = text.trimmed();
    if (!t.contains(QLatin1Char('(')) || t.size() > 200)
        return false;
    for (const QChar ch : t) {
        if (!(ch.isDigit() && ch.unicode() < 128) && !QStringLiteral(".+-*/^()PpLlGgNnEeXx ").contains(ch))
            return false;
    }
    return true;
}

// The largest value a parameter may have: beyond it the formula overflows the evaluator
// long before it could be a storm formula.
constexpr double MaxParameter = 1e6;
constexpr double MaxExponent = 10;

// "" when a parameter can be a formula's, else the reason naming the field.
QString parameterProblem(const QString &name, const QString &text, int style)
{
    const QString t = text.trimmed();
    if (isExpression(t))
        return {};
    double v = 0;
    if (t.isEmpty() || !Numbers::parseNumber(t, &v) || !std::isfinite(v))
        return QStringLiteral("参数%1不是数值：“%2”").arg(name, t);
    if (std::abs(v) > MaxParameter)
        return QStringLiteral("参数%1=%2太大：绝对值应不超过%3").arg(name, t, Numbers::formatG(MaxParameter));
    if (name == QLatin1String("A") && v <= 0)
        return QStringLiteral("参数A=%1不是正数：A应大于0").arg(t);
    if (name == QLatin1String("n") && (v <= 0 || v > MaxExponent))
        return QStringLiteral("参数n=%1不在0～%2之间（不含0）").arg(t, Numbers::formatG(MaxExponent));
    if (name == QLatin1String("C") && v < 0)
        return QStringLiteral("参数C=%1是负数：C不能小于0").arg(t);
    if (name == QLatin1String("b") && v < 0 && style == FormulaEdit::StyleTwo)
        return QStringLiteral("参数b=%1是负数：样式二的b加在t上，不能小于0").arg(t);
    return {};
}

// A condition the automatic choice can read: terms parted by "|", each one test of P or t
// and a number ("P≥2", "T≤180"). "" when it can, else the reason.
QString conditionProblem(const QString &condition)
{
    if (condition.isEmpty())
        return {};
    static const QStringList tests = {QStringLiteral("P="), QStringLiteral("P>"), QStringLiteral("P\u2265"),
                                      QStringLiteral("P<"), QStringLiteral("P\u2264"), QStringLiteral("T="),
                                      QStringLiteral("T>"), QStringLiteral("T\u2265"), QStringLiteral("T<"),
                                      QStringLiteral("T\u2264")};
    for (const QString &term : condition.split(QLatin1Char('|'))) {
        const QString upper = term.trimmed().toUpper();
        bool known = false;
        for (const QString &test : tests)
            known = known || upper.startsWith(test);
        double v = 0;
        if (!known || !Numbers::parseNumber(upper.mid(2), &v))
            return QStringLiteral("适用条件无法识别：“%1”（每项应为P或T、比较符和数值，如P≥2|T≤180）").arg(term.trimmed());
    }
    return {};
}

// The texts of the optional columns as the user file stores them.
QString optionalColumns(const QStringList &value, Row *row)
{
    TFormulaObject &f = row->formula;
    f.A_condition = plain(value.at(Condition)).remove(QLatin1Char(' '));
    f.A_condition.replace(QStringLiteral(">="), QStringLiteral("\u2265"));
    f.A_condition.replace(QStringLiteral("<="), QStringLiteral("\u2264"));
    if (const QString problem = conditionProblem(f.A_condition); !problem.isEmpty())
        return problem;
    const QString title = value.at(Title).trimmed();
    if (!title.isEmpty())
        f.A_title = title;
    f.A_Area = value.at(Area).trimmed();
    f.A_source = value.at(Source).trimmed();
    for (const auto &[text, label] : {std::pair{title, QStringLiteral("名称")}, std::pair{f.A_Area, QStringLiteral("适用地区")},
                                      std::pair{f.A_source, QStringLiteral("出处")}})
        if (const QString problem = textProblem(text, label); !problem.isEmpty())
            return problem;
    const QString status = plain(value.at(Status)).toLower();
    if (status.isEmpty() || status == DataStatus::key(FormulaStatus::User)
        || status == DataStatus::description(FormulaStatus::User))
        f.A_status = FormulaStatus::User;
    else if (status == DataStatus::key(FormulaStatus::Verified) || status == DataStatus::description(FormulaStatus::Verified))
        f.A_status = FormulaStatus::Verified;
    else if (status == DataStatus::key(FormulaStatus::Secondary) || status == DataStatus::description(FormulaStatus::Secondary))
        f.A_status = FormulaStatus::Secondary;
    else if (status == DataStatus::key(FormulaStatus::Legacy) || status == DataStatus::description(FormulaStatus::Legacy))
        f.A_status = FormulaStatus::Legacy;
    else
        return QStringLiteral("数据状态无法识别：“%1”（应为verified、secondary、legacy或user）").arg(value.at(Status).trimmed());
    const QString choice = plain(value.at(Choice));
    if (!choice.isEmpty()) {
        static const QStringList allowed = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"),
                                            QStringLiteral("5"), QStringLiteral("6")};
        if (!allowed.contains(choice))
            return QStringLiteral("自动选择方式无法识别：“%1”（应为1、2、4、5、6或留空）").arg(value.at(Choice).trimmed());
        row->choice = choice.toInt();
        // Interpolation and the return-period list read the P of a single "P=" term.
        if (row->choice == 1 || row->choice == 4) {
            const QString c = f.A_condition.toUpper();
            double v = 0;
            if (!c.startsWith(QStringLiteral("P=")) || c.contains(QLatin1Char('|')) || !Numbers::parseNumber(c.mid(2), &v))
                return QStringLiteral("自动选择方式%1的公式，适用条件应为单项“P=重现期”：“%2”").arg(choice, f.A_condition);
        }
    }
    return {};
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
           && sameParameter(x.b, y.b) && sameParameter(x.n, y.n) && x.A_condition.trimmed() == y.A_condition.trimmed();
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

// A CSV field: a cell a spreadsheet would take for a formula (=, +, -, −, @, tab or CR
// first; a parameter that is a plain number, such as b = -1, is none) gets a leading "'"; quoted when it holds a separator, a
// quote or a line break.
QString csvField(const QString &text, bool parameter)
{
    QString cell = text;
    static const QString formulaStarts = QStringLiteral("=+-@\t\r\u2212");
    if (!cell.isEmpty() && formulaStarts.contains(cell.at(0)) && !(parameter && isNumber(cell)))
        cell.prepend(QLatin1Char('\''));
    static const QString special = QStringLiteral(",;\t\"\r\n");
    bool quote = false;
    for (const QChar ch : std::as_const(cell))
        quote = quote || special.contains(ch);
    if (!quote)
        return cell;
    cell.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + cell + QLatin1Char('"');
}

// A cell as written by csvField: the "'" before a formula-like start comes off.
QString cellText(const QString &cell)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r\u2212");
    const QString t = cell.trimmed();
    if (t.size() >= 2 && t.at(0) == QLatin1Char('\'') && formulaStarts.contains(t.at(1)))
        return t.mid(1);
    return cell;
}

// The row's formula from the table's fields, or the reason it cannot be read.
QString rowFromTable(const QStringList &fields, const QList<int> &columnAt, Row *row)
{
    QStringList value(ColumnCount);
    for (qsizetype i = 0; i < fields.size() && i < columnAt.size(); ++i)
        if (columnAt.at(i) >= 0)
            value[columnAt.at(i)] = cellText(fields.at(i));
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
    for (const auto &p : parameters) {
        value[p.column] = plain(value.at(p.column));
        if (const QString problem = parameterProblem(QLatin1String(p.name), value.at(p.column), input.choices.style);
            !problem.isEmpty())
            return problem;
    }
    input.a1 = value.at(A);
    input.cField = value.at(C);
    input.b = value.at(B);
    input.n = value.at(N);
    row->formula = FormulaEdit::formulaFromInput(input);
    return optionalColumns(value, row);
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
        if (const QString problem = parameterProblem(QLatin1String(p.name), *p.text, choices.style); !problem.isEmpty())
            return problem;
    row->formula = FormulaEdit::formulaFromInput(input);
    // The fields after the nine, as the user file holds them.
    const TFormulaObject stored = formulaFromUserLine(line, row->line);
    QStringList value(ColumnCount);
    value[Condition] = stored.A_condition;
    value[Title] = stored.A_title == QStringLiteral("自定义") ? QString() : stored.A_title;
    value[Area] = stored.A_Area;
    value[Source] = stored.A_source;
    value[Status] = DataStatus::key(stored.A_status);
    const int choice = userLineChoice(line);
    value[Choice] = choice >= 0 ? QString::number(choice) : QString();
    row->source = stored.A_source;
    return optionalColumns(value, row);
}

} // namespace

int Table::acceptedCount() const
{
    int count = 0;
    for (const Row &r : rows)
        count += r.accepted;
    return count;
}

QString readFileBytes(const QString &path, QByteArray *bytes)
{
    // Never more than one byte beyond the limit, from a regular file or not.
    QString reason;
    if (!TextFile::readAtMost(path, MaxBytes, bytes, &reason))
        return QStringLiteral("无法读取文件：%1（%2）").arg(path, reason);
    if (bytes->size() > MaxBytes) {
        bytes->clear();
        return QStringLiteral("文件太大（超过%1字节的上限），未导入：%2").arg(MaxBytes).arg(path);
    }
    return {};
}

Table readTable(const QByteArray &bytes, const ExistingFormulas &existing, const ResolvePlace &resolve)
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
    QString first;
    for (const QString &line : TextFile::splitLines(text.left(64 * 1024))) {
        const UserLineKind kind = judgeUserLine(line);
        if (kind != UserLineKind::Empty && kind != UserLineKind::Comment) {
            first = line;
            break;
        }
    }
    if (first.isEmpty() && text.trimmed().isEmpty()) {
        table.error = QStringLiteral("文件中没有公式");
        return table;
    }
    // A table's header never holds "|"; a line of the user formulas file always does.
    table.userLines = first.contains(QLatin1Char('|')) && !first.contains(QLatin1Char(','))
                      && !first.contains(QLatin1Char(';')) && !first.contains(QLatin1Char('\t'));

    QList<Row> rows;
    if (table.userLines) {
        const QStringList lines = TextFile::splitLines(text);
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
        bool more = false;
        try {
            // The header and at most MaxRows rows are kept; row MaxRows + 1 ends the reading.
            records = parseCsv(text, separatorOf(text), MaxRows + 1, &more);
        } catch (const StormError &e) {
            table.error = e.message();
            return table;
        }
        if (more) {
            table.error = QStringLiteral("表格超过%1行的上限，未导入").arg(MaxRows);
            return table;
        }
        if (records.isEmpty()) {
            table.error = QStringLiteral("文件中没有公式");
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
        for (int c = 0; c < RequiredColumns; ++c)
            if (!seen[c])
                missing << columnNames().at(c);
        if (!missing.isEmpty()) {
            table.error = QStringLiteral("第%1行：表头缺少列 %2（应有 %3）")
                              .arg(header.line)
                              .arg(missing.join(QStringLiteral(", ")), columnNames().mid(0, RequiredColumns + 1).join(QLatin1Char(',')));
            return table;
        }
        // Fields of a row may run short of the header only in the columns that may be empty
        // (a spreadsheet leaves the empty cells at a row's end out); extra fields must be empty.
        qsizetype shortest = header.fields.size();
        while (shortest > 0 && (columnAt.at(shortest - 1) < 0 || columnAt.at(shortest - 1) >= RequiredColumns))
            --shortest;
        for (qsizetype r = 1; r < records.size(); ++r) {
            Row row;
            row.line = records.at(r).line;
            QStringList fields = records.at(r).fields;
            while (fields.size() > header.fields.size() && fields.last().trimmed().isEmpty())
                fields.removeLast();
            if (fields.size() > header.fields.size() || fields.size() < shortest) {
                row.reason = QStringLiteral("这一行有%1个字段，表头有%2个")
                                 .arg(records.at(r).fields.size())
                                 .arg(header.fields.size());
            } else {
                while (fields.size() < header.fields.size())
                    fields << QString();
                row.reason = rowFromTable(fields, columnAt, &row);
            }
            rows << row;
        }
    }

    // The names as the lists hold them, the screen and the duplicates, for the rows that
    // could be read.
    QHash<QString, QList<TFormulaObject>> known;
    QHash<QString, QList<std::pair<int, TFormulaObject>>> earlier;
    QHash<QString, std::pair<int, int>> choiceOfPlace; // place -> (line, choice)
    for (Row &row : rows) {
        if (!row.reason.isEmpty())
            continue;
        if (resolve)
            resolve(row.province, row.city);
        const FormulaScreen::Result screen = FormulaScreen::Screen(row.formula);
        row.q2y10Valid = screen.q2y10Valid;
        row.q2y10 = screen.q2y10;
        if (!screen.ok) {
            // The evaluator's own faults come in English: said in Chinese here.
            QString why = UserText::Chinese(screen.reason);
            why.replace(QStringLiteral("无法计算：出错："), QStringLiteral("无法计算："));
            row.reason = QStringLiteral("未通过合理性检查：") + why;
            continue;
        }
        const QString place = row.province + QChar(0x1F) + row.city;
        const auto chosen = choiceOfPlace.constFind(place);
        if (chosen != choiceOfPlace.constEnd() && chosen->second != row.choice) {
            row.reason = QStringLiteral("自动选择方式与第%1行（同一城市）不同").arg(chosen->first);
            continue;
        }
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
        choiceOfPlace.insert(place, {row.line, row.choice});
        row.accepted = true;
    }
    table.rows = rows;
    return table;
}

ResolvePlace placeResolver(CatalogueDb &db, const UserFormulaLines &lines)
{
    QStringList provinces;
    db.open(QStringLiteral("SELECT distinct province FROM storm WHERE (hide IS NULL OR hide=\"\")"));
    for (; !db.eof(); db.next())
        provinces << db.text(QStringLiteral("province")).trimmed();
    provinces = sortedUniqueNames(provinces + lines.provincesOfUserFile());
    auto cities = std::make_shared<QHash<QString, QStringList>>();
    return [&db, &lines, provinces, cities](QString &province, QString &city) {
        const CatalogueNames::Match p = CatalogueNames::match(province, provinces);
        if (p.name.isEmpty())
            return;
        province = p.name;
        if (!cities->contains(province)) {
            QStringList names;
            db.open(QStringLiteral("SELECT distinct city FROM storm WHERE province = ? AND (hide IS NULL OR hide=\"\")"),
                    {province});
            for (; !db.eof(); db.next())
                names << db.text(QStringLiteral("city")).trimmed();
            cities->insert(province, sortedUniqueNames(names + lines.citiesOfProvince(province)));
        }
        const CatalogueNames::Match c = CatalogueNames::match(city, cities->value(province));
        if (!c.name.isEmpty())
            city = c.name;
    };
}

int placeChoice(CatalogueDb &db, const UserFormulaLines &lines, const QString &province, const QString &city)
{
    db.open(QStringLiteral("SELECT * FROM autocity WHERE city = ? and province=? and (deleted IS NULL OR deleted=\"\")"),
            {city, province});
    if (!db.eof())
        return static_cast<int>(db.integer(QStringLiteral("calc_type")));
    return lines.cityChoice(province, city);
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
        f.A_condition = db.text(QStringLiteral("condition"));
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
            ids << QString::number(changed.addFormula(row.province, row.city, row.formula, row.choice));
    changed.save(path);
    lines = std::move(changed);
    return ids;
}

QString exportTable(const QList<ExportFormula> &formulas, QStringList *skipped)
{
    // Why each formula cannot be written back, "" when it can.
    QStringList problems;
    QHash<QString, QString> placeProblem; // an automatic city: the first formula left out
    for (const ExportFormula &e : formulas) {
        const TFormulaObject &f = e.formula;
        TypeChoices choices;
        QString problem;
        if (!choicesOf(f.Formula_Type, &choices))
            problem = QStringLiteral("公式类型%1不能写入表格").arg(f.Formula_Type);
        for (const QString &p : {f.a1, pTerm(f), f.b, f.n})
            if (problem.isEmpty() && !isNumber(p) && !isExpression(p))
                problem = QStringLiteral("参数“%1”既不是数值也不是P的表达式，不能写入表格").arg(p.trimmed());
        if (problem.isEmpty() && e.choice == 3)
            problem = QStringLiteral("按表查算的城市：强度取自程序数据库中的表，不能写入表格");
        if (problem.isEmpty() && (e.choice == 0 || e.choice > 6))
            problem = QStringLiteral("自动选择方式%1不能写入表格").arg(e.choice);
        if (problem.isEmpty())
            problem = conditionProblem(f.A_condition.trimmed());
        for (const auto &[text, label] : {std::pair{e.province, QStringLiteral("省/直辖市")}, std::pair{e.city, QStringLiteral("市/地")},
                                          std::pair{f.A_title, QStringLiteral("名称")}, std::pair{f.A_Area, QStringLiteral("适用地区")},
                                          std::pair{f.A_source, QStringLiteral("出处")}})
            if (problem.isEmpty())
                problem = textProblem(text, label);
        problems << problem;
        const QString place = e.province.trimmed() + QChar(0x1F) + e.city.trimmed();
        if (!problem.isEmpty() && e.choice >= 0 && !placeProblem.contains(place))
            placeProblem.insert(place, FormulaEdit::displayTextOf(f));
    }

    QString out = columnNames().join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (qsizetype i = 0; i < formulas.size(); ++i) {
        const ExportFormula &e = formulas.at(i);
        const TFormulaObject &f = e.formula;
        QString problem = problems.at(i);
        const QString place = e.province.trimmed() + QChar(0x1F) + e.city.trimmed();
        if (problem.isEmpty() && placeProblem.contains(place))
            problem = QStringLiteral("同一城市的公式“%1”不能导出，按P-t自动选择的结果会不同，整个城市不导出")
                          .arg(placeProblem.value(place));
        if (!problem.isEmpty()) {
            if (skipped)
                *skipped << QStringLiteral("%1-%2 %3：%4").arg(e.province, e.city, FormulaEdit::displayTextOf(f), problem);
            continue;
        }
        TypeChoices choices;
        choicesOf(f.Formula_Type, &choices);
        const QString title = f.A_title.trimmed() == QStringLiteral("自定义") ? QString() : f.A_title.trimmed();
        const QStringList fields = {e.province.trimmed(),
                                    e.city.trimmed(),
                                    styleWord(choices.style),
                                    unitWord(choices.unit),
                                    choices.log == FormulaEdit::LogLn ? QStringLiteral("ln") : QStringLiteral("lg"),
                                    f.a1.trimmed(),
                                    pTerm(f).trimmed(),
                                    f.b.trimmed(),
                                    f.n.trimmed(),
                                    f.A_source.trimmed(),
                                    title,
                                    f.A_condition.trimmed(),
                                    f.A_Area.trimmed(),
                                    f.A_status == FormulaStatus::User ? QString() : DataStatus::key(f.A_status),
                                    e.choice >= 0 ? QString::number(e.choice) : QString()};
        QStringList written;
        for (qsizetype c = 0; c < fields.size(); ++c)
            written << csvField(fields.at(c), c >= A && c <= N);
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
    // The automatic choice is the city's: the first line of the city that carries one.
    for (ExportFormula &e : out) {
        e.choice = lines.cityChoice(e.province, e.city);
    }
    return out;
}

} // namespace FormulaTable
