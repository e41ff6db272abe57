// The city chooser alone, in a bare window of its own over the fixture catalogue: filling
// the lists, loading a province and a city, the type-ahead by initials and leaving a search,
// the formula list and the request's place, and the signals to the owner.
#include "calc/PadToWidth.h"
#include "tests/gui/MainWindowFixture.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

class TestCityChooser : public QObject, private MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCatalogues(); }
    void init();
    void cleanup();

    void fillingLoadsTheFirstProvinceAndCity();
    void choosingAProvinceFillsItsCities_data();
    void choosingAProvinceFillsItsCities();
    void typingInitialsNarrowsTheCities_data();
    void typingInitialsNarrowsTheCities();
    void typingInitialsNarrowsTheProvinces();
    void enterTakesTheSingleMatch();
    void escapeBringsTheLoadedCityBack();
    void formulaListFollowsTheCity();
    void mainFormulaOnlyReloadsTheCity();
    void addedWidgetsFollowTheCityBox();

private:
    // Widgets are looked up by object name under the host, since the chooser builds them into the
    // host rather than exposing them.
    TypeAheadComboBox *provinceBox() const { return child<TypeAheadComboBox>(m_host.get(), "cbb_Province"); }
    TypeAheadComboBox *cityBox() const { return child<TypeAheadComboBox>(m_host.get(), "cbb_City"); }
    QComboBox *formulaBox() const { return child<QComboBox>(m_host.get(), "ComboBoxFormulaInCity"); }
    // Takes the list by value and sorts that copy, so the comparisons ignore the order in which a
    // box lists its items.
    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }
    // Types into a box's edit part and checks that typing leaves the box with no current item
    // (index -1).
    void typeIn(QComboBox *box, const QString &typed);

    // Each test gets a fresh engine, host window and chooser from init, so no choice or signal
    // count carries over between tests.
    std::unique_ptr<StormEngine> m_engine;
    std::unique_ptr<QWidget> m_host;
    // The chooser is never deleted here; only the host is, and cleanup just forgets the pointer
    // after that.
    CityChooser *m_chooser = nullptr;
    // Counts emissions of cityShown through the lambda connected in init.
    int m_shown = 0;
};

void TestCityChooser::init()
{
    setUpFolders();
    m_engine = std::make_unique<StormEngine>(BookText::fixedEstimate());
    // The catalogue must open with status Ok before the chooser is built over the engine.
    QCOMPARE(m_engine->openCatalogue(m_catalogue->path()).status, OpenCatalogueResult::Status::Ok);
    m_host = std::make_unique<QWidget>();
    m_chooser = new CityChooser(*m_engine, m_host.get(), m_host.get());
    auto *column = new QVBoxLayout(m_host.get());
    // Only the three rows the chooser hands out are laid into the host's column; the owner decides
    // where they stand.
    column->addLayout(m_chooser->choiceRow());
    column->addLayout(m_chooser->formulaRow());
    column->addLayout(m_chooser->noticeRow());
    m_shown = 0;
    connect(m_chooser, &CityChooser::cityShown, this, [this](const CityLoadResult &) { ++m_shown; });
    m_host->show();
    // Waiting for exposure lets the focus and key clicks in later tests reach the line edits.
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
}

void TestCityChooser::cleanup()
{
    // The host goes first, then the engine, which the chooser was given by reference, so nothing
    // under the host is left with a destroyed engine.
    m_host.reset();
    m_chooser = nullptr;
    m_engine.reset();
    // Hides any balloon a test left shown, so it does not reach the next test.
    Seam::hideBalloon();
}

void TestCityChooser::typeIn(QComboBox *box, const QString &typed)
{
    box->lineEdit()->setFocus();
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), typed);
    QCOMPARE(box->currentIndex(), -1);
}

