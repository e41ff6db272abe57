#include "catalogue/UserFormulaFile.h"

#include "catalogue/DataStatus.h"
#include "common/StormError.h"

#include <QDir>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

constexpr int formulaFieldCount = 9;
// The fields after the nine: condition, title, area, source, status, automatic choice.
constexpr int conditionField = 9;
constexpr int titleField = 10;
constexpr int areaField = 11;
constexpr int sourceField = 12;
constexpr int statusField = 13;
constexpr int choiceField = 14;
const QString userTitle = QStringLiteral("自定义");

// Field i (0-based), trimmed; empty when the line has fewer fields.
QString trimmedField(const QStringList &fields, int index)
{
    return index < fields.size() ? fields.at(index).trimmed() : QString();
}

bool isIgnored(UserLineKind kind)
{
    return kind == UserLineKind::Empty || kind == UserLineKind::Comment;
}

// The integer of a text, as the file's ids and types are read; throws the conversion
// error with the text when it is none.
int integerOf(const QString &text, bool *ok)
{
    return text.trimmed().toInt(ok, 10);
}

int idOrThrow(const QString &id)
{
    bool ok = false;
    const int value = integerOf(id, &ok);
    if (!ok)
        throw StormError(QStringLiteral("“%1”不是有效的整数").arg(id));
    return value;
}

// Field i (0-based) of a line, trimmed, as userLineFields and trimming would give it, without
// building the list of fields; false when the line has fewer fields.
bool fieldAt(QStringView line, int index, QStringView *field)
{
    line = line.trimmed();
    qsizetype start = 0;
    for (int i = 0; i < index; ++i) {
        const qsizetype bar = line.indexOf(u'|', start);
        if (bar < 0)
            return false;
        start = bar + 1;
    }
    const qsizetype end = line.indexOf(u'|', start);
    *field = line.mid(start, end < 0 ? line.size() - start : end - start).trimmed();
    return true;
}

// Field 1 of every non-comment, non-empty line as an integer, in line order (-1 for the
// ignored lines); throws naming the first line whose field 1 is no integer.
QList<int> firstFieldIntegers(const QStringList &lines)
{
    QList<int> ids;
    ids.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        if (isIgnored(judgeUserLine(lines.at(i)))) {
            ids.append(-1);
            continue;
        }
        QStringView firstView;
        fieldAt(lines.at(i), 0, &firstView); // a line always has a first field
        const QString first = firstView.toString();
        bool ok = false;
        const int value = integerOf(first, &ok);
        if (!ok)
            throw StormError(QStringLiteral("自定义公式文件第%1行的编号“%2”不是有效的整数：%3")
                                 .arg(i + 1).arg(first, lines.at(i)));
        ids.append(value);
    }
    return ids;
}

// The lines of a GBK body split at CR LF, CR or LF (GBK never uses these bytes inside a
// character), as TextFile::splitLines splits a text.
QList<QByteArray> splitByteLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char ch = bytes.at(i);
        if (ch != '\r' && ch != '\n')
            continue;
        lines.append(bytes.mid(start, i - start));
        if (ch == '\r' && i + 1 < size && bytes.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(bytes.mid(start));
    return lines;
}

// The text of one line's GBK bytes. A line end follows the bytes so that a lead byte left
// without its second byte at the end shows as U+FFFD, as any other byte that is no GBK.
QString decodeLine(const QByteArray &bytes)
{
    QStringDecoder decoder("GBK");
    QString text = decoder.decode(bytes + '\n');
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

// Whether bytes appended to the line read as their own text (a lead byte at its end
// without its second byte would take the first appended byte for it).
bool appendsCleanly(const QByteArray &bytes)
{
    return decodeLine(bytes + '|') == decodeLine(bytes) + QLatin1Char('|');
}

// Whether the text is exactly what the bytes read as GBK: written again, it gives them back.
bool isWholeGbk(const QString &text, const QByteArray &bytes)
{
    QStringEncoder encoder("GBK");
    const QByteArray encoded = encoder.encode(text);
    return !encoder.hasError() && encoded == bytes;
}

QString unwritableLine(const QString &path, int index, const QString &line)
{
    return QStringLiteral("无法写入文件：%1（第%2行的文字中有 GBK 编码无法表示的字符：%3）")
        .arg(QDir::toNativeSeparators(path))
        .arg(index + 1)
        .arg(line);
}

void appendOnce(QStringList &list, QSet<QString> &seen, QStringView name)
{
    if (name.isEmpty() || !controlCharacterOf(name.toString()).isEmpty())
        return;
    const QString text = name.toString();
    if (seen.contains(text))
        return;
    seen.insert(text);
    list.append(text);
}


} // namespace

