/*
 * Keeps each undo step as two whole table states and hands one of them to a callback on undo or
 * redo, so the command itself never touches the table. A new command starts as done: the push that
 * records a change does not apply anything, and only a later redo does. The recovery file is the
 * detailed data file's lines with the two totals lines appended. parse() strips those totals lines
 * from the end before giving the rest to ParseDetailData, and read() turns a missing file into
 * std::nullopt.
 */
#include "detail/DetailUndo.h"

#include "common/Paths.h"
#include "common/StormError.h"
#include "common/TextFile.h"

#include <QFileInfo>

namespace {

// The keys are only looked for on the last lines of a file, so a data line that happens to start
// with one of them earlier on is left to the data parser.
const QString lengthKey = QStringLiteral("总长=");
const QString areaKey = QStringLiteral("总面积=");

} // namespace

bool DetailTableState::operator==(const DetailTableState &other) const
{
    // Two states are equal when every field matches, and the grid is compared by its rows and
    // widths only.
    return list == other.list && grid.rows == other.grid.rows && grid.widths == other.grid.widths
        && totalLength == other.totalLength && totalArea == other.totalArea && levels == other.levels
        && network == other.network;
}

TableSnapshotCommand::TableSnapshotCommand(const QString &text, DetailTableState before, DetailTableState after,
                                           Apply apply)
    : m_before(std::move(before))
    , m_after(std::move(after))
    , m_apply(std::move(apply))
{
    setText(text);
}

void TableSnapshotCommand::undo()
{
    // Clearing the flag lets the next redo, a real one from the stack, apply `after` instead of
    // returning early.
    m_done = false;
    // Without an apply function, undo and redo only flip m_done and leave the table as it is.
    if (m_apply)
        m_apply(m_before);
}

void TableSnapshotCommand::redo()
{
    // The push that records the change: the table already shows `after`.
    if (m_done)
        return;
    m_done = true;
    if (m_apply)
        m_apply(m_after);
}

namespace DetailUndoTexts {
QString add() { return QStringLiteral("添加管段"); }
QString insert() { return QStringLiteral("插入管段"); }
QString modify() { return QStringLiteral("修改管段"); }
QString remove() { return QStringLiteral("删除管段"); }
QString moveUp() { return QStringLiteral("上移管段"); }
QString moveDown() { return QStringLiteral("下移管段"); }
QString clear() { return QStringLiteral("清空数据"); }
QString load() { return QStringLiteral("载入数据"); }
QString initial() { return QStringLiteral("初算"); }
QString recalc() { return QStringLiteral("复算"); }
QString recover() { return QStringLiteral("恢复"); }
QString levels() { return QStringLiteral("修改标高"); }
QString network() { return QStringLiteral("修改管网设置"); }
} // namespace DetailUndoTexts

namespace DetailRecoveryFile {

QString fileName()
{
    return QStringLiteral("详算恢复.txt");
}

QString question()
{
    return QStringLiteral("检测到上次未保存的详算数据，是否恢复？");
}

QStringList lines(const DetailFileSettings &settings, const DetailCalcList &list, const QString &totalLength,
                  const QString &totalArea, const std::optional<ChainLevelInputs> &levels,
                  const std::optional<NetworkInputs> &network)
{
    QStringList result = DetailDataFileLines(settings, list, levels, network);
    result << lengthKey + totalLength << areaKey + totalArea;
    return result;
}

void write(const QString &path, const DetailFileSettings &settings, const DetailCalcList &list,
           const QString &totalLength, const QString &totalArea, const std::optional<ChainLevelInputs> &levels,
           const std::optional<NetworkInputs> &network)
{
    // An empty table leaves nothing worth recovering, so an existing file is removed and no new
    // one is written; the result of the removal is ignored.
    if (list.isEmpty()) {
        remove(path);
        return;
    }
    TextFile::writeNew(path, lines(settings, list, totalLength, totalArea, levels, network));
}

DetailRecovery parse(const QStringList &lines)
{
    QStringList data = lines;
    DetailRecovery recovery;
    // Our two lines come last; the data file ends before them.
    while (!data.isEmpty()) {
        const QString &last = data.constLast();
        // Each key is taken once, from the end backwards: for data lines followed by a length line
        // and then an area line, the area is taken first, then the length, and the loop stops at
        // the first data line. A second area line stops the loop and stays with the data.
        if (last.startsWith(areaKey) && recovery.totalArea.isNull())
            recovery.totalArea = last.mid(areaKey.size());
        else if (last.startsWith(lengthKey) && recovery.totalLength.isNull())
            recovery.totalLength = last.mid(lengthKey.size());
        else
            break;
        data.removeLast();
    }
    const DetailFileLoad load = ParseDetailData(data);
    // Lines that do not parse as a detail file, or that carry no settings, count as a damaged
    // recovery file.
    if (!load.isDetailFile || !load.content.settings)
        throw StormError(QStringLiteral("恢复文件已损坏"));
    recovery.settings = *load.content.settings;
    recovery.segments = load.content.segments;
    recovery.levels = load.content.levels;
    recovery.network = load.content.network;
    // A file without the totals lines still loads, with the cleared totals texts.
    if (recovery.totalLength.isNull())
        recovery.totalLength = DetailTotals::clearedLengthText();
    if (recovery.totalArea.isNull())
        recovery.totalArea = DetailTotals::clearedAreaText();
    return recovery;
}

std::optional<DetailRecovery> read(const QString &path)
{
    const std::optional<TextFile::Content> content = TextFile::readIfExists(path);
    // No file means the last session left nothing to recover.
    if (!content)
        return std::nullopt;
    return parse(content->lines);
}

bool remove(const QString &path)
{
    return Paths::removeFile(path);
}

} // namespace DetailRecoveryFile
