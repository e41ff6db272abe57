#pragma once
// What the main window's widget tests share: a small catalogue of their own (an old one
// too), temporary program and data folders per test, and helpers that drive the window
// the way the user does. Every message box, dialog and web page is answered and recorded
// by the seam, so nothing modal ever opens.
#include "hydraulics/PipeCatalogue.h"
#include "book/Settings.h"
#include "shell/gui/FormulaPanel.h"
#include "common/gui/Seam.h"
#include "shell/gui/UnitAbout.h"
#include "common/gui/UnitMyHint.h"
#include "shell/gui/CityChooser.h"
#include "shell/gui/InputsPanel.h"
#include "shell/gui/UnitStormCalc.h"
#include "tests/common/FixtureCatalogue.h"
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <memory>

namespace fixture {

const char *const stormCsv =
    "id,province,city,type,a1,c,a1c,b,n,area,source,title,condition,hide,prior\n"
    "1,北京市,北京,4369,2001,0.811,,8,0.711,北京市区,测试来源,北京总公式,,,1\n"
    "2,北京市,北京,4369,1602,0.775,,12,0.658,通州,测试来源,北京分区公式,,,2\n"
    "3,甘肃,平凉,4369,1500,0.7,,10,0.7,平凉市区,测试来源,平凉总公式,,,1\n"
    "4,甘肃,兰州,4369,1140,0.96,,8,0.8,兰州市区,测试来源,兰州总公式,,,1\n"
    "5,江苏,南京,4369,2989.3,0.671,,13.3,0.8,南京市区,测试来源,南京总公式,,,1\n"
    "6,江苏,南通,4369,2007.34,0.752,,17.9,0.71,南通市区,测试来源,南通总公式,,,1\n"
    "7,江苏,苏州,4369,2887.43,0.794,,18.8,0.81,苏州市区,测试来源,苏州总公式,,,1\n"
    "8,上海市,上海,4369,1600,0.8,,7,0.65,上海市区,测试来源,上海公式甲,P≤10,,1\n"
    "9,上海市,上海,4369,1700,0.8,,8,0.66,上海市区,测试来源,上海公式乙,P>10,,2\n"
    "10,江苏,隐藏,4369,2000,0.8,,8,0.7,,,隐藏公式,,1,1\n";

const char *const autocityCsv = "autocityid,province,city,calc_type,deleted\n"
                                "1,上海市,上海,5,\n";

const char *const pipeCsv =
    "PipeName,Diamter,InnerDiamter,Prefix,CrudeRadio,PipeType\n"
    "排水铸铁管,50|75|100|125|150|200|250|300,51|76|103|127|152|200|263|314,DN,0.013,铸铁管\n"
    "钢管,108|133|159|219|245|273|325,100|125|150|207|233|259|311,D,0.012,钢管\n"
    "HDPE双壁波纹管,200|225|250|300|400|500|600,200|225|250|300|400|500|600,DN,0.010,塑料管\n"
    "PVC-U排水管,75|110|125|160|200|250|315,70.4|103.6|118.6|152|190.2|237.6|299.6,dn,0.010,塑料管\n"
    "PVC-U埋地排水管,160|200|250|315|400|500,152|190.2|237.6|299.6|380.4|475.4,dn,0.010,塑料管\n"
    "混凝土管,200|250|300|350|400|450|500|600,200|250|300|350|400|450|500|600,d,0.013,塑料管\n"
    "球墨铸铁管,300|400|500|600|800|1000,300|400|500|600|800|1000,DN,0.013,铸铁管\n"
    "钢筋混凝土管,300|400|500|600|800|1000|1200,300|400|500|600|800|1000|1200,d,0.013,塑料管\n";

const char *const tableGCsv = "pipename,diameter,pre,flow\n"
                              "塑料管,75×2.3,dn,4.5\n塑料管,110×3.2,dn,12.8\n塑料管,160×4.0,dn,35.5\n"
                              "塑料管,200×4.9,dn,64.6\n塑料管,250×6.2,dn,117\n塑料管,315×7.7,dn,217\n"
                              "铸铁管,75,DN,4.3\n铸铁管,100,DN,9.5\n铸铁管,150,DN,27.8\n铸铁管,200,DN,60\n"
                              "钢管,219×6,D,65.5\n钢管,325×7,D,194\n";

// The catalogue's formula count (hidden rows included) and update date.
constexpr int fixtureFormulaCount = 10;
const QString fixtureUpdateDate = QStringLiteral("2024/01/01");

inline QString balloonText(const QString &label)
{
    return QStringLiteral("出错：[") + label + QStringLiteral("]数值有误，请检查！");
}

inline QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

} // namespace fixture

using namespace fixture;

// The widget (or action, or part) of this type and object name under root. A name the
// window does not have ends the test program with the name, so no check goes on against
// a widget that is not there.
template<class T>
T *child(const QObject *root, const char *name)
{
    T *found = root ? root->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    if (!found)
        qFatal("FAIL: no %s named \"%s\" under %s", T::staticMetaObject.className(), name,
               root ? qPrintable(root->objectName()) : "(no window)");
    return found;
}

