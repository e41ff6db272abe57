/*
 * The main window's formula commands: add or modify a formula through the formula dialog, and
 * delete the current formula, each followed by reloading the catalogue and selecting the place
 * again. buttonAddClick runs prepareDialog, the modal dialog, then saveFromDialog, which writes
 * the user formulas file, optionally shares it through ShareUpload, and calls reopenAndSelect.
 * Boxes are always set with their signals blocked, and the host's change handlers are run
 * explicitly afterwards, in province, city, formula order. A box or handler that the host leaves
 * null is skipped.
 */
#include "editing/gui/FormulaCommands.h"

#include "calc/StormEngine.h"
#include "editing/FormulaEdit.h"
#include "editing/ShareUpload.h"
#include "editing/gui/UnitAddModifyFormula.h"
#include "common/StormError.h"
#include "common/gui/Seam.h"
#include "common/Messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace FormulaCommands {

namespace {

// The tag that means modify; any other tag is treated as add.
constexpr int tagModify = 2;

QString selectedText(const QComboBox *box)
{
    // A null box, or one with nothing selected (index -1), gives an empty string.
    const int index = box ? box->currentIndex() : -1;
    return index >= 0 ? box->itemText(index) : QString();
}

// Selects the item equal to the text without the box telling anyone; false when there is none.
bool selectItem(QComboBox *box, const QString &text)
{
    if (!box || text.isEmpty())
        return false;
    // The match is exact and case-sensitive, so a name that only differs in case or length is
    // treated as absent.
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return false;
    // Blocked so the box's own change signal does not load anything; the caller runs the matching
    // handler itself when this returns true.
    const QSignalBlocker block(box);
    box->setCurrentIndex(index);
    return true;
}

void run(const std::function<void()> &handler)
{
    if (handler)
        handler();
}

// OpenCatalogue as the start-up runs it: the user formulas file and the province list are
// read again, the first province is selected and loaded.
bool openCatalogue(const FormulaCommandHost &host)
{
    // A host hook, when given, replaces the whole reopen below, including the box refill.
    if (host.openCatalogue)
        return host.openCatalogue();
    const OpenCatalogueResult opened = host.engine->openCatalogue(host.catalogueFile);
    switch (opened.status) {
    case OpenCatalogueResult::Status::Ok:
        break;
    // Each failure shows its message and returns false, so callers stop before touching the boxes;
    // WrongVersion shows a fixed text instead of opened.message.
    case OpenCatalogueResult::Status::MissingFile:
        Seam::message(host.window, Seam::Icon::Error, QStringLiteral("信息"), opened.message);
        return false;
    case OpenCatalogueResult::Status::ConnectFailed:
        Seam::error(host.window, opened.message);
        return false;
    case OpenCatalogueResult::Status::WrongVersion:
        Seam::error(host.window, Messages::errorText(QStringLiteral("公式数据库的版本与程序不符。")));
        return false;
    }
    const QStringList &provinces = host.engine->provinces();
    if (host.provinceBox) {
        const QSignalBlocker block(host.provinceBox);
        host.provinceBox->clear();
        host.provinceBox->addItems(provinces);
        // Index 0, or -1 for an empty list; the province handler below only runs when a first
        // province exists to load.
        host.provinceBox->setCurrentIndex(provinces.isEmpty() ? -1 : 0);
    }
    if (!provinces.isEmpty())
        run(host.provinceChange);
    return true;
}

// The province and city that the dialog shows when modifying: those of the last
// calculation, or of the loaded city when nothing has been calculated yet.
std::pair<QString, QString> lastCalculatedPlace(StormEngine &engine)
{
    const TAllData &all = engine.allData();
    // Either name being set counts as a calculation; only both empty falls back to the loaded
    // city.
    if (!all.Province.isEmpty() || !all.City.isEmpty())
        return {all.Province, all.City};
    return {engine.curProvince(), engine.curCity()};
}

} // namespace

TFormAddModifyFormula *formulaDialog(const FormulaCommandHost &host)
{
    const QString name = QStringLiteral("FormAddModifyFormula");
    if (host.window) {
        // An existing dialog that is a direct child of the window is reused; otherwise a new one
        // is created with the window as its parent.
        if (auto *dialog = host.window->findChild<TFormAddModifyFormula *>(name, Qt::FindDirectChildrenOnly))
            return dialog;
    }
    return new TFormAddModifyFormula(host.window);
}

TFormAddModifyFormula *prepareDialog(const FormulaCommandHost &host, int tag)
{
    const TFormulaObject *formula = nullptr;
    // For modify, the formula is checked before any dialog exists, so a blocked formula only shows
    // the reason and returns null.
    if (tag == tagModify) {
        FormulaEdit::Block block = FormulaEdit::Block::None;
        formula = FormulaEdit::editableFormula(*host.engine, &block);
        if (!formula) {
            Seam::information(host.window, FormulaEdit::blockedText(block, false));
            return nullptr;
        }
    }
    TFormAddModifyFormula *dialog = formulaDialog(host);
    dialog->CheckBoxShareClick();
    if (formula) {
        const auto [province, city] = lastCalculatedPlace(*host.engine);
        dialog->prepareModify(province, city, *formula);
    } else {
        dialog->prepareAdd();
    }
    return dialog;
}

