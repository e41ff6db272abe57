// The profile window over a network (the three-branch network of tests/data/network): the
// ground levels are listed by manhole name and kept with the manholes, "起点井" chooses the
// drawn path (at first the longest), and the panel writes the manholes' levels back into the
// table's network settings. Levels are checked against the hand calculation (expected.json).
#include "tests/gui/DetailTestHost.h"
#include "detail/gui/UnitProfile.h"
#include "detail/DetailDocument.h"
#include "book/ProfileFiles.h"
#include "tests/common/DxfReader.h"

#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUndoStack>
#include <QtTest>
#include <cmath>
#include <functional>

namespace {

// Resolves the name under the network test-data folder. An unopenable file gives an empty object,
// and so does unparsable JSON, because a null QJsonDocument yields an empty object. Callers then
// read zeros or empty strings, and the checks fail rather than crash.
QJsonObject readJson(const QString &name)
{
    QFile f(TestPaths::testData(QStringLiteral("network/") + name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// The segments of network.json in their table order, sized as the hand calculation sizes
// them (流量叠加, the not-smaller rule on).
DetailCalcList handNetwork()
{
    // Looks up the sized diameters under 流量叠加 → segments. Each one is keyed by "up-down" (for
    // example "Y1-Y2") and holds a "D" value.
    const QJsonObject sized = readJson(QStringLiteral("expected.json"))
                                  .value(QStringLiteral("流量叠加"))
                                  .toObject()
                                  .value(QStringLiteral("segments"))
                                  .toObject();
    DetailCalcList list;
    // Segments are appended in the order of the file's array, which is the table order that the
    // levels tests index by, such as index 2 for Y5-Y2.
    for (const QJsonValue v : readJson(QStringLiteral("network.json")).value(QStringLiteral("segments")).toArray()) {
        const QJsonObject o = v.toObject();
        TDetailCalcData s = NewDetailCalcData();
        s.D_起点井 = o.value(QStringLiteral("up")).toString();
        s.D_终点井 = o.value(QStringLiteral("down")).toString();
        s.D_管段长度_m = o.value(QStringLiteral("length")).toDouble();
        s.D_坡度千分之 = o.value(QStringLiteral("slope")).toDouble();
        s.D_管道材质 = QStringLiteral("钢筋混凝土管");
        s.D_管径前缀 = QStringLiteral("d");
        // A segment missing from expected.json reads as 0. The same value fills both the nominal
        // and the inner diameter, so the profile uses the hand calculation's size either way.
        const double d = sized.value(s.D_起点井 + QLatin1Char('-') + s.D_终点井).toObject().value(QStringLiteral("D")).toDouble();
        s.D_管径mm = d;
        s.D_内径mm = d;
        list << s;
    }
    return list;
}

// The manholes of network.json with plan coordinates that must survive every edit.
NetworkInputs handManholes()
{
    NetworkInputs network;
    // The running index k gives each manhole the coordinates (10k, 20k). The fifth manhole (k = 4)
    // gets x = 40, which is the x that typedGroundLevelsAreKeptByName expects to survive for Y5.
    double k = 0;
    for (const QJsonValue v : readJson(QStringLiteral("network.json")).value(QStringLiteral("manholes")).toArray()) {
        const QJsonObject o = v.toObject();
        network.manholes << NetworkManhole{o.value(QStringLiteral("name")).toString(),
                                           o.value(QStringLiteral("ground")).toDouble(), 10 * k, 20 * k};
        ++k;
    }
    return network;
}

// Reads the ground level of the manhole called name straight from network.json, independently of
// the window.
double handGround(const QString &name)
{
    for (const QJsonValue v : readJson(QStringLiteral("network.json")).value(QStringLiteral("manholes")).toArray())
        if (v.toObject().value(QStringLiteral("name")).toString() == name)
            return v.toObject().value(QStringLiteral("ground")).toDouble();
    // An unknown name gives NaN, and every near() comparison with NaN is false, so a missing
    // station fails its check.
    return std::nan("");
}

// Start depth 1.2 m, minimum cover 0.7 m, 管顶平接 (network.json).
ChainLevelInputs handLevels()
{
    // Only the start depth, the minimum cover and the join are set; every other field keeps its
    // default. That includes groundLevels, which panelWritesTheManholesBack expects to come back
    // unchanged.
    ChainLevelInputs in;
    in.startKind = ChainLevelInputs::Start::Depth;
    in.startValue = QStringLiteral("1.2");
    in.minCover = QStringLiteral("0.7");
    in.join = ManholeJoin::CrownToCrown;
    return in;
}

// Reads the text of column c row by row, in the order the table shows.
QStringList column(const QTableWidget *table, int c)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << table->item(r, c)->text();
    return out;
}

// Finds the row whose first column equals name. QStringList::indexOf gives -1 when there is no
// such row.
int rowOf(const QTableWidget *table, const QString &name)
{
    return static_cast<int>(column(table, 0).indexOf(name));
}

// Returns a pointer into the given network's list, or nullptr when no manhole has that name.
// Callers dereference it in the same expression, while the object passed in is still alive.
const NetworkManhole *manholeNamed(const NetworkInputs &network, const QString &name)
{
    for (const NetworkManhole &m : network.manholes)
        if (m.name == name)
            return &m;
    return nullptr;
}

// Runs `edit` on the profile window when it is shown (the panel opens and closes it itself).
class OnProfileShown : public QObject {
public:
    // The filter goes on the whole application, so it also sees the Show event of a TFormProfile
    // that the panel creates and destroys inside one click.
    explicit OnProfileShown(std::function<void(TFormProfile &)> edit) : m_edit(std::move(edit))
    {
        qApp->installEventFilter(this);
    }
    // Removing the filter when the object goes out of scope limits each edit to the one panel
    // click inside its block.
    ~OnProfileShown() override { qApp->removeEventFilter(this); }
    // Counts the Show events of profile windows, so a test can check that the edit ran exactly
    // once.
    int calls = 0;

protected:
    // Returning false lets every event, Show included, continue to its receiver unchanged. The
    // edit runs on the window just as it is shown.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *w = qobject_cast<TFormProfile *>(watched)) {
                ++calls;
                m_edit(*w);
            }
        }
        return false;
    }

private:
    std::function<void(TFormProfile &)> m_edit;
};

} // namespace

