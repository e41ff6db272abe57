// The province, city and formula lists of the upper group: choosing, the type-ahead by
// initials, loading a city, and the data status note of the shown formula.
#include "shell/gui/CityChooser.h"

#include "calc/CityZones.h"
#include "catalogue/DataStatus.h"
#include "common/StormError.h"
#include "common/UserText.h"
#include "common/gui/PlainHover.h"
#include "common/gui/Seam.h"
#include "detail/DetailDataFile.h"
#include "editing/gui/FormulaCommands.h"
#include "shell/gui/LongNameBox.h"
#include "shell/gui/UnitZoneChoice.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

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

CityChooser::CityChooser(StormEngine &engine, QWidget *group, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_group(group)
{
    setObjectName(QStringLiteral("CityChooser"));
    buildWidgets(group);
}

void CityChooser::buildWidgets(QWidget *group)
{
    Label2 = new QLabel(QStringLiteral("省/直辖市："), group);
    Label2->setObjectName(QStringLiteral("Label2"));
    cbb_Province = new TypeAheadComboBox(group);
    cbb_Province->setObjectName(QStringLiteral("cbb_Province"));
    cbb_Province->setToolTip(QStringLiteral("输入首字母搜索"));
    Label3 = new QLabel(QStringLiteral("市/地："), group);
    Label3->setObjectName(QStringLiteral("Label3"));
    cbb_City = new TypeAheadComboBox(group);
    cbb_City->setObjectName(QStringLiteral("cbb_City"));
    cbb_City->setToolTip(QStringLiteral("输入首字母搜索"));
    // Until the catalogue is open there is nothing to choose.
    cbb_Province->setEnabled(false);
    cbb_City->setEnabled(false);
    for (QComboBox *box : {static_cast<QComboBox *>(cbb_Province), static_cast<QComboBox *>(cbb_City)}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(5);
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        KeepLongNamesReadable(box);
    }

    LabelFormulaTitle = new QLabel(QStringLiteral("暴雨强度："), group);
    LabelFormulaTitle->setObjectName(QStringLiteral("LabelFormulaTitle"));
    ComboBoxFormulaInCity = new QComboBox(group);
    ComboBoxFormulaInCity->setObjectName(QStringLiteral("ComboBoxFormulaInCity"));
    ComboBoxFormulaInCity->addItem(QStringLiteral("公式一"));
    ComboBoxFormulaInCity->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBoxFormulaInCity->setMinimumContentsLength(8);
    ComboBoxFormulaInCity->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    chk_ShowMainFOnly = new QCheckBox(QStringLiteral("总公式优先，取消自动选择"), group);
    chk_ShowMainFOnly->setObjectName(QStringLiteral("chk_ShowMainFOnly"));
    chk_ShowMainFOnly->setToolTip(QStringLiteral("优先显示主公式，取消根据P-t自动选择"));

    Label_Notice = new QLabel(QStringLiteral("出处："), group);
    Label_Notice->setObjectName(QStringLiteral("Label_Notice"));
    Label_Notice->setTextFormat(Qt::PlainText);
    Label_Notice->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Label_DataStatus = new QLabel(group);
    Label_DataStatus->setObjectName(QStringLiteral("Label_DataStatus"));
    Label_DataStatus->setTextFormat(Qt::PlainText);
    Label_DataStatus->hide();

    // Rows of their own, so a long caption in one row does not widen the columns of another.
    const int captionWidth = qMax(Label2->sizeHint().width(), LabelFormulaTitle->sizeHint().width());
    Label2->setMinimumWidth(captionWidth);
    LabelFormulaTitle->setMinimumWidth(captionWidth);
    m_choiceRow = new QHBoxLayout;
    m_choiceRow->setSpacing(4);
    m_choiceRow->addWidget(Label2);
    m_choiceRow->addWidget(cbb_Province, 1);
    m_choiceRow->addWidget(Label3);
    m_choiceRow->addWidget(cbb_City, 1);
    m_formulaRow = new QHBoxLayout;
    m_formulaRow->setSpacing(4);
    m_formulaRow->addWidget(LabelFormulaTitle);
    m_formulaRow->addWidget(ComboBoxFormulaInCity, 1);
    m_formulaRow->addWidget(chk_ShowMainFOnly);
    m_noticeRow = new QHBoxLayout;
    m_noticeRow->setSpacing(4);
    m_noticeRow->addWidget(Label_Notice, 1);
    m_noticeRow->addWidget(Label_DataStatus);

    connect(cbb_Province, &QComboBox::activated, this, [this] { cbb_ProvinceChange(); });
    connect(cbb_City, &QComboBox::activated, this, [this] { cbb_CityChange(); });
    connect(cbb_Province->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &t) { cbb_ProvinceTyped(t); });
    connect(cbb_City->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &t) { cbb_CityTyped(t); });
    connect(cbb_Province, &TypeAheadComboBox::aboutToDropDown, this, [this] { cbb_ProvinceDropDown(); });
    connect(cbb_City, &TypeAheadComboBox::aboutToDropDown, this, [this] { cbb_CityDropDown(); });
    connect(cbb_Province, &TypeAheadComboBox::searchLeft, this, [this](bool enter) { cbb_ProvinceSearchLeft(enter); });
    connect(cbb_City, &TypeAheadComboBox::searchLeft, this, [this](bool enter) { cbb_CitySearchLeft(enter); });
    connect(ComboBoxFormulaInCity, &QComboBox::activated, this, [this](int index) {
        m_engine.selectEntry(index);
        ComboBoxFormulaInCityChange();
    });
    // A change of the check state (by a click, a key or the settings) reloads the city.
    connect(chk_ShowMainFOnly, &QCheckBox::toggled, this, [this] { chk_ShowMainFOnlyClick(); });
    chk_ShowMainFOnly->installEventFilter(this);
}

