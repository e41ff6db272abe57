// The type-ahead box of the province and city, and leaving a typed search. Typing initials
// narrows a box's list and leaves no entry selected; the search ends when the user presses
// Esc or Enter, closes the list or moves the focus elsewhere. Then the single match is taken,
// or the province and city that are loaded (the ones the notice names) come back, so the
// boxes never stay on a half-finished search while the calculation goes on.
#include "shell/gui/CityChooser.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

// ---------------------------------------------------------------------------------------
// TypeAheadComboBox

TypeAheadComboBox::TypeAheadComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setMaxVisibleItems(16);
    // The keys must arrive as Latin letters: the names are searched by their initials.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);
    lineEdit()->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    view()->installEventFilter(this);
    lineEdit()->installEventFilter(this);
}

void TypeAheadComboBox::showPopup()
{
    if (!m_quiet)
        emit aboutToDropDown();
    QComboBox::showPopup();
}

void TypeAheadComboBox::openNarrowedList()
{
    m_quiet = true;
    showPopup();
    m_quiet = false;
}

bool TypeAheadComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (searchEvent(watched, event))
        return true;
    // While the list is open the keyboard belongs to it; letters and backspace go on to
    // the edit part so the user can keep typing initials.
    if (watched == view() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        const bool typing = key->key() == Qt::Key_Backspace
                            || (!text.isEmpty() && text.at(0).isPrint() && !(key->modifiers() & Qt::ControlModifier));
        if (typing) {
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
            QCoreApplication::sendEvent(lineEdit(), &copy);
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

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
// CityChooser: ending the search

void CityChooser::rememberEntryBeforeCitySearch()
{
    // The reload of each keystroke selects the first formula again; the user's own choice
    // is kept from before the first one.
    if (m_entryBeforeCitySearch < 0 && ComboBoxFormulaInCity->isEnabled())
        m_entryBeforeCitySearch = qMax(0, m_engine.selectedEntry());
}

void CityChooser::cbb_CitySearchLeft(bool enter)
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

void CityChooser::cbb_ProvinceSearchLeft(bool enter)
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