// One DetailTestHost is opened for the whole run, then started before and stopped after each test,
// so panel state does not carry over between tests.
class TestProfileNetwork : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(h.open()); }
    void init() { h.start(); }
    void cleanup() { h.stop(); }
    void manholesAreListedByName();
    void defaultIsTheLongestPath_data();
    void defaultIsTheLongestPath();
    void drawnPathFollowsTheChoice_data();
    void drawnPathFollowsTheChoice();
    void typedGroundLevelsAreKeptByName();
    void panelWritesTheManholesBack();
    void chainShowsNoChoice();

private:
    DetailTestHost h;
};

void TestProfileNetwork::manholesAreListedByName()
{
    TFormProfile w(handNetwork(), handLevels(), handManholes(), WriteProfileFile);
    // Segments whose up and down manholes are named make the window treat the input as a network
    // rather than a chain.
    QVERIFY(w.isNetwork());
    // From the sources to the outfall, as the calculation walks them.
    QCOMPARE(column(w.SG_Ground, 0), (QStringList{QStringLiteral("Y1"), QStringLiteral("Y5"), QStringLiteral("Y2"),
                                                  QStringLiteral("Y6"), QStringLiteral("Y3"), QStringLiteral("Y4")}));
    QCOMPARE(w.SG_Ground->horizontalHeaderItem(0)->text(), QStringLiteral("井号"));
    // The ground cell shows the level from handManholes as text, so Y5's 10.2 in network.json
    // appears as "10.2".
    QCOMPARE(w.SG_Ground->item(rowOf(w.SG_Ground, QStringLiteral("Y5")), 1)->text(), QStringLiteral("10.2"));
    QCOMPARE(w.SG_Ground->item(rowOf(w.SG_Ground, QStringLiteral("Y4")), 1)->text(), QStringLiteral("9.5"));
    QVERIFY2(w.levels().ok, qPrintable(w.lbl_LevelMessage->text()));
    // The levels table names the segments by their manholes, in the table's order.
    QCOMPARE(w.SG_Levels->rowCount(), 5);
    QCOMPARE(w.SG_Levels->item(0, 0)->text(), QStringLiteral("Y2-Y3"));
    QCOMPARE(w.SG_Levels->item(4, 0)->text(), QStringLiteral("Y6-Y3"));
    // The drop of Y6-Y3 into Y3 (1.18 m by hand) is said under the drawing.
    QVERIFY(w.lbl_LevelMessage->text().contains(QStringLiteral("井Y3：管段Y6-Y3跌水 1.18 m")));
    // Any manhole a segment leaves may start the drawing; the outfall may not.
    QVERIFY(!w.cbb_ProfileFrom->isHidden());
    // Collects every choice of 起点井 in the order the combo box lists them.
    QStringList from;
    for (int k = 0; k < w.cbb_ProfileFrom->count(); ++k)
        from << w.cbb_ProfileFrom->itemText(k);
    QCOMPARE(from, (QStringList{QStringLiteral("Y1"), QStringLiteral("Y5"), QStringLiteral("Y2"), QStringLiteral("Y6"),
                                QStringLiteral("Y3")}));
    // The other inputs stay the chain's.
    QCOMPARE(w.inputs(), handLevels());
    // Building the window must not alter the manholes passed in, coordinates included.
    QCOMPARE(w.network(), handManholes());
}