UserLineKind judgeUserLine(const QString &line)
{
    const QStringView trimmed = QStringView(line).trimmed();
    if (trimmed.isEmpty())
        return UserLineKind::Empty;
    if (trimmed.startsWith(QLatin1String("//")))
        return UserLineKind::Comment;
    QStringView first;
    if (fieldAt(trimmed, 0, &first) && first == QLatin1String("0"))
        return UserLineKind::Hidden;
    return UserLineKind::Formula;
}

QStringList userLineFields(const QString &line)
{
    return line.trimmed().split(QLatin1Char('|'));
}

TFormulaObject formulaFromUserLine(const QString &line, int lineNumber)
{
    const QStringList fields = userLineFields(line);
    if (fields.size() < formulaFieldCount)
        throw StormError(QStringLiteral("自定义公式文件第%1行应有 %2 个以“|”分隔的字段：%3")
                             .arg(lineNumber).arg(formulaFieldCount).arg(line));
    bool ok = false;
    const int type = integerOf(fields.at(3), &ok);
    if (!ok)
        throw StormError(QStringLiteral("自定义公式文件第%1行的公式类型“%2”不是有效的整数：%3")
                             .arg(lineNumber).arg(fields.at(3).trimmed(), line));
    TFormulaObject formula;
    formula.id = fields.at(0).trimmed();
    formula.Formula_Type = type;
    formula.a1 = fields.at(4).trimmed();
    formula.c = fields.at(5).trimmed();
    formula.a1c = fields.at(6).trimmed();
    formula.b = fields.at(7).trimmed();
    formula.n = fields.at(8).trimmed();
    formula.A_title = userTitle;
    // The six further fields come all together; a line with some other count of fields
    // beyond the nine is read as nine.
    if (fields.size() != choiceField + 1)
        return formula;
    // In the file the condition's terms are joined with ";", since "|" parts the fields.
    formula.A_condition = trimmedField(fields, conditionField).replace(QLatin1Char(';'), QLatin1Char('|'));
    if (!trimmedField(fields, titleField).isEmpty())
        formula.A_title = trimmedField(fields, titleField);
    formula.A_Area = trimmedField(fields, areaField);
    formula.A_source = trimmedField(fields, sourceField);
    const QString status = trimmedField(fields, statusField);
    if (!status.isEmpty() && status != DataStatus::key(FormulaStatus::User))
        formula.A_status = DataStatus::fromCatalogue(status);
    return formula;
}

int userLineChoice(const QString &line)
{
    const QStringList fields = userLineFields(line);
    if (fields.size() != choiceField + 1)
        return -1;
    bool ok = false;
    const int choice = trimmedField(fields, choiceField).toInt(&ok);
    return ok && choice >= 0 ? choice : -1;
}

QString controlCharacterOf(const QString &text)
{
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            return QStringLiteral("U+%1").arg(int(u), 4, 16, QLatin1Char('0')).toUpper();
    }
    return {};
}