void TestCityChooser::fillingLoadsTheFirstProvinceAndCity()
{
    // Nothing to choose until the catalogue is open.
    QVERIFY(!provinceBox()->isEnabled());
    QVERIFY(!cityBox()->isEnabled());
    QSignalSpy loaded(m_chooser, &CityChooser::cityLoaded);
    QSignalSpy entry(m_chooser, &CityChooser::formulaEntryChanged);
    // Filling the provinces loads the first province and its first city, but does not enable the
    // boxes; the next line does that separately.
    m_chooser->fillProvinces();
    m_chooser->setBoxesEnabled(true);
    QVERIFY(provinceBox()->isEnabled() && cityBox()->isEnabled());

    // The four provinces of the fixture (江苏's hidden city has no formula to show).
    QCOMPARE(sorted(items(provinceBox())), sorted({"北京市", "甘肃", "江苏", "上海市"}));
    QCOMPARE(provinceBox()->currentIndex(), 0);
    const QString first = provinceBox()->currentText();
    QVERIFY(!items(cityBox()).isEmpty());
    QCOMPARE(cityBox()->currentIndex(), 0);
    QCOMPARE(m_engine->curProvince(), first);
    QCOMPARE(m_engine->curCity(), cityBox()->currentText());
    QCOMPARE(m_chooser->provinceName(), first);
    QCOMPARE(m_chooser->cityName(), cityBox()->currentText());
    // A single fill gives exactly one cityLoaded, one formulaEntryChanged and one cityShown.
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(entry.count(), 1);
    QCOMPARE(m_shown, 1);
    QVERIFY(!child<QLabel>(m_host.get(), "Label_Notice")->text().isEmpty());

    CalcRequest request;
    m_chooser->fillRequest(request);
    QCOMPARE(request.province, first);
    QCOMPARE(request.city, cityBox()->currentText());
    // A fresh chooser does not ask for the main formula only.
    QVERIFY(!request.showMainOnly);
}

void TestCityChooser::choosingAProvinceFillsItsCities_data()
{
    QTest::addColumn<QString>("province");
    QTest::addColumn<QStringList>("cities");
    QTest::addColumn<QString>("city");
    QTest::newRow("北京市") << "北京市" << QStringList{"北京"} << "北京";
    // For example, choosing 甘肃 with 兰州 must leave the city box holding 平凉 and 兰州, with 兰州 current.
    QTest::newRow("甘肃") << "甘肃" << QStringList{"平凉", "兰州"} << "兰州";
    QTest::newRow("江苏") << "江苏" << QStringList{"南京", "南通", "苏州"} << "苏州";
}

void TestCityChooser::choosingAProvinceFillsItsCities()
{
    QFETCH(QString, province);
    QFETCH(QStringList, cities);
    QFETCH(QString, city);
    m_chooser->fillProvinces();
    QSignalSpy loaded(m_chooser, &CityChooser::cityLoaded);

    m_chooser->choosePlace(province, city);
    QCOMPARE(sorted(items(cityBox())), sorted(cities));
    QCOMPARE(cityBox()->currentText(), city);
    QCOMPARE(m_engine->curProvince(), province);
    QCOMPARE(m_engine->curCity(), city);
    // The province loads its first city, then the chosen one is loaded.
    QCOMPARE(loaded.count(), 2);
    QCOMPARE(m_chooser->cityNames(), items(cityBox()));
    CalcRequest request;
    m_chooser->fillRequest(request);
    QCOMPARE(request.province, province);
    QCOMPARE(request.city, city);
    // The notice names the loaded city's formulas; the list holds them.
    QVERIFY(!m_chooser->noticeText().isEmpty());
    QVERIFY(formulaBox()->count() >= 1);
}

void TestCityChooser::typingInitialsNarrowsTheCities_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    // Rows match by initials: "n" keeps both cities starting with 南, "nt" keeps only 南通, and "x"
    // matches nothing and leaves the list empty.
    QTest::newRow("n") << "n" << QStringList{"南京", "南通"};
    QTest::newRow("nt") << "nt" << QStringList{"南通"};
    QTest::newRow("sz") << "sz" << QStringList{"苏州"};
    QTest::newRow("x") << "x" << QStringList{};
    QTest::newRow("empty") << "" << QStringList{"南京", "南通", "苏州"};
}

