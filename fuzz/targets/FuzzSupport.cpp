#include "fuzz/targets/FuzzSupport.h"
#include "fuzz/targets/FuzzTargets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

void stormFuzzCheck(bool condition, const char *what)
{
    if (!condition)
        throw StormFuzzFinding(what);
}

const std::vector<StormFuzzTarget> &stormFuzzTargets()
{
    static const std::vector<StormFuzzTarget> targets = {
        {"formula", stormFuzzFormula},
        {"userformulas", stormFuzzUserFormulas},
        {"inifile", stormFuzzIniFile},
        {"detaildata", stormFuzzDetailData},
        {"update_answer", stormFuzzUpdateAnswer},
        {"update_path", stormFuzzUpdatePath},
        {"update_unpack", stormFuzzUpdateUnpack},
        {"excelbook", stormFuzzExcelBook},
    };
    return targets;
}

namespace FuzzSupport {

QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

QString text(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

QString scratchFolder()
{
    // /dev/shm keeps the file-based targets fast; any temporary folder works.
    static const std::unique_ptr<QTemporaryDir> dir = [] {
        const QString shm = QStringLiteral("/dev/shm");
        const QFileInfo info(shm);
        const QString base = info.isDir() && info.isWritable() ? shm : QDir::tempPath();
        auto d = std::make_unique<QTemporaryDir>(base + QStringLiteral("/stormfuzz-XXXXXX"));
        if (!d->isValid())
            throw StormFuzzFinding("cannot create the scratch folder");
        return d;
    }();
    return dir->path();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw StormFuzzFinding("cannot write a scratch file");
}

void emptyFolder(const QString &path)
{
    QDir dir(path);
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

QByteArray Reader::rest() const
{
    return QByteArray(reinterpret_cast<const char *>(m_data + m_pos), static_cast<qsizetype>(m_size - m_pos));
}

QStringList Reader::fields()
{
    const size_t count = std::min<size_t>(byte(), remaining());
    QByteArray bytes;
    for (size_t i = 0; i < count; ++i)
        bytes += char(byte());
    return QString::fromUtf8(bytes).split(QLatin1Char('|'));
}

} // namespace FuzzSupport
