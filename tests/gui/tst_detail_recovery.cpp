// The recovery file of the segment table: a program killed after an edit offers the table
// back at the next start, identical; declining or a normal exit leaves no file behind.
//
// The killed program is this test binary started again as a child process with
// STORMCALC_RECOVERY_CHILD set (see main below): it opens the real main window over the
// parent's folders, edits and calculates the table, writes what its grid shows into the
// file the variable names, prints "READY" and waits to be killed with SIGKILL.
#include "tests/gui/MainWindowFixture.h"

#include "detail/DetailUndo.h"
#include "detail/gui/DetailPanel.h"
#include "detail/gui/UnitAddModifyData.h"

#include <QProcess>
#include <QTableWidget>
#include <QUndoStack>
#include <QtTest>
#include <cstdio>

namespace {

// What the user sees of the table: every cell with the header row, and both totals.
QStringList shownTable(const DetailPanel *panel)
{
    QStringList texts;
    const QTableWidget *grid = panel->SG_DetailCalc;
    QStringList header;
    for (int c = 0; c < grid->columnCount(); ++c) {
        const QTableWidgetItem *item = grid->horizontalHeaderItem(c);
        header << (grid->isColumnHidden(c) ? QStringLiteral("<hidden>") : item ? item->text() : QString());
    }
    texts << header.join(u'|');
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QTableWidgetItem *item = grid->item(r, c);
            row << (grid->isColumnHidden(c) ? QStringLiteral("<hidden>") : item ? item->text() : QString());
        }
        texts << row.join(u'|');
    }
    texts << panel->edt_TotalPipeLength->text() << panel->edt_TotalAreaNum->text();
    return texts;
}

const char *const childVariable = "STORMCALC_RECOVERY_CHILD";

} // namespace

// The child: edits the table of a real main window and waits to be killed.
class RecoveryChild : private MainWindowFixture {
public:
    int run(const QString &shownFile)
    {
        setUpCatalogues();
        start();
        if (!w || !w->started())
            return 2;
        chooseMode(4);
        selectCity(QStringLiteral("甘肃"), QStringLiteral("平凉"));
        DetailPanel *panel = child<DetailPanel>(w, "Panel_CalcDetail");
        const QString segments[][2] = {{"120", "0.6"}, {"85.5", "0.35"}, {"40", "0.2"}};
        for (const auto &s : segments) {
            panel->AddDetailRow();
            TFormAddDetailData *d = panel->detailDialog();
            d->edt_PipeLength->setText(s[0]);
            d->edt_WaterArea->setText(s[1]);
            d->edt_JingLiuXiShu->setText(QStringLiteral("0.55"));
            d->btn_Add->click();
        }
        panel->btn_XiangSuan1Click(4);
        panel->selectRow(2);
        panel->MoveDetailRowUp();
        QFile file(shownFile);
        if (panel->detailCalcList().size() != 3 || !file.open(QIODevice::WriteOnly))
            return 3;
        file.write(shownTable(panel).join(u'\n').toUtf8());
        file.close();
        std::fputs("READY\n", stdout);
        std::fflush(stdout);
        return QCoreApplication::exec();
    }
};

class TestDetailRecovery : public QObject, private MainWindowFixture {
    Q_OBJECT
private slots:
    void initTestCase() { setUpCatalogues(); }
    void init() { setUpFolders(); }
    void cleanup() { tearDown(); }

    void killedAfterEdit_data();
    void killedAfterEdit();
    void recoveredInAnotherModeOpensTheDetailedMode_data();
    void recoveredInAnotherModeOpensTheDetailedMode();
    void normalExitRemovesFile();
    void damagedFileIsNotOffered();

private:
    QString recoveryPath() const { return m_dataDir->filePath(DetailRecoveryFile::fileName()); }
};

void TestDetailRecovery::killedAfterEdit_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("restored") << true;
    QTest::newRow("declined") << false;
}

