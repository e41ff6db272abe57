// The province, city and formula lists of the upper group: choosing, the type-ahead by
// initials, loading a city and the return-period list of cities with one formula per P.
#include "common/StormError.h"
#include "common/UserText.h"
#include "shell/gui/FormulaPanel.h"
#include "common/gui/PlainHover.h"
#include "common/gui/Seam.h"
#include "shell/gui/UnitAreaDefine.h"
#include "shell/gui/UnitStormCalc.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// Items of a box whose text the user typed: the typed text stays in the edit part with
// the caret after it and nothing selected.
void setTypedItems(QComboBox *box, const QStringList &items, const QString &typed)
{
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->lineEdit()->setText(typed);
    box->lineEdit()->setCursorPosition(typed.size());
    box->lineEdit()->deselect();
}

// All names again, the selected one kept selected.
void resetItems(QComboBox *box, const QStringList &all)
{
    const int index = box->currentIndex();
    if (index < 0)
        return;
    const QString selected = box->itemText(index);
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    if (items == all)
        return;
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(all);
    box->setCurrentIndex(all.indexOf(selected));
}

void fillBox(QComboBox *box, const QStringList &names, int selected)
{
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(names);
    box->setCurrentIndex(selected);
}

} // namespace

void TFormStormCalc::fillProvinceBox(const QStringList &names, int selected)
{
    fillBox(cbb_Province, names, selected);
}

void TFormStormCalc::fillCityBox(const QStringList &names, int selected)
{
    fillBox(cbb_City, names, selected);
}

void TFormStormCalc::cbb_ProvinceChange()
{
    const int index = cbb_Province->currentIndex();
    if (index < 0)
        return;
    try {
        const QStringList cities = m_engine.loadCityList(cbb_Province->itemText(index).trimmed());
        fillCityBox(cities, cities.isEmpty() ? -1 : 0);
        if (!cities.isEmpty())
            cbb_CityChange();
    } catch (const StormError &e) {
        Seam::error(this, e.message());
    }
}

void TFormStormCalc::cbb_CityChange()
{
    const int province = cbb_Province->currentIndex();
    const int city = cbb_City->currentIndex();
    loadCurrentCity(province >= 0 ? cbb_Province->itemText(province) : QString(),
                    city >= 0 ? cbb_City->itemText(city) : QString());
}

void TFormStormCalc::loadCurrentCity(const QString &province, const QString &city)
{
    try {
        applyCityLoad(m_engine.loadCity(province, city, chk_ShowMainFOnly->isChecked()));
    } catch (const StormError &e) {
        refreshFormulaEntries();
        Seam::error(this, e.message());
    }
}

void TFormStormCalc::applyCityLoad(const CityLoadResult &result)
{
    if (result.uncheckMainOnly) {
        // The city has no main formula: the preference is cancelled, the city (already
        // loaded again without it) is shown, then the user is told.
        chk_ShowMainFOnly->setFocus();
        {
            const QSignalBlocker block(chk_ShowMainFOnly);
            chk_ShowMainFOnly->setChecked(false);
        }
        CityLoadResult again = result;
        again.uncheckMainOnly = false;
        again.warning.clear();
        applyCityLoad(again);
        Seam::warning(this, result.warning, QStringLiteral("注意"));
        return;
    }

    m_shownProvince = result.loaded ? m_engine.curProvince() : QString();
    m_shownCity = result.loaded ? m_engine.curCity() : QString();
    if (!result.loaded) {
        Memo_Result->clear();
        Label_Notice->clear();
        Label_Notice->setToolTip(QString());
        PanelFormula->hide();
        refreshFormulaEntries();
        return;
    }
    PanelFormula->show();
    ComboBoxRepeatYear->hide();
    EditRepeatYear->show();
    ComboBoxFormulaInCity->setEnabled(result.listEnabled);
    m_modifyAllowed = result.modifyEnabled;
    updateEditingCommands();
    Label_Notice->setText(result.notice);
    Label_Notice->setToolTip(QString());
    refreshFormulaEntries();
    if (!result.noticeBox.isEmpty()) {
        // No formula is left to calculate with: the panel shows none (its labels hold the
        // formula of the city loaded before).
        PanelFormula->setPartsVisible(false);
        PanelFormula->setCaption(QString());
        Seam::information(this, result.noticeBox);
        return;
    }

    if (result.repeatYearVisible) {
        {
            const QSignalBlocker block(ComboBoxRepeatYear);
            ComboBoxRepeatYear->clear();
            for (const QString &p : result.repeatYears) {
                ComboBoxRepeatYear->addItem(p);
                ComboBoxRepeatYear->setItemData(ComboBoxRepeatYear->count() - 1, Qt::AlignCenter,
                                                Qt::TextAlignmentRole);
            }
            ComboBoxRepeatYear->setCurrentIndex(result.repeatYears.isEmpty() ? -1 : 0);
        }
        if (!result.repeatYears.isEmpty())
            EditRepeatYear->setText(result.repeatYears.first());
        EditRepeatYear->hide();
        ComboBoxRepeatYear->show();
    }

    if (m_engine.selectedEntry() < 0 && !m_engine.formulaEntries().isEmpty())
        m_engine.selectEntry(0);
    refreshFormulaEntries();
    ComboBoxFormulaInCityChange();
    // The applicability-area picture follows the city while its menu item is checked.
    AreaDefineCityLoaded(this, menu_ShowAreaDefine->isChecked(), ProgramDir, m_engine.curProvince(),
                         m_engine.curCity());
}

