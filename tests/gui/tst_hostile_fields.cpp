// Hostile texts in every number field of the windows: the main window in modes 1 to 3, the
// curves window that reads P and t from it, the pipe tool, the ditch tool, the segment
// dialog of the detailed calculation and the parameter fields of the formula dialog. Each
// text must end in the field's balloon (or the window's designed message) or in a shown
// result, never in a crash or a window that waits; afterwards a good value must give a
// normal result again. The texts go in as pasted text does (the key filters keep most of
// them from being typed), then the window calculates the way the user makes it do.
#include "editing/FormulaEdit.h"
#include "editing/gui/FormulaCommands.h"
#include "editing/gui/UnitAddModifyFormula.h"
#include "hydraulics/gui/UnitPipeCalc.h"
#include "hydraulics/gui/UnitRectDitchCalc.h"
#include "shell/gui/StormCalcSources.h"
#include "shell/gui/UnitIdfCurves.h"
#include "tests/gui/DetailTestHost.h"
#include "tests/gui/HydraulicsTestSupport.h"
#include "tests/gui/MainWindowFixture.h"

#include <QApplication>
#include <QTableWidget>
#include <QtTest>

namespace {

struct HostileText {
    const char *tag;
    QString text;
    // Whether the strict number reading of the windows takes the text, and its sign.
    bool number;
    bool positive;
};

const QList<HostileText> &hostileTexts()
{
    static const QList<HostileText> texts = {
        {"empty", QString(), false, false},
        {"blanks", QStringLiteral("   "), false, false},
        {"point", QStringLiteral("."), false, false},
        {"two points", QStringLiteral(".."), false, false},
        {"zero", QStringLiteral("0"), true, false},
        {"minus zero", QStringLiteral("-0"), true, false},
        {"1e309", QStringLiteral("1e309"), false, false}, // beyond double: refused like text
        {"nan", QStringLiteral("nan"), false, false},
        {"inf", QStringLiteral("inf"), false, false},
        {"full-width 25", QStringLiteral("２５"), false, false},
        {"full-width 1.5", QStringLiteral("１．５"), false, false},
        {"comma decimal", QStringLiteral("2,5"), false, false},
        {"10000 nines", QString(10000, QLatin1Char('9')), false, false}, // 1e10000: not finite
        {"long fraction", QStringLiteral("0.") + QString(10000, QLatin1Char('1')), true, true},
        {"minus five", QStringLiteral("-5"), true, false},
    };
    return texts;
}

QString balloonOf(const QString &bracketedLabel)
{
    return QStringLiteral("出错：") + bracketedLabel + QStringLiteral("数值有误，请检查！");
}

// Every message box the seam answered since the records were cleared is a failure report
// ("错误" with the error icon, or the tools' "出错").
bool onlyErrorMessages(QString *what)
{
    for (const Seam::Message &m : Seam::messages()) {
        if (m.icon != Seam::Icon::Error || m.text.isEmpty()) {
            *what = m.title + QLatin1Char(':') + m.text;
            return false;
        }
    }
    return true;
}

} // namespace

class TestHostileFields : public QObject, private MainWindowFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void hostileText_data();
    void hostileText();

private:
    void mainWindow(const QString &window, const QString &field, const HostileText &t, const QString &label);
    void curvesWindow(const QString &field, const HostileText &t);
    void pipeTool(const QString &field, const HostileText &t, const QString &label);
    void ditchTool(const QString &window, const QString &field, const HostileText &t, const QString &label);
    void segmentDialog(const QString &window, const QString &field, const HostileText &t, const QString &label);
    void formulaDialog(const QString &field, const HostileText &t);
    // Runs the detailed calculation of the panel's button: true when it ends in one error
    // box ("错误") or with an intensity in each of the first `rows` rows.
    bool checkDetailCalculation(QPushButton *button, int rows);

    HydraulicsTest::Fixture m_tools;
    DetailTestHost m_detail;
    bool m_detailStarted = false;
};

void TestHostileFields::initTestCase()
{
    setUpCatalogues();
    QVERIFY(m_tools.open());
    QVERIFY(m_detail.open());
}

void TestHostileFields::cleanupTestCase()
{
    m_tools.close();
}

void TestHostileFields::init()
{
    setUpFolders();
    QVERIFY(m_tools.freshUserFolder());
}

