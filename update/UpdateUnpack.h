#pragma once
// Unpacks an update package (a zip archive) into the update folder.
//
// Entry names: from an Info-ZIP Unicode Path extra field whose CRC matches, else UTF-8 when
// general-purpose bit 11 is set, else GBK (packages made on Chinese Windows). Backslashes count as folder separators ("res\北京-北京.jpg").
//
// Every entry is checked before anything is written, and one unsafe entry refuses the
// whole package: a name that could land outside the folder (UpdateLogic::isSafeRelativePath:
// "..", absolute paths, drive letters, backslash tricks), a symbolic link or any other
// special file (seen in the external attributes of entries made on Unix), an encrypted
// entry, more than UpdateLogic::maxPackageEntries entries or more than
// UpdateLogic::maxUnpackedBytes in all.
#include <QSet>
#include <QString>
#include <QStringList>

namespace UpdateUnpack {

struct Result {
    QStringList files;       // the files written, normalised relative paths in archive order
    QSet<QString> executables; // those the package marked executable (Unix mode bits)
};

// Unpacks the archive into `folder` (created when missing), replacing files of the same
// name. Throws StormError: "升级包不是有效的zip文件" (with the reason), "升级包含有不安全的
// 文件，已拒绝安装：<name>（<reason>）" or a write failure naming the file.
Result unpack(const QString &zipPath, const QString &folder);

} // namespace UpdateUnpack