void TFormStormCalc::refreshFormulaEntries()
{
    QStringList texts;
    for (const FormulaEntry &entry : m_engine.formulaEntries())
        texts << entry.text;
    QStringList shown;
    for (int i = 0; i < ComboBoxFormulaInCity->count(); ++i)
        shown << ComboBoxFormulaInCity->itemText(i);
    const QSignalBlocker block(ComboBoxFormulaInCity);
    if (texts != shown) {
        ComboBoxFormulaInCity->clear();
        ComboBoxFormulaInCity->addItems(texts);
    }
    ComboBoxFormulaInCity->setCurrentIndex(m_engine.selectedEntry());
    refreshDataStatus();
}

void TFormStormCalc::ComboBoxFormulaInCityChange()
{
    if (ComboBoxFormulaInCity->count() == 0)
        return;
    // The hint is the entry's text, with the data status of a formula that needs one.
    const QString status = refreshDataStatus();
    // The entry's name comes from the catalogue or the user's formulas file: shown as written.
    ComboBoxFormulaInCity->setToolTip(UserText::PlainHover(
        ComboBoxFormulaInCity->currentText() + (status.isEmpty() ? QString() : QStringLiteral("\n") + status)));
    MyCalcFuncMain();
}

void TFormStormCalc::ComboBoxRepeatYearChange()
{
    EditRepeatYear->setText(ComboBoxRepeatYear->currentText());
    MyCalcFuncMain();
}

void TFormStormCalc::chk_ShowMainFOnlyClick()
{
    cbb_CityChange();
}

void TFormStormCalc::cbb_ProvinceTyped(const QString &text)
{
    // Every province change starts with no province and city current.
    m_engine.clearCurrentNames();
    const QStringList &all = m_engine.provinces();
    const QStringList items =
        text.trimmed().isEmpty() ? all : StormEngine::narrowByInitials(all, m_engine.provinceKeys(), text);
    setTypedItems(cbb_Province, items, text);
    cbb_Province->openNarrowedList();
}

void TFormStormCalc::cbb_CityTyped(const QString &text)
{
    const QStringList &all = m_engine.cities();
    if (text.trimmed().isEmpty()) {
        setTypedItems(cbb_City, all, text);
        cbb_City->openNarrowedList();
        return;
    }
    setTypedItems(cbb_City, StormEngine::narrowByInitials(all, m_engine.cityKeys(), text), text);
    cbb_City->openNarrowedList();
    rememberEntryBeforeCitySearch();
    // The city that was loaded is loaded again, which also selects its first formula.
    loadCurrentCity(m_engine.curProvince(), m_engine.curCity());
}

void TFormStormCalc::cbb_ProvinceDropDown()
{
    resetItems(cbb_Province, m_engine.provinces());
}

void TFormStormCalc::cbb_CityDropDown()
{
    resetItems(cbb_City, m_engine.cities());
}
