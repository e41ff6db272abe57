/*
 * Qt Test suite for the pipe-segment detail table: it checks the per-column text that
 * DetailRowTexts makes for one record, the header texts and column widths, and the grid operations
 * that keep a DetailCalcList and a DetailGridTexts in step. Most tests build records with pipe(),
 * reset the grid with RefreshStringGridHeader, and fill rows with RefreshDetailRows before calling
 * refresh, delete, move, clear or insert. The grid keeps headers in row 0. Row r shows list item
 * r-1, and its column 0 holds the number "r-(r+1)". Column widths and the two area headers depend
 * on whether any item has a positive branch area.
 */
#include "detail/DetailRows.h"

#include <QtTest>
#include <functional>

// Registers the record type with the meta-type system so calculatedRows_data can add it as a QTest
// column and calculatedRows can QFETCH it.
Q_DECLARE_METATYPE(TDetailCalcData)

namespace {

// A stand-in for the font: 7 pixels per character.
int sevenPerChar(const QString &text)
{
    // Gives widths the tests can compute exactly, e.g. a three-character header gives 21 pixels.
    return static_cast<int>(text.size()) * 7;
}

// Sets the field that grid column `column` shows, and whatever makes the column show it.
void setShown(TDetailCalcData &d, int column, double value)
{
    // Columns 0, 17, 18 and 19 hold a number, a material or a diameter rather than one numeric
    // field, so they fall to the default. Cases 7 to 9 also set a branch area of 1, because these
    // columns stay empty while the branch area is zero.
    switch (column) {
    case 1: d.D_管段长度_m = value; break;
    case 2: d.D_本段汇水面积_ha = value; break;
    case 3: d.D_本段径流系数 = value; break;
    case 4: d.D_汇流时间_min = value; break;
    case 5: d.D_管内时间_min = value; break;
    case 6: d.D_支管汇水面积_ha = value; break;
    case 7: d.D_支管汇水面积_ha = 1; d.D_支管径流系数 = value; break;
    case 8: d.D_支管汇水面积_ha = 1; d.D_支管降雨历时_min = value; break;
    case 9: d.D_支管汇水面积_ha = 1; d.D_支管设计流量_ls = value; break;
    case 10: d.D_转输汇水面积_ha = value; break;
    case 11: d.D_重现期_y = value; break;
    case 12: d.D_暴雨强度_lsha = value; break;
    case 13: d.D_综合径流系数 = value; break;
    case 14: d.D_单位流量lsha = value; break;
    case 15: d.D_附加流量_ls = value; break;
    case 16: d.D_设计流量_ls = value; break;
    case 20: d.D_坡度千分之 = value; break;
    case 21: d.D_流速_ms = value; break;
    case 22: d.D_排水能力_ls = value; break;
    case 23: d.D_管道坡降_m = value; break;
    // QFAIL marks the test failed but returns only from this helper, so the caller still runs its
    // comparison.
    default: QFAIL("column without a number");
    }
}

// Starts from NewDetailCalcData and gives a non-ditch material plus nonzero values to the columns
// that are shown even when zero, so only the field under test varies.
TDetailCalcData pipe(double length, double area)
{
    TDetailCalcData d = NewDetailCalcData();
    d.D_管段长度_m = length;
    d.D_本段汇水面积_ha = area;
    d.D_本段径流系数 = 0.65;
    d.D_重现期_y = 2;
    d.D_管道材质 = QStringLiteral("钢筋混凝土管");
    d.D_坡度千分之 = 3;
    return d;
}

// Starts at row 1 so the header row is skipped; the result is the segment numbers in grid order.
QStringList column0(const DetailGridTexts &grid)
{
    QStringList numbers;
    for (int r = 1; r < grid.rowCount(); ++r)
        numbers << grid.cell(r, 0);
    return numbers;
}

} // namespace

class TestDetailRows : public QObject {
    Q_OBJECT
private slots:
    void zeroAllData();
    void fixedDecimals_data();
    void fixedDecimals();
    void zeroLeavesCellEmpty_data();
    void zeroLeavesCellEmpty();
    void uncalculatedPipe();
    void calculatedRows_data();
    void calculatedRows();
    void ditchColumns_data();
    void ditchColumns();
    void pipeDiameterColumns_data();
    void pipeDiameterColumns();
    void headers_data();
    void headers();
    void widths_data();
    void widths();
    void startInit();
    void hasBranchArea_data();
    void hasBranchArea();
    void refreshGrowsAndNumbers();
    void branchHeadersFollowTheList();
    void deleteSecondOfFour();
    void deleteOnlySegmentThenAdd();
    void movesAtTheEnds();
    void moveUpAndDown();
    void clearThenInsertActsAsAdd();
    void totals();
};

