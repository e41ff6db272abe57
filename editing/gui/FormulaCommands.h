#pragma once
// The main window's formula commands: add (tag 1) and modify (tag 2) through the formula
// dialog, delete after a confirmation, then the catalogue reopened and the province, city
// and formula selected again. The window hands over what the commands need in one
// FormulaCommandHost; nothing here knows the window's class.
#include <QString>
#include <QUrl>
#include <functional>

class QComboBox;
class QWidget;
class StormEngine;
class TFormAddModifyFormula;

struct FormulaCommandHost {
    // The main window: owner of the dialog and of every message box.
    QWidget *window = nullptr;
    StormEngine *engine = nullptr;
    // The catalogue file that OpenCatalogue opens (the window's CatalogueFile).
    QString catalogueFile;
    // cbb_Province, cbb_City and ComboBoxFormulaInCity.
    QComboBox *provinceBox = nullptr;
    QComboBox *cityBox = nullptr;
    QComboBox *formulaBox = nullptr;
    // The window's handlers: cbb_ProvinceChange, cbb_CityChange, ComboBoxFormulaInCityChange.
    // They act on the boxes' current items; the commands select the items first.
    std::function<void()> provinceChange;
    std::function<void()> cityChange;
    std::function<void()> formulaChange;
    // Optional: the window's own OpenCatalogue. Returns false when the catalogue could not
    // be opened (having told the user). When unset, the commands reopen the catalogue
    // themselves: engine->openCatalogue(catalogueFile), province box refilled with the
    // first province selected, provinceChange run.
    std::function<bool()> openCatalogue;
    // Where shares go; empty for the maker's server of this build.
    QUrl uploadUrl;
};

namespace FormulaCommands {

// The formula dialog of the window, created on first use as the window's child and kept.
TFormAddModifyFormula *formulaDialog(const FormulaCommandHost &host);

// TFormStormCalc.buttonAddClick: tag 1 adds a formula, tag 2 modifies the current one.
// Modifying without a current formula, or with one the program worked out (interpolated,
// no id), tells the user so ("提示") and opens nothing. After OK: the formula is written to
// the user formulas file, shared when "分享新公式" is checked (the answer in a box titled
// "信息"; a failed share says "出错：…" and the formula stays saved), the catalogue is
// reopened and the saved province, city and formula are selected.
void buttonAddClick(const FormulaCommandHost &host, int tag);

// The steps of buttonAddClick, for callers that drive the dialog themselves.
// Sets the dialog up for the tag; nullptr (after the notice) when there is nothing to modify.
TFormAddModifyFormula *prepareDialog(const FormulaCommandHost &host, int tag);
// Saves what the accepted dialog holds, shares it when asked, reopens and reselects.
// Returns false when the formula could not be saved (the error has been shown).
bool saveFromDialog(const FormulaCommandHost &host, TFormAddModifyFormula *dialog, int tag);

// TFormStormCalc.Menu_DelCurrentFormulaClick: after "确认" with OK, deletes the current
// formula from the user formulas file (hiding a catalogue formula), reloads the user
// formulas and the province's city list, and loads the province's first city. A missing
// or worked-out formula is refused with a notice; nothing is written.
void Menu_DelCurrentFormulaClick(const FormulaCommandHost &host);

// Reopens the catalogue and selects the province, the city and the first formula entry of
// the id, each with its change handler; the selection stops at the first level not found.
// Returns false when the catalogue could not be opened.
bool reopenAndSelect(const FormulaCommandHost &host, const QString &province, const QString &city,
                     const QString &id);

} // namespace FormulaCommands