void TestProfileNetwork::defaultIsTheLongestPath_data()
{
    // Lengthening one segment to 300 m makes the path through it the longest. The rows check that
    // the default start follows that length rather than the table order.
    QTest::addColumn<QString>("longer"); // the segment made 300 m long
    QTest::addColumn<QString>("start");
    QTest::newRow("as drawn: Y1 (370 m)") << QString() << QStringLiteral("Y1");
    QTest::newRow("Y5-Y2 300 m") << QStringLiteral("Y5-Y2") << QStringLiteral("Y5");
    QTest::newRow("Y6-Y3 300 m") << QStringLiteral("Y6-Y3") << QStringLiteral("Y6");
}

void TestProfileNetwork::defaultIsTheLongestPath()
{
    QFETCH(QString, longer);
    QFETCH(QString, start);
    DetailCalcList list = handNetwork();
    // Segments are matched by their "up-down" name. The empty name of the first row matches none,
    // so that row keeps the drawn network.
    for (TDetailCalcData &s : list)
        if (s.D_起点井 + QLatin1Char('-') + s.D_终点井 == longer)
            s.D_管段长度_m = 300;
    TFormProfile w(list, handLevels(), handManholes(), WriteProfileFile);
    QCOMPARE(w.cbb_ProfileFrom->currentText(), start);
    QVERIFY(w.img_Profile->geometryShown().has_value());
    // value(0) is the first segment of the shown path. Its upstream manhole must be the default
    // start that the combo box shows.
    QCOMPARE(UpstreamManholeOf(list, w.shownPath().value(0)), start);
}

void TestProfileNetwork::drawnPathFollowsTheChoice_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QStringList>("stations");
    // Each row lists the stations from the chosen start down to the outfall Y4. The path from Y1
    // has four stations, so it draws four ground points and six invert points.
    QTest::newRow("Y1") << QStringLiteral("Y1")
                        << QStringList{QStringLiteral("Y1"), QStringLiteral("Y2"), QStringLiteral("Y3"), QStringLiteral("Y4")};
    QTest::newRow("Y5") << QStringLiteral("Y5")
                        << QStringList{QStringLiteral("Y5"), QStringLiteral("Y2"), QStringLiteral("Y3"), QStringLiteral("Y4")};
    QTest::newRow("Y6") << QStringLiteral("Y6") << QStringList{QStringLiteral("Y6"), QStringLiteral("Y3"), QStringLiteral("Y4")};
    QTest::newRow("Y2") << QStringLiteral("Y2") << QStringList{QStringLiteral("Y2"), QStringLiteral("Y3"), QStringLiteral("Y4")};
}