bool saveFromDialog(const FormulaCommandHost &host, TFormAddModifyFormula *dialog, int tag)
{
    const FormulaEdit::Action action = tag == tagModify ? FormulaEdit::Action::Modify : FormulaEdit::Action::Add;
    QString currentId;
    if (action == FormulaEdit::Action::Modify) {
        // The current formula may have changed while the dialog was open only through a
        // reload, which the modal dialog prevents; read it again all the same.
        FormulaEdit::Block block = FormulaEdit::Block::None;
        const TFormulaObject *formula = FormulaEdit::editableFormula(*host.engine, &block);
        if (!formula) {
            Seam::information(host.window, FormulaEdit::blockedText(block, false));
            return false;
        }
        currentId = formula->id;
    }

    // A copy, which saveFormula changes and writes to the file; after the save it holds the lines
    // that the share sends.
    UserFormulaLines lines = host.engine->userFormulaLines();
    FormulaEdit::SavedFormula saved;
    try {
        saved = FormulaEdit::saveFormula(lines, host.engine->userFormulaFile(), action, currentId, dialog->input());
    } catch (const StormError &e) {
        Seam::error(host.window, Messages::errorText(e));
        return false;
    }

    if (dialog->CheckBoxShare->isChecked()) {
        ShareUpload::ShareRequest request;
        request.memo = dialog->EditMemo->text();
        request.source = dialog->EditFormulaSourth->text();
        request.attachments = dialog->attachmentPaths();
        request.userFormulaLines = lines.lines();
        request.url = host.uploadUrl.isEmpty() ? ShareUpload::defaultUploadUrl() : host.uploadUrl;
        QString answer;
        bool shared = false;
        // The upload blocks; the cursor is restored on both paths before a message box appears.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            answer = ShareUpload::shareFormula(request);
            shared = true;
        } catch (const StormError &e) {
            QApplication::restoreOverrideCursor();
            Seam::error(host.window, Messages::errorText(e));
        }
        // A failed share does not undo the save: the reload below runs either way.
        if (shared) {
            QApplication::restoreOverrideCursor();
            Seam::message(host.window, Seam::Icon::Information, QStringLiteral("信息"), answer);
        }
    }

    reopenAndSelect(host, saved.province, saved.city, saved.id);
    return true;
}

void buttonAddClick(const FormulaCommandHost &host, int tag)
{
    TFormAddModifyFormula *dialog = prepareDialog(host, tag);
    if (!dialog)
        return;
    const int result = Seam::execDialog(dialog);
    // Hidden rather than deleted, since formulaDialog finds and reuses it next time.
    dialog->hide();
    if (result != QDialog::Accepted)
        return;
    saveFromDialog(host, dialog, tag);
}

void Menu_DelCurrentFormulaClick(const FormulaCommandHost &host)
{
    FormulaEdit::Block block = FormulaEdit::Block::None;
    const TFormulaObject *formula = FormulaEdit::editableFormula(*host.engine, &block);
    if (!formula) {
        Seam::information(host.window, FormulaEdit::blockedText(block, true));
        return;
    }
    // The text the user sees: the current formula's, which for a formula with range
    // variables shows the values of this calculation.
    const TFormulaObject *current = host.engine->currentFormula();
    // Prefers the current formula's display text, which shows this calculation's range values;
    // when it is empty, the text is built from the editable formula.
    const QString display = current && !current->A_显示公式.isEmpty() ? current->A_显示公式
                                                                       : FormulaEdit::displayTextOf(*formula);
    // Read before deleting, because openCatalogue resets the province box to its first item.
    const QString province = selectedText(host.provinceBox);
    const QString text = FormulaEdit::deleteConfirmText(province, selectedText(host.cityBox),
                                                        selectedText(host.formulaBox), display);
    if (!Seam::confirm(host.window, text, QStringLiteral("确认"), Seam::Icon::Question))
        return;

    const QString id = formula->id;
    UserFormulaLines lines = host.engine->userFormulaLines();
    try {
        FormulaEdit::deleteFormula(lines, host.engine->userFormulaFile(), id);
    } catch (const StormError &e) {
        Seam::error(host.window, Messages::errorText(e));
        return;
    }
    // The city lists read the user formulas kept by the engine, so they are read again
    // before the province's cities are rebuilt and its first city is loaded.
    if (!openCatalogue(host))
        return;
    // When the province still exists, its handler rebuilds its cities and loads the first one;
    // otherwise the first province, already loaded by openCatalogue, stays.
    if (selectItem(host.provinceBox, province))
        run(host.provinceChange);
}

bool reopenAndSelect(const FormulaCommandHost &host, const QString &province, const QString &city,
                     const QString &id)
{
    if (!openCatalogue(host))
        return false;
    // True even when the place is gone: the catalogue is open and the selection just stops at the
    // last box that matched.
    if (!selectItem(host.provinceBox, province))
        return true;
    run(host.provinceChange);
    if (!selectItem(host.cityBox, city))
        return true;
    run(host.cityChange);
    // -1 when the saved id is not among the loaded city's entries, for example when it is hidden.
    const int entry = FormulaEdit::entryOfId(*host.engine, id);
    if (entry < 0)
        return true;
    // The engine's entry is selected first, then the box is moved silently to the same index, and
    // only then does formulaChange run on the new state.
    host.engine->selectEntry(entry);
    if (host.formulaBox) {
        const QSignalBlocker block(host.formulaBox);
        host.formulaBox->setCurrentIndex(entry);
    }
    run(host.formulaChange);
    return true;
}

} // namespace FormulaCommands