// Every field, including strings and the branch flow, must compare equal to a default-constructed
// record after ZeroAllData.
void TestDetailRows::zeroAllData()
{
    TDetailCalcData d = pipe(100, 0.5);
    d.D_管径前缀 = QStringLiteral("DN");
    d.D_支管设计流量_ls = 15;
    d.ZeroAllData();
    QCOMPARE(d, TDetailCalcData{});
    QVERIFY(d.D_管道材质.isEmpty());
    QVERIFY(d.D_管径前缀.isEmpty());
    QCOMPARE(d.D_支管设计流量_ls, 0.0);
}

void TestDetailRows::fixedDecimals_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    struct Case {
        double value;
        const char *text;
    };
    // Each value carries its expected text for a given decimal count; 1.005 is stored just below
    // itself, so it rounds down to "1.00", and the negative cases show the sign is kept with the
    // same rounding.
    const QList<Case> two{{2.345, "2.35"}, {-2.345, "-2.35"}, {1.005, "1.00"}, {300, "300.00"}};
    const QList<Case> three{{0.65, "0.650"}, {2.3456, "2.346"}, {-2.3456, "-2.346"}};
    const QList<Case> four{{0.5, "0.5000"}, {0.123456, "0.1235"}, {-0.123456, "-0.1235"}};
    const QList<Case> one{{2, "2.0"}, {2.25, "2.3"}, {-2.25, "-2.3"}};
    // Pairs of grid column and decimal count, e.g. column 2 (own area) uses four decimals, so 0.5
    // becomes "0.5000"; text columns 0 and 17–19 are left out.
    const QList<QPair<int, int>> columns{{1, 2}, {2, 4}, {3, 3}, {4, 2}, {5, 2}, {6, 4}, {7, 3},
                                         {8, 2}, {9, 2}, {10, 4}, {11, 1}, {12, 3}, {13, 3},
                                         {14, 3}, {15, 2}, {16, 2}, {20, 2}, {21, 2}, {22, 2}, {23, 2}};
    for (const auto &[column, decimals] : columns) {
        // Decimal counts 1–3 pick their list, and any other count uses the four-decimal cases.
        const QList<Case> &cases = decimals == 1 ? one : decimals == 2 ? two : decimals == 3 ? three : four;
        for (const Case &c : cases)
            QTest::addRow("col %d: %g", column, c.value) << column << c.value << QString::fromLatin1(c.text);
    }
}

void TestDetailRows::fixedDecimals()
{
    QFETCH(int, column);
    QFETCH(double, value);
    QFETCH(QString, text);
    TDetailCalcData d = pipe(100, 0.5);
    // Only the field behind the tested column is overwritten; all other fields keep the values
    // from pipe().
    setShown(d, column, value);
    QCOMPARE(DetailRowTexts(d, false).at(column), text);
}

void TestDetailRows::zeroLeavesCellEmpty_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Conditional columns stay empty within 1e-12 of zero.
    for (int column : {4, 5, 12, 13, 14, 16, 21, 22, 23}) {
        QTest::addRow("col %d zero", column) << column << 0.0 << QString();
        QTest::addRow("col %d below 1e-12", column) << column << 1e-13 << QString();
        QTest::addRow("col %d negative below 1e-12", column) << column << -1e-13 << QString();
    }
    // Columns shown always.
    QTest::newRow("length zero") << 1 << 0.0 << "0.00";
    QTest::newRow("own area zero") << 2 << 0.0 << "0.0000";
    QTest::newRow("coefficient zero") << 3 << 0.0 << "0.000";
    QTest::newRow("return period zero") << 11 << 0.0 << "0.0";
    QTest::newRow("additional flow zero") << 15 << 0.0 << "0.00";
    QTest::newRow("slope zero") << 20 << 0.0 << "0.00";
    // 1e-11 is above the 1e-12 threshold, so column 16 prints even though the rounded text reads
    // zero.
    QTest::newRow("small but not zero") << 16 << 1e-11 << "0.00";
}