void TestProfileNetwork::drawnPathFollowsTheChoice()
{
    QFETCH(QString, from);
    QFETCH(QStringList, stations);
    // The save and print callbacks record the geometry they are handed instead of writing or
    // printing it.
    QList<ProfileGeometry> saved, printed;
    TFormProfile w(handNetwork(), handLevels(), handManholes(),
                   [&](const QString &, const ProfileGeometry &g) { saved << g; });
    w.setPrinter([&](QWidget *, const ProfileGeometry &g) { printed << g; });
    // Choosing by text means a name missing from the combo box gives index -1. The following check
    // on the current text then fails.
    w.cbb_ProfileFrom->setCurrentIndex(w.cbb_ProfileFrom->findText(from));
    QCOMPARE(w.cbb_ProfileFrom->currentText(), from);
    QVERIFY(w.img_Profile->geometryShown().has_value());
    const ProfileGeometry g = *w.img_Profile->geometryShown();

    // The stations by name, and no manhole off the path.
    QCOMPARE(g.manholes.size(), stations.size());
    QStringList texts;
    for (const ProfileText &t : g.texts)
        texts << t.text;
    // Each manhole label must appear exactly when its manhole lies on the chosen path.
    for (const QString &name : {QStringLiteral("Y1"), QStringLiteral("Y2"), QStringLiteral("Y3"), QStringLiteral("Y4"),
                                QStringLiteral("Y5"), QStringLiteral("Y6")})
        QCOMPARE(texts.contains(name), stations.contains(name));

    // Ground and inverts at the hand calculation's levels, station by station.
    const QJsonObject hand = readJson(QStringLiteral("expected.json"))
                                 .value(QStringLiteral("levels"))
                                 .toObject()
                                 .value(QStringLiteral("segments"))
                                 .toObject();
    QCOMPARE(g.ground.size(), stations.size());
    // The invert line has two points per segment, its upstream and downstream ends. Three segments
    // therefore give six points.
    QCOMPARE(g.invert.size(), 2 * (stations.size() - 1));
    // Levels are compared in drawing coordinates: g.y maps a level to the y the drawing uses, so
    // both sides pass through the same scale.
    const auto near = [](double a, double b) { return std::fabs(a - b) < 1e-6; };
    for (int k = 0; k < stations.size(); ++k)
        QVERIFY2(near(g.ground[k].y(), g.y(handGround(stations[k]))), qPrintable(stations[k]));
    for (int k = 0; k + 1 < stations.size(); ++k) {
        const QJsonObject segment = hand.value(stations[k] + QLatin1Char('-') + stations[k + 1]).toObject();
        QVERIFY(!segment.isEmpty());
        // invert[2k] is the upstream end of segment k and invert[2k+1] its downstream end. Both
        // are checked against that segment's hand-calculated invertUp and invertDown.
        QVERIFY2(near(g.invert[2 * k].y(), g.y(segment.value(QStringLiteral("invertUp")).toDouble())), qPrintable(stations[k]));
        QVERIFY2(near(g.invert[2 * k + 1].y(), g.y(segment.value(QStringLiteral("invertDown")).toDouble())),
                 qPrintable(stations[k]));
    }

    // Saving and printing draw the path shown.
    Seam::setNextFileName(h.dir->filePath(QStringLiteral("纵断面.svg")));
    // The file name set just before decides where the save writes. The print click uses the
    // printer set through setPrinter instead.
    w.btn_SaveProfile->click();
    w.btn_PrintProfile->click();
    QCOMPARE(saved.size(), 1);
    QCOMPARE(printed.size(), 1);
    QCOMPARE(saved[0].ground, g.ground);
    QCOMPARE(printed[0].invert, g.invert);

    // So does the DXF file, written by the window itself: read back by ezdxf, its manholes
    // are the path's and its inverts (blue, y = level × the exaggeration its note states)
    // the hand calculation's.
    const QString dxfPath = h.dir->filePath(QStringLiteral("纵断面%1.dxf").arg(from));
    // A .dxf name takes the window's own DXF writer. The picture callback is therefore not called,
    // and saved stays at one entry.
    Seam::setNextFileName(dxfPath);
    w.btn_SaveProfile->click();
    QCOMPARE(saved.size(), 1); // not through the picture writer
    const QJsonObject dxf = TestDxf::read(dxfPath);
    QVERIFY(!dxf.isEmpty());
    QStringList labels;
    // Text entities on the 标注 layer, read back through the "decoded" field of TestDxf, give the
    // manhole labels and the scale note.
    for (const QJsonObject &t : TestDxf::entities(dxf, QStringLiteral("标注"), QStringLiteral("TEXT")))
        labels << t.value(QStringLiteral("decoded")).toString();
    for (const QString &name : {QStringLiteral("Y1"), QStringLiteral("Y2"), QStringLiteral("Y3"), QStringLiteral("Y4"),
                                QStringLiteral("Y5"), QStringLiteral("Y6")})
        QVERIFY2(labels.contains(name) == stations.contains(name), qPrintable(name));
    // The note states the vertical exaggeration. If several labels match, the last one read sets
    // it.
    const QRegularExpression note(QStringLiteral("y = 标高×(\\d+)"));
    double exaggeration = 0;
    for (const QString &label : std::as_const(labels))
        if (const auto m = note.match(label); m.hasMatch())
            exaggeration = m.captured(1).toDouble();
    QVERIFY2(exaggeration > 0, qPrintable(labels.join(QLatin1Char('|'))));
    QList<QJsonObject> inverts;
    // Lines of colour 5 on the 管道 layer are the inverts, one per segment, in path order.
    for (const QJsonObject &l : TestDxf::entities(dxf, QStringLiteral("管道"), QStringLiteral("LINE")))
        if (l.value(QStringLiteral("colour")).toInt() == 5)
            inverts << l;
    QCOMPARE(inverts.size(), stations.size() - 1);
    // Each line end is stored as a coordinate array, so index 1 is its y.
    const auto yOf = [](const QJsonObject &line, const char *end) {
        return line.value(QString::fromLatin1(end)).toArray().at(1).toDouble();
    };
    for (int k = 0; k + 1 < stations.size(); ++k) {
        const QJsonObject segment = hand.value(stations[k] + QLatin1Char('-') + stations[k + 1]).toObject();
        // Dividing the drawn y by the exaggeration gives back the level. The 1e-4 tolerance is
        // looser than the 1e-6 used in drawing coordinates.
        QVERIFY2(std::fabs(yOf(inverts[k], "start") / exaggeration - segment.value(QStringLiteral("invertUp")).toDouble()) < 1e-4,
                 qPrintable(stations[k]));
        QVERIFY2(std::fabs(yOf(inverts[k], "end") / exaggeration - segment.value(QStringLiteral("invertDown")).toDouble()) < 1e-4,
                 qPrintable(stations[k]));
    }
}

