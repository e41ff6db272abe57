/*
 * Small file helpers for the tests. They read and write whole files as bytes and list every file
 * below a folder as sorted relative paths. PrivateTempFolder points TMPDIR at a private temporary
 * folder and puts the old value back when it is destroyed.
 */
#include "tests/common/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace TestFiles {

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write also gives false: 3 of 5 bytes written fails even though the open worked.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QStringList filesUnder(const QString &folder)
{
    QStringList files;
    // Hidden and System entries count too, and sorting the relative paths makes the list
    // independent of the order the iterator walks in.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// Whether TMPDIR was set at all is kept apart from its value, so the destructor can tell an unset
// variable from an empty one.
PrivateTempFolder::PrivateTempFolder()
    : m_oldTmp(qgetenv("TMPDIR")), m_hadTmp(qEnvironmentVariableIsSet("TMPDIR"))
{
    if (m_dir.isValid())
        qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
}

PrivateTempFolder::~PrivateTempFolder()
{
    if (m_hadTmp)
        qputenv("TMPDIR", m_oldTmp);
    else
        qunsetenv("TMPDIR");
}

} // namespace TestFiles