void TestDetailRows::zeroLeavesCellEmpty()
{
    QFETCH(int, column);
    QFETCH(double, value);
    QFETCH(QString, text);
    TDetailCalcData d = pipe(100, 0.5);
    // These fields are zeroed so that the record is all zero apart from the column being set.
    d.D_管段长度_m = 0;
    d.D_本段汇水面积_ha = 0;
    d.D_本段径流系数 = 0;
    d.D_重现期_y = 0;
    d.D_坡度千分之 = 0;
    setShown(d, column, value);
    QCOMPARE(DetailRowTexts(d, false).at(column), text);
}

void TestDetailRows::uncalculatedPipe()
{
    // A record with nothing calculated: computed and branch columns stay empty, and so do the
    // diameter columns, because no diameter is set. Column 0 is empty too, because segment numbers
    // come from the grid refresh, not from DetailRowTexts.
    TDetailCalcData d = pipe(120, 0.5);
    const QStringList t = DetailRowTexts(d, true);
    QCOMPARE(t.size(), DetailColumnCount);
    for (int c : {0, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 16, 18, 19, 21, 22, 23})
        QVERIFY2(t[c].isEmpty(), qPrintable(QStringLiteral("column %1: %2").arg(c).arg(t[c])));
    // Columns 1, 2, 3, 11, 15 and 20 are always shown, so additional flow prints "0.00" even at
    // zero.
    QCOMPARE(t[1], QStringLiteral("120.00"));
    QCOMPARE(t[2], QStringLiteral("0.5000"));
    QCOMPARE(t[3], QStringLiteral("0.650"));
    QCOMPARE(t[11], QStringLiteral("2.0"));
    QCOMPARE(t[15], QStringLiteral("0.00"));
    QCOMPARE(t[17], QStringLiteral("钢筋混凝土管"));
    QCOMPARE(t[20], QStringLiteral("3.00"));
}

void TestDetailRows::calculatedRows_data()
{
    QTest::addColumn<TDetailCalcData>("record");
    QTest::addColumn<bool>("calcByInner");
    QTest::addColumn<QStringList>("texts");

    // 1.0/0.6 gives 1.666…, shown as "1.67". With calcByInner false, column 19 shows the nominal
    // 300, not the inner 290.5. Column 18 joins the prefix and the nominal size as "DN300". Column
    // 10 (transfer area) shows "0.0000" even though it was never set.
    TDetailCalcData p = pipe(120, 0.5);
    p.D_汇流时间_min = 10;
    p.D_管内时间_min = 1.0 / 0.6;
    p.D_暴雨强度_lsha = 245.1234;
    p.D_综合径流系数 = 0.65;
    p.D_单位流量lsha = 159.33021;
    p.D_设计流量_ls = 79.665;
    p.D_管径前缀 = QStringLiteral("DN");
    p.D_管径mm = 300;
    p.D_内径mm = 290.5;
    p.D_流速_ms = 1.2;
    p.D_排水能力_ls = 95.4;
    p.D_管道坡降_m = 0.36;
    QTest::newRow("pipe, first segment") << p << false
        << QStringList{"", "120.00", "0.5000", "0.650", "10.00", "1.67", "", "", "", "", "0.0000", "2.0",
                       "245.123", "0.650", "159.330", "0.00", "79.67", "钢筋混凝土管", "DN300", "300",
                       "3.00", "1.20", "95.40", "0.36"};

    // A trapezoidal ditch with a branch. Column 8 (branch duration) is zero but prints "0.00"
    // because the branch area is nonzero. Column 17 appends n and m to the material, column 18
    // shows the bottom width, and column 19 shows width×depth.
    TDetailCalcData t = NewDetailCalcData();
    t.D_管段长度_m = 80;
    t.D_本段汇水面积_ha = 0.3;
    t.D_本段径流系数 = 0.6;
    t.D_支管汇水面积_ha = 0.2;
    t.D_支管径流系数 = 0.55;
    t.D_支管设计流量_ls = 15;
    t.D_转输汇水面积_ha = 0.5;
    t.D_重现期_y = 3;
    t.D_汇流时间_min = 11.67;
    t.D_管内时间_min = 0.83;
    t.D_暴雨强度_lsha = 240.5;
    t.D_综合径流系数 = 0.63125;
    t.D_单位流量lsha = 151.7;
    t.D_附加流量_ls = 5;
    t.D_设计流量_ls = 126.36;
    t.D_管道材质 = QStringLiteral("梯形明沟");
    t.D_粗糙系数 = 0.013;
    t.D_沟底宽_m = 0.4;
    t.D_沟深度_m = 0.25;
    t.D_沟边坡系数 = 2;
    t.D_坡度千分之 = 2;
    t.D_流速_ms = 1.1;
    t.D_排水能力_ls = 110;
    t.D_管道坡降_m = 0.16;
    // calcByInner is true here, but a ditch never shows an inner diameter, so that flag does not
    // affect columns 18 and 19.
    QTest::newRow("trapezoidal ditch with branch") << t << true
        << QStringList{"", "80.00", "0.3000", "0.600", "11.67", "0.83", "0.2000", "0.550", "0.00", "15.00",
                       "0.5000", "3.0", "240.500", "0.631", "151.700", "5.00", "126.36",
                       "梯形明沟 n=0.013 m=2.00", "0.40", "0.40×0.25", "2.00", "1.10", "110.00", "0.16"};
}