void TestDetailRecovery::killedAfterEdit()
{
    QFETCH(bool, accept);
    QTemporaryDir scratch;
    const QString shownFile = scratch.filePath(QStringLiteral("shown.txt"));

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(childVariable), shownFile);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(process.waitForStarted());
    QByteArray out;
    while (!out.contains("READY") && process.state() == QProcess::Running) {
        process.waitForReadyRead(1000);
        out += process.readAllStandardOutput();
    }
    QVERIFY2(out.contains("READY"), out.constData());
    process.kill(); // SIGKILL: no clean-up of any kind runs
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);

    QFile file(shownFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList expected = QString::fromUtf8(file.readAll()).split(u'\n');
    QVERIFY(QFileInfo::exists(recoveryPath()));

    Seam::setNextAnswer(accept ? QMessageBox::Ok : QMessageBox::Cancel);
    start();
    const QList<Seam::Message> asked = Seam::messages();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].text, QStringLiteral("检测到上次未保存的详算数据，是否恢复？"));
    QCOMPARE(asked[0].title, QStringLiteral("询问"));
    DetailPanel *panel = child<DetailPanel>(w, "Panel_CalcDetail");
    if (accept) {
        QCOMPARE(shownTable(panel), expected);
        QCOMPARE(panel->detailCalcList().size(), 3);
        QCOMPARE(child<TypeAheadComboBox>(w, "cbb_Province")->currentText(), QStringLiteral("甘肃"));
        QCOMPARE(child<TypeAheadComboBox>(w, "cbb_City")->currentText(), QStringLiteral("平凉"));
        // The restoration is a step of its own.
        QCOMPARE(panel->undoStack()->undoText(), QStringLiteral("恢复"));
        QVERIFY(QFileInfo::exists(recoveryPath()));
    } else {
        QVERIFY(panel->detailCalcList().isEmpty());
        QVERIFY(!QFileInfo::exists(recoveryPath()));
    }
    w.reset();
    QVERIFY(!QFileInfo::exists(recoveryPath()));
}

void TestDetailRecovery::recoveredInAnotherModeOpensTheDetailedMode_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("restored") << true;
    QTest::newRow("declined") << false;
}

// The last session ended in 屋面多斗重力流 (P 5, t 5, slope 10, PVC-U排水管) and left a
// segment table whose settings are the detailed mode's (P 3.00, t1 10.00, slope 3.000,
// 混凝土管). Restored, the table opens in the detailed mode with its settings; declined,
// the roof mode keeps its inputs and its book. Either way the screen and the book agree.
void TestDetailRecovery::recoveredInAnotherModeOpensTheDetailedMode()
{
    QFETCH(bool, accept);
    writeOptions(QStringLiteral("[LASTDATA]\r\n省=甘肃\r\n市=平凉\r\n公式编号=0\r\n重现期=5\r\n降雨历时=5\r\n"
                                "横管坡度=10\r\n悬吊管坡度=10\r\n管材序号=3\r\n计算类型序号=2\r\n"));
    DetailFileSettings settings;
    settings.province = QStringLiteral("甘肃");
    settings.city = QStringLiteral("平凉");
    settings.repeatYear = QStringLiteral("3.00");
    settings.stormTime = QStringLiteral("10.00");
    settings.pipeMaterial = QStringLiteral("混凝土管");
    settings.defaultSlope = QStringLiteral("3.000");
    TDetailCalcData segment = NewDetailCalcData();
    segment.D_管段长度_m = 50;
    segment.D_本段汇水面积_ha = 0.3;
    segment.D_本段径流系数 = 0.6;
    segment.D_重现期_y = 3;
    segment.D_管道材质 = QStringLiteral("混凝土管");
    segment.D_坡度千分之 = 3;
    DetailRecoveryFile::write(recoveryPath(), settings, DetailCalcList{segment}, QStringLiteral("50.00"),
                              QStringLiteral("0.3000"));

    Seam::setNextAnswer(accept ? QMessageBox::Ok : QMessageBox::Cancel);
    start();
    QCOMPARE(Seam::messages().size(), 1);
    QCOMPARE(Seam::messages().first().text, QStringLiteral("检测到上次未保存的详算数据，是否恢复？"));
    DetailPanel *panel = child<DetailPanel>(w, "Panel_CalcDetail");
    if (accept) {
        QCOMPARE(w->currentMode(), 4);
        QVERIFY(child<QRadioButton>(w, "RadioButton4")->isChecked());
        QVERIFY(panel->isVisible());
        QVERIFY(!child<QPlainTextEdit>(w, "Memo_Result")->isVisible());
        QCOMPARE(panel->detailCalcList().size(), 1);
        QCOMPARE(child<QLineEdit>(w, "EditRepeatYear")->text(), QStringLiteral("3.00"));
        QCOMPARE(child<QLineEdit>(w, "EditStormTime")->text(), QStringLiteral("10.00"));
        QCOMPARE(child<QLineEdit>(w, "EditHengGuanPoDu")->text(), QStringLiteral("3.000"));
        QCOMPARE(child<QComboBox>(w, "cbb_Pipe")->currentText(), QStringLiteral("混凝土管"));
        QCOMPARE(child<QToolButton>(w, "btn_StormTime")->text(), QStringLiteral("地面集水t1(分钟)："));
        // What the window reads is what it shows.
        const CalcRequest request = w->readRequest();
        QCOMPARE(request.mode, 4);
        QCOMPARE(request.repeatYear, child<QLineEdit>(w, "EditRepeatYear")->text());
        QCOMPARE(request.material, child<QComboBox>(w, "cbb_Pipe")->currentText());
    } else {
        QCOMPARE(w->currentMode(), 2);
        QVERIFY(panel->detailCalcList().isEmpty());
        QCOMPARE(child<QLineEdit>(w, "EditRepeatYear")->text(), QStringLiteral("5"));
        QCOMPARE(child<QLineEdit>(w, "EditStormTime")->text(), QStringLiteral("5"));
        QCOMPARE(child<QLineEdit>(w, "EditHengGuanPoDu")->text(), QStringLiteral("10"));
        QVERIFY(child<QComboBox>(w, "cbb_Pipe")->currentText() != QStringLiteral("混凝土管"));
        // The book on screen is that of the inputs on screen.
        const QString book = child<QPlainTextEdit>(w, "Memo_Result")->toPlainText();
        QVERIFY2(book.contains(QStringLiteral("重现期 P = 5年")), qPrintable(book));
        QVERIFY2(book.contains(QStringLiteral("降雨历时 t = 5分钟")), qPrintable(book));
        QVERIFY2(book.contains(child<QComboBox>(w, "cbb_Pipe")->currentText()), qPrintable(book));
    }
}

