// The grid's popup menu of the detailed mode offers the model check and the CAD drawings;
// 模型校核 without a SWMM engine says how to name one, and a host's path that names no
// program is not replaced by another engine. With the engine (`make test` builds it when the
// tools folder lies beside the clone), the check's findings mark the grid, join the strip
// under it and the workbook's reviewer's sheet, and go when the table changes.
#include "tests/gui/DetailTestHost.h"
#include "tests/common/WorkbookReader.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTableWidget>
#include <QtTest>

class TestDetailModelMenu : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void menuHoldsTheItems_data();
    void menuHoldsTheItems();
    void modelCheckWithoutAnEngine_data();
    void modelCheckWithoutAnEngine();
    void modelCheckFindingsJoinGridStripAndBook();
    void chooseEngine_data();
    void chooseEngine();
    void modelCheckOffersToChooseAnEngine_data();
    void modelCheckOffersToChooseAnEngine();

private:
    DetailTestHost h;
};

void TestDetailModelMenu::initTestCase()
{
    QVERIFY(h.open());
}

void TestDetailModelMenu::init()
{
    h.start();
}

void TestDetailModelMenu::cleanup()
{
    h.stop();
}

void TestDetailModelMenu::menuHoldsTheItems_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::newRow("swmm") << QStringLiteral("mni_ExportSwmm") << QStringLiteral("导出SWMM模型...");
    QTest::newRow("check") << QStringLiteral("mni_ModelCheck") << QStringLiteral("模型校核");
    QTest::newRow("engine") << QStringLiteral("mni_SwmmEngine") << QStringLiteral("SWMM计算程序...");
    QTest::newRow("profile") << QStringLiteral("mni_ExportProfileDxf") << QStringLiteral("导出DXF纵断面...");
    QTest::newRow("plan") << QStringLiteral("mni_ExportPlanDxf") << QStringLiteral("导出管网平面DXF...");
}

void TestDetailModelMenu::menuHoldsTheItems()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QAction *found = nullptr;
    for (QAction *a : h.panel->PopupMenu_StringGrid->actions())
        if (a->objectName() == name)
            found = a;
    QVERIFY2(found, qPrintable(name));
    QCOMPARE(found->text(), caption);
    // The engine item needs a host that keeps the choice (the main window's settings).
    QCOMPARE(found->isEnabled(), name != QStringLiteral("mni_SwmmEngine"));
}

void TestDetailModelMenu::modelCheckWithoutAnEngine_data()
{
    // What the host names: nothing, or a path that is no program.
    QTest::addColumn<QString>("hostPath");
    QTest::newRow("none named") << QString();
    QTest::newRow("no program") << QStringLiteral("/nonexistent/runswmm");
}

void TestDetailModelMenu::modelCheckWithoutAnEngine()
{
    QFETCH(QString, hostPath);
    // No engine in the environment nor on PATH (the test's own engine is named there).
    const QByteArray engineBefore = qgetenv("STORM_SWMM_ENGINE");
    const QByteArray pathBefore = qgetenv("PATH");
    qputenv("STORM_SWMM_ENGINE", hostPath.isEmpty() ? QByteArray() : engineBefore);
    qputenv("PATH", "/nonexistent");
    // A new panel whose host names the path.
    DetailHost host = h.panel->host();
    host.swmmEngine = [hostPath] { return hostPath; };
    auto *panel = new DetailPanel(host, h.main.get());
    panel->mni_ModelCheck->trigger();
    qputenv("STORM_SWMM_ENGINE", engineBefore);
    qputenv("PATH", pathBefore);
    const QList<Seam::Message> messages = Seam::messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().title, QStringLiteral("模型校核"));
    const QString text = messages.first().text;
    QVERIFY2(text.startsWith(QStringLiteral("没有找到SWMM计算程序")), qPrintable(text));
    for (const QString &how : {QStringLiteral("STORM_SWMM_ENGINE"), QStringLiteral("runswmm"), QStringLiteral("swmm5"),
                               QStringLiteral("PATH")})
        QVERIFY2(text.contains(how), qPrintable(how));
    delete panel;
}