void CityChooser::addToChoiceRow(QWidget *widget)
{
    m_choiceRow->addWidget(widget);
    QWidget::setTabOrder(m_lastOfChoiceRow ? m_lastOfChoiceRow : cbb_City, widget);
    m_lastOfChoiceRow = widget;
}

QWidget *CityChooser::window() const
{
    return m_group->window();
}

bool CityChooser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == chk_ShowMainFOnly && event->type() == QEvent::KeyPress) {
        // Any key on the box takes effect at once, like a click.
        chk_ShowMainFOnlyClick();
        return false;
    }
    return QObject::eventFilter(watched, event);
}

void CityChooser::fillProvinces()
{
    const QStringList &provinces = m_engine.provinces();
    fillProvinceBox(provinces, provinces.isEmpty() ? -1 : 0);
    if (!provinces.isEmpty())
        cbb_ProvinceChange();
}

void CityChooser::setBoxesEnabled(bool enabled)
{
    cbb_Province->setEnabled(enabled);
    cbb_City->setEnabled(enabled);
}

void CityChooser::fillRequest(CalcRequest &r) const
{
    r.province = cbb_Province->currentIndex() >= 0 ? cbb_Province->itemText(cbb_Province->currentIndex()) : QString();
    r.city = cbb_City->currentIndex() >= 0 ? cbb_City->itemText(cbb_City->currentIndex()) : QString();
    if (cbb_Province->currentIndex() < 0 || cbb_City->currentIndex() < 0) {
        // A search is under way in a box: the calculation keeps to the loaded city.
        r.province = m_shownProvince;
        r.city = m_shownCity;
    }
    r.showMainOnly = chk_ShowMainFOnly->isChecked();
}

QString CityChooser::chosenFormulaEntry() const
{
    const int index = ComboBoxFormulaInCity->currentIndex();
    if (!ComboBoxFormulaInCity->isEnabled() || index < 0)
        return {};
    return QString::number(index) + QLatin1Char(' ') + ComboBoxFormulaInCity->itemText(index);
}

QString CityChooser::formulaText() const
{
    return ComboBoxFormulaInCity->currentText();
}

bool CityChooser::showMainOnly() const
{
    return chk_ShowMainFOnly->isChecked();
}

void CityChooser::setShowMainOnly(bool on)
{
    chk_ShowMainFOnly->setChecked(on);
}

