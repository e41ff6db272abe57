// The grid's popup menu of the detailed mode offers the model check and the CAD drawings;
// 模型校核 without a SWMM engine says how to name one, and a host's path that names no
// program is not replaced by another engine.
#include "tests/gui/DetailTestHost.h"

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
    QVERIFY(found->isEnabled());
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

QTEST_MAIN(TestDetailModelMenu)
#include "tst_detail_model_menu.moc"