void TestDetailModelMenu::modelCheckFindingsJoinGridStripAndBook()
{
    const QString engine = qEnvironmentVariable("STORM_SWMM_ENGINE");
    if (engine.isEmpty() || !QFileInfo(engine).isExecutable())
        QSKIP("no SWMM engine: STORM_SWMM_ENGINE does not name a program (`make test` builds runswmm when the tools "
              "folder lies beside the clone)");
    // A branch Y5-Y2 and the main line Y1-Y2-Y3, rows out of flow order, 1 ha each, sized;
    // then the last segment Y2-Y3 laid with the smallest pipe and recalculated as laid.
    h.panel->btn_XiangSuan1->click();
    for (const auto &[up, down, length] : {std::tuple{"Y2", "Y3", "60"}, {"Y1", "Y2", "40"}, {"Y5", "Y2", "30"}}) {
        TFormAddDetailData *d = h.dialog();
        QVERIFY(d);
        d->edt_QiDianJing->setText(QString::fromLatin1(up));
        d->edt_ZhongDianJing->setText(QString::fromLatin1(down));
        d->edt_PipeLength->setText(QString::fromLatin1(length));
        d->edt_HengGuanPoDu->setText(QStringLiteral("3"));
        d->cbb_WaterAreaUnit->setCurrentText(QStringLiteral("ha"));
        d->edt_WaterArea->setText(QStringLiteral("1"));
        d->btn_Add->click();
    }
    h.dialog()->close();
    h.panel->btn_XiangSuan4->click();
    const double sized = h.panel->detailCalcList().at(0).D_管径mm;
    h.panel->selectRow(1);
    h.panel->mni_Modify->trigger();
    QVERIFY(h.dialog());
    h.dialog()->cbb_Diameter->setCurrentIndex(0);
    h.dialog()->btn_Add->click();
    h.panel->btn_XiangSuan6->click();
    QVERIFY(h.panel->detailCalcList().at(0).D_设计流量_ls > 0);
    QVERIFY2(h.panel->detailCalcList().at(0).D_管径mm < sized, qPrintable(QString::number(sized)));
    auto *strip = h.panel->findChild<QLabel *>(QStringLiteral("Label_DetailFindings"));
    QVERIFY(strip);
    QVERIFY(!strip->text().contains(QStringLiteral("[模型校核]")));

    Seam::clearRecords();
    h.panel->mni_ModelCheck->trigger();
    const QList<Seam::Message> messages = Seam::messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().title, QStringLiteral("模型校核"));
    QStringList lines;
    for (const QString &line : messages.first().text.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("[模型校核] ")))
            lines << line;
    QVERIFY2(!lines.isEmpty(), qPrintable(messages.first().text));

    // The strip lists every line of the check.
    QVERIFY(strip->isVisibleTo(h.panel));
    for (const QString &line : std::as_const(lines))
        QVERIFY2(strip->text().contains(line), qPrintable(line));
    // Each segment's line marks its capacity cell, each flooded manhole the number cell of
    // the segment leaving it; the grid's rows are found by their numbers.
    QTableWidget *grid = h.panel->SG_DetailCalc;
    const auto rowOf = [&](const QString &number) {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0) && grid->item(r, 0)->text() == number)
                return r;
        return -1;
    };
    int marked = 0;
    const QRegularExpression segmentLine(QStringLiteral("^\\[模型校核\\] 管段(\\S+?)最大流量"));
    const QRegularExpression manholeLine(QStringLiteral("^\\[模型校核\\] 井(\\S+?)溢流"));
    for (const QString &line : std::as_const(lines)) {
        int row = -1;
        int column = -1;
        if (const auto m = segmentLine.match(line); m.hasMatch()) {
            row = rowOf(m.captured(1));
            column = 22;
        } else if (const auto f = manholeLine.match(line); f.hasMatch()) {
            for (int r = 0; r < grid->rowCount(); ++r)
                if (grid->item(r, 0) && grid->item(r, 0)->text().startsWith(f.captured(1) + QLatin1Char('-')))
                    row = r;
            column = 0;
        } else {
            continue;
        }
        QVERIFY2(row >= 0, qPrintable(line));
        QTableWidgetItem *item = grid->item(row, column);
        QVERIFY2(item && item->toolTip().contains(line), qPrintable(line));
        QVERIFY(item->background().color().isValid());
        ++marked;
    }
    QVERIFY2(marked > 0, qPrintable(lines.join(QLatin1Char('\n'))));

    // The workbook's reviewer's sheet carries them: the segments' in their rows, the rest
    // under the table.
    const QString book = h.dir->filePath(QStringLiteral("model.xlsx"));
    Seam::setNextFileName(book);
    h.panel->btn_XiangSuan5->click();
    QVERIFY(QFileInfo::exists(book));
    QStringList cells;
    for (const QJsonValue &row : TestWorkbook::sheetRows(book, QStringLiteral("计算说明")))
        for (const QJsonValue &cell : row.toArray())
            if (cell.isString())
                cells << cell.toString();
    const QString sheet = cells.join(QLatin1Char('\n'));
    for (const QString &line : std::as_const(lines))
        QVERIFY2(sheet.contains(line), qPrintable(line));

    // A segment deleted: the findings are of another table and go.
    h.panel->selectRow(3);
    Seam::setNextAnswer(QMessageBox::Ok);
    h.panel->mni_DeleteRow->trigger();
    QCOMPARE(h.panel->detailCalcList().size(), 2);
    QVERIFY2(!strip->text().contains(QStringLiteral("[模型校核]")), qPrintable(strip->text()));
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c)
            if (QTableWidgetItem *item = grid->item(r, c))
                QVERIFY(!item->toolTip().contains(QStringLiteral("[模型校核]")));
}