namespace {

QString selectedText(const QComboBox *box)
{
    return box->currentIndex() >= 0 ? box->itemText(box->currentIndex()) : QString();
}

bool selectQuietly(QComboBox *box, const QString &name)
{
    const QSignalBlocker block(box);
    box->setCurrentIndex(box->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
    return box->currentIndex() >= 0;
}

void selectFirstQuietly(QComboBox *box)
{
    if (box->count() > 0) {
        const QSignalBlocker block(box);
        box->setCurrentIndex(0);
    }
}

} // namespace

QString CityChooser::provinceName() const
{
    return selectedText(cbb_Province);
}

QString CityChooser::cityName() const
{
    return selectedText(cbb_City);
}

bool CityChooser::provinceSelected() const
{
    return cbb_Province->currentIndex() >= 0;
}

bool CityChooser::citySelected() const
{
    return cbb_City->currentIndex() >= 0;
}

int CityChooser::formulaCount() const
{
    return ComboBoxFormulaInCity->count();
}

QStringList CityChooser::cityNames() const
{
    QStringList cities;
    for (int i = 0; i < cbb_City->count(); ++i)
        cities << cbb_City->itemText(i);
    return cities;
}

int CityChooser::formulaIndex() const
{
    return ComboBoxFormulaInCity->currentIndex();
}

bool CityChooser::selectProvinceQuietly(const QString &name)
{
    return selectQuietly(cbb_Province, name);
}

bool CityChooser::selectCityQuietly(const QString &name)
{
    return selectQuietly(cbb_City, name);
}

void CityChooser::selectFirstProvinceQuietly()
{
    selectFirstQuietly(cbb_Province);
}

void CityChooser::selectFirstCityQuietly()
{
    selectFirstQuietly(cbb_City);
}

void CityChooser::selectFormulaQuietly(int index)
{
    m_engine.selectEntry(index);
    const QSignalBlocker block(ComboBoxFormulaInCity);
    ComboBoxFormulaInCity->setCurrentIndex(index);
}

QString CityChooser::noticeText() const
{
    return Label_Notice->text();
}

void CityChooser::setNotice(const QString &text, const QString &hover)
{
    Label_Notice->setText(text);
    Label_Notice->setToolTip(hover);
}

bool CityChooser::settleDetailPlace(DetailFileSettings &s)
{
    if (cbb_Province->findText(s.province) < 0)
        return true;
    const QStringList zones = CityZones::zonesOf(m_engine.cityListOf(s.province), s.city);
    if (zones.isEmpty())
        return true;
    const QString zone = ChooseCityZone(window(), s.province, s.city.trimmed(), zones);
    if (zone.isEmpty())
        return false;
    s.city = zone;
    return true;
}

void CityChooser::choosePlace(const QString &place, const QString &town)
{
    const int province = cbb_Province->findText(place);
    if (province >= 0) {
        cbb_Province->setCurrentIndex(province);
        cbb_ProvinceChange();
    }
    const int city = cbb_City->findText(town);
    if (city >= 0) {
        cbb_City->setCurrentIndex(city);
        cbb_CityChange();
    }
}

void CityChooser::fillFormulaHost(FormulaCommandHost &h)
{
    h.provinceBox = cbb_Province;
    h.cityBox = cbb_City;
    h.formulaBox = ComboBoxFormulaInCity;
    h.provinceChange = [this] { cbb_ProvinceChange(); };
    h.cityChange = [this] { cbb_CityChange(); };
    h.formulaChange = [this] { ComboBoxFormulaInCityChange(); };
}

void CityChooser::fillProvinceBox(const QStringList &names, int selected)
{
    fillBox(cbb_Province, names, selected);
}

void CityChooser::fillCityBox(const QStringList &names, int selected)
{
    fillBox(cbb_City, names, selected);
}

void CityChooser::cbb_ProvinceChange()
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
        Seam::error(window(), e.message());
    }
}

void CityChooser::cbb_CityChange()
{
    const int province = cbb_Province->currentIndex();
    const int city = cbb_City->currentIndex();
    loadCurrentCity(province >= 0 ? cbb_Province->itemText(province) : QString(),
                    city >= 0 ? cbb_City->itemText(city) : QString());
}

void CityChooser::loadCurrentCity(const QString &province, const QString &city)
{
    try {
        applyCityLoad(m_engine.loadCity(province, city, chk_ShowMainFOnly->isChecked()));
    } catch (const StormError &e) {
        refreshFormulaEntries();
        Seam::error(window(), e.message());
    }
}

