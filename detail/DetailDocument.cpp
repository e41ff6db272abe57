#include "detail/DetailDocument.h"
#include "detail/NetworkLevels.h"

#include "common/Messages.h"
#include "common/StormError.h"

#include <QUndoStack>
#include <QtDebug>

DetailDocument::DetailDocument(DetailDocumentSources sources, QObject *parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_totalLength(DetailTotals::clearedLengthText())
    , m_totalArea(DetailTotals::clearedAreaText())
{
    m_undo = new QUndoStack(this);
    m_undo->setUndoLimit(kUndoLimit);
    // Every step done, undone or redone leaves a new table to keep.
    connect(m_undo, &QUndoStack::indexChanged, this, [this] { writeRecovery(); });
}

DetailDocument::~DetailDocument()
{
    // The stack is a child and goes after this destructor; the signals its clearing sends
    // must not reach the half-destroyed document (they would write the recovery file).
    m_undo->disconnect(this);
}

bool DetailDocument::calcByInner() const
{
    return m_sources.calcByInner ? m_sources.calcByInner() : false;
}

DetailCalcBasis DetailDocument::basis() const
{
    return m_sources.basis ? m_sources.basis() : DetailCalcBasis{};
}

// ---------------------------------------------------------------------------------------
// Redisplay

void DetailDocument::rowsDone()
{
    emit rowsChanged();
    emit changed();
    updateStale();
}

void DetailDocument::setTotals(const QString &length, const QString &area)
{
    m_totalLength = length;
    m_totalArea = area;
    emit totalsChanged();
    emit changed();
}

TextMeasure DetailDocument::measure() const
{
    if (m_sources.measure)
        return m_sources.measure;
    return [](const QString &) { return 0; };
}

void DetailDocument::refreshHeader(bool isStartInit, bool haveSubArea)
{
    ::RefreshStringGridHeader(m_grid, isStartInit, haveSubArea, measure());
    rowsDone();
}

void DetailDocument::refreshRows(int firstRow, int lastRow)
{
    ::RefreshDetailRows(m_grid, m_list, firstRow, lastRow, calcByInner(), measure());
    rowsDone();
}

// ---------------------------------------------------------------------------------------
// Operations

int DetailDocument::add(const TDetailCalcData &record)
{
    const DetailTableState before = state();
    if (m_levels)
        ShiftLevelsForAppend(*m_levels, static_cast<int>(m_list.size()));
    m_list.append(record);
    const int row = static_cast<int>(m_list.size());
    refreshRows(row, row);
    recordChange(before, DetailUndoTexts::add());
    return row;
}

bool DetailDocument::insert(int row, const TDetailCalcData &record)
{
    if (row < 1 || row > m_list.size())
        return false;
    const DetailTableState before = state();
    const int oldRowCount = m_grid.rowCount();
    // The new segment brings its downstream manhole, which has no ground level yet.
    if (m_levels)
        ShiftLevelsForInsert(*m_levels, static_cast<int>(m_list.size()), row);
    m_list.insert(row - 1, record);
    // The grid grows by one row and everything below is numbered again.
    refreshRows(row, oldRowCount);
    recordChange(before, DetailUndoTexts::insert());
    return true;
}

bool DetailDocument::modify(int row, const TDetailCalcData &record)
{
    if (row < 1 || row > m_list.size())
        return false;
    const DetailTableState before = state();
    m_list[row - 1] = record;
    refreshRows(row, row);
    recordChange(before, DetailUndoTexts::modify());
    return true;
}

bool DetailDocument::store(const SegmentOutcome &outcome)
{
    if (outcome.status != SegmentOutcome::Status::Stored)
        return false;
    switch (outcome.mode) {
    case SegmentMode::Add:
        add(outcome.record);
        return true;
    case SegmentMode::Insert:
        return insert(outcome.row, outcome.record);
    case SegmentMode::Modify:
        return modify(outcome.row, outcome.record);
    }
    return false;
}

bool DetailDocument::remove(int row)
{
    if (row < 1 || m_list.isEmpty())
        return false;
    const DetailTableState before = state();
    const int count = static_cast<int>(m_list.size());
    if (!::DeleteDetailRow(m_list, m_grid, row, calcByInner(), measure()))
        return false;
    // The segment's downstream manhole goes with it.
    if (m_levels)
        ShiftLevelsForRemove(*m_levels, count, row);
    rowsDone();
    recordChange(before, DetailUndoTexts::remove());
    return true;
}

bool DetailDocument::moveUp(int row)
{
    const DetailTableState before = state();
    const int count = static_cast<int>(m_list.size());
    if (!::MoveDetailRowUp(m_list, m_grid, row, calcByInner(), measure()))
        return false;
    // Each segment carries its downstream manhole.
    if (m_levels)
        ShiftLevelsForSwap(*m_levels, count, row - 1);
    rowsDone();
    recordChange(before, DetailUndoTexts::moveUp());
    return true;
}

bool DetailDocument::moveDown(int row)
{
    const DetailTableState before = state();
    const int count = static_cast<int>(m_list.size());
    if (!::MoveDetailRowDown(m_list, m_grid, row, calcByInner(), measure()))
        return false;
    if (m_levels)
        ShiftLevelsForSwap(*m_levels, count, row);
    rowsDone();
    recordChange(before, DetailUndoTexts::moveDown());
    return true;
}

void DetailDocument::clear()
{
    const DetailTableState before = state();
    ClearDetailTable(m_list, m_grid);
    // The manholes went with the segments.
    m_levels.reset();
    m_network = NetworkInputs{};
    rowsDone();
    setTotals(DetailTotals::clearedLengthText(), DetailTotals::clearedAreaText());
    recordChange(before, DetailUndoTexts::clear());
}

// ---------------------------------------------------------------------------------------
// The data file

void DetailDocument::saveDataFile(const QString &path, const DetailFileSettings &settings)
{
    ::SaveDetailData(path, settings, m_list, m_levels, m_network);
    // The table as saved: closing asks nothing until it changes again.
    m_undo->setClean();
}

void DetailDocument::takeFileContent(const DetailFileContent &content,
                                     const std::function<void(const DetailFileSettings &)> &restoreSettings)
{
    ClearDetailTable(m_list, m_grid);
    rowsDone();
    m_levels = content.levels;
    // The network settings come with the table (a chain file brings the defaults).
    m_network = content.network.value_or(NetworkInputs{});
    // A file of an unknown version brings neither settings nor segments.
    if (!content.settings)
        return;
    if (restoreSettings)
        restoreSettings(*content.settings);
    m_list = content.segments;
    refreshRows(1, static_cast<int>(m_list.size()));
}

bool DetailDocument::isClean() const
{
    return m_undo->isClean();
}

void DetailDocument::setClean()
{
    m_undo->setClean();
}

std::optional<ChainLevels> DetailDocument::chainLevels() const
{
    if (!m_levels || m_list.isEmpty())
        return std::nullopt;
    // A network's ground levels are its manholes' (NetworkInputs), by name.
    if (hasManholeNames(m_list))
        return ComputeNetworkLevels(m_list, *m_levels, m_network).levels;
    return ComputeChainLevels(m_list, *m_levels);
}

void DetailDocument::setLevels(const std::optional<ChainLevelInputs> &levels)
{
    if (levels == m_levels)
        return;
    const DetailTableState before = state();
    m_levels = levels;
    emit rowsChanged();
    emit changed();
    recordChange(before, DetailUndoTexts::levels());
}

void DetailDocument::setNetwork(const NetworkInputs &network)
{
    if (network == m_network)
        return;
    const DetailTableState before = state();
    m_network = network;
    emit rowsChanged();
    emit changed();
    recordChange(before, DetailUndoTexts::network());
}

// ---------------------------------------------------------------------------------------
// The calculation

DetailCalcOutcome DetailDocument::runCalculation(StormEngine &engine, const CalcRequest &inputs, bool recalculation)
{
    DetailCalcOutcome outcome;
    try {
        outcome = ::CalcDetail(engine, m_list, inputs, recalculation, ChainMaterialSource(engine), m_network);
    } catch (const StormError &e) {
        outcome.status = DetailCalcOutcome::Status::Error;
        outcome.message = Messages::errorText(e);
    }

    if (outcome.status == DetailCalcOutcome::Status::Done) {
        DetailCalcStamp stamp;
        stamp.basis = basis();
        stamp.segments = m_list;
        stamp.recalculation = recalculation;
        stamp.heading.province = inputs.province;
        stamp.heading.city = inputs.city;
        stamp.heading.material = inputs.material;
        // The return period of the last segment evaluated and the formula it used.
        stamp.heading.returnPeriod = engine.allData().A_重现期;
        if (const TFormulaObject *formula = engine.currentFormula())
            stamp.heading.formulaDisplay = formula->A_显示公式;
        stamp.heading.segmentFormulas = outcome.formulas;
        stamp.heading.method = m_network.method;
        stamp.heading.sizeNotes = outcome.notes;
        m_stamp = stamp;
    } else if (outcome.status != DetailCalcOutcome::Status::Empty) {
        // A chain stopped part-way leaves rows of this and of an earlier calculation.
        m_stamp.reset();
    }

    if (outcome.totalsWritten)
        setTotals(outcome.totalLength, outcome.totalArea);
    return outcome;
}

void DetailDocument::showCalculation(const DetailCalcOutcome &outcome)
{
    // The rows computed before a stop show their new values too.
    if (outcome.redisplay())
        refreshRows(1, m_grid.rowCount() - 1);
}

DetailCalcOutcome DetailDocument::calculate(StormEngine &engine, const CalcRequest &inputs, bool recalculation)
{
    const DetailTableState before = state();
    const DetailCalcOutcome outcome = runCalculation(engine, inputs, recalculation);
    showCalculation(outcome);
    // A calculation stopped part-way changed the rows before the stop: undoable as well.
    recordChange(before, recalculation ? DetailUndoTexts::recalc() : DetailUndoTexts::initial());
    return outcome;
}

// ---------------------------------------------------------------------------------------
// Stale results

DetailResults DetailDocument::resultsState() const
{
    // Without results the main window's choices are not even read (nor are they all there
    // while the window is being built).
    if (!HasComputedResults(m_list))
        return DetailResults::None;
    return ResultsState(m_stamp, basis(), m_list);
}

DetailResults DetailDocument::updateStale()
{
    const DetailResults results = resultsState();
    const bool stale = results == DetailResults::Stale;
    if (stale != m_stale) {
        m_stale = stale;
        emit staleChanged(stale);
    }
    return results;
}

// ---------------------------------------------------------------------------------------
// The model check

void DetailDocument::setModelCheck(const ModelCheck::TableFindings &findings)
{
    m_modelCheck = CheckedTable{findings, m_list, m_levels, m_network, m_stamp};
    emit modelCheckChanged();
}

std::optional<ModelCheck::TableFindings> DetailDocument::modelCheck() const
{
    if (!m_modelCheck || m_modelCheck->list != m_list || m_modelCheck->levels != m_levels ||
        !(m_modelCheck->network == m_network) || resultsState() != DetailResults::Current)
        return std::nullopt;
    // The design storm follows the main window's choices the results were calculated with.
    const std::optional<DetailCalcStamp> &was = m_modelCheck->stamp;
    if (was.has_value() != m_stamp.has_value() || (was && !(was->basis == m_stamp->basis)))
        return std::nullopt;
    return m_modelCheck->findings;
}

// ---------------------------------------------------------------------------------------
// Undo

DetailTableState DetailDocument::state() const
{
    return DetailTableState{m_list, m_grid, m_totalLength, m_totalArea, m_levels, m_network};
}

void DetailDocument::applyState(const DetailTableState &s)
{
    m_list = s.list;
    m_grid = s.grid;
    m_totalLength = s.totalLength;
    m_totalArea = s.totalArea;
    m_levels = s.levels;
    m_network = s.network;
    emit restored();
    emit changed();
    updateStale();
}

void DetailDocument::recordChange(const DetailTableState &before, const QString &text)
{
    if (m_stepDepth > 0)
        return;
    DetailTableState after = state();
    if (after == before)
        return;
    m_undo->push(new TableSnapshotCommand(text, before, std::move(after),
                                          [this](const DetailTableState &s) { applyState(s); }));
}

DetailTableState DetailDocument::beginStep()
{
    ++m_stepDepth;
    return state();
}

void DetailDocument::endStep(const DetailTableState &before, const QString &text)
{
    if (m_stepDepth > 0)
        --m_stepDepth;
    recordChange(before, text);
}

void DetailDocument::undo()
{
    m_undo->undo();
}

void DetailDocument::redo()
{
    m_undo->redo();
}

// ---------------------------------------------------------------------------------------
// The recovery file

std::optional<DetailRecovery> DetailDocument::findRecovery(const QString &path)
{
    std::optional<DetailRecovery> found;
    try {
        found = DetailRecoveryFile::read(path);
    } catch (const StormError &e) {
        // A damaged copy has nothing to offer.
        qWarning().noquote() << e.message();
    }
    if (found && found->segments.isEmpty())
        found.reset();
    return found;
}

void DetailDocument::keepRecovery(const QString &path)
{
    // An empty path stops writing and leaves any file where it is.
    m_recoveryPath = path;
    // The file now holds the table as it stands.
    writeRecovery();
}

void DetailDocument::writeRecovery()
{
    if (m_recoveryPath.isEmpty())
        return;
    try {
        DetailRecoveryFile::write(m_recoveryPath, m_sources.settings ? m_sources.settings() : DetailFileSettings{},
                                  m_list, m_totalLength, m_totalArea, m_levels,
                                  hasManholeNames(m_list) ? std::optional<NetworkInputs>(m_network) : std::nullopt);
    } catch (const StormError &e) {
        // A safety copy that cannot be written must not interrupt the user's work.
        qWarning().noquote() << e.message();
    }
}

void DetailDocument::restoreRecovery(const DetailRecovery &recovery,
                                     const std::function<void(const DetailFileSettings &)> &restoreSettings)
{
    const DetailTableState before = state();
    ClearDetailTable(m_list, m_grid);
    rowsDone();
    if (restoreSettings)
        restoreSettings(recovery.settings);
    m_list = recovery.segments;
    m_levels = recovery.levels;
    m_network = recovery.network.value_or(NetworkInputs{});
    refreshRows(1, static_cast<int>(m_list.size()));
    // The results are those of the lost session, kept as they were: no recalculation.
    setTotals(recovery.totalLength, recovery.totalArea);
    recordChange(before, DetailUndoTexts::recover());
}

void DetailDocument::discardRecovery()
{
    if (m_recoveryPath.isEmpty())
        return;
    DetailRecoveryFile::remove(m_recoveryPath);
    m_recoveryPath.clear();
}