void TestDetailRows::calculatedRows()
{
    QFETCH(TDetailCalcData, record);
    QFETCH(bool, calcByInner);
    QFETCH(QStringList, texts);
    QCOMPARE(DetailRowTexts(record, calcByInner), texts);
}

void TestDetailRows::ditchColumns_data()
{
    QTest::addColumn<QString>("material");
    QTest::addColumn<double>("depth");
    QTest::addColumn<QString>("col17");
    QTest::addColumn<QString>("col18");
    QTest::addColumn<QString>("col19");
    // Rectangular materials add only n, while trapezoidal ones also add m with two decimals. A
    // zero depth empties column 19 but not the width in column 18.
    QTest::newRow("rectangular open") << "矩形明沟" << 0.25 << "矩形明沟 n=0.013" << "0.40" << "0.40×0.25";
    QTest::newRow("rectangular covered") << "矩形暗沟" << 0.25 << "矩形暗沟 n=0.013" << "0.40" << "0.40×0.25";
    QTest::newRow("rectangular, no depth yet") << "矩形明沟" << 0.0 << "矩形明沟 n=0.013" << "0.40" << "";
    QTest::newRow("trapezoidal open") << "梯形明沟" << 0.25 << "梯形明沟 n=0.013 m=2.00" << "0.40" << "0.40×0.25";
    QTest::newRow("trapezoidal covered") << "梯形暗沟" << 0.0 << "梯形暗沟 n=0.013 m=2.00" << "0.40" << "";
    // The leading space is neither trimmed nor a bar to the ditch treatment.
    QTest::newRow("material kept as stored") << " 矩形明沟" << 0.3 << " 矩形明沟 n=0.013" << "0.40" << "0.40×0.30";
}

void TestDetailRows::ditchColumns()
{
    QFETCH(QString, material);
    QFETCH(double, depth);
    TDetailCalcData d = NewDetailCalcData();
    d.D_管道材质 = material;
    d.D_粗糙系数 = 0.013;
    d.D_沟底宽_m = 0.4;
    d.D_沟深度_m = depth;
    d.D_沟边坡系数 = 2;
    d.D_管径前缀 = QStringLiteral("DN"); // a ditch never shows a diameter
    d.D_管径mm = 300;
    const QStringList t = DetailRowTexts(d, true);
    QTEST(t[17], "col17");
    QTEST(t[18], "col18");
    QTEST(t[19], "col19");
}

void TestDetailRows::pipeDiameterColumns_data()
{
    QTest::addColumn<double>("nominal");
    QTest::addColumn<double>("inner");
    QTest::addColumn<bool>("calcByInner");
    QTest::addColumn<QString>("col18");
    QTest::addColumn<QString>("col19");
    // calcByInner chooses column 19: the nominal size as "300" or the inner size as "290.5". A
    // zero nominal size empties both columns. A zero inner size with calcByInner empties only
    // column 19. The inner size is printed in general form, not fixed decimals, as "1234.56789"
    // shows.
    QTest::newRow("nominal shown") << 300.0 << 290.5 << false << "DN300" << "300";
    QTest::newRow("inner shown") << 300.0 << 290.5 << true << "DN300" << "290.5";
    QTest::newRow("not sized") << 0.0 << 0.0 << true << "" << "";
    QTest::newRow("inner missing") << 400.0 << 0.0 << true << "DN400" << "";
    QTest::newRow("general form") << 1250.0 << 1234.56789 << true << "DN1250" << "1234.56789";
}