void CityChooser::applyCityLoad(const CityLoadResult &result)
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
        Seam::warning(window(), result.warning, QStringLiteral("注意"));
        return;
    }

    m_shownProvince = result.loaded ? m_engine.curProvince() : QString();
    m_shownCity = result.loaded ? m_engine.curCity() : QString();
    if (!result.loaded) {
        Label_Notice->clear();
        Label_Notice->setToolTip(QString());
        emit cityCleared();
        refreshFormulaEntries();
        return;
    }
    emit cityShown(result);
    ComboBoxFormulaInCity->setEnabled(result.listEnabled);
    Label_Notice->setText(result.notice);
    Label_Notice->setToolTip(QString());
    refreshFormulaEntries();
    if (!result.noticeBox.isEmpty()) {
        // No formula is left to calculate with.
        emit noFormulaLeft();
        Seam::information(window(), result.noticeBox);
        return;
    }

    if (m_engine.selectedEntry() < 0 && !m_engine.formulaEntries().isEmpty())
        m_engine.selectEntry(0);
    refreshFormulaEntries();
    ComboBoxFormulaInCityChange();
    emit cityLoaded();
}

void CityChooser::refreshFormulaEntries()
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

void CityChooser::ComboBoxFormulaInCityChange()
{
    if (ComboBoxFormulaInCity->count() == 0)
        return;
    // The hint is the entry's text, with the data status of a formula that needs one.
    const QString status = refreshDataStatus();
    // The entry's name comes from the catalogue or the user's formulas file: shown as written.
    ComboBoxFormulaInCity->setToolTip(UserText::PlainHover(
        ComboBoxFormulaInCity->currentText() + (status.isEmpty() ? QString() : QStringLiteral("\n") + status)));
    emit formulaEntryChanged();
}

void CityChooser::chk_ShowMainFOnlyClick()
{
    cbb_CityChange();
}

void CityChooser::cbb_ProvinceTyped(const QString &text)
{
    // Every province change starts with no province and city current.
    m_engine.clearCurrentNames();
    const QStringList &all = m_engine.provinces();
    const QStringList items =
        text.trimmed().isEmpty() ? all : StormEngine::narrowByInitials(all, m_engine.provinceKeys(), text);
    setTypedItems(cbb_Province, items, text);
    cbb_Province->openNarrowedList();
}

void CityChooser::cbb_CityTyped(const QString &text)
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

void CityChooser::cbb_ProvinceDropDown()
{
    resetItems(cbb_Province, m_engine.provinces());
}

void CityChooser::cbb_CityDropDown()
{
    resetItems(cbb_City, m_engine.cities());
}

// The data status of the formula shown: a short coloured note beside the formula count,
// for formulas the program cannot vouch for (a single secondary copy, or a superseded
// formula); its book line is also the second line of the formula list's hover text.
// Verified formulas and the user's own show no note.
QString CityChooser::refreshDataStatus()
{
    // The selected entry's record; an automatic city's entry has none, its formula is the
    // one the last calculation chose.
    const int entry = m_engine.selectedEntry();
    const TFormulaObject *formula = nullptr;
    if (entry >= 0 && entry < m_engine.formulaEntries().size()) {
        const int record = m_engine.formulaEntries().at(entry).record;
        if (record >= 0 && record < m_engine.cityFormulas().size())
            formula = &m_engine.cityFormulas().at(record).second;
        else
            formula = m_engine.currentFormula();
    }
    const FormulaStatus status = formula ? formula->A_status : FormulaStatus::User;
    const QString note = DataStatus::note(status);
    const QString line = DataStatus::bookLine(status);

    Label_DataStatus->setText(note);
    Label_DataStatus->setToolTip(line);
    Label_DataStatus->setStyleSheet(status == FormulaStatus::Legacy ? QStringLiteral("color: #b00020;")
                                                                    : QStringLiteral("color: #c05800;"));
    // Only beside a formula count: a city that is not loaded shows none.
    Label_DataStatus->setVisible(!note.isEmpty() && !Label_Notice->text().isEmpty());
    return line;
}