QString userFormulaLine(int id, const QString &province, const QString &city, const TFormulaObject &formula,
                        int choice)
{
    QStringList fields = {
        QString::number(id), province.trimmed(), city.trimmed(), QString::number(formula.Formula_Type),
        formula.a1.trimmed(), formula.c.trimmed(), formula.a1c.trimmed(), formula.b.trimmed(),
        formula.n.trimmed(),
    };
    const QString title = formula.A_title.trimmed() == userTitle ? QString() : formula.A_title.trimmed();
    const QString status = formula.A_status == FormulaStatus::User ? QString() : DataStatus::key(formula.A_status);
    const QStringList more = {formula.A_condition.trimmed(), title, formula.A_Area.trimmed(),
                              formula.A_source.trimmed(), status, choice >= 0 ? QString::number(choice) : QString()};
    for (const QString &field : more) {
        if (!field.isEmpty()) {
            fields << more;
            break;
        }
    }
    for (int i = 0; i < fields.size(); ++i) {
        // The condition's terms are joined with ";" in the file.
        if (i == conditionField)
            fields[i].replace(QLatin1Char('|'), QLatin1Char(';'));
        const QString &field = fields.at(i);
        if (field.contains(QLatin1Char('|')) || field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\n')))
            throw StormError(QStringLiteral("公式内容不能包含“|”或换行：%1").arg(field));
        const QString control = controlCharacterOf(field);
        if (!control.isEmpty())
        {
            static const QStringList names = {QStringLiteral("编号"), QStringLiteral("省/直辖市"), QStringLiteral("市/地"),
                                              QStringLiteral("公式类型"), QStringLiteral("参数a1"), QStringLiteral("参数c"),
                                              QStringLiteral("参数a1c"), QStringLiteral("参数b"), QStringLiteral("参数n"),
                                              QStringLiteral("适用条件"), QStringLiteral("名称"), QStringLiteral("适用地区"),
                                              QStringLiteral("出处"), QStringLiteral("数据状态"), QStringLiteral("自动选择")};
            throw StormError(QStringLiteral("%1中不能有控制字符（%2）").arg(names.value(i), control));
        }
    }
    return fields.join(QLatin1Char('|'));
}

UserFormulaLines::UserFormulaLines(QStringList lines, TextFile::Encoding encoding)
    : m_lines(std::move(lines)), m_raw(m_lines.size()), m_encoding(encoding)
{
}

void UserFormulaLines::clear()
{
    m_lines.clear();
    m_raw.clear();
    m_encoding = TextFile::Encoding::Gbk;
}

void UserFormulaLines::removeLine(int index)
{
    m_lines.removeAt(index);
    m_raw.removeAt(index);
}

void UserFormulaLines::load(const QString &path)
{
    if (!loadIfExists(path))
        clear();
}

bool UserFormulaLines::loadIfExists(const QString &path)
{
    const std::optional<QByteArray> bytes = TextFile::readBytesIfExists(path);
    if (!bytes)
        return false;
    m_encoding = TextFile::detectEncoding(*bytes);
    m_lines.clear();
    m_raw.clear();
    if (m_encoding != TextFile::Encoding::Gbk) {
        m_lines = TextFile::decode(*bytes).lines;
        m_raw.resize(m_lines.size());
        return true;
    }
    // Line by line, keeping each line's bytes: a byte that is no GBK spoils the text of
    // its own line only, and that line goes back as it was unless a change touches it.
    const QList<QByteArray> rawLines = splitByteLines(*bytes);
    m_lines.reserve(rawLines.size());
    m_raw.reserve(rawLines.size());
    for (const QByteArray &raw : rawLines) {
        m_lines.append(decodeLine(raw));
        m_raw.append(raw);
    }
    return true;
}

QByteArray UserFormulaLines::gbkBytes(const QString &path) const
{
    QByteArray bytes;
    QStringEncoder encoder("GBK");
    for (int i = 0; i < m_lines.size(); ++i) {
        if (const std::optional<QByteArray> &raw = m_raw.at(i)) {
            bytes += *raw;
        } else {
            encoder.resetState();
            bytes += encoder.encode(m_lines.at(i));
            // "?" in place of a character the code page lacks would change the text
            // without a word.
            if (encoder.hasError())
                throw StormError(unwritableLine(path, i, m_lines.at(i)));
        }
        bytes += "\r\n";
    }
    return bytes;
}

void UserFormulaLines::save(const QString &path) const
{
    if (m_encoding != TextFile::Encoding::Gbk) {
        TextFile::write(path, m_lines, m_encoding);
        return;
    }
    const QByteArray bytes = gbkBytes(path);
    if (TextFile::detectEncoding(bytes) == TextFile::Encoding::Gbk) {
        TextFile::writeBytes(path, bytes);
        return;
    }
    // Bytes that begin like a byte-order mark would read back in another encoding: the
    // text goes as UTF-8 with its mark, which needs every kept line to be whole GBK.
    for (int i = 0; i < m_lines.size(); ++i) {
        const std::optional<QByteArray> &raw = m_raw.at(i);
        if (raw && !isWholeGbk(m_lines.at(i), *raw))
            throw StormError(unwritableLine(path, i, m_lines.at(i)));
    }
    TextFile::write(path, m_lines, TextFile::Encoding::Utf8Bom);
}

QStringList UserFormulaLines::provincesOfUserFile() const
{
    QStringList provinces;
    QSet<QString> seen;
    for (const QString &line : m_lines) {
        QStringView province;
        if (judgeUserLine(line) == UserLineKind::Formula && fieldAt(line, 1, &province))
            appendOnce(provinces, seen, province);
    }
    return provinces;
}

QStringList UserFormulaLines::citiesOfProvince(const QString &province) const
{
    QStringList cities;
    QSet<QString> seen;
    for (const QString &line : m_lines) {
        if (judgeUserLine(line) != UserLineKind::Formula)
            continue;
        QStringView lineProvince;
        QStringView city;
        if (fieldAt(line, 1, &lineProvince) && lineProvince == province && fieldAt(line, 2, &city))
            appendOnce(cities, seen, city);
    }
    return cities;
}

QStringList UserFormulaLines::hiddenIdsForCityList() const
{
    for (const QString &line : m_lines) {
        if (!line.trimmed().startsWith(QLatin1Char('0')))
            continue;
        QStringList ids;
        const QStringList fields = userLineFields(line);
        for (int i = 1; i < fields.size(); ++i) {
            const QString id = fields.at(i).trimmed();
            if (!id.isEmpty())
                ids.append(id);
        }
        return ids;
    }
    return {};
}

int UserFormulaLines::hiddenFormulaLineIndex() const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        if (judgeUserLine(m_lines.at(i)) == UserLineKind::Hidden)
            return i;
    }
    return -1;
}