void TestDetailRows::pipeDiameterColumns()
{
    QFETCH(double, nominal);
    QFETCH(double, inner);
    QFETCH(bool, calcByInner);
    TDetailCalcData d = pipe(100, 0.5);
    d.D_管径前缀 = QStringLiteral("DN");
    d.D_管径mm = nominal;
    d.D_内径mm = inner;
    const QStringList t = DetailRowTexts(d, calcByInner);
    QTEST(t[18], "col18");
    QTEST(t[19], "col19");
    // The diameter settings must not change the material text.
    QCOMPARE(t[17], QStringLiteral("钢筋混凝土管"));
}

void TestDetailRows::headers_data()
{
    QTest::addColumn<bool>("haveSubArea");
    QTest::addColumn<QString>("col2");
    QTest::addColumn<QString>("col3");
    // Only headers 2 and 3 change wording when branch areas exist.
    QTest::newRow("without branch areas") << false << "汇水面积ha" << "径流系数";
    QTest::newRow("with branch areas") << true << "本段面积ha" << "本段径流系数";
}

void TestDetailRows::headers()
{
    QFETCH(bool, haveSubArea);
    const QStringList h = DetailHeaderTexts(haveSubArea);
    QCOMPARE(h.size(), DetailColumnCount);
    QTEST(h[2], "col2");
    QTEST(h[3], "col3");
    // Entries 2 and 3 are placeholders, because those headers are checked against the data row
    // instead.
    const QStringList same{"管段编号", "管段长度m", "", "", "降雨历时min", "管内时间min", "支管面积ha",
                           "支管径流系数", "支管降雨历时min", "支管流量L/s", "转输面积ha", "重现期Y",
                           "暴雨强度L/s.ha", "平均径流系数", "单位流量(L/s)/ha", "附加流量L/s", "设计流量L/s",
                           "管(沟)材质", "管径|沟底宽(m)", "内径mm|沟W×H(m)", "坡度‰", "流速m/s",
                           "排水能力L/s", "管道坡降m"};
    for (int c = 0; c < DetailColumnCount; ++c)
        if (c != 2 && c != 3)
            QCOMPARE(h[c], same[c]);
}

void TestDetailRows::widths_data()
{
    QTest::addColumn<bool>("haveSubArea");
    QTest::addColumn<QList<int>>("hidden");
    // Hidden columns get width -1. Without branch areas, columns 6–9 are hidden; with them, only
    // column 8 stays hidden. Column 17 is fixed at 120, and every other column is the header width
    // plus 10.
    QTest::newRow("without branch areas") << false << QList<int>{6, 7, 8, 9};
    QTest::newRow("with branch areas") << true << QList<int>{8};
}

void TestDetailRows::widths()
{
    QFETCH(bool, haveSubArea);
    QFETCH(QList<int>, hidden);
    const QList<int> w = DetailColumnWidths(haveSubArea, sevenPerChar);
    const QStringList h = DetailHeaderTexts(haveSubArea);
    QCOMPARE(w.size(), DetailColumnCount);
    for (int c = 0; c < DetailColumnCount; ++c) {
        if (hidden.contains(c))
            QCOMPARE(w[c], -1);
        else if (c == 17)
            QCOMPARE(w[c], 120);
        else
            QCOMPARE(w[c], sevenPerChar(h[c]) + 10);
    }
}

void TestDetailRows::startInit()
{
    DetailGridTexts grid;
    // With isStartInit true, the grid is cut back to a header row and one empty row, whatever it
    // held before; the stray cell in row 3 disappears.
    grid.setRowCount(5);
    grid.setCell(3, 4, QStringLiteral("x"));
    RefreshStringGridHeader(grid, true, false, sevenPerChar);
    QCOMPARE(grid.rowCount(), 2);
    QCOMPARE(grid.rows[0], DetailHeaderTexts(false));
    QCOMPARE(grid.rows[1], QStringList(DetailColumnCount, QString()));
    QCOMPARE(grid.widths, DetailColumnWidths(false, sevenPerChar));

    // Without isStartInit only the headers and widths change.
    grid.setCell(1, 0, QStringLiteral("1-2"));
    // The third argument picks the branch header wording, as the row 0 column 2 check shows.
    RefreshStringGridHeader(grid, false, true, sevenPerChar);
    QCOMPARE(grid.rowCount(), 2);
    QCOMPARE(grid.cell(1, 0), QStringLiteral("1-2"));
    QCOMPARE(grid.cell(0, 2), QStringLiteral("本段面积ha"));
}

