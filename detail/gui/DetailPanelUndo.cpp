// The undo and redo actions of the detail panel and the recovery question at start-up; the
// undo stack and the recovery file themselves belong to the panel's DetailDocument.
#include "detail/gui/DetailPanel.h"

#include "common/gui/Seam.h"

#include <QAction>
#include <QMenu>
#include <QTableWidget>
#include <QUndoStack>

void DetailPanel::buildUndo()
{
    QUndoStack *stack = m_doc->undoStack();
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
    connect(stack, &QUndoStack::canUndoChanged, mni_Undo, &QAction::setEnabled);
    connect(stack, &QUndoStack::canRedoChanged, mni_Redo, &QAction::setEnabled);
}

void DetailPanel::Undo()
{
    m_doc->undo();
}

void DetailPanel::Redo()
{
    m_doc->redo();
}

DetailTableState DetailPanel::tableState() const
{
    return m_doc->state();
}

void DetailPanel::recordChange(const DetailTableState &before, const QString &text)
{
    m_doc->recordChange(before, text);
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

void DetailPanel::offerRecovery(const QString &path)
{
    // Nothing is written while the question is open.
    m_doc->keepRecovery(QString());
    const std::optional<DetailRecovery> found = DetailDocument::findRecovery(path);
    if (found && Seam::confirm(window(), DetailRecoveryFile::question(), QStringLiteral("询问")))
        restoreRecovery(*found);
    // The file now holds the table as it stands: the one restored, or none.
    m_doc->keepRecovery(path);
}

void DetailPanel::restoreRecovery(const DetailRecovery &recovery)
{
    m_doc->restoreRecovery(recovery, m_host.restoreSettings);
}

void DetailPanel::discardRecovery()
{
    m_doc->discardRecovery();
}
