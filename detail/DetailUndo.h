#pragma once
// Undo and redo of the segment table, and its recovery file.
//
// Every change of the table (add, insert, modify, delete, move, clear, load, recovery, the
// levels and each calculation) is one undo step holding the whole table before and after:
// the list, the grid texts, the two totals and the chain's level inputs. The stack keeps
// the last kUndoLimit steps. The table is small, and a snapshot brings back the
// exact texts the user saw, which recomputing could not promise after a calculation.
//
// The recovery file is the data file of the detailed calculation (version 1.30, GBK,
// CR LF) followed by two lines of our own with the totals texts:
//     总长=<edt_TotalPipeLength>
//     总面积=<edt_TotalAreaNum>
// It is rewritten atomically after every change and removed on a normal exit, so finding
// it at start-up means the last session ended without closing (a crash or a kill).
#include "detail/DetailCalcData.h"
#include "detail/DetailDataFile.h"
#include "detail/DetailRows.h"
#include "detail/NetworkTables.h"

#include <QString>
#include <QUndoCommand>
#include <functional>
#include <optional>

// How many steps can be undone; older ones are dropped.
constexpr int kUndoLimit = 100;

// What one undo step brings back.
struct DetailTableState {
    DetailCalcList list;
    DetailGridTexts grid;
    QString totalLength; // edt_TotalPipeLength
    QString totalArea;   // edt_TotalAreaNum
    std::optional<ChainLevelInputs> levels; // the chain's level inputs, which follow its manholes
    NetworkInputs network;                  // a network's manholes, flow method and not-smaller rule

    bool operator==(const DetailTableState &other) const;
};

// One change of the table. The operation has already been done when the command is pushed,
// so the first redo (QUndoStack::push calls it) does nothing; later ones apply `after`.
class TableSnapshotCommand : public QUndoCommand {
public:
    using Apply = std::function<void(const DetailTableState &)>;
    TableSnapshotCommand(const QString &text, DetailTableState before, DetailTableState after, Apply apply);

    void undo() override;
    void redo() override;

    const DetailTableState &before() const { return m_before; }
    const DetailTableState &after() const { return m_after; }

private:
    DetailTableState m_before;
    DetailTableState m_after;
    Apply m_apply;
    bool m_done = true;
};

namespace DetailUndoTexts {
QString add();       // "添加管段"
QString insert();    // "插入管段"
QString modify();    // "修改管段"
QString remove();    // "删除管段"
QString moveUp();    // "上移管段"
QString moveDown();  // "下移管段"
QString clear();     // "清空数据"
QString load();      // "载入数据"
QString initial();   // "初算"
QString recalc();    // "复算"
QString recover();   // "恢复"
QString levels();    // "修改标高"
QString network();   // "修改管网设置"
} // namespace DetailUndoTexts

// What a recovery file holds.
struct DetailRecovery {
    DetailFileSettings settings;
    DetailCalcList segments;
    QString totalLength;
    QString totalArea;
    // The chain's levels and the network's settings and manholes, when the table had them.
    std::optional<ChainLevelInputs> levels;
    std::optional<NetworkInputs> network;
};

namespace DetailRecoveryFile {

// "详算恢复.txt", the file's name inside DataDir.
QString fileName();

// The question asked at start-up when the file is found (title "询问").
QString question(); // "检测到上次未保存的详算数据，是否恢复？"

// The lines of the file: those of the data file the table would be saved as (1.30, with
// levels 1.40, with manhole names 1.50), then the two totals.
QStringList lines(const DetailFileSettings &settings, const DetailCalcList &list, const QString &totalLength,
                  const QString &totalArea, const std::optional<ChainLevelInputs> &levels = std::nullopt,
                  const std::optional<NetworkInputs> &network = std::nullopt);

// Writes the table atomically; an empty table removes the file instead (nothing to recover).
// Throws StormError naming the file when it cannot be written.
void write(const QString &path, const DetailFileSettings &settings, const DetailCalcList &list,
           const QString &totalLength, const QString &totalArea,
           const std::optional<ChainLevelInputs> &levels = std::nullopt,
           const std::optional<NetworkInputs> &network = std::nullopt);

// Parses the lines. Throws StormError for a damaged file (as ParseDetailData does) or one
// that is no version 1.30 data file.
DetailRecovery parse(const QStringList &lines);

// Reads the file; std::nullopt when there is none. Throws StormError as parse() does or when
// the file cannot be read.
std::optional<DetailRecovery> read(const QString &path);

// Removes the file (and what an interrupted write left beside it); true when nothing is left.
bool remove(const QString &path);

} // namespace DetailRecoveryFile