void TestDetailRows::hasBranchArea_data()
{
    QTest::addColumn<QList<double>>("branchAreas");
    QTest::addColumn<bool>("expected");
    // Only a strictly positive branch area counts: an empty list, zeros and negatives give false,
    // and even 1e-15 gives true, unlike the 1e-12 display threshold.
    QTest::newRow("empty list") << QList<double>{} << false;
    QTest::newRow("all zero") << QList<double>{0, 0, 0} << false;
    QTest::newRow("negative only") << QList<double>{-0.1} << false;
    QTest::newRow("last has one") << QList<double>{0, 0, 0.2} << true;
    QTest::newRow("tiny but positive") << QList<double>{1e-15} << true;
}

void TestDetailRows::hasBranchArea()
{
    QFETCH(QList<double>, branchAreas);
    DetailCalcList list;
    // Items differ only in branch area, so the result depends on that field alone.
    for (double a : branchAreas) {
        TDetailCalcData d = pipe(10, 0.1);
        d.D_支管汇水面积_ha = a;
        list << d;
    }
    QTEST(HasBranchArea(list), "expected");
}

void TestDetailRows::refreshGrowsAndNumbers()
{
    DetailGridTexts grid;
    RefreshStringGridHeader(grid, true, false, sevenPerChar);
    const DetailCalcList list{pipe(100, 0.5), pipe(80, 0.3), pipe(60, 0.2)};
    // Fills grid rows first..last from list items first-1..last-1 and grows the grid to last+1
    // rows; with three items that makes four rows.
    RefreshDetailRows(grid, list, 1, 3, false, sevenPerChar);
    QCOMPARE(grid.rowCount(), 4);
    QCOMPARE(column0(grid), (QStringList{"1-2", "2-3", "3-4"}));
    QCOMPARE(grid.cell(2, 1), QStringLiteral("80.00"));
    QCOMPARE(grid.cell(3, 2), QStringLiteral("0.2000"));

    // Refreshing fewer rows never shrinks the grid; nothing is written when first > last.
    grid.setCell(3, 23, QStringLiteral("stale"));
    RefreshDetailRows(grid, list, 2, 1, false, sevenPerChar);
    QCOMPARE(grid.rowCount(), 4);
    QCOMPARE(grid.cell(3, 23), QStringLiteral("stale"));
    // A one-row refresh rewrites the whole row, so the stale text goes and column 23 is empty,
    // because pipe() sets no slope drop.
    RefreshDetailRows(grid, list, 3, 3, false, sevenPerChar);
    QCOMPARE(grid.cell(3, 23), QString());

    // A row without a list item is left empty apart from its number.
    RefreshDetailRows(grid, list, 5, 5, false, sevenPerChar);
    QCOMPARE(grid.rowCount(), 6);
    QCOMPARE(grid.cell(5, 0), QStringLiteral("5-6"));
    QCOMPARE(grid.cell(4, 0), QStringLiteral("4-5"));
    QCOMPARE(grid.cell(5, 1), QString());
}

void TestDetailRows::branchHeadersFollowTheList()
{
    DetailGridTexts grid;
    RefreshStringGridHeader(grid, true, false, sevenPerChar);
    DetailCalcList list{pipe(100, 0.5)};
    // With one plain pipe, the headers use the non-branch wording and the branch columns are
    // hidden.
    RefreshDetailRows(grid, list, 1, 1, false, sevenPerChar);
    QCOMPARE(grid.cell(0, 2), QStringLiteral("汇水面积ha"));
    QCOMPARE(grid.cell(0, 3), QStringLiteral("径流系数"));
    for (int c : {6, 7, 8, 9})
        QCOMPARE(grid.widths[c], -1);

    TDetailCalcData branch = pipe(80, 0.3);
    branch.D_支管汇水面积_ha = 0.2;
    branch.D_支管径流系数 = 0.6;
    branch.D_支管设计流量_ls = 15;
    list << branch;
    // Refreshing only row 2 still switches headers and widths for the whole grid, because they
    // follow HasBranchArea on the full list. Row 1's branch cell stays empty because its own
    // branch area is zero.
    RefreshDetailRows(grid, list, 2, 2, false, sevenPerChar);
    QCOMPARE(grid.cell(0, 2), QStringLiteral("本段面积ha"));
    QCOMPARE(grid.cell(0, 3), QStringLiteral("本段径流系数"));
    for (int c : {6, 7, 9})
        QVERIFY(grid.widths[c] > 0);
    QCOMPARE(grid.widths[8], -1);
    QCOMPARE(grid.cell(2, 6), QStringLiteral("0.2000"));
    QCOMPARE(grid.cell(2, 9), QStringLiteral("15.00"));
    QCOMPARE(grid.cell(1, 6), QString());
}