void TestHostileFields::cleanup()
{
    tearDown();
    if (m_detailStarted) {
        m_detail.stop();
        m_detailStarted = false;
    }
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<TFormPipeCalc *>(widget) || qobject_cast<TFormRectDitchCalc *>(widget))
            delete widget;
    }
    Seam::hideBalloon();
    Seam::clearRecords();
}

// Rows: the window (with the mode or kind it needs for the field to show), the field's
// objectName, the hostile text; and the label the field's balloon names.
void TestHostileFields::hostileText_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("text"); // index into hostileTexts()
    QTest::addColumn<QString>("label");

    struct Field {
        const char *window;
        const char *field;
        const char16_t *label;
    };
    const Field fields[] = {
        // The main window: mode 1 shows the roof fields, mode 2 adds the suspended pipe,
        // mode 3 with a trapezoidal open ditch shows the ditch fields.
        {"main 1", "EditRepeatYear", u"[重现期P]"},
        {"main 1", "EditStormTime", u"[降雨历时t(分钟)]"},
        {"main 1", "EditFlowArea", u"[汇水面积F]"},
        {"main 1", "EditRunoffCoefficient", u"[综合径流系数ψ]"},
        {"main 1", "EditHengGuanPoDu", u"[排出管坡度(‰)]"},
        {"main 1", "EditPipeNum", u"[管道数量]"},
        {"main 1", "EditFlowK", u"[流量校正系数k]"},
        {"main 2", "EditXuanDiaoGuanPoDu", u"[悬吊管坡度]"},
        {"main 2", "EditFlowK", u"[流量校正系数k]"},
        {"main 3 pipe", "EditHengGuanPoDu", u"[坡度(‰)]"},
        {"main 3 pipe", "EditPipeNum", u"[管道数量]"},
        {"main 3 ditch", "EditHengGuanPoDu", u"[沟渠坡度(‰)]"},
        {"main 3 ditch", "EditGouKuan", u"[明沟宽度]"},
        {"main 3 ditch", "EditGouCuCaoXiShu", u"[明沟粗糙系数]"},
        {"main 3 ditch", "EditBianPoXiShu", u"[边坡系数]"},
        // The curves window has no number field of its own: it reads P and t from these.
        {"curves", "EditRepeatYear", u""},
        {"curves", "EditStormTime", u""},
        {"pipe tool", "edt_Flow", u"[雨水流量]"},
        {"pipe tool", "edt_PoDu", u"[管道坡度]"},
        {"ditch tool by depth", "edt_GouKuan", u"[沟宽]"},
        {"ditch tool by depth", "edt_CuCaoXiShu", u"[粗糙系数]"},
        {"ditch tool by depth", "edt_ShuiLiPoJiang", u"[水力坡降]"},
        {"ditch tool by depth", "edt_BianPoXiShu", u"[边坡系数]"},
        {"ditch tool by depth", "edt_ShuiShen", u"[沟深]"},
        {"ditch tool by flow", "edt_LiuLiang", u"[流量]"},
        {"segment pipe", "edt_PipeLength", u"[管段长度]"},
        {"segment pipe", "edt_WaterArea", u"[本段汇水面积]"},
        {"segment pipe", "edt_JingLiuXiShu", u"[本段径流系数]"},
        {"segment pipe", "edt_RepeatYear", u"[重现期]"},
        {"segment pipe", "edt_HengGuanPoDu", u"[坡度]"},
        {"segment pipe", "edt_ZhuanFlow", u"[附加流量]"},
        {"segment branch", "edt_WaterAreaSub", u"[支管汇水面积]"},
        {"segment branch", "edt_JingLiuXiShuSub", u"[支管径流系数]"},
        {"segment branch", "edt_FlowSub", u"[支管设计流量]"},
        {"segment ditch", "edt_GouKuan", u"[明沟底宽]"},
        {"segment ditch", "edt_BianPoXiShu", u"[边坡系数]"},
        {"segment ditch", "edt_GouCuCaoXiShu", u"[粗糙系数]"},
        {"segment ditch modify", "edt_GouShen", u"[有效水深]"},
        // The formula dialog only asks for a filled field; the main window's calculation
        // with the saved formula is what meets the text.
        {"formula", "Edit_a1_1", u""},
        {"formula", "Edit_c_1", u""},
        {"formula", "Edit_b_1", u""},
        {"formula", "Edit_n_1", u""},
    };
    const QList<HostileText> &texts = hostileTexts();
    for (const Field &f : fields) {
        for (int i = 0; i < texts.size(); ++i) {
            QTest::addRow("%s %s %s", f.window, f.field, texts.at(i).tag)
                << QString::fromLatin1(f.window) << QString::fromLatin1(f.field) << i << QString::fromUtf16(f.label);
        }
    }
}