void TestDetailRecovery::normalExitRemovesFile()
{
    start();
    chooseMode(4);
    DetailPanel *panel = child<DetailPanel>(w, "Panel_CalcDetail");
    QVERIFY(!QFileInfo::exists(recoveryPath()));
    panel->AddDetailRow();
    panel->detailDialog()->edt_PipeLength->setText(QStringLiteral("50"));
    panel->detailDialog()->edt_WaterArea->setText(QStringLiteral("0.3"));
    panel->detailDialog()->btn_Add->click();
    QVERIFY(QFileInfo::exists(recoveryPath()));
    // The file follows every step: undoing back to an empty table leaves nothing to recover.
    panel->Undo();
    QVERIFY(!QFileInfo::exists(recoveryPath()));
    panel->Redo();
    const std::optional<DetailRecovery> kept = DetailRecoveryFile::read(recoveryPath());
    QVERIFY(kept);
    QCOMPARE(kept->segments.size(), panel->detailCalcList().size());
    QCOMPARE(DetailDataToText(kept->segments[0]), DetailDataToText(panel->detailCalcList()[0]));
    QCOMPARE(kept->totalLength, panel->edt_TotalPipeLength->text());
    w.reset();
    QVERIFY(!QFileInfo::exists(recoveryPath()));

    // The next start has nothing to offer.
    start();
    QVERIFY(Seam::messages().isEmpty());
    QVERIFY(child<DetailPanel>(w, "Panel_CalcDetail")->detailCalcList().isEmpty());
}

void TestDetailRecovery::damagedFileIsNotOffered()
{
    QFile file(recoveryPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("garbage\r\n");
    file.close();
    start();
    QVERIFY(Seam::messages().isEmpty());
    QVERIFY(!QFileInfo::exists(recoveryPath()));
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString shownFile = qEnvironmentVariable(childVariable);
    if (!shownFile.isEmpty())
        return RecoveryChild().run(shownFile);
    TestDetailRecovery test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_detail_recovery.moc"