void TestDetailRows::deleteSecondOfFour()
{
    DetailGridTexts grid;
    RefreshStringGridHeader(grid, true, false, sevenPerChar);
    DetailCalcList list{pipe(10, 0.1), pipe(20, 0.2), pipe(30, 0.3), pipe(40, 0.4)};
    RefreshDetailRows(grid, list, 1, 4, false, sevenPerChar);
    // The question quotes the segment number from column 0 of the given row.
    QCOMPARE(DeleteRowQuestion(grid, 2), QStringLiteral("确定要删除管段“2-3”吗？"));
    // Row 3's data without its number, kept to check that it moves up to row 2 after the deletion.
    const QStringList formerThird = grid.rows[3].mid(1);

    // Deleting removes the list item and the grid row, then renumbers: four segments become three,
    // and the 40 m pipe moves to row 3.
    QVERIFY(DeleteDetailRow(list, grid, 2, false, sevenPerChar));
    QCOMPARE(list.size(), 3);
    QCOMPARE(grid.rowCount(), 4);
    QCOMPARE(column0(grid), (QStringList{"1-2", "2-3", "3-4"}));
    QCOMPARE(grid.rows[2].mid(1), formerThird);
    QCOMPARE(grid.cell(3, 1), QStringLiteral("40.00"));

    // Row 0 is the header, so the delete is refused and nothing changes.
    QVERIFY(!DeleteDetailRow(list, grid, 0, false, sevenPerChar));
    QCOMPARE(list.size(), 3);
}

void TestDetailRows::deleteOnlySegmentThenAdd()
{
    DetailGridTexts grid;
    RefreshStringGridHeader(grid, true, false, sevenPerChar);
    DetailCalcList list{pipe(10, 0.1)};
    RefreshDetailRows(grid, list, 1, 1, false, sevenPerChar);
    // Deleting the only segment leaves just the header row, and a second delete of row 1 is
    // refused.
    QVERIFY(DeleteDetailRow(list, grid, 1, false, sevenPerChar));
    QVERIFY(list.isEmpty());
    QCOMPARE(grid.rowCount(), 1);
    QVERIFY(!DeleteDetailRow(list, grid, 1, false, sevenPerChar));

    list << pipe(50, 0.5);
    // Refreshing after adding grows the grid again from the header-only state.
    RefreshDetailRows(grid, list, 1, 1, false, sevenPerChar);
    QCOMPARE(grid.rowCount(), 2);
    QCOMPARE(grid.cell(1, 0), QStringLiteral("1-2"));
    QCOMPARE(grid.cell(1, 1), QStringLiteral("50.00"));
}

void TestDetailRows::movesAtTheEnds()
{
    DetailGridTexts grid;
    RefreshStringGridHeader(grid, true, false, sevenPerChar);
    DetailCalcList list{pipe(10, 0.1), pipe(20, 0.2), pipe(30, 0.3)};
    RefreshDetailRows(grid, list, 1, 3, false, sevenPerChar);
    const DetailCalcList before = list;
    const DetailGridTexts gridBefore = grid;
    // Moving the first row up, the last row down or the header row in either direction is refused
    // and changes neither list nor grid.
    QVERIFY(!MoveDetailRowUp(list, grid, 1, false, sevenPerChar));
    QVERIFY(!MoveDetailRowDown(list, grid, 3, false, sevenPerChar));
    QVERIFY(!MoveDetailRowUp(list, grid, 0, false, sevenPerChar));
    QVERIFY(!MoveDetailRowDown(list, grid, 0, false, sevenPerChar));
    QCOMPARE(list, before);
    QCOMPARE(grid.rows, gridBefore.rows);

    DetailCalcList empty;
    DetailGridTexts blank;
    RefreshStringGridHeader(blank, true, false, sevenPerChar);
    // With an empty list, even row 1 cannot move down.
    QVERIFY(!MoveDetailRowDown(empty, blank, 1, false, sevenPerChar));
}

