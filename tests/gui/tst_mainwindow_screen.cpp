// The main window on the screen: its size and place kept from one run to the next in the
// settings file, the province and city boxes with names longer than the box, and input
// rows that keep their width when the window grows.
#include "common/IniFile.h"
#include "tests/gui/MainWindowFixture.h"

#include <QAbstractItemView>
#include <QScreen>

class TestMainWindowScreen : public QObject, private MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { setUpFolders(); }
    void cleanup() { tearDown(); }

    void remembersSizeAndPlace();
    void storedPlaceOffTheScreenComesBack();
    void longCityNameShowsItsBeginning();
    void longCityNameStaysAtItsBeginning_data();
    void longCityNameStaysAtItsBeginning();
    void editsKeepTheirWidth_data();
    void editsKeepTheirWidth();
};

namespace {
const QString longCity = QStringLiteral("黔东南苗族侗族自治州凯里市经济开发区（含炉碧经济开发区）");
}

// The test catalogue with one more province whose city has a long name.
void TestMainWindowScreen::initTestCase()
{
    setUpCatalogues();
    const QString storm = QString::fromUtf8(stormCsv) + QStringLiteral("11,贵州,") + longCity
                          + QStringLiteral(",4369,1800,0.8,,9,0.7,凯里市区,测试来源,凯里总公式,,,1\n")
                          + QStringLiteral("12,贵州,贵阳,4369,1900,0.8,,9,0.7,贵阳市区,测试来源,贵阳总公式,,,1\n");
    m_catalogue = std::make_unique<FixtureCatalogue>(QHash<QString, QString>{
        {QStringLiteral("storm.csv"), storm},
        {QStringLiteral("autocity.csv"), QString::fromUtf8(autocityCsv)},
        {QStringLiteral("pipe.csv"), QString::fromUtf8(pipeCsv)},
        {QStringLiteral("table_g.csv"), QString::fromUtf8(tableGCsv)}});
}

void TestMainWindowScreen::remembersSizeAndPlace()
{
    start();
    const QRect available = w->screen()->availableGeometry();
    const QRect chosen(available.left() + 30, available.top() + 20, w->width() + 60, w->height() - 40);
    w->setGeometry(chosen);
    QTRY_COMPARE(w->geometry(), chosen);
    w.reset(); // closing saves

    const IniFile ini(optionsPath());
    QCOMPARE(ini.readInteger(QStringLiteral("OPTIONS"), QStringLiteral("窗口左"), -1), chosen.left());
    QCOMPARE(ini.readInteger(QStringLiteral("OPTIONS"), QStringLiteral("窗口上"), -1), chosen.top());
    QCOMPARE(ini.readInteger(QStringLiteral("OPTIONS"), QStringLiteral("窗口宽"), -1), chosen.width());
    QCOMPARE(ini.readInteger(QStringLiteral("OPTIONS"), QStringLiteral("窗口高"), -1), chosen.height());
    // The other settings are written as before.
    QVERIFY(ini.hasKey(QStringLiteral("LASTDATA"), QStringLiteral("计算类型序号")));

    start();
    QCOMPARE(w->geometry(), chosen);
}

void TestMainWindowScreen::storedPlaceOffTheScreenComesBack()
{
    // Stored on a second screen that is no longer there, and larger than this one.
    writeOptions(QStringLiteral("[OPTIONS]\r\n窗口左=-5000\r\n窗口上=40\r\n窗口宽=600\r\n窗口高=5000\r\n"));
    start();
    const QRect available = w->screen()->availableGeometry();
    // The whole window, frame included, on the screen there is.
    QTRY_VERIFY2(available.contains(w->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(w->frameGeometry().x()).arg(w->frameGeometry().y())
                                .arg(w->frameGeometry().width()).arg(w->frameGeometry().height())));
    QCOMPARE(w->width(), 600);
    QCOMPARE(w->frameGeometry().height(), available.height());
}

