#pragma once
// CityChooser: the choice of the place in the main window's upper group. The province and
// city boxes with their type-ahead by initials, the formula list of the city, the box
// "总公式优先，取消自动选择", the notice (出处) and the data status note of the shown formula.
// It loads what is chosen through StormEngine and tells the window what happened by its
// signals; the window lays its rows out and adds its own widgets to them.
//
//   CityChooser.cpp        construction, province, city and formula lists, the type-ahead
//   CityChooserSearch.cpp  TypeAheadComboBox, and a search left without a choice
//
// The widgets are the chooser's own; they are children of the group given at construction
// and keep the window's object names (cbb_Province, cbb_City, ComboBoxFormulaInCity, …).
#include "calc/StormEngine.h"

#include <QComboBox>
#include <QObject>
#include <QString>
#include <QStringList>

class QCheckBox;
class QHBoxLayout;
class QLabel;
struct DetailFileSettings;
struct FormulaCommandHost;

// A combo box with an edit part that tells when its list is about to drop down, so the
// chooser can reset a narrowed list first (cbb_ProvinceDropDown, cbb_CityDropDown), and
// that lets typing go on in its edit part while the list is open.
class TypeAheadComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TypeAheadComboBox(QWidget *parent = nullptr);
    void showPopup() override;
    void hidePopup() override;
    // Opens the list without the drop-down notice (the list the chooser just narrowed).
    void openNarrowedList();

signals:
    void aboutToDropDown();
    // A typed search was left without a choice: Esc, the list closed, the focus went
    // elsewhere (enter false), or Enter was pressed (enter true), while no entry is
    // selected. Sent after the event that caused it, so a choice that event made counts.
    void searchLeft(bool enter);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void notifySearchLeft(bool enter);
    // Esc and Enter of an unfinished search; true when the event is used up.
    bool searchEvent(QObject *watched, QEvent *event);

    bool m_quiet = false;
};

class CityChooser : public QObject {
    Q_OBJECT
public:
    // The widgets are made children of group; the rows are left for the owner to place.
    CityChooser(StormEngine &engine, QWidget *group, QObject *parent = nullptr);

    // The rows as built: 省/直辖市 … 市/地 …; 暴雨强度 … 总公式优先; 出处 … with the data
    // status.
    // The owner adds its own widgets at their ends and puts them in its layout.
    QHBoxLayout *choiceRow() const { return m_choiceRow; }
    QHBoxLayout *formulaRow() const { return m_formulaRow; }
    QHBoxLayout *noticeRow() const { return m_noticeRow; }
    // Adds a widget at the end of the choice row, next in the keyboard's order after the
    // city box (or the widget added before).
    void addToChoiceRow(QWidget *widget);

    // --- after the catalogue is open ----------------------------------------------------
    // The provinces of the catalogue, the first one chosen and loaded.
    void fillProvinces();
    // The province and city boxes take choices (they do not until the catalogue is open).
    void setBoxesEnabled(bool enabled);

    // --- what the calculation reads -----------------------------------------------------
    // The province, city and 总公式优先 of the request; while a search leaves a box without a
    // selected entry, the loaded city.
    void fillRequest(CalcRequest &request) const;
    // The formula entry the user chose ("index text"), empty when P and t choose it.
    QString chosenFormulaEntry() const;
    // The formula list's current text.
    QString formulaText() const;

    // --- the handlers (a choice in a box, as the user makes it) -------------------------
    void cbb_ProvinceChange();
    void cbb_CityChange();
    void ComboBoxFormulaInCityChange();
    // The formula list and the data status as the engine now has them.
    void refreshFormulaEntries();

    // --- the stored choices (options.ini) -----------------------------------------------
    bool showMainOnly() const;
    // Changing the state reloads the city, as a click does.
    void setShowMainOnly(bool on);
    // The selected names; empty when none is selected.
    QString provinceName() const;
    QString cityName() const;
    bool provinceSelected() const;
    bool citySelected() const;
    QStringList cityNames() const;
    int formulaIndex() const;
    int formulaCount() const;
    // Selects the entry of exactly this name (none when absent) without loading it; false
    // when there is no such entry.
    bool selectProvinceQuietly(const QString &name);
    bool selectCityQuietly(const QString &name);
    // Selects the first entry, when there is one, without loading it.
    void selectFirstProvinceQuietly();
    void selectFirstCityQuietly();
    // Selects a formula entry in the engine and the list, without calculating.
    void selectFormulaQuietly(int index);
    // The notice line and its hover text.
    QString noticeText() const;
    void setNotice(const QString &text, const QString &hover);

    // --- a segment table's place ----------------------------------------------------------
    // A file saved before the catalogue split its city into zones names the city alone:
    // the zone is asked for, never taken as the list's first. False when the user declined.
    bool settleDetailPlace(DetailFileSettings &settings);
    // Chooses and loads the province and city that the lists have.
    void choosePlace(const QString &province, const QString &city);

    // The boxes and handlers the formula commands work with.
    void fillFormulaHost(FormulaCommandHost &host);

signals:
    // The engine loaded a city (before its formula list is filled); the owner shows the
    // formula panel and the return-period list and follows result.modifyEnabled.
    void cityShown(const CityLoadResult &result);
    // No city is loaded: the owner clears what belonged to the last one.
    void cityCleared();
    // The city has no formula left to calculate with (the user is told after this).
    void noFormulaLeft();
    // The formula entry changed (a choice, a city loaded): the inputs are to be calculated.
    void formulaEntryChanged();
    // A city was loaded with a formula to calculate with.
    void cityLoaded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWidgets(QWidget *group);
    void fillProvinceBox(const QStringList &names, int selected);
    void fillCityBox(const QStringList &names, int selected);
    void cbb_ProvinceTyped(const QString &text);
    void cbb_CityTyped(const QString &text);
    void cbb_ProvinceDropDown();
    void cbb_CityDropDown();
    void chk_ShowMainFOnlyClick();
    // A search left without a choice (CityChooserSearch.cpp).
    void cbb_ProvinceSearchLeft(bool enter);
    void cbb_CitySearchLeft(bool enter);
    void rememberEntryBeforeCitySearch();
    void loadCurrentCity(const QString &province, const QString &city);
    void applyCityLoad(const CityLoadResult &result);
    // The data status note of the shown formula; gives its book line ("" when it needs no
    // note) for the list's hover text.
    QString refreshDataStatus();
    QWidget *window() const;

    StormEngine &m_engine;
    QWidget *m_group = nullptr;
    QHBoxLayout *m_choiceRow = nullptr;
    QHBoxLayout *m_formulaRow = nullptr;
    QHBoxLayout *m_noticeRow = nullptr;
    QWidget *m_lastOfChoiceRow = nullptr;

    QLabel *Label2 = nullptr;
    TypeAheadComboBox *cbb_Province = nullptr;
    QLabel *Label3 = nullptr;
    TypeAheadComboBox *cbb_City = nullptr;
    QLabel *LabelFormulaTitle = nullptr;
    QComboBox *ComboBoxFormulaInCity = nullptr;
    QCheckBox *chk_ShowMainFOnly = nullptr;
    QLabel *Label_Notice = nullptr;
    QLabel *Label_DataStatus = nullptr; // the data status of the shown formula, beside the count

    // The province and city whose formulas are loaded and named by the notice: what the
    // calculation uses while a typed search leaves a box without a selected entry.
    QString m_shownProvince;
    QString m_shownCity;
    // The formula entry the user had chosen when a search in the city box began (-1: none).
    int m_entryBeforeCitySearch = -1;
};
