#include "common/IniFile.h"

#include "common/Numbers.h"
#include "common/StormError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <limits>

namespace {

using LineKind = IniFile::LineKind;
using ParsedLine = IniFile::ParsedLine;

ParsedLine parseLine(const QString &line)
{
    ParsedLine parsed;
    const QString text = line.trimmed();
    if (text.isEmpty() || text.startsWith(u';'))
        return parsed;
    if (text.startsWith(u'[')) {
        // The name runs to the last "]"; a header without one is read as an ordinary line.
        const qsizetype close = text.lastIndexOf(u']');
        if (close > 0) {
            parsed.kind = LineKind::Section;
            parsed.name = text.mid(1, close - 1).trimmed();
            return parsed;
        }
    }
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return parsed;
    parsed.kind = LineKind::Entry;
    parsed.name = text.left(equals).trimmed();
    parsed.value = text.mid(equals + 1).trimmed();
    return parsed;
}

// The lines of a byte text split at CR LF, CR or LF; a line end at the very end starts no
// further line.
QList<QByteArray> splitByteLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char ch = bytes.at(i);
        if (ch != '\r' && ch != '\n')
            continue;
        lines.append(QByteArray(bytes.constData() + start, i - start));
        if (ch == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.append(bytes.mid(start));
    return lines;
}

// A text that goes into one line of the file: each line break (CR LF, CR or LF) becomes a
// blank, so that a value, key or section name can never add lines of its own.
QString oneLine(const QString &text)
{
    if (!text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == u'\r' || ch == u'\n') {
            if (ch == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            line += u' ';
        } else {
            line += ch;
        }
    }
    return line;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A value in a matching pair of quotes is read without them, as the profile functions do.
QString unquoted(const QString &value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

bool parseInteger(const QString &text, int *result)
{
    QString digits = text;
    int base = 10;
    bool negative = false;
    if (digits.startsWith(u'-') || digits.startsWith(u'+')) {
        negative = digits.startsWith(u'-');
        digits.remove(0, 1);
    }
    if (digits.startsWith(u'$')) {
        base = 16;
        digits.remove(0, 1);
    } else if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        digits.remove(0, 2);
    }
    if (digits.isEmpty())
        return false;
    qint64 value = 0;
    for (const QChar ch : digits) {
        const int digit = ch.isDigit() && ch.unicode() < 128 ? ch.unicode() - '0'
            : (base == 16 && ch.toLower() >= u'a' && ch.toLower() <= u'f') ? ch.toLower().unicode() - 'a' + 10
                                                                          : -1;
        if (digit < 0)
            return false;
        value = value * base + digit;
        if (value > qint64(std::numeric_limits<unsigned int>::max()))
            return false;
    }
    if (negative)
        value = -value;
    // Hexadecimal texts reach the full 32 bits and wrap like the integer they spell.
    if (base == 16 && !negative && value > std::numeric_limits<int>::max())
        value -= qint64(1) << 32;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return false;
    *result = int(value);
    return true;
}

} // namespace

IniFile::IniFile(const QString &path)
    : m_path(path)
{
    // A file that cannot be read behaves like a missing one: every read gives its default.
    TextFile::removeStrayTemporaries(path);
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return;
    m_existed = true;
    m_encoding = TextFile::detectEncoding(bytes);
    if (m_encoding != TextFile::Encoding::Gbk) {
        m_lines = TextFile::decode(bytes).lines;
        m_raw = QList<std::optional<QByteArray>>(m_lines.size());
    } else {
        // GBK never uses CR or LF inside a character, so the bytes split into lines first;
        // one converter serves every line, starting afresh on each.
        const QList<QByteArray> rawLines = splitByteLines(bytes);
        m_lines.reserve(rawLines.size());
        m_raw.reserve(rawLines.size());
        QStringDecoder decoder("GBK");
        for (const QByteArray &raw : rawLines) {
            decoder.resetState();
            m_lines.append(decoder.decode(raw));
            m_raw.append(raw);
        }
    }
    // Every lookup walks the lines, so each is parsed once here and again only when written.
    m_parsed.reserve(m_lines.size());
    for (const QString &line : std::as_const(m_lines))
        m_parsed.append(parseLine(line));
}

void IniFile::setLine(int index, const QString &text)
{
    m_lines[index] = text;
    m_parsed[index] = parseLine(text);
    m_raw[index].reset();
    m_modified = true;
}

void IniFile::insertLine(int index, const QString &text)
{
    m_lines.insert(index, text);
    m_parsed.insert(index, parseLine(text));
    m_raw.insert(index, std::nullopt);
    m_modified = true;
}

void IniFile::removeLines(int index, int count)
{
    m_lines.remove(index, count);
    m_parsed.remove(index, count);
    m_raw.remove(index, count);
    m_modified = true;
}

int IniFile::findSection(const QString &section) const
{
    for (int i = 0; i < m_parsed.size(); ++i) {
        const ParsedLine &parsed = m_parsed.at(i);
        if (parsed.kind == LineKind::Section && sameName(parsed.name, section))
            return i;
    }
    return -1;
}

int IniFile::sectionEnd(int headerLine) const
{
    for (int i = headerLine + 1; i < m_lines.size(); ++i)
        if (m_parsed.at(i).kind == LineKind::Section)
            return i;
    return int(m_lines.size());
}

int IniFile::findKey(int headerLine, const QString &key) const
{
    const int end = sectionEnd(headerLine);
    for (int i = headerLine + 1; i < end; ++i) {
        const ParsedLine &parsed = m_parsed.at(i);
        if (parsed.kind == LineKind::Entry && sameName(parsed.name, key))
            return i;
    }
    return -1;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const int header = findSection(section);
    if (header < 0)
        return defaultValue;
    const int line = findKey(header, key);
    if (line < 0)
        return defaultValue;
    return unquoted(m_parsed.at(line).value);
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    int value = 0;
    return parseInteger(readString(section, key), &value) ? value : defaultValue;
}

double IniFile::readFloat(const QString &section, const QString &key, double defaultValue) const
{
    double value = 0;
    return Numbers::parseNumber(readString(section, key), &value) ? value : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

QStringList IniFile::sectionNames() const
{
    QStringList names;
    for (const ParsedLine &parsed : m_parsed) {
        if (parsed.kind == LineKind::Section && !parsed.name.isEmpty())
            names.append(parsed.name);
    }
    return names;
}

QStringList IniFile::keyNames(const QString &section) const
{
    QStringList names;
    const int header = findSection(section);
    if (header < 0)
        return names;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const ParsedLine &parsed = m_parsed.at(i);
        if (parsed.kind == LineKind::Entry && !names.contains(parsed.name, Qt::CaseInsensitive))
            names.append(parsed.name);
    }
    return names;
}

bool IniFile::hasSection(const QString &section) const
{
    return findSection(section) >= 0;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    const int header = findSection(section);
    return header >= 0 && findKey(header, key) >= 0;
}

void IniFile::writeString(const QString &sectionText, const QString &keyText, const QString &valueText)
{
    const QString section = oneLine(sectionText);
    const QString key = oneLine(keyText);
    const QString value = oneLine(valueText);
    const int header = findSection(section);
    if (header < 0) {
        insertLine(int(m_lines.size()), QLatin1Char('[') + section + QLatin1Char(']'));
        insertLine(int(m_lines.size()), key + QLatin1Char('=') + value);
        return;
    }
    const int line = findKey(header, key);
    if (line >= 0) {
        // A line that already holds the value stays as the user or the last save left it.
        const ParsedLine parsed = m_parsed.at(line);
        if (parsed.value != value)
            setLine(line, parsed.name + QLatin1Char('=') + value);
        return;
    }
    // A new key goes after the section's last non-blank line, so the blank lines that
    // separate it from the next section stay where they are.
    int insertAt = sectionEnd(header);
    while (insertAt > header + 1 && m_lines.at(insertAt - 1).trimmed().isEmpty())
        --insertAt;
    insertLine(insertAt, key + QLatin1Char('=') + value);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::eraseKey(const QString &section, const QString &key)
{
    const int header = findSection(section);
    if (header < 0)
        return;
    const int line = findKey(header, key);
    if (line < 0)
        return;
    removeLines(line, 1);
}

void IniFile::eraseSection(const QString &section)
{
    for (int header = findSection(section); header >= 0; header = findSection(section)) {
        removeLines(header, sectionEnd(header) - header);
    }
}

void IniFile::save()
{
    if (m_encoding != TextFile::Encoding::Gbk) {
        TextFile::write(m_path, m_lines, m_encoding);
    } else {
        QByteArray bytes;
        QStringEncoder encoder("GBK");
        for (int i = 0; i < m_lines.size(); ++i) {
            if (m_raw.at(i)) {
                bytes += *m_raw.at(i);
            } else {
                encoder.resetState();
                bytes += encoder.encode(m_lines.at(i));
                // Writing "?" for a character the code page lacks would change the text
                // without a word, so the save fails instead.
                if (encoder.hasError())
                    throw StormError(QStringLiteral("无法写入文件：%1（文字中有 GBK 编码无法表示的字符）")
                                         .arg(QDir::toNativeSeparators(m_path)));
            }
            bytes += "\r\n";
        }
        TextFile::writeBytes(m_path, bytes);
    }
    m_existed = true;
    m_modified = false;
}

void IniFile::writeValue(const QString &path, const QString &section, const QString &key, const QString &value)
{
    IniFile ini(path);
    ini.writeString(section, key, value);
    ini.save();
}
