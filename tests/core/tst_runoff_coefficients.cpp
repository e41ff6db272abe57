// Composite runoff coefficients: the shipped table of surface types, the weighting by area
// with ranges taken at the middle or at the user's choice, and the user's edited table.
//
// Hand values: 硬屋面 2000 m² (ψc 0.8~0.9, ψm 1), 混凝土和沥青路面 3000 m² (0.8~0.9, 0.9),
// 绿地 5000 m² (0.15, 0.25):
//   ψc = (0.85·2000 + 0.85·3000 + 0.15·5000) / 10000 = 5000/10000 = 0.5
//   ψm = (1·2000 + 0.9·3000 + 0.25·5000) / 10000 = 5950/10000 = 0.595
//   with ψc of the roof chosen at 0.9: (1800 + 2550 + 750) / 10000 = 0.51
#include "calc/RunoffCoefficients.h"
#include "common/StormError.h"

#include <QTemporaryDir>
#include <QtTest>

// Qt Test object. Each private slot runs as one test. A slot ending in _data supplies rows to the
// slot of the same name without that suffix, and that slot then runs once per row.
class TestRunoffCoefficients : public QObject
{
    Q_OBJECT
private slots:
    void shippedTable();
    void values_data();
    void values();
    void weighing_data();
    void weighing();
    void refusals_data();
    void refusals();
    void userTableRoundTrip();
    void badUserTableIsNamed();
};

namespace {
using RunoffCoefficients::Part;
// Searches the table linearly for the first surface whose name matches exactly and returns its
// index. A missing name aborts the whole run through qFatal instead of returning, so the data
// functions can use the index without checking it.
int row(const RunoffCoefficients::Table &t, const QString &name)
{
    for (int i = 0; i < t.surfaces.size(); ++i)
        if (t.surfaces.at(i).name == name)
            return i;
    qFatal("no surface %s", qPrintable(name));
}
} // namespace

// Registers the list of parts with Qt's meta-type system, so QTest::addColumn and QFETCH can carry
// it as a column value in weighing_data and refusals_data.
Q_DECLARE_METATYPE(QList<RunoffCoefficients::Part>)

void TestRunoffCoefficients::shippedTable()
{
    // Pins the bundled table: it has eleven surfaces, its status is secondary, and its source
    // names the table it comes from.
    const RunoffCoefficients::Table t = RunoffCoefficients::shippedTable();
    QCOMPARE(t.surfaces.size(), 11);
    QCOMPARE(t.status, QStringLiteral("secondary"));
    QVERIFY(t.source.contains(QStringLiteral("表E.0.1")));
    // The roof is expected as the first row. Its volume coefficient is the range 0.8~0.9 and its
    // flow coefficient is 1, matching the hand values at the top of the file.
    const RunoffCoefficients::Surface &roof = t.surfaces.at(0);
    QCOMPARE(roof.name, QStringLiteral("硬屋面、没铺石子的平屋面、沥青屋面"));
    QCOMPARE(roof.volume.low, 0.8);
    QCOMPARE(roof.volume.high, 0.9);
    QCOMPARE(roof.flow.low, 1.0);
    const RunoffCoefficients::Surface &green = t.surfaces.at(row(t, QStringLiteral("绿地")));
    // A single-valued coefficient prints as the bare number rather than as a range with equal
    // ends.
    QCOMPARE(green.volume.text(), QStringLiteral("0.15"));
    QCOMPARE(green.flow.text(), QStringLiteral("0.25"));
}

// A single number gives low equal to high. A range may be joined by an ASCII tilde, a full-width
// tilde or a dash. A value above 1, a range with reversed ends and text mixed into the number are
// all refused, and the low and high of refused rows are never read.
void TestRunoffCoefficients::values_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::newRow("one value") << QStringLiteral("0.4") << true << 0.4 << 0.4;
    QTest::newRow("tilde") << QStringLiteral("0.8~0.9") << true << 0.8 << 0.9;
    QTest::newRow("full-width tilde") << QStringLiteral("0.3～0.4") << true << 0.3 << 0.4;
    QTest::newRow("dash") << QStringLiteral("0.5-0.6") << true << 0.5 << 0.6;
    QTest::newRow("above 1") << QStringLiteral("1.2") << false << 0.0 << 0.0;
    QTest::newRow("reversed") << QStringLiteral("0.9~0.8") << false << 0.0 << 0.0;
    QTest::newRow("text") << QStringLiteral("约0.5") << false << 0.0 << 0.0;
}