namespace {

// A file in `dir` with the given permissions.
QString makeFile(const QTemporaryDir &dir, const QString &name, QFile::Permissions permissions)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write("#!/bin/sh\nexit 0\n") < 0)
        return {};
    f.close();
    f.setPermissions(permissions);
    return path;
}

} // namespace

void TestDetailModelMenu::chooseEngine_data()
{
    QTest::addColumn<QString>("file"); // "program", "not a program", "" (cancelled)
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("message"); // the start of the one message, empty: none
    QTest::newRow("a program") << QStringLiteral("program") << true << QStringLiteral("模型校核将使用SWMM计算程序：");
    QTest::newRow("not a program") << QStringLiteral("not a program") << false
                                   << QStringLiteral("所选文件不是可以运行的程序：");
    QTest::newRow("cancelled") << QString() << false << QString();
}

// "SWMM计算程序..." asks for the program and keeps it through the host; a file that is no
// program (no execute permission, also for root) is refused.
void TestDetailModelMenu::chooseEngine()
{
    QFETCH(QString, file);
    QFETCH(bool, kept);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QFile::Permissions rw = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    const QString program = makeFile(dir, QStringLiteral("runswmm"), rw | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    const QString plain = makeFile(dir, QStringLiteral("swmm.txt"), rw);
    QVERIFY(!program.isEmpty() && !plain.isEmpty());
    QVERIFY(!QFileInfo(plain).isExecutable());
    QString keptPath = QStringLiteral("/before/runswmm");
    DetailHost host = h.panel->host();
    host.swmmEngine = [&keptPath] { return keptPath; };
    host.keepSwmmEngine = [&keptPath](const QString &path) { keptPath = path; };
    auto *panel = new DetailPanel(host, h.main.get());
    QVERIFY(panel->mni_SwmmEngine->isEnabled());
    const QString chosen = file == QStringLiteral("program") ? program : file.isEmpty() ? QString() : plain;
    Seam::setNextFileName(chosen);
    panel->mni_SwmmEngine->trigger();
    // The dialog opens at the engine kept so far.
    QCOMPARE(Seam::fileRequests().size(), 1);
    QVERIFY(!Seam::fileRequests().first().save);
    QCOMPARE(Seam::fileRequests().first().dir, QStringLiteral("/before/runswmm"));
    QCOMPARE(keptPath, kept ? program : QStringLiteral("/before/runswmm"));
    const QList<Seam::Message> messages = Seam::messages();
    QCOMPARE(messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QVERIFY2(messages.first().text.startsWith(message), qPrintable(messages.first().text));
    delete panel;
}

void TestDetailModelMenu::modelCheckOffersToChooseAnEngine_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("no") << int(QMessageBox::No);
    QTest::newRow("yes, and a program chosen") << int(QMessageBox::Yes);
}

// Without an engine, 模型校核 of a host that keeps settings asks whether to choose one now;
// the program chosen is kept and the check goes on with it (here to the empty table's notice).
void TestDetailModelMenu::modelCheckOffersToChooseAnEngine()
{
    QFETCH(int, answer);
    QTemporaryDir dir;
    const QString program = makeFile(dir, QStringLiteral("runswmm"),
                                     QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    QString keptPath;
    DetailHost host = h.panel->host();
    host.swmmEngine = [&keptPath] { return keptPath; };
    host.keepSwmmEngine = [&keptPath](const QString &path) { keptPath = path; };
    auto *panel = new DetailPanel(host, h.main.get());
    const QByteArray engineBefore = qgetenv("STORM_SWMM_ENGINE");
    const QByteArray pathBefore = qgetenv("PATH");
    qputenv("STORM_SWMM_ENGINE", QByteArray());
    qputenv("PATH", "/nonexistent");
    Seam::setNextAnswer(QMessageBox::StandardButton(answer));
    Seam::setNextFileName(program);
    panel->mni_ModelCheck->trigger();
    qputenv("STORM_SWMM_ENGINE", engineBefore);
    qputenv("PATH", pathBefore);
    const QList<Seam::Message> messages = Seam::messages();
    QVERIFY(!messages.isEmpty());
    QCOMPARE(messages.first().icon, Seam::Icon::Question);
    QCOMPARE(messages.first().buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY2(messages.first().text.startsWith(QStringLiteral("没有找到SWMM计算程序。是否现在选择")),
             qPrintable(messages.first().text));
    QVERIFY(messages.first().text.contains(QStringLiteral("SWMM计算程序...")));
    if (answer == QMessageBox::No) {
        QCOMPARE(messages.size(), 1);
        QVERIFY(Seam::fileRequests().isEmpty());
        QVERIFY(keptPath.isEmpty());
    } else {
        QCOMPARE(Seam::fileRequests().size(), 1);
        QCOMPARE(keptPath, program);
        // The check went on: the empty table has nothing to check.
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.last().text, DetailFileMessages::nothingToSave());
    }
    delete panel;
}

QTEST_MAIN(TestDetailModelMenu)
#include "tst_detail_model_menu.moc"