void TestCityChooser::typingInitialsNarrowsTheCities()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    m_chooser->fillProvinces();
    m_chooser->setBoxesEnabled(true);
    m_chooser->choosePlace(QStringLiteral("江苏"), QStringLiteral("南京"));

    cityBox()->lineEdit()->setFocus();
    cityBox()->lineEdit()->clear();
    QTest::keyClicks(cityBox()->lineEdit(), typed);
    // keyClicks with an empty string sends no key at all, so one letter is typed and erased to
    // make a text change that clears the search.
    if (typed.isEmpty()) {
        // Clearing the edit part is typing too: the whole list again.
        QTest::keyClick(cityBox()->lineEdit(), Qt::Key_A);
        QTest::keyClick(cityBox()->lineEdit(), Qt::Key_Backspace);
    }
    QCOMPARE(sorted(items(cityBox())), sorted(shown));
    QCOMPARE(cityBox()->currentIndex(), -1);
    QCOMPARE(cityBox()->lineEdit()->text(), typed);
    // While the search is under way the calculation keeps to the loaded city.
    CalcRequest request;
    m_chooser->fillRequest(request);
    QCOMPARE(request.province, QStringLiteral("江苏"));
    QCOMPARE(request.city, QStringLiteral("南京"));
    // Calls QComboBox's own hidePopup by qualified name, closing any popup the search opened
    // before the next data row runs.
    cityBox()->QComboBox::hidePopup();
}

void TestCityChooser::typingInitialsNarrowsTheProvinces()
{
    m_chooser->fillProvinces();
    m_chooser->setBoxesEnabled(true);
    m_chooser->choosePlace(QStringLiteral("北京市"), QStringLiteral("北京"));
    // Each typeIn clears the edit first, so "g" is matched on its own and not after "js".
    typeIn(provinceBox(), QStringLiteral("js"));
    QCOMPARE(items(provinceBox()), QStringList{QStringLiteral("江苏")});
    typeIn(provinceBox(), QStringLiteral("g"));
    QCOMPARE(items(provinceBox()), QStringList{QStringLiteral("甘肃")});
    // The single match is taken when the search is left with Enter.
    QTest::keyClick(provinceBox()->lineEdit(), Qt::Key_Return);
    // QTRY_ polls until the value holds or times out, so the match may be taken after the key
    // event has returned.
    QTRY_COMPARE(provinceBox()->currentText(), QStringLiteral("甘肃"));
    QTRY_COMPARE(m_engine->curProvince(), QStringLiteral("甘肃"));
    QCOMPARE(sorted(items(cityBox())), sorted({"平凉", "兰州"}));
    QCOMPARE(m_chooser->provinceName(), QStringLiteral("甘肃"));
}

