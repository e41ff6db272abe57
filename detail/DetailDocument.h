#pragma once
// The segment table as a document: the segment list, the texts of the grid, the two totals,
// the undo stack, the recovery file and the stamp of the last calculation, without a widget.
//
// Every operation changes the table, redisplays the rows it touched, records one undo step
// (see DetailUndo.h) and tells its views by signal; the segment panel only reads its controls,
// calls the document and shows it:
//
//     DetailDocument doc(DetailDocumentSources{measure, [] { return false; }});
//     doc.add(record);              // rowsChanged(), changed(); undo text "添加管段"
//     doc.undoStack()->undo();      // restored(), changed()
//
// The texts are measured by the view (`measure`), never with a font of the document's own.
#include "calc/StormEngine.h"
#include "detail/CalcDetail.h"
#include "detail/DetailCalcData.h"
#include "detail/DetailDataFile.h"
#include "detail/DetailLevels.h"
#include "detail/DetailRows.h"
#include "detail/DetailStale.h"
#include "detail/DetailUndo.h"
#include "detail/ModelCheckTable.h"
#include "detail/NetworkTables.h"
#include "detail/SegmentRules.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QUndoStack;

// What the document asks of its owner. Each may stay unset.
struct DetailDocumentSources {
    // Pixel width of a text in the grid's header font. Unset: every text measures 0.
    TextMeasure measure;
    // The main window's "按内径计算" as it stands (column 19). Unset: false.
    std::function<bool()> calcByInner;
    // The settings saved with the table in the recovery file. Unset: empty settings.
    std::function<DetailFileSettings()> settings;
    // The main window's choices as they stand, against which the results are current or
    // stale. Unset: an empty basis.
    std::function<DetailCalcBasis()> basis;
};

class DetailDocument : public QObject {
    Q_OBJECT
public:
    explicit DetailDocument(DetailDocumentSources sources = {}, QObject *parent = nullptr);
    ~DetailDocument() override;

    // --- the table ----------------------------------------------------------------------------
    const DetailCalcList &segments() const { return m_list; }
    // The list to change in place; refreshRows() shows the change (no undo step is recorded).
    DetailCalcList &segments() { return m_list; }
    // The texts the grid shows; row 0 is the header row.
    const DetailGridTexts &grid() const { return m_grid; }
    QString totalLength() const { return m_totalLength; } // edt_TotalPipeLength
    QString totalArea() const { return m_totalArea; }     // edt_TotalAreaNum
    bool calcByInner() const;

    // --- redisplay (no undo step) ---------------------------------------------------------------
    void refreshHeader(bool isStartInit, bool haveSubArea);
    // Redisplays grid rows firstRow..lastRow from the list (see ::RefreshDetailRows).
    void refreshRows(int firstRow, int lastRow);

    // --- operations; each records one undo step when it changed the table ---------------------
    // Appends a segment; returns its grid row.
    int add(const TDetailCalcData &record);
    // Inserts a segment before grid row `row` (1 = first); false when there is no such row.
    bool insert(int row, const TDetailCalcData &record);
    // Overwrites the segment of grid row `row`; false when there is none.
    bool modify(int row, const TDetailCalcData &record);
    // What the segment dialog decided (StoreSegment): add, insert or modify. False when
    // nothing was stored.
    bool store(const SegmentOutcome &outcome);
    // The row operations of DetailRows.h; `row` is the grid's selected row.
    bool remove(int row);
    bool moveUp(int row);
    bool moveDown(int row);
    // Empties the list and the grid and clears both totals.
    void clear();

    // --- the data file --------------------------------------------------------------------------
    // Writes the table with `settings`; the table as saved is clean. Throws StormError as
    // SaveDetailData does.
    void saveDataFile(const QString &path, const DetailFileSettings &settings);
    // Takes a file's content: the table is emptied (the totals keep their texts until the
    // next calculation), `restoreSettings` gets the file's settings, the segments are shown.
    // A file of an unknown version brings neither. No undo step: loading and the calculation
    // after it are recorded as one (beginStep / endStep).
    void takeFileContent(const DetailFileContent &content,
                         const std::function<void(const DetailFileSettings &)> &restoreSettings);
    bool isClean() const;
    void setClean();

    // --- levels ---------------------------------------------------------------------------------
    // The chain's level inputs (ground levels, start, minimum cover, joining rule), absent for a
    // chain without levels. They come with a 1.40 file, are saved with the table (a chain with
    // levels as 1.40, one without as 1.30) and are set by the profile window; setting other
    // levels is an undo step ("修改标高"). They belong to the undo state and follow their
    // manholes: inserting a segment adds its downstream manhole without a ground level,
    // deleting one removes it, moving one carries it along (DetailLevels.h); clearing the
    // table drops them.
    const std::optional<ChainLevelInputs> &levels() const { return m_levels; }
    void setLevels(const std::optional<ChainLevelInputs> &levels);
    // The levels the inputs give over the segments as they stand (a network's over its tree,
    // NetworkLevels.h, in list order); absent without inputs.
    // Refused inputs (or segments not yet sized) give levels that are not ok.
    std::optional<ChainLevels> chainLevels() const;

