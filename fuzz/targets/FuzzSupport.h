#pragma once
// Small helpers shared by the fuzz target bodies.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

namespace FuzzSupport {

// The input as bytes (a deep copy: the fuzzer's buffer is only valid during the call).
QByteArray bytes(const uint8_t *data, size_t size);

// The input as text: UTF-8, invalid sequences becoming U+FFFD.
QString text(const uint8_t *data, size_t size);

// A folder private to this process for the targets that need real files; on a memory file
// system when there is one, removed when the process ends normally.
QString scratchFolder();

// Writes bytes to a file (plain QFile, no atomic replace: this is test set-up).
void writeFile(const QString &path, const QByteArray &bytes);

// Removes everything inside the folder, keeping the folder.
void emptyFolder(const QString &path);

// Reads bytes one after another from the input, giving 0 after its end.
class Reader {
public:
    Reader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // The rest of the input.
    QByteArray rest() const;
    // A length byte n, then n bytes of UTF-8 split at "|": the fields of the edits a target
    // makes (n is cut to what the input still holds).
    QStringList fields();
    size_t remaining() const { return m_size - m_pos; }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace FuzzSupport