void TestHostileFields::hostileText()
{
    QFETCH(QString, window);
    QFETCH(QString, field);
    QFETCH(int, text);
    QFETCH(QString, label);
    const HostileText &t = hostileTexts().at(text);
    if (window.startsWith(QLatin1String("main")))
        mainWindow(window, field, t, label);
    else if (window == QLatin1String("curves"))
        curvesWindow(field, t);
    else if (window == QLatin1String("pipe tool"))
        pipeTool(field, t, label);
    else if (window.startsWith(QLatin1String("ditch tool")))
        ditchTool(window, field, t, label);
    else if (window.startsWith(QLatin1String("segment")))
        segmentDialog(window, field, t, label);
    else if (window == QLatin1String("formula"))
        formulaDialog(field, t);
    else
        QFAIL("unknown window");
}

// --- the main window ----------------------------------------------------------------------

void TestHostileFields::mainWindow(const QString &window, const QString &field, const HostileText &t,
                                   const QString &label)
{
    start();
    chooseMode(window.mid(5, 1).toInt());
    if (window.endsWith(QLatin1String("ditch")))
        selectMaterial(QStringLiteral("梯形明沟"));
    auto *edit = w->findChild<QLineEdit *>(field);
    QVERIFY(edit);
    QVERIFY(edit->isVisible());
    const QString good = edit->text();

    int runs = 0;
    CalcOutcome last;
    w->onCalculated = [&](const CalcRequest &, const CalcOutcome &outcome) {
        ++runs;
        last = outcome;
    };
    Seam::clearRecords();
    // As pasted: the text stands in the field and the key release recalculates.
    edit->setFocus();
    edit->setText(t.text);
    QTest::keyRelease(edit, Qt::Key_Control);
    QCOMPARE(runs, 1);
    QCOMPARE(edit->text(), t.text);

    // Every field takes a number above 0 only: 0 is refused, and so is a negative number,
    // which would give negative areas, coefficients and flows.
    const bool accepted = t.number && t.positive;
    if (!accepted) {
        QCOMPARE(last.status, CalcOutcome::Status::InputError);
        const Seam::Balloon balloon = Seam::lastBalloon();
        QCOMPARE(balloon.text, balloonOf(label));
        QCOMPARE(balloon.widget.data(), static_cast<QWidget *>(edit));
        QCOMPARE(balloon.icon, Seam::Icon::Error);
        QVERIFY(Seam::balloonVisible());
        QVERIFY(child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().isEmpty());
        QVERIFY(Seam::messages().isEmpty());
    } else {
        QVERIFY2(Seam::balloons().isEmpty(), qPrintable(Seam::lastBalloon().text));
        switch (last.status) {
        case CalcOutcome::Status::Ok:
            QVERIFY(!child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().isEmpty());
            QVERIFY(Seam::messages().isEmpty());
            break;
        case CalcOutcome::Status::Error:
            QCOMPARE(Seam::messages().size(), 1);
            QVERIFY2(Seam::lastMessage().text.startsWith(QStringLiteral("出错：")), qPrintable(Seam::lastMessage().text));
            QCOMPARE(Seam::lastMessage().title, QStringLiteral("错误"));
            break;
        default:
            QFAIL(qPrintable(QStringLiteral("neither a result nor a message: status %1, %2")
                                 .arg(int(last.status))
                                 .arg(last.message)));
        }
    }

    // The window still works: the good value back gives the book.
    Seam::clearRecords();
    edit->setText(good);
    QTest::keyRelease(edit, Qt::Key_Control);
    QCOMPARE(runs, 2);
    QCOMPARE(last.status, CalcOutcome::Status::Ok);
    QVERIFY(!child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().isEmpty());
    QVERIFY(!Seam::balloonVisible());
    QVERIFY(Seam::messages().isEmpty());
}

// --- the curves window ----------------------------------------------------------------------