void TestRunoffCoefficients::values()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, low);
    QFETCH(double, high);
    const auto v = RunoffCoefficients::parseValue(text);
    // parseValue returns a value that tests as bool. The two ends are compared exactly, and only
    // when it holds a value.
    QCOMPARE(bool(v), ok);
    if (ok) {
        QCOMPARE(v->low, low);
        QCOMPARE(v->high, high);
    }
}

// Row indices are looked up by name rather than fixed, so the data keeps working if the shipped
// table changes order. The hectare row uses the same areas divided by 10000 (2000 m² = 0.2 ha) and
// must give the same coefficients.
void TestRunoffCoefficients::weighing_data()
{
    const RunoffCoefficients::Table t = RunoffCoefficients::shippedTable();
    const int roof = row(t, QStringLiteral("硬屋面、没铺石子的平屋面、沥青屋面"));
    const int road = row(t, QStringLiteral("混凝土和沥青路面"));
    const int green = row(t, QStringLiteral("绿地"));
    QTest::addColumn<QList<Part>>("parts");
    QTest::addColumn<bool>("hectare");
    QTest::addColumn<double>("volume");
    QTest::addColumn<double>("flow");
    QTest::addColumn<QString>("bookPart");
    // The third member of Part is the chosen volume coefficient, as the row with 0.9 shows. Here
    // it and the fourth member are left empty, so the roof's and road's ranges are taken at their
    // middle, 0.85.
    QTest::newRow("middles, m2") << QList<Part>{Part{roof, 2000, {}, {}}, Part{road, 3000, {}, {}}, Part{green, 5000, {}, {}}}
                                 << false << 0.5 << 0.595 << QStringLiteral("ψc在0.8~0.9之间取中值");
    QTest::newRow("middles, ha") << QList<Part>{Part{roof, 0.2, {}, {}}, Part{road, 0.3, {}, {}}, Part{green, 0.5, {}, {}}}
                                 << true << 0.5 << 0.595 << QStringLiteral("总面积 ΣF = 1ha");
    QTest::newRow("roof chosen 0.9") << QList<Part>{Part{roof, 2000, 0.9, {}}, Part{road, 3000, {}, {}}, Part{green, 5000, {}, {}}}
                                     << false << 0.51 << 0.595 << QStringLiteral("ψc在0.8~0.9之间取用户选定值");
    // A single surface gives its own coefficients whatever its area: 0.15·1234/1234 = 0.15.
    QTest::newRow("one surface") << QList<Part>{Part{green, 1234, {}, {}}} << false << 0.15 << 0.25
                                 << QStringLiteral("流量径流系数 ψm = Σψmi*Fi/ΣF = 0.25");
}

void TestRunoffCoefficients::weighing()
{
    QFETCH(QList<Part>, parts);
    QFETCH(bool, hectare);
    QFETCH(double, volume);
    QFETCH(double, flow);
    QFETCH(QString, bookPart);
    const RunoffCoefficients::Result r = RunoffCoefficients::weigh(
        RunoffCoefficients::shippedTable(), parts,
        hectare ? RunoffCoefficients::AreaUnit::Hectare : RunoffCoefficients::AreaUnit::SquareMetre);
    // A tolerance of 1e-12 is used instead of QCOMPARE because the weighted sums are floating
    // point. On failure the value is printed with 17 significant digits to show the exact double.
    QVERIFY2(qAbs(r.volumeCoefficient - volume) < 1e-12, qPrintable(QString::number(r.volumeCoefficient, 'g', 17)));
    QVERIFY2(qAbs(r.flowCoefficient - flow) < 1e-12, qPrintable(QString::number(r.flowCoefficient, 'g', 17)));
    // The book text must contain the row's expected phrase and must always state the data status
    // of the shipped table.
    QVERIFY2(r.book.contains(bookPart), qPrintable(r.book));
    QVERIFY(r.book.contains(QStringLiteral("数据状态：二手资料")));
}

