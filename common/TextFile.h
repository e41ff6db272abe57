#pragma once
// Line-based text files the way the user's Windows editors write them: the encoding is
// announced by a byte-order mark (UTF-8, UTF-16 LE or BE) or, without one, is the ANSI
// code page GBK. Reading accepts CR, LF and CR LF; writing ends every line, the last one
// included, with CR LF and goes through AtomicFile, so a failed write never damages the
// file that was there before.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace TextFile {

enum class Encoding {
    Gbk,        // no byte-order mark: the ANSI code page
    Utf8Bom,    // EF BB BF
    Utf16LeBom, // FF FE
    Utf16BeBom, // FE FF
};

// The lines of a file and the encoding they were read with (written back the same way).
struct Content {
    QStringList lines;
    Encoding encoding = Encoding::Gbk;
};

enum class ReadStatus {
    Ok,
    Missing,    // nothing exists at the path
    Unreadable, // something exists but cannot be read as a file (a folder, no permission, I/O error)
};

// The encoding a byte-order mark at the start of `bytes` announces; Gbk without one.
Encoding detectEncoding(const QByteArray &bytes);

// Splits a text at CR LF, CR or LF. A line end at the very end does not start another
// line, so "a\r\n" and "a" both give one line and the empty text gives none.
QStringList splitLines(const QString &text);

// The file's bytes as lines (mark removed) and the encoding they were read with.
Content decode(const QByteArray &bytes);

// The lines in the encoding (with its byte-order mark), each ended by CR LF. Returns
// std::nullopt when a character cannot be written in that encoding (only possible for GBK).
std::optional<QByteArray> encode(const QStringList &lines, Encoding encoding);

// Reads a file without throwing. `reason` receives the system's message when unreadable.
ReadStatus tryRead(const QString &path, Content &content, QString *reason = nullptr);

// The file's bytes as they are, with the same rules as tryRead.
ReadStatus tryReadBytes(const QString &path, QByteArray &bytes, QString *reason = nullptr);

// At most maxBytes + 1 bytes of anything that can be opened for reading (a regular file, a
// device, a pipe), so that a caller sees "too large" without holding more. False with the
// system's cause in Chinese when it cannot be opened or read.
bool readAtMost(const QString &path, qint64 maxBytes, QByteArray *bytes, QString *reason);

// The file's bytes when it exists; std::nullopt when it is missing. Throws StormError
// "无法读取文件：<path>（reason）" when it exists but cannot be read.
std::optional<QByteArray> readBytesIfExists(const QString &path);

// Reads a file; throws StormError "文件不存在：<path>" or "无法读取文件：<path>（reason）".
Content read(const QString &path);

// Reads a file when it exists; std::nullopt when it is missing. Throws StormError when it
// exists but cannot be read.
std::optional<Content> readIfExists(const QString &path);

// Removes what an interrupted atomic write of `path` can leave beside the file (see
// AtomicFile): a process stopped right before the final rename leaves its temporary file
// behind, so the next start, which reads the file, takes it away. Reading (tryRead, read,
// readIfExists) call this first; writeBytes does it through AtomicFile.
void removeStrayTemporaries(const QString &path);


// Replaces the file's bytes atomically (AtomicFile). Throws StormError
// "无法写入文件：<path>（reason）" and leaves any existing file unchanged on failure.
void writeBytes(const QString &path, const QByteArray &bytes);

// Writes the lines in the encoding, CR LF after every line, atomically. Throws StormError
// naming the file when it cannot be written or a character has no GBK code.
void write(const QString &path, const QStringList &lines, Encoding encoding);
void write(const QString &path, const Content &content);

// A text file written fresh by the system: GBK without a mark, CR LF line ends.
void writeNew(const QString &path, const QStringList &lines);

} // namespace TextFile