void TestDetailRows::moveUpAndDown()
{
    DetailGridTexts grid;
    RefreshStringGridHeader(grid, true, false, sevenPerChar);
    DetailCalcList list{pipe(10, 0.1), pipe(20, 0.2), pipe(30, 0.3)};
    RefreshDetailRows(grid, list, 1, 3, false, sevenPerChar);
    // [10,30,20] after moving row 3 up, then [30,10,20] after moving row 1 down; list and grid
    // swap together, while numbers stay tied to position.
    QVERIFY(MoveDetailRowUp(list, grid, 3, false, sevenPerChar));
    QCOMPARE(list[1].D_管段长度_m, 30.0);
    QCOMPARE(grid.cell(2, 1), QStringLiteral("30.00"));
    QCOMPARE(grid.cell(3, 1), QStringLiteral("20.00"));
    QVERIFY(MoveDetailRowDown(list, grid, 1, false, sevenPerChar));
    QCOMPARE(list[0].D_管段长度_m, 30.0);
    QCOMPARE(grid.cell(1, 1), QStringLiteral("30.00"));
    QCOMPARE(grid.cell(2, 1), QStringLiteral("10.00"));
    QCOMPARE(column0(grid), (QStringList{"1-2", "2-3", "3-4"}));
}

void TestDetailRows::clearThenInsertActsAsAdd()
{
    DetailGridTexts grid;
    RefreshStringGridHeader(grid, true, false, sevenPerChar);
    // Insert acts as add on the single blank row of an empty table, and on the header row; it does
    // not on a filled row.
    QVERIFY(InsertActsAsAdd(grid, 1)); // an empty table
    TDetailCalcData branch = pipe(20, 0.2);
    branch.D_支管汇水面积_ha = 0.1;
    DetailCalcList list{pipe(10, 0.1), branch, pipe(30, 0.3)};
    RefreshDetailRows(grid, list, 1, 3, false, sevenPerChar);
    QVERIFY(!InsertActsAsAdd(grid, 2));
    QVERIFY(InsertActsAsAdd(grid, 0));

    // Clearing empties the list and leaves a header plus one blank row, but the headers keep the
    // branch wording from the last refresh.
    ClearDetailTable(list, grid);
    QVERIFY(list.isEmpty());
    QCOMPARE(grid.rowCount(), 2);
    QCOMPARE(grid.rows[1], QStringList(DetailColumnCount, QString()));
    QCOMPARE(grid.cell(0, 2), QStringLiteral("本段面积ha")); // headers stay as they were
    QVERIFY(InsertActsAsAdd(grid, 1));
    QCOMPARE(DetailTableMessages::clearAllQuestion(), QStringLiteral("确定要清空所有的数据吗？"));
}

void TestDetailRows::totals()
{
    // The length total sums segment lengths only, while the area total adds own and branch areas:
    // 0.5 + 0.3 + 0.2 gives "1.0000".
    TDetailCalcData a = pipe(100.004, 0.5);
    TDetailCalcData b = pipe(50.001, 0.3);
    b.D_支管汇水面积_ha = 0.2;
    const DetailCalcList list{a, b};
    // 100.004 + 50.001 is the double 150.00499999999999545..., a half stored below itself,
    // which the fixed-decimal text rounds down.
    QCOMPARE(DetailTotals::lengthText(DetailTotals::totalLength(list)), QStringLiteral("150.00"));
    QCOMPARE(DetailTotals::areaText(DetailTotals::totalArea(list)), QStringLiteral("1.0000"));
    // The cleared texts are the zero forms with the same decimals as the totals.
    QCOMPARE(DetailTotals::clearedLengthText(), QStringLiteral("0.00"));
    QCOMPARE(DetailTotals::clearedAreaText(), QStringLiteral("0.0000"));
    QCOMPARE(DetailTotals::lengthLabel(), QStringLiteral("管(沟)总长(不含支管)："));
    QCOMPARE(DetailTotals::areaLabel(), QStringLiteral("总汇水面积："));
}

QTEST_GUILESS_MAIN(TestDetailRows)
#include "tst_detail_rows.moc"
