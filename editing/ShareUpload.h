#pragma once
// Sending a formula to the maker's server: a short information file, the user's whole
// formulas file and the attachments are packed into a zip archive in a folder of the
// temporary folder, and the archive is posted as a multipart form upload. The server's
// answer comes back unchanged. The folder is removed afterwards whatever happened.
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

// The upload address on the maker's server of this build (MakerSettings).
QUrl defaultUploadUrl();

// ShareFolder: "formula_share/" in the system's temporary folder.
QString shareFolder();

// The file name of the information file inside ShareFolder.
QString infoFileName(); // "信息.txt"

// The lines of the information file: "手机=", "留言=" + memo, "出处=" + source (both as
// typed, not trimmed), then every line of the user formulas file in order.
QStringList infoLines(const QString &memo, const QString &source, const QStringList &userFormulaLines);

// Writes the information file: GBK without a byte-order mark, CR LF after every line. A
// character that GBK cannot hold is written as "?" (as the ANSI code page does), so an odd
// character in a message never stops the share. Throws StormError when it cannot be written.
void writeInfoFile(const QString &path, const QStringList &lines);

// Copies every attachment that exists into the folder under its own file name, in list
// order, replacing a file of the same name (so the later of two equal names wins, and an
// attachment named 信息.txt replaces the information file). A path where no file is left
// is skipped without a word. Throws StormError when an existing file cannot be copied.
void copyAttachments(const QString &folder, const QStringList &paths);

// "<n>.zip" for a random n from 1000 to 9998.
QString randomArchiveName();

// Packs every file in `folder` (sub-folders included; not the archive itself when it lies
// there) into a new zip archive at `zipPath`: each entry under its path relative to the
// folder with "/" separators, compressed with Deflate, its name stored in UTF-8 with the
// general-purpose flag bit 11 set. Throws StormError when the archive cannot be made.
void createArchive(const QString &folder, const QString &zipPath);

// Sets the UTF-8 name flag (general-purpose bit 11) of every entry of a zip archive, in
// both its local and its central header. libzip sets it only for names that are not plain
// ASCII; the archive promises UTF-8 names for all. Throws StormError on a damaged archive.
void markNamesUtf8(const QString &zipPath);

// The time-outs of the upload, in milliseconds.
constexpr int connectTimeoutMs = 2000;
constexpr int responseTimeoutMs = 2000;

// The User-Agent of the upload.
QByteArray userAgent();

// UploadShareZip: posts the archive to `url` as multipart/form-data with one part, the form
// field "file" carrying the archive under its file name with the type "application/zip".
// Returns the whole response body decoded as UTF-8, whatever the HTTP status (an error
// page is an answer too). Throws StormError when the archive cannot be read, the server
// cannot be reached, or the connection or the answer takes longer than its time-out.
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

// The whole share: a fresh ShareFolder, the information file, the attachments, the
// archive, the upload. Returns the server's answer. The folder is removed at the end, also
// when a step throws (the StormError goes on to the caller).
QString shareFormula(const ShareRequest &request);

} // namespace ShareUpload