void TestMainWindowScreen::longCityNameShowsItsBeginning()
{
    start();
    selectCity(QStringLiteral("贵州"), longCity);
    TypeAheadComboBox *box = child<TypeAheadComboBox>(w, "cbb_City");
    const QString longName = longCity;
    const QFontMetrics fm(box->font());
    QVERIFY2(fm.horizontalAdvance(longName) > box->lineEdit()->width(), "the name must be longer than the box");
    QCOMPARE(box->lineEdit()->text(), longName);
    // The edit part starts at the name's first character, scrolled to its start.
    QCOMPARE(box->lineEdit()->cursorPosition(), 0);
    box->lineEdit()->grab(); // lays the text out as painting does
    const QRect cursor = box->lineEdit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY2(cursor.left() < fm.horizontalAdvance(longName.left(1)), qPrintable(QString::number(cursor.left())));

    // The drop-down list is as wide as the longest name.
    box->showPopup();
    QAbstractItemView *list = box->view();
    QTRY_VERIFY(list->isVisible());
    const int needed = fm.horizontalAdvance(longName);
    QVERIFY2(list->viewport()->width() >= needed,
             qPrintable(QStringLiteral("%1 < %2").arg(list->viewport()->width()).arg(needed)));
    box->hidePopup();
}

void TestMainWindowScreen::longCityNameStaysAtItsBeginning_data()
{
    QTest::addColumn<QString>("how");
    // 贵州 has the long city (initials QDN…) and 贵阳 (GY).
    QTest::newRow("a search taking the single match") << "single match";
    QTest::newRow("a search left without a match") << "no match";
    QTest::newRow("leaving the box") << "focus out";
    QTest::newRow("a restart") << "restart";
}

void TestMainWindowScreen::longCityNameStaysAtItsBeginning()
{
    QFETCH(QString, how);
    start();
    selectCity(QStringLiteral("贵州"), longCity);
    TypeAheadComboBox *box = child<TypeAheadComboBox>(w, "cbb_City");
    if (how == QLatin1String("single match") || how == QLatin1String("no match")) {
        box->lineEdit()->setFocus();
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), how == QLatin1String("single match") ? QStringLiteral("q") : QStringLiteral("x"));
        QCOMPARE(box->currentIndex(), -1);
        if (box->view()->isVisible())
            QTest::keyClick(box->view(), Qt::Key_Escape);
        else
            QTest::keyClick(box->lineEdit(), Qt::Key_Escape);
        QTRY_VERIFY(box->currentIndex() >= 0);
    } else if (how == QLatin1String("focus out")) {
        // The user reads the end of the name, then goes on to another field.
        w->activateWindow();
        box->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(box->lineEdit(), Qt::Key_End);
        QCOMPARE(box->lineEdit()->cursorPosition(), longCity.size());
        child<QLineEdit>(w, "EditStormTime")->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        QVERIFY(!box->hasFocus());
    } else {
        w.reset(); // closing saves the city
        start();
        box = child<TypeAheadComboBox>(w, "cbb_City");
    }
    QCOMPARE(box->currentText(), longCity);
    QCOMPARE(box->lineEdit()->text(), longCity);
    QCOMPARE(box->lineEdit()->cursorPosition(), 0);
    box->lineEdit()->grab(); // lays the text out as painting does
    const QFontMetrics fm(box->font());
    const QRect cursor = box->lineEdit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY2(cursor.left() < fm.horizontalAdvance(longCity.left(1)), qPrintable(QString::number(cursor.left())));
}

void TestMainWindowScreen::editsKeepTheirWidth_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("mode 1") << 1;
    QTest::newRow("mode 2") << 2;
    QTest::newRow("mode 3") << 3;
    QTest::newRow("mode 4") << 4;
}

void TestMainWindowScreen::editsKeepTheirWidth()
{
    QFETCH(int, mode);
    start();
    chooseMode(mode);
    QCoreApplication::processEvents();
    QHash<QString, int> widths;
    for (QLineEdit *edit : child<QGroupBox>(w, "GroupBox2")->findChildren<QLineEdit *>(Qt::FindDirectChildrenOnly)) {
        if (edit->isVisible())
            widths.insert(edit->objectName(), edit->width());
    }
    QVERIFY(!widths.isEmpty());
    // Stretched by 300 pixels, the window gives the room to nothing the user types into.
    w->resize(w->width() + 300, w->height());
    QTRY_COMPARE(child<QGroupBox>(w, "GroupBox2")->width() >= 300 + 400, true);
    QCoreApplication::processEvents();
    for (auto it = widths.cbegin(); it != widths.cend(); ++it) {
        const auto *edit = child<QGroupBox>(w, "GroupBox2")->findChild<QLineEdit *>(it.key());
        QVERIFY2(edit->width() == it.value(),
                 qPrintable(QStringLiteral("%1: %2 -> %3").arg(it.key()).arg(it.value()).arg(edit->width())));
    }
}

QTEST_MAIN(TestMainWindowScreen)
#include "tst_mainwindow_screen.moc"