void TestHostileFields::curvesWindow(const QString &field, const HostileText &t)
{
    start();
    auto *edit = w->findChild<QLineEdit *>(field);
    QVERIFY(edit);
    edit->setText(t.text);
    QTest::keyRelease(edit, Qt::Key_Control);
    Seam::clearRecords();
    TFormIdfCurves *form = ShowIdfCurves(w.get(), IdfCurveSourceOf(*w));
    QVERIFY(form);
    QVERIFY(form->isVisible());
    // The curves and the table are those of the standard periods whatever the field holds;
    // the current P and t only mark the chart.
    QCOMPARE(form->table().periods, IdfTable::standardPeriods());
    QVERIFY(form->grid_Table->rowCount() > 0);
    QVERIFY(!form->curves().periods.isEmpty());
    QVERIFY(Seam::messages().isEmpty());
    // Painting the chart and the read-out with that P or t.
    for (int i = 0; i < form->tabs->count(); ++i) {
        form->tabs->setCurrentIndex(i);
        QVERIFY(!form->grab().isNull());
    }
    QVERIFY(!form->readOutText(10).isEmpty());

    // And again with good values.
    edit->setText(QStringLiteral("5"));
    QTest::keyRelease(edit, Qt::Key_Control);
    QVERIFY(!child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().isEmpty());
    QCOMPARE(ShowIdfCurves(w.get(), IdfCurveSourceOf(*w)), form);
    QCOMPARE(form->table().periods, IdfTable::standardPeriods());
    QVERIFY(Seam::messages().isEmpty());
}

// --- the pipe tool --------------------------------------------------------------------------

void TestHostileFields::pipeTool(const QString &field, const HostileText &t, const QString &label)
{
    const QPointer<TFormPipeCalc> tool =
        OpenPipeCalc(nullptr, *m_tools.engine, m_tools.mainList(false), 1, QStringLiteral("10"), 10);
    QVERIFY(tool);
    QVERIFY(tool->isVisible());
    auto *edit = tool->findChild<QLineEdit *>(field);
    QVERIFY(edit);
    QVERIFY(edit->isEnabled());
    const QString good = edit->text();

    Seam::clearRecords();
    tool->lbl_RealFlow->clear();
    edit->setText(t.text);
    tool->btn_Calc->click();
    QVERIFY(!tool->IsCalcing);
    if (!t.positive) {
        const Seam::Balloon balloon = Seam::lastBalloon();
        QCOMPARE(balloon.text, balloonOf(label));
        QCOMPARE(balloon.widget.data(), static_cast<QWidget *>(edit));
        QVERIFY(tool->lbl_RealFlow->text().isEmpty());
        QVERIFY(Seam::messages().isEmpty());
    } else {
        QVERIFY(Seam::balloons().isEmpty());
        // A tiny slope may find no diameter: the tool says so; otherwise the result line.
        if (Seam::messages().isEmpty()) {
            QVERIFY(!tool->lbl_RealFlow->text().isEmpty());
        } else {
            QCOMPARE(Seam::messages().size(), 1);
            QCOMPARE(Seam::lastMessage().title, QStringLiteral("出错"));
            QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Error);
            QCOMPARE(Seam::lastMessage().text, QStringLiteral("坡度太小，没有相应的管径，请增大坡度或选择其它管道材质"));
        }
    }

    Seam::clearRecords();
    tool->lbl_RealFlow->clear();
    edit->setText(good);
    tool->btn_Calc->click();
    QVERIFY(Seam::balloons().isEmpty());
    QVERIFY(Seam::messages().isEmpty());
    QVERIFY(tool->lbl_RealFlow->text().startsWith(QStringLiteral("管径：")));
}

// --- the ditch tool -------------------------------------------------------------------------

void TestHostileFields::ditchTool(const QString &window, const QString &field, const HostileText &t,
                                  const QString &label)
{
    const QPointer<TFormRectDitchCalc> tool = OpenRectDitchCalc(nullptr);
    QVERIFY(tool);
    QVERIFY(tool->isVisible());
    // The side slope shows for the trapezoidal kinds only.
    tool->cbb_GouStyleList->setCurrentIndex(tool->cbb_GouStyleList->findText(QStringLiteral("梯形明沟")));
    QVERIFY(tool->edt_BianPoXiShu->isVisible());
    if (window.endsWith(QLatin1String("flow")))
        tool->rb_ByLiuLiang->click();
    auto *edit = tool->findChild<QLineEdit *>(field);
    QVERIFY(edit);
    QVERIFY(edit->isEnabled() && edit->isVisible());
    const QString good = edit->text();

    Seam::clearRecords();
    tool->lbl_Result->clear();
    edit->setText(t.text);
    tool->btn_Calc->click();
    QVERIFY(!tool->IsCalcing);
    QVERIFY(Seam::messages().isEmpty());
    if (!t.positive) {
        const Seam::Balloon balloon = Seam::lastBalloon();
        QCOMPARE(balloon.text, balloonOf(label));
        QCOMPARE(balloon.widget.data(), static_cast<QWidget *>(edit));
        QVERIFY(tool->lbl_Result->text().isEmpty());
    } else {
        QVERIFY(Seam::balloons().isEmpty());
        QVERIFY(!tool->lbl_Result->text().isEmpty());
    }

    Seam::clearRecords();
    tool->lbl_Result->clear();
    edit->setText(good);
    tool->btn_Calc->click();
    QVERIFY(Seam::balloons().isEmpty());
    QVERIFY(Seam::messages().isEmpty());
    QVERIFY(tool->lbl_Result->text().contains(QStringLiteral("流速")));
}

