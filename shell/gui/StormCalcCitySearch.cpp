// Leaving a typed search of the province or city box. Typing initials narrows a box's
// list and leaves no entry selected; the search ends when the user presses Esc or Enter,
// closes the list or moves the focus elsewhere. Then the single match is taken, or the
// province and city that are loaded (the ones the notice names) come back, so the boxes
// never stay on a half-finished search while the calculation goes on.
#include "shell/gui/UnitStormCalc.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

// ---------------------------------------------------------------------------------------
// TypeAheadComboBox: telling when a search is left

void TypeAheadComboBox::hidePopup()
{
    QComboBox::hidePopup();
    if (currentIndex() < 0)
        notifySearchLeft(false);
}

void TypeAheadComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason && currentIndex() < 0)
        notifySearchLeft(false);
}

bool TypeAheadComboBox::searchEvent(QObject *watched, QEvent *event)
{
    if (currentIndex() >= 0)
        return false;
    if (watched == lineEdit() && event->type() == QEvent::FocusOut) {
        if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            notifySearchLeft(false);
        return false;
    }
    if (event->type() != QEvent::KeyPress || (watched != lineEdit() && watched != view()))
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Escape && watched == lineEdit()) {
        notifySearchLeft(false);
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // An entry the user moved to in the open list is chosen the usual way.
        if (watched == view() && view()->currentIndex().isValid())
            return false;
        notifySearchLeft(true);
        return true;
    }
    return false;
}

void TypeAheadComboBox::notifySearchLeft(bool enter)
{
    QMetaObject::invokeMethod(
        this,
        [this, enter] {
            // A choice made meanwhile ends the search; so does a list opened again by typing.
            if (currentIndex() >= 0 || (!enter && view()->isVisible()))
                return;
            emit searchLeft(enter);
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------
// TFormStormCalc: ending the search

void TFormStormCalc::rememberEntryBeforeCitySearch()
{
    // The reload of each keystroke selects the first formula again; the user's own choice
    // is kept from before the first one.
    if (m_entryBeforeCitySearch < 0 && ComboBoxFormulaInCity->isEnabled())
        m_entryBeforeCitySearch = qMax(0, m_engine.selectedEntry());
}

void TFormStormCalc::cbb_CitySearchLeft(bool enter)
{
    if (cbb_City->currentIndex() >= 0 || !cbb_City->isEnabled()) {
        m_entryBeforeCitySearch = -1;
        return;
    }
    const int entry = m_entryBeforeCitySearch;
    if (!enter || cbb_City->count() == 1)
        m_entryBeforeCitySearch = -1;
    if (cbb_City->count() == 1) {
        // The single match is the user's choice.
        {
            const QSignalBlocker block(cbb_City);
            cbb_City->setCurrentIndex(0);
        }
        cbb_City->hidePopup();
        cbb_CityChange();
        return;
    }
    if (enter)
        return; // several matches: the list stays for a choice
    // Nothing chosen: the loaded city comes back (its formulas were never given up).
    cbb_City->hidePopup();
    const QStringList &all = m_engine.cities();
    fillCityBox(all, all.indexOf(m_shownCity));
    if (entry > 0 && entry < m_engine.formulaEntries().size() && ComboBoxFormulaInCity->isEnabled()) {
        m_engine.selectEntry(entry);
        refreshFormulaEntries();
        ComboBoxFormulaInCityChange();
    }
}

void TFormStormCalc::cbb_ProvinceSearchLeft(bool enter)
{
    if (cbb_Province->currentIndex() >= 0 || !cbb_Province->isEnabled())
        return;
    if (cbb_Province->count() == 1) {
        {
            const QSignalBlocker block(cbb_Province);
            cbb_Province->setCurrentIndex(0);
        }
        cbb_Province->hidePopup();
        cbb_ProvinceChange();
        return;
    }
    if (enter)
        return;
    cbb_Province->hidePopup();
    const QString province = m_shownProvince;
    const QString city = m_shownCity;
    const QStringList &all = m_engine.provinces();
    fillProvinceBox(all, all.indexOf(province));
    if (province.isEmpty() || city.isEmpty() || cbb_Province->currentIndex() < 0)
        return;
    // Typing in the province box gave up the current names: the city is loaded again, and
    // a formula the user had chosen is chosen again.
    const bool userChoice = ComboBoxFormulaInCity->isEnabled();
    const int entry = m_engine.selectedEntry();
    const int cityIndex = m_engine.cities().indexOf(city);
    fillCityBox(m_engine.cities(), cityIndex);
    loadCurrentCity(province, city);
    if (userChoice && entry > 0 && entry < m_engine.formulaEntries().size()
        && ComboBoxFormulaInCity->isEnabled() && m_engine.curCity() == city) {
        m_engine.selectEntry(entry);
        refreshFormulaEntries();
        ComboBoxFormulaInCityChange();
    }
}
