#pragma once
// Sending a formula to the maker's server: a short information file, the user's whole
// formulas file and the attachments are packed into a zip archive in a folder of the
// temporary folder, and the archive is posted as a multipart form upload. The server's
// answer comes back unchanged (cut off when it is overlong). The folder is removed
// afterwards whatever happened.
//
// The folder is made afresh for every share, under a name nobody can guess and readable by
// this user only, so that nothing another user of the machine placed in the temporary
// folder (a link, a folder of the same name) can take its place: a share never deletes or
// writes anything it did not create itself.
//
// Everything here blocks the caller (the GUI thread) until the answer arrives or a
// time-out ends the request; user input to the windows is held back meanwhile.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace ShareUpload {

// The path of the upload on the maker's server.
QString uploadPath(); // "/zb_users/upload/nimbrel/upload.php"

// The upload address on a server given with its scheme ("https://host" or "http://host:port").
QUrl uploadUrlFor(const QString &serverBase);

// The upload address on the maker's server of this build (common/MakerServer).
QUrl defaultUploadUrl();

// The start of the name of the share folder in the system's temporary folder; the rest of
// the name is random ("formula_share-" followed by letters and digits).
QString shareFolderPrefix(); // "formula_share-"

// The file name of the information file inside ShareFolder.
QString infoFileName(); // "信息.txt"

// The lines of the information file: "手机=", "留言=" + memo, "出处=" + source (both as
// typed, not trimmed), then every line of the user formulas file in order.
QStringList infoLines(const QString &memo, const QString &source, const QStringList &userFormulaLines);

// Writes the information file: GBK without a byte-order mark, CR LF after every line. A
// character that GBK cannot hold is written as "?" (as the ANSI code page does), so an odd
// character in a message never stops the share. Throws StormError when it cannot be written.
void writeInfoFile(const QString &path, const QStringList &lines);

// The most the attachments of one share may hold together, in bytes (20 MB), and the most
// the archive sent may hold (the attachments, the information file and the archive's own
// headers), in bytes.
constexpr qint64 maxAttachmentBytes = qint64(20) * 1024 * 1024;
constexpr qint64 maxArchiveBytes = maxAttachmentBytes + qint64(4) * 1024 * 1024;

// The bytes that the attachments which exist add to a share: of two with the same file
// name only the later counts, as only it reaches the archive.
qint64 attachmentBytes(const QStringList &paths);

// Copies every attachment that exists into the folder under its own file name, in list
// order, replacing a file of the same name (so the later of two equal names wins, and an
// attachment named 信息.txt replaces the information file). A path where no file is left
// is skipped without a word. Throws StormError, before anything is copied, when the
// attachments hold more than maxAttachmentBytes, and when an existing file cannot be copied.
void copyAttachments(const QString &folder, const QStringList &paths);

// "<n>.zip" for a random n from 1000 to 9998.
QString randomArchiveName();

// Packs every file in `folder` (sub-folders included; not the archive itself when it lies
// there) into a new zip archive at `zipPath`: each entry under its path relative to the
// folder with "/" separators, compressed with Deflate, its name stored in UTF-8 with the
// general-purpose flag bit 11 set. Throws StormError when the archive cannot be made.
void createArchive(const QString &folder, const QString &zipPath);

// The time-outs of the upload, in milliseconds.
constexpr int connectTimeoutMs = 2000;
constexpr int responseTimeoutMs = 2000;

// The User-Agent of the upload.
QByteArray userAgent();

// The most of the server's answer that is taken, in bytes (64 KiB); the rest is not read.
constexpr qint64 maxAnswerBytes = qint64(64) * 1024;

// The note that follows an answer cut off after maxAnswerBytes.
QString answerCutNote();

// UploadShareZip: posts the archive to `url` as multipart/form-data with one part, the form
// field "file" carrying the archive under its file name with the type "application/zip".
// Returns the whole response body decoded as UTF-8, whatever the HTTP status (an error
// page is an answer too); a body longer than maxAnswerBytes is cut there (at a character's
// start), the connection is closed and answerCutNote() follows the text. Throws StormError
// when the archive cannot be read or holds more than maxArchiveBytes, the server cannot be
// reached, or the connection or the answer takes longer than its time-out.
QString UploadShareZip(const QString &zipPath, const QUrl &url, int connectTimeout = connectTimeoutMs,
                       int responseTimeout = responseTimeoutMs);

// What the formula dialog hands over for a share.
struct ShareRequest {
    QString memo;               // EditMemo as typed
    QString source;             // EditFormulaSourth as typed
    QStringList attachments;    // full paths of ListBoxAboutFiles, in list order
    QStringList userFormulaLines; // UserFormulaLines after the formula was saved
    QUrl url;                   // the upload address
};

// The whole share: a fresh private share folder, the information file, the attachments,
// the archive, the upload. Returns the server's answer. The folder is removed at the end,
// also when a step throws (the StormError goes on to the caller); nothing else in the
// temporary folder is touched.
QString shareFormula(const ShareRequest &request);

} // namespace ShareUpload