// --- the segment dialog ---------------------------------------------------------------------

void TestHostileFields::segmentDialog(const QString &window, const QString &field, const HostileText &t,
                                      const QString &label)
{
    m_detail.start();
    m_detailStarted = true;
    const bool modify = window.endsWith(QLatin1String("modify"));
    TFormAddDetailData *d = nullptr;
    if (modify) {
        // The depth of a ditch is asked only when a segment is modified.
        TDetailCalcData s = DetailTestHost::pipe(40, 0.2, 2, QStringLiteral("梯形明沟"));
        s.D_粗糙系数 = 0.015;
        s.D_沟边坡系数 = 1.5;
        s.D_沟底宽_m = 0.6;
        s.D_沟深度_m = 0.35;
        m_detail.fill({s});
        m_detail.panel->selectRow(1);
        m_detail.panel->mni_Modify->trigger();
        d = m_detail.dialog();
        QVERIFY(d);
        QCOMPARE(d->mode(), DetailDialogMode::Modify);
    } else {
        m_detail.inputs.material =
            window.endsWith(QLatin1String("ditch")) ? QStringLiteral("梯形明沟") : QStringLiteral("钢筋混凝土管");
        m_detail.panel->btn_XiangSuan1->click();
        d = m_detail.dialog();
        QVERIFY(d);
        QCOMPARE(d->cbb_Pipe->currentText(), m_detail.inputs.material);
        if (window.endsWith(QLatin1String("branch")))
            d->chk_HaveSub->click();
    }
    auto *edit = d->findChild<QLineEdit *>(field);
    QVERIFY(edit);
    QVERIFY(edit->isVisible() && edit->isEnabled());
    const QString good = edit->text();
    const qsizetype before = m_detail.panel->detailCalcList().size();

    // The dialog stores any number that is not negative, and a ditch roughness only above 0
    // (it divides in Manning's formula); anything else gets the field's balloon.
    const bool roughness = field == QLatin1String("edt_GouCuCaoXiShu");
    const bool accepted = t.number && !(t.text.toDouble() < 0) && (!roughness || t.text.toDouble() > 0);
    Seam::clearRecords();
    edit->setText(t.text);
    d->btn_Add->click();
    if (!accepted) {
        QCOMPARE(m_detail.panel->detailCalcList().size(), before);
        const Seam::Balloon balloon = Seam::lastBalloon();
        QCOMPARE(balloon.widgetName, field);
        QCOMPARE(balloon.text, balloonOf(label));
        QCOMPARE(balloon.timeoutMs, 5000);
        QCOMPARE(d->focusWidget(), static_cast<QWidget *>(edit));
        if (modify)
            QCOMPARE(m_detail.panel->detailCalcList()[0].D_沟深度_m, 0.35);
    } else {
        QVERIFY2(Seam::balloons().isEmpty(), qPrintable(Seam::lastBalloon().text));
        QCOMPARE(m_detail.panel->detailCalcList().size(), modify ? before : before + 1);
        QCOMPARE(m_detail.dataRows(), 1);
        QVERIFY(!m_detail.cell(1, 0).isEmpty());
        if (modify) {
            // The depth as stored (a zero depth shows no section), then the
            // recalculation with it.
            QCOMPARE(m_detail.cell(1, 19).isEmpty(), m_detail.panel->detailCalcList()[0].D_沟深度_m == 0);
            QVERIFY(checkDetailCalculation(m_detail.panel->btn_XiangSuan6, 1));
            m_detail.panel->selectRow(1);
        }
    }
    if (!modify || !accepted)
        QVERIFY(Seam::messages().isEmpty());

    // The good value is stored (as the next segment, or over the modified one).
    Seam::clearRecords();
    edit->setText(good);
    d->btn_Add->click();
    QVERIFY(Seam::balloons().isEmpty());
    const qsizetype stored = m_detail.panel->detailCalcList().size();
    QCOMPARE(stored, modify ? before : before + (accepted ? 2 : 1));

    // The calculation over what was stored (the recalculation, which keeps the user's
    // sections, after a modification) ends in the rows or in its error box.
    QVERIFY(checkDetailCalculation(modify ? m_detail.panel->btn_XiangSuan6 : m_detail.panel->btn_XiangSuan4,
                                   int(stored)));
}