void TestProfileNetwork::typedGroundLevelsAreKeptByName()
{
    TFormProfile w(handNetwork(), handLevels(), handManholes(), WriteProfileFile);
    QTableWidgetItem *y5 = w.SG_Ground->item(rowOf(w.SG_Ground, QStringLiteral("Y5")), 1);
    // Editing the cell alone is enough: both levels() and network() reflect the new ground with no
    // further call.
    y5->setText(QStringLiteral("10.3"));
    QVERIFY(w.levels().ok);
    NetworkInputs expected = handManholes();
    for (NetworkManhole &m : expected.manholes)
        if (m.name == QStringLiteral("Y5"))
            m.ground = 10.3;
    QCOMPARE(w.network(), expected); // coordinates and the other manholes kept
    // The start at Y5 follows its ground: 10.3 − 1.2.
    const int y5y2 = 2; // table index of Y5-Y2
    QVERIFY(std::fabs(w.levels().segments.at(y5y2).invertUp - 9.1) < 1e-9);

    // Text that is not a number shows an error, clears the drawing and disables saving until the
    // levels are valid again.
    y5->setText(QStringLiteral("abc"));
    QCOMPARE(w.lbl_LevelMessage->text(), QStringLiteral("出错：井Y5的地面标高“abc”不是数值"));
    QVERIFY(!w.img_Profile->geometryShown().has_value());
    QVERIFY(!w.btn_SaveProfile->isEnabled());
    y5->setText(QString());
    QCOMPARE(w.lbl_LevelMessage->text(), QStringLiteral("出错：井Y5没有地面标高"));
    // An emptied cell leaves Y5 with no ground level, but its coordinates stay as they were, with
    // x = 40 from handManholes.
    QVERIFY(!manholeNamed(w.network(), QStringLiteral("Y5"))->ground);
    QCOMPARE(manholeNamed(w.network(), QStringLiteral("Y5"))->x, std::optional<double>(40));

    // A manhole the settings do not list yet is added with its level.
    NetworkInputs without = handManholes();
    // Without Y6 in the settings, the window still lists Y6, because a segment names it, but with
    // a blank ground, so the levels fail.
    without.manholes.removeIf([](const NetworkManhole &m) { return m.name == QStringLiteral("Y6"); });
    TFormProfile added(handNetwork(), handLevels(), without, WriteProfileFile);
    QVERIFY(added.SG_Ground->item(rowOf(added.SG_Ground, QStringLiteral("Y6")), 1)->text().isEmpty());
    QVERIFY(!added.levels().ok);
    added.SG_Ground->item(rowOf(added.SG_Ground, QStringLiteral("Y6")), 1)->setText(QStringLiteral("9.9"));
    QVERIFY(added.levels().ok);
    // Typing the level adds Y6 to the network with that ground.
    QCOMPARE(manholeNamed(added.network(), QStringLiteral("Y6"))->ground, std::optional<double>(9.9));
}