QStringList UserFormulaLines::hiddenIdsForCityFormulas() const
{
    const int index = hiddenFormulaLineIndex();
    if (index < 0)
        return {};
    return userLineFields(m_lines.at(index)).mid(1);
}

void UserFormulaLines::applyToCityFormulas(const QString &province, const QString &city,
                                           CityFormulaRecords &records) const
{
    // Read every line of the city first, so a bad line leaves the records untouched.
    QList<TFormulaObject> userFormulas;
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString &line = m_lines.at(i);
        if (judgeUserLine(line) != UserLineKind::Formula)
            continue;
        QStringView lineProvince;
        QStringView lineCity;
        if (!fieldAt(line, 2, &lineCity) || !fieldAt(line, 1, &lineProvince) || lineProvince != province
            || lineCity != city)
            continue;
        userFormulas.append(formulaFromUserLine(line, i + 1));
    }

    for (const TFormulaObject &formula : userFormulas) {
        records.removeIf([&formula](const auto &record) { return record.first == formula.id; });
        records.append({formula.id, formula});
    }

    const QStringList hidden = hiddenIdsForCityFormulas();
    if (!hidden.isEmpty())
        records.removeIf([&hidden](const auto &record) { return hidden.contains(record.first); });
}

int UserFormulaLines::cityChoice(const QString &province, const QString &city) const
{
    for (const QString &line : m_lines) {
        if (judgeUserLine(line) != UserLineKind::Formula)
            continue;
        QStringView lineProvince;
        QStringView lineCity;
        if (!fieldAt(line, 1, &lineProvince) || lineProvince != province || !fieldAt(line, 2, &lineCity)
            || lineCity != city)
            continue;
        const int choice = userLineChoice(line);
        if (choice >= 0)
            return choice;
    }
    return -1;
}