bool TestHostileFields::checkDetailCalculation(QPushButton *button, int rows)
{
    Seam::clearRecords();
    button->click();
    QString what;
    if (!onlyErrorMessages(&what)) {
        qWarning("not an error message: %s", qPrintable(what));
        return false;
    }
    if (Seam::messages().size() > 1) {
        qWarning("%d messages", int(Seam::messages().size()));
        return false;
    }
    if (!Seam::messages().isEmpty())
        return Seam::lastMessage().title == QStringLiteral("错误");
    for (int row = 1; row <= rows; ++row) {
        if (m_detail.cell(row, 12).isEmpty()) {
            qWarning("row %d without an intensity", row);
            return false;
        }
    }
    return true;
}

// --- the formula dialog ---------------------------------------------------------------------

void TestHostileFields::formulaDialog(const QString &field, const HostileText &t)
{
    start();
    const FormulaCommandHost h = w->formulaHost();
    TFormAddModifyFormula *d = FormulaCommands::prepareDialog(h, 1);
    QVERIFY(d);
    d->show();
    d->EditProvince->setText(QStringLiteral("新疆"));
    d->EditCity->setText(QStringLiteral("乌鲁木齐"));
    d->Edit_a1_1->setText(QStringLiteral("500"));
    d->Edit_c_1->setText(QStringLiteral("1.2"));
    d->Edit_b_1->setText(QStringLiteral("6"));
    d->Edit_n_1->setText(QStringLiteral("0.8"));
    d->CheckBoxShare->setChecked(false);
    auto *edit = d->findChild<QLineEdit *>(field);
    QVERIFY(edit);

    Seam::clearRecords();
    edit->setText(t.text);
    d->setResult(QDialog::Rejected);
    d->ButtonOK->click();
    if (t.text.trimmed().isEmpty()) {
        // Only a blank field is refused here.
        QCOMPARE(d->result(), int(QDialog::Rejected));
        const Seam::Balloon balloon = Seam::lastBalloon();
        QCOMPARE(balloon.text, FormulaEdit::balloonText(FormulaEdit::hintLabel(edit->placeholderText())));
        QCOMPARE(balloon.widget.data(), static_cast<QWidget *>(edit));
        QVERIFY(Seam::messages().isEmpty());
        return;
    }
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QVERIFY(Seam::balloons().isEmpty());

    // Saved, the catalogue reopened and the new formula selected: its calculation gives
    // the book or the "出错：" box.
    int runs = 0;
    CalcOutcome last;
    w->onCalculated = [&](const CalcRequest &, const CalcOutcome &outcome) {
        ++runs;
        last = outcome;
    };
    QVERIFY(FormulaCommands::saveFromDialog(h, d, 1));
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_City")->currentText(), QStringLiteral("乌鲁木齐"));
    QVERIFY(runs >= 1);
    QString what;
    QVERIFY2(onlyErrorMessages(&what), qPrintable(what));
    switch (last.status) {
    case CalcOutcome::Status::Ok:
        QVERIFY(!child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().isEmpty());
        break;
    case CalcOutcome::Status::Error:
        QVERIFY(!Seam::messages().isEmpty());
        QVERIFY2(Seam::lastMessage().text.startsWith(QStringLiteral("出错：")), qPrintable(Seam::lastMessage().text));
        QCOMPARE(Seam::lastMessage().title, QStringLiteral("错误"));
        break;
    default:
        QFAIL(qPrintable(QStringLiteral("neither a result nor a message: status %1").arg(int(last.status))));
    }
    // The formula panel paints whatever the parameters are.
    QVERIFY(!w->grab().isNull());

    // The window still calculates: another city gives the book.
    Seam::clearRecords();
    selectCity(QStringLiteral("北京市"), QStringLiteral("北京"));
    QCOMPARE(last.status, CalcOutcome::Status::Ok);
    QVERIFY(!child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().isEmpty());
    QVERIFY(Seam::messages().isEmpty());
}

QTEST_MAIN(TestHostileFields)
#include "tst_hostile_fields.moc"