void TestProfileNetwork::panelWritesTheManholesBack()
{
    DetailDocument &doc = h.panel->document();
    doc.segments() = handNetwork();
    doc.setNetwork(handManholes());
    doc.setLevels(handLevels());
    // The undo position before any profile edits, used to tell whether the window added undo steps
    // and to roll them back.
    const int steps = h.panel->undoStack()->index();

    // Opened and closed untouched: nothing changes, no undo step.
    {
        // An edit that does nothing: opening and closing the window must leave the document and
        // the undo stack as they were.
        OnProfileShown shown([](TFormProfile &) {});
        h.panel->btn_Profile->click();
        QCOMPARE(shown.calls, 1);
    }
    QCOMPARE(doc.network(), handManholes());
    QCOMPARE(h.panel->undoStack()->index(), steps);

    // Levels typed in the window come back into the manholes, by name.
    {
        // Both a manhole ground and a chain input are changed in one session, so the check below
        // covers the two ways the panel writes back.
        OnProfileShown shown([](TFormProfile &w) {
            w.SG_Ground->item(rowOf(w.SG_Ground, QStringLiteral("Y6")), 1)->setText(QStringLiteral("9.95"));
            w.edt_MinCover->setText(QStringLiteral("0.8"));
        });
        h.panel->btn_Profile->click();
        QCOMPARE(shown.calls, 1);
    }
    NetworkInputs expected = handManholes();
    for (NetworkManhole &m : expected.manholes)
        if (m.name == QStringLiteral("Y6"))
            m.ground = 9.95;
    QCOMPARE(doc.network(), expected);
    QVERIFY(doc.levels());
    QCOMPARE(doc.levels()->minCover, QStringLiteral("0.8"));
    // Fields the window did not touch, such as groundLevels, keep the values from handLevels.
    QCOMPARE(doc.levels()->groundLevels, handLevels().groundLevels);
    QVERIFY(doc.chainLevels() && doc.chainLevels()->ok);
    // Undone, both come back.
    QVERIFY(h.panel->undoStack()->index() > steps);
    // Undo runs until the stack reaches the earlier position, however many steps the panel pushed
    // for this session.
    while (h.panel->undoStack()->index() > steps)
        h.panel->undoStack()->undo();
    QCOMPARE(doc.network(), handManholes());
    QCOMPARE(doc.levels()->minCover, QStringLiteral("0.7"));
}

void TestProfileNetwork::chainShowsNoChoice()
{
    DetailCalcList chain = handNetwork();
    for (TDetailCalcData &s : chain)
        s.D_起点井 = s.D_终点井 = QString();
    // With no level inputs given, the window must still leave the network passed in unchanged.
    TFormProfile w(chain, std::nullopt, handManholes(), WriteProfileFile);
    QVERIFY(!w.isNetwork());
    QVERIFY(w.cbb_ProfileFrom->isHidden());
    QCOMPARE(column(w.SG_Ground, 0),
             (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                          QStringLiteral("5"), QStringLiteral("6")}));
    QVERIFY(w.shownPath().isEmpty());
    QCOMPARE(w.network(), handManholes());
}

QTEST_MAIN(TestProfileNetwork)
#include "tst_profile_network.moc"