int UserFormulaLines::nextUserId() const
{
    const QList<int> ids = firstFieldIntegers(m_lines);
    const QSet<int> used(ids.cbegin(), ids.cend());
    int id = UserIdBase + 1;
    while (used.contains(id))
        ++id;
    return id;
}

int UserFormulaLines::addFormula(const QString &province, const QString &city, const TFormulaObject &formula,
                                  int choice)
{
    const int id = nextUserId();
    m_lines.append(userFormulaLine(id, province, city, formula, choice));
    m_raw.append(std::nullopt);
    return id;
}

void UserFormulaLines::modifyFormula(const QString &id, const QString &province, const QString &city,
                                     const TFormulaObject &formula)
{
    const int value = idOrThrow(id);
    const QList<int> ids = firstFieldIntegers(m_lines);
    // What a formula table brought along (condition, title, area, source, data status, the
    // city's automatic choice) is not edited by the formula dialog: the changed formula keeps
    // it, so a formula valid for one return period or duration band stays so.
    TFormulaObject kept = formula;
    int choice = -1;
    for (int i = m_lines.size() - 1; i >= 0; --i) {
        if (ids.at(i) != value || judgeUserLine(m_lines.at(i)) != UserLineKind::Formula)
            continue;
        const TFormulaObject old = formulaFromUserLine(m_lines.at(i), i + 1);
        if (kept.A_condition.isEmpty())
            kept.A_condition = old.A_condition;
        if (kept.A_title.isEmpty() || kept.A_title == QStringLiteral("自定义"))
            kept.A_title = old.A_title;
        if (kept.A_Area.isEmpty())
            kept.A_Area = old.A_Area;
        if (kept.A_source.isEmpty())
            kept.A_source = old.A_source;
        if (kept.A_status == FormulaStatus::User)
            kept.A_status = old.A_status;
        choice = userLineChoice(m_lines.at(i));
        break;
    }
    const QString newLine = userFormulaLine(value, province, city, kept, choice);

    // From the last line to the first, so removing does not shift the lines still to visit.
    // The hidden-formula line is never taken for a formula, even for an id of 0.
    for (int i = m_lines.size() - 1; i >= 0; --i) {
        if (ids.at(i) == value && judgeUserLine(m_lines.at(i)) == UserLineKind::Formula)
            removeLine(i);
    }
    m_lines.append(newLine);
    m_raw.append(std::nullopt);
}

bool UserFormulaLines::deleteFormula(const QString &id)
{
    const int value = idOrThrow(id);
    const QString text = QString::number(value);

    bool removed = false;
    for (int i = 0; i < m_lines.size(); ++i) {
        if (judgeUserLine(m_lines.at(i)) != UserLineKind::Formula)
            continue;
        if (trimmedField(userLineFields(m_lines.at(i)), 0) == text) {
            removeLine(i);
            removed = true;
            break;
        }
    }

    if (value < UserIdBase) {
        const int hiddenLine = hiddenFormulaLineIndex();
        if (hiddenLine >= 0) {
            m_lines[hiddenLine] = m_lines.at(hiddenLine).trimmed() + QLatin1Char('|') + text;
            // A line that reads as whole GBK is written from its new text; otherwise the
            // ids already there keep their bytes, whatever they hold, and the new id follows
            // them. Bytes that would swallow the new id cannot be kept: the line's text, with
            // U+FFFD for them, then names the line when it is written.
            std::optional<QByteArray> &raw = m_raw[hiddenLine];
            if (raw && isWholeGbk(decodeLine(*raw), *raw)) {
                raw.reset();
            } else if (raw) {
                const QByteArray kept = raw->trimmed();
                raw.reset();
                if (appendsCleanly(kept))
                    raw = kept + '|' + text.toLatin1();
            }
        } else {
            m_lines.append(QStringLiteral("0|") + text);
            m_raw.append(std::nullopt);
        }
    }
    return removed;
}