    // --- the network ---------------------------------------------------------------------------
    // A network's settings: its manholes (ground levels, plan coordinates), the flow method and
    // the not-smaller rule. They belong to the table: saved with it, part of the undo state;
    // setting others is an undo step ("修改管网设置"); clearing the table resets them.
    const NetworkInputs &network() const { return m_network; }
    void setNetwork(const NetworkInputs &network);

    // --- the calculation ------------------------------------------------------------------------
    // Runs the chain over the list (a StormError becomes an Error outcome with "出错：…"), stamps
    // a completed calculation and takes the totals it wrote. The rows are shown again by
    // showCalculation(). No undo step is recorded.
    DetailCalcOutcome runCalculation(StormEngine &engine, const CalcRequest &inputs, bool recalculation);
    // Shows the rows a calculation changed.
    void showCalculation(const DetailCalcOutcome &outcome);
    // runCalculation and showCalculation as one undo step ("初算" or "复算").
    DetailCalcOutcome calculate(StormEngine &engine, const CalcRequest &inputs, bool recalculation);

    // --- stale results ------------------------------------------------------------------------
    const std::optional<DetailCalcStamp> &stamp() const { return m_stamp; }
    // Whether the computed columns belong to basis() and the segments on screen.
    DetailResults resultsState() const;
    // Evaluates the state again (the main window's choices changed) and sends staleChanged
    // when it differs from the last evaluation; returns the state.
    DetailResults updateStale();

    // --- the model check ----------------------------------------------------------------------
    // Keeps the findings of a model check of the table as it stands (segments, levels,
    // network, with current results) and sends modelCheckChanged.
    void setModelCheck(const ModelCheck::TableFindings &findings);
    // The findings while the table, its levels and network are those that were checked and
    // the results are current; absent otherwise (nothing checked, or checked before a
    // change, a calculation or a change of the main window's choices).
    std::optional<ModelCheck::TableFindings> modelCheck() const;

    // --- undo -------------------------------------------------------------------------------------
    QUndoStack *undoStack() const { return m_undo; }
    DetailTableState state() const;
    // Records what an operation changed as one undo step named `text`. Nothing is recorded
    // when the table did not change or inside beginStep / endStep.
    void recordChange(const DetailTableState &before, const QString &text);
    // Everything until endStep is one undo step; returns the table as it stands.
    DetailTableState beginStep();
    void endStep(const DetailTableState &before, const QString &text);
    void undo();
    void redo();

    // --- the recovery file --------------------------------------------------------------------
    // Reads a recovery file; std::nullopt when there is none, it is damaged or holds no
    // segment (a damaged one is reported with qWarning).
    static std::optional<DetailRecovery> findRecovery(const QString &path);
    // From now on the table is kept at `path`, rewritten after every step; written at once.
    // An empty path stops writing (the file stays).
    void keepRecovery(const QString &path);
    // Puts a recovered table in place as the undo step "恢复": settings through
    // `restoreSettings`, the segments and the totals as they were (no recalculation).
    void restoreRecovery(const DetailRecovery &recovery,
                         const std::function<void(const DetailFileSettings &)> &restoreSettings);
    // A normal exit: removes the recovery file and stops writing it.
    void discardRecovery();
    QString recoveryFile() const { return m_recoveryPath; }

signals:
    // Rows of the grid or the list changed (an operation, a redisplay).
    void rowsChanged();
    // The totals' texts changed.
    void totalsChanged();
    // An undo or redo brought back a whole table (list, grid and totals).
    void restored();
    // After any change of the table, also undo and redo.
    void changed();
    // The results became stale (true) or not (false).
    void staleChanged(bool stale);
    // A model check's findings were kept.
    void modelCheckChanged();

private:
    void applyState(const DetailTableState &state);
    void setTotals(const QString &length, const QString &area);
    void rowsDone();
    void writeRecovery();
    DetailCalcBasis basis() const;
    TextMeasure measure() const;

    DetailDocumentSources m_sources;
    DetailCalcList m_list;
    DetailGridTexts m_grid;
    QString m_totalLength;
    QString m_totalArea;
    QUndoStack *m_undo = nullptr;
    QString m_recoveryPath; // empty: no recovery file
    int m_stepDepth = 0;    // > 0 inside an operation that records itself as a whole
    std::optional<DetailCalcStamp> m_stamp;
    std::optional<ChainLevelInputs> m_levels;
    NetworkInputs m_network;
    bool m_stale = false;
    // The last model check and the table it checked.
    struct CheckedTable {
        ModelCheck::TableFindings findings;
        DetailCalcList list;
        std::optional<ChainLevelInputs> levels;
        NetworkInputs network;
        std::optional<DetailCalcStamp> stamp;
    };
    std::optional<CheckedTable> m_modelCheck;
};
