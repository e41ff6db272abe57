// The detail panel's undo stack and its recovery file: every operation that changes the
// table records a snapshot step, and each move on the stack rewrites the recovery file.
#include "detail/gui/DetailPanel.h"

#include "common/StormError.h"
#include "common/gui/Seam.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QUndoStack>
#include <QtDebug>

void DetailPanel::buildUndo()
{
    m_undo = new QUndoStack(this);
    auto item = [this](const char *name, const QString &caption, const QKeySequence &shortcut,
                       void (DetailPanel::*handler)()) {
        auto *action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(shortcut);
        // Anywhere in the panel (the grid, the toolbar), also inside the maximised window.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action->setEnabled(false);
        addAction(action);
        SG_DetailCalc->addAction(action);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    mni_Undo = item("mni_Undo", QStringLiteral("撤销"), QKeySequence(Qt::CTRL | Qt::Key_Z), &DetailPanel::Undo);
    mni_Redo = item("mni_Redo", QStringLiteral("重做"), QKeySequence(Qt::CTRL | Qt::Key_Y), &DetailPanel::Redo);
    QAction *first = PopupMenu_StringGrid->actions().value(0);
    PopupMenu_StringGrid->insertAction(first, mni_Undo);
    PopupMenu_StringGrid->insertAction(first, mni_Redo);
    PopupMenu_StringGrid->insertSeparator(first);
    connect(m_undo, &QUndoStack::canUndoChanged, mni_Undo, &QAction::setEnabled);
    connect(m_undo, &QUndoStack::canRedoChanged, mni_Redo, &QAction::setEnabled);
    // Every step done, undone or redone leaves a new table to keep.
    connect(m_undo, &QUndoStack::indexChanged, this, [this] { writeRecovery(); });
}

void DetailPanel::Undo()
{
    m_undo->undo();
}

void DetailPanel::Redo()
{
    m_undo->redo();
}

DetailTableState DetailPanel::tableState() const
{
    return DetailTableState{m_list, m_grid, edt_TotalPipeLength->text(), edt_TotalAreaNum->text()};
}

void DetailPanel::applyTableState(const DetailTableState &state)
{
    const int current = currentRow();
    m_list = state.list;
    m_grid = state.grid;
    showGrid();
    edt_TotalPipeLength->setText(state.totalLength);
    edt_TotalAreaNum->setText(state.totalArea);
    if (current >= 1 && current < m_grid.rowCount())
        selectRow(current);
}

void DetailPanel::recordChange(const DetailTableState &before, const QString &text)
{
    if (m_changeDepth > 0)
        return;
    DetailTableState after = tableState();
    if (after == before)
        return;
    m_undo->push(new TableSnapshotCommand(text, before, std::move(after),
                                          [this](const DetailTableState &s) { applyTableState(s); }));
}

DetailFileSettings DetailPanel::fileSettings() const
{
    if (m_host.currentSettings)
        return m_host.currentSettings();
    const CalcRequest r = mainInputs();
    DetailFileSettings settings;
    settings.province = m_host.engine.curProvince();
    settings.city = m_host.engine.curCity();
    settings.repeatYear = r.repeatYear;
    settings.stormTime = r.stormTime;
    settings.pipeMaterial = r.material;
    settings.calcByInner = r.byInner;
    settings.defaultSlope = r.hengGuanPoDu;
    return settings;
}

void DetailPanel::writeRecovery()
{
    if (m_recoveryPath.isEmpty())
        return;
    try {
        DetailRecoveryFile::write(m_recoveryPath, fileSettings(), m_list, edt_TotalPipeLength->text(),
                                  edt_TotalAreaNum->text());
    } catch (const StormError &e) {
        // A safety copy that cannot be written must not interrupt the user's work.
        qWarning().noquote() << e.message();
    }
}

void DetailPanel::offerRecovery(const QString &path)
{
    m_recoveryPath.clear();
    std::optional<DetailRecovery> found;
    try {
        found = DetailRecoveryFile::read(path);
    } catch (const StormError &e) {
        // A damaged copy has nothing to offer; it is replaced below.
        qWarning().noquote() << e.message();
    }
    if (found && !found->segments.isEmpty()
        && Seam::confirm(window(), DetailRecoveryFile::question(), QStringLiteral("询问")))
        restoreRecovery(*found);
    m_recoveryPath = path;
    // The file now holds the table as it stands: the one restored, or none.
    writeRecovery();
}

void DetailPanel::restoreRecovery(const DetailRecovery &recovery)
{
    const DetailTableState before = tableState();
    ClearDetailTable(m_list, m_grid);
    showGrid();
    if (m_host.restoreSettings)
        m_host.restoreSettings(recovery.settings);
    m_list = recovery.segments;
    RefreshDetailRows(1, static_cast<int>(m_list.size()));
    // The results are those of the lost session, kept as they were: no recalculation.
    edt_TotalPipeLength->setText(recovery.totalLength);
    edt_TotalAreaNum->setText(recovery.totalArea);
    recordChange(before, DetailUndoTexts::recover());
}

void DetailPanel::discardRecovery()
{
    if (m_recoveryPath.isEmpty())
        return;
    DetailRecoveryFile::remove(m_recoveryPath);
    m_recoveryPath.clear();
}