template<class T, class W>
T *child(const std::unique_ptr<W> &root, const char *name)
{
    return child<T>(root.get(), name);
}

class MainWindowFixture {
protected:
    std::unique_ptr<FixtureCatalogue> m_catalogue;
    std::unique_ptr<FixtureCatalogue> m_oldCatalogue;
    std::unique_ptr<QTemporaryDir> m_programDir;
    std::unique_ptr<QTemporaryDir> m_dataDir;
    std::unique_ptr<TFormStormCalc> w;
    QStringList m_flowAreas; // EditFlowArea of every calculation that ran
    int m_calcCount = 0;

    QString optionsPath() const { return m_dataDir->filePath(QStringLiteral("options.ini")); }

    void writeOptions(const QString &content)
    {
        QFile file(optionsPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(gbk(content));
    }

    // A window over the fixture, shown, with its first idle moment passed.
    void start(const QString &catalogue = QString())
    {
        w = std::make_unique<TFormStormCalc>(nullptr, catalogue.isEmpty() ? m_catalogue->path() : catalogue);
        w->onCalculated = [this](const CalcRequest &request, const CalcOutcome &) {
            ++m_calcCount;
            m_flowAreas << request.flowArea;
        };
        w->show();
        QTRY_VERIFY(w->started());
    }

    void selectCity(const QString &province, const QString &city)
    {
        const int p = child<TypeAheadComboBox>(w, "cbb_Province")->findText(province);
        QVERIFY2(p >= 0, qPrintable(province));
        child<TypeAheadComboBox>(w, "cbb_Province")->setCurrentIndex(p);
        w->cityChooser()->cbb_ProvinceChange();
        const int c = child<TypeAheadComboBox>(w, "cbb_City")->findText(city);
        QVERIFY2(c >= 0, qPrintable(city));
        child<TypeAheadComboBox>(w, "cbb_City")->setCurrentIndex(c);
        w->cityChooser()->cbb_CityChange();
    }

    void selectMaterial(const QString &name)
    {
        const int index = child<QComboBox>(w, "cbb_Pipe")->findText(name);
        QVERIFY2(index >= 0, qPrintable(name));
        child<QComboBox>(w, "cbb_Pipe")->setCurrentIndex(index);
        w->inputsPanel()->cbb_PipeChange();
    }

    // Checks the mode's button, as a click does.
    void chooseMode(int mode)
    {
        QRadioButton *buttons[] = {child<QRadioButton>(w, "RadioButton1"), child<QRadioButton>(w, "RadioButton2"),
                                   child<QRadioButton>(w, "RadioButton3"), child<QRadioButton>(w, "RadioButton4")};
        buttons[mode - 1]->click();
        QCOMPARE(w->currentMode(), mode);
    }

    // Keys with any text, Chinese included (they reach the box like pasted text would).
    void typeText(QWidget *widget, const QString &text)
    {
        for (const QChar c : text) {
            if (c.unicode() < 128)
                QTest::keyClicks(widget, QString(c));
            else
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    // Types the text into an edit as the user would: every key press and release.
    void retype(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        if (!text.isEmpty())
            QTest::keyClicks(edit, text);
    }

    QStringList items(const QComboBox *box) const
    {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    }

    // initTestCase: the seam in test mode and the catalogues.
    void setUpCatalogues()
    {
        Seam::setTestMode(true);
        m_catalogue = std::make_unique<FixtureCatalogue>(QHash<QString, QString>{
            {QStringLiteral("storm.csv"), QString::fromUtf8(stormCsv)},
            {QStringLiteral("autocity.csv"), QString::fromUtf8(autocityCsv)},
            {QStringLiteral("pipe.csv"), QString::fromUtf8(pipeCsv)},
            {QStringLiteral("table_g.csv"), QString::fromUtf8(tableGCsv)}});
        m_oldCatalogue = std::make_unique<FixtureCatalogue>(QHash<QString, QString>{
            {QStringLiteral("options.csv"), QStringLiteral("value\n2.31\n2020/01/01\n")},
            {QStringLiteral("storm.csv"), QString::fromUtf8(stormCsv)}});
    }

    // init: fresh folders, records and counters for every test.
    void setUpFolders()
    {
        m_programDir = std::make_unique<QTemporaryDir>();
        m_dataDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_programDir->isValid() && m_dataDir->isValid());
        qputenv("STORMCALC_PROGRAM_DIR", m_programDir->path().toLocal8Bit());
        qputenv("STORMCALC_DATA_DIR", m_dataDir->path().toLocal8Bit());
        Seam::clearRecords();
        m_flowAreas.clear();
        m_calcCount = 0;
    }

    // cleanup: the window goes (saving its settings), the small windows are put away.
    void tearDown()
    {
        w.reset();
        if (TFormMyHint *hint = myHintWindow())
            hint->hide();
        if (TFormAbout *about = ::aboutBox())
            about->hide();
        Seam::hideBalloon();
    }
};