// The same message is expected for area 0 and for 1e308, so the area must be above 0 and at most
// 1000000 ha. The m2 in the label follows the SquareMetre unit that refusals() passes.
void TestRunoffCoefficients::refusals_data()
{
    const RunoffCoefficients::Table t = RunoffCoefficients::shippedTable();
    const int roof = row(t, QStringLiteral("硬屋面、没铺石子的平屋面、沥青屋面"));
    QTest::addColumn<QList<Part>>("parts");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << QList<Part>{} << QStringLiteral("没有输入任何下垫面的面积");
    QTest::newRow("area 0") << QList<Part>{Part{roof, 0, {}, {}}}
                            << QStringLiteral("[硬屋面、没铺石子的平屋面、沥青屋面的面积(m2)]应大于0且不大于1000000ha");
    QTest::newRow("area 1e308") << QList<Part>{Part{roof, 1e308, {}, {}}}
                                << QStringLiteral("[硬屋面、没铺石子的平屋面、沥青屋面的面积(m2)]应大于0且不大于1000000ha");
    // 0.95 lies outside the roof's 0.8~0.9 range, so the choice is refused, and the range is
    // quoted in the message.
    QTest::newRow("choice outside") << QList<Part>{Part{roof, 10, 0.95, {}}}
                                    << QStringLiteral("[硬屋面、没铺石子的平屋面、沥青屋面的雨量径流系数]应在0.8~0.9之间");
}

void TestRunoffCoefficients::refusals()
{
    QFETCH(QList<Part>, parts);
    QFETCH(QString, text);
    // check returns a value that tests as bool and holds the error. Every row must produce one,
    // and its full text is compared.
    const auto error = RunoffCoefficients::check(RunoffCoefficients::shippedTable(), parts,
                                                 RunoffCoefficients::AreaUnit::SquareMetre);
    QVERIFY(error);
    QCOMPARE(error->text, text);
}

void TestRunoffCoefficients::userTableRoundTrip()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("自定义径流系数.csv"));
    // Before anything is saved, loading a file that does not exist yet gives the shipped table's
    // status.
    QCOMPARE(RunoffCoefficients::loadTable(file).status, QStringLiteral("secondary"));
    RunoffCoefficients::Table t = RunoffCoefficients::shippedTable();
    // The roof's volume range becomes the single value 0.85. A twelfth surface is added whose name
    // starts with '=' and contains a comma and quotes, so the CSV writing and reading must handle
    // all three.
    t.surfaces[0].volume = RunoffCoefficients::Value{0.85, 0.85};
    t.surfaces.append(RunoffCoefficients::Surface{QStringLiteral("=透水铺装,\"A\""), {0.2, 0.3}, {0.35, 0.35}});
    RunoffCoefficients::saveTable(file, t);
    const RunoffCoefficients::Table back = RunoffCoefficients::loadTable(file);
    // Once loaded, the saved table is flagged edited and has status user, not secondary.
    QVERIFY(back.edited);
    QCOMPARE(back.status, QStringLiteral("user"));
    QCOMPARE(back.surfaces.size(), 12);
    QCOMPARE(back.surfaces.at(0).volume.text(), QStringLiteral("0.85"));
    // A name that a spreadsheet would read as a formula is kept as text.
    QCOMPARE(back.surfaces.last().name, QStringLiteral("'=透水铺装,\"A\""));
    QCOMPARE(back.surfaces.last().volume.text(), QStringLiteral("0.2~0.3"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file must begin with the UTF-8 byte-order mark, followed by the header row ending in
    // CRLF.
    QVERIFY(f.readAll().startsWith("\xEF\xBB\xBF" "下垫面,雨量径流系数,流量径流系数\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1); // no temporary left beside it
}

void TestRunoffCoefficients::badUserTableIsNamed()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bad.csv"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The third line, counting the header, gives a volume coefficient of 1.5. That is above 1,
    // which parseValue refuses.
    f.write("下垫面,雨量径流系数,流量径流系数\r\n绿地,0.15,0.25\r\n水面,1.5,1\r\n");
    f.close();
    // loadTable must throw StormError rather than return. The message must name the line, the
    // column and the offending text, as well as the file path.
    try {
        RunoffCoefficients::loadTable(file);
        QFAIL("accepted");
    } catch (const StormError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("第3行的雨量径流系数“1.5”")), qPrintable(e.message()));
        QVERIFY(e.message().contains(file));
    }
}

// Supplies main() with a QCoreApplication and no GUI. The .moc include below builds the
// meta-object code for the test class, which is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestRunoffCoefficients)
#include "tst_runoff_coefficients.moc"