void TestCityChooser::enterTakesTheSingleMatch()
{
    m_chooser->fillProvinces();
    m_chooser->setBoxesEnabled(true);
    m_chooser->choosePlace(QStringLiteral("江苏"), QStringLiteral("南京"));
    QSignalSpy loaded(m_chooser, &CityChooser::cityLoaded);
    typeIn(cityBox(), QStringLiteral("nt"));
    QTest::keyClick(cityBox()->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(cityBox()->currentText(), QStringLiteral("南通"));
    QTRY_COMPARE(m_engine->curCity(), QStringLiteral("南通"));
    // Only at least one load is required, since the number of loads the Enter triggers is not
    // fixed here.
    QVERIFY(loaded.count() >= 1);
    QCOMPARE(m_chooser->cityName(), QStringLiteral("南通"));
}

void TestCityChooser::escapeBringsTheLoadedCityBack()
{
    m_chooser->fillProvinces();
    m_chooser->setBoxesEnabled(true);
    m_chooser->choosePlace(QStringLiteral("江苏"), QStringLiteral("苏州"));
    typeIn(cityBox(), QStringLiteral("n"));
    QCOMPARE(items(cityBox()).size(), 2);
    // Escape goes to the popup's view when the search has opened it; otherwise it goes to the line
    // edit.
    if (cityBox()->view()->isVisible())
        QTest::keyClick(cityBox()->view(), Qt::Key_Escape);
    else
        QTest::keyClick(cityBox()->lineEdit(), Qt::Key_Escape);
    QTRY_COMPARE(cityBox()->currentText(), QStringLiteral("苏州"));
    // Leaving the search restores the province's full city list as well as the loaded city.
    QCOMPARE(sorted(items(cityBox())), sorted({"南京", "南通", "苏州"}));
    QCOMPARE(m_engine->curCity(), QStringLiteral("苏州"));
}

void TestCityChooser::formulaListFollowsTheCity()
{
    m_chooser->fillProvinces();
    m_chooser->choosePlace(QStringLiteral("北京市"), QStringLiteral("北京"));
    // 北京 has two formulas (总公式 and 分区公式); the list names each entry the engine has.
    QStringList entries;
    for (const FormulaEntry &e : m_engine->formulaEntries())
        entries << e.text;
    QCOMPARE(items(formulaBox()), entries);
    QVERIFY(items(formulaBox()).size() >= 2);
    // The box's current row mirrors the engine's selected entry.
    QCOMPARE(formulaBox()->currentIndex(), m_engine->selectedEntry());

    // A choice in the list is the user's: chosenFormulaEntry names it, and it asks for a
    // calculation.
    QSignalSpy entry(m_chooser, &CityChooser::formulaEntryChanged);
    formulaBox()->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand to stand for
    // a user's click.
    emit formulaBox()->activated(1);
    QCOMPARE(entry.count(), 1);
    QCOMPARE(m_engine->selectedEntry(), 1);
    // chosenFormulaEntry is the index, a space and the text, such as "1 " followed by the second
    // entry's text; it is checked only while the list is enabled.
    if (formulaBox()->isEnabled())
        QCOMPARE(m_chooser->chosenFormulaEntry(), QStringLiteral("1 ") + items(formulaBox()).at(1));
    QCOMPARE(m_chooser->formulaIndex(), 1);
    QCOMPARE(m_chooser->formulaText(), items(formulaBox()).at(1));
    // Only the tooltip's first line is checked against the chosen text.
    QCOMPARE(formulaBox()->toolTip().section(QLatin1Char('\n'), 0, 0), items(formulaBox()).at(1));

    // Another city, another list.
    m_chooser->choosePlace(QStringLiteral("甘肃"), QStringLiteral("兰州"));
    entries.clear();
    for (const FormulaEntry &e : m_engine->formulaEntries())
        entries << e.text;
    QCOMPARE(items(formulaBox()), entries);
    QVERIFY(!items(formulaBox()).isEmpty());
}

void TestCityChooser::mainFormulaOnlyReloadsTheCity()
{
    m_chooser->fillProvinces();
    m_chooser->choosePlace(QStringLiteral("北京市"), QStringLiteral("北京"));
    const int shownBefore = m_shown;
    QSignalSpy loaded(m_chooser, &CityChooser::cityLoaded);
    m_chooser->setShowMainOnly(true);
    QVERIFY(m_chooser->showMainOnly());
    // Turning on the main formula only reloads the current city once, giving one more cityShown
    // and one cityLoaded.
    QCOMPARE(m_shown, shownBefore + 1);
    QCOMPARE(loaded.count(), 1);
    CalcRequest request;
    m_chooser->fillRequest(request);
    QVERIFY(request.showMainOnly);
    QCOMPARE(request.city, QStringLiteral("北京"));
}

void TestCityChooser::addedWidgetsFollowTheCityBox()
{
    // The owner's buttons stand after the city box in the row, and come after it when the
    // user tabs through the group: province, city, the buttons, formula list, check box.
    auto *add = new QPushButton(QStringLiteral("添加"), m_host.get());
    add->setObjectName(QStringLiteral("add"));
    auto *modify = new QPushButton(QStringLiteral("修改"), m_host.get());
    modify->setObjectName(QStringLiteral("modify"));
    m_chooser->addToChoiceRow(add);
    m_chooser->addToChoiceRow(modify);
    QHBoxLayout *row = m_chooser->choiceRow();
    // With the two buttons added, modify is last, add is one before it, and the city box is third
    // from the end.
    QCOMPARE(row->indexOf(add), row->count() - 2);
    QCOMPARE(row->indexOf(modify), row->count() - 1);
    QCOMPARE(row->indexOf(cityBox()), row->count() - 3);

    QStringList order;
    QWidget *widget = provinceBox();
    // The loop walks the focus chain from the province box, keeping named widgets that take tab
    // focus and have no focus proxy.
    do {
        if ((widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy() && !widget->objectName().isEmpty())
            order << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != provinceBox() && order.size() < 12);
    // Only the first six names are compared, so widgets later in the chain do not affect the
    // result.
    QCOMPARE(order.mid(0, 6), (QStringList{"cbb_Province", "cbb_City", "add", "modify", "ComboBoxFormulaInCity",
                                           "chk_ShowMainFOnly"}));
}

QTEST_MAIN(TestCityChooser)
#include "tst_city_chooser.moc"
