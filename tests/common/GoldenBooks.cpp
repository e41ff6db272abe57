#include "tests/common/GoldenBooks.h"

#include "calc/CalcModes.h"
#include "calc/StormEngine.h"
#include "catalogue/Catalogue.h"
#include "common/StormError.h"
#include "detail/CalcDetail.h"
#include "detail/DetailDataFile.h"
#include "detail/DetailRows.h"
#include "detail/CalcBook.h"
#include "hydraulics/PipeCatalogue.h"
#include "tests/common/TestPaths.h"

#include <QDir>
#include <QFile>

namespace GoldenBooks {

namespace {

// The CLI's form of a part of the book: "\n" line ends, a final line end.
QString printed(const QString &part)
{
    QString text = part;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    return text;
}

QString need(const QMap<QString, QString> &in, const QString &key, const QString &name)
{
    if (!in.contains(key))
        throw StormError(QStringLiteral("%1/inputs.txt: no %2").arg(name, key));
    return in.value(key);
}

// An engine over the built-in catalogue with the case's user files (absent files stay absent).
struct CaseEngine {
    QString file = Catalogue::writeCatalogueFile();
    StormEngine engine;
    CaseEngine(const QString &name, const BookText::TextMeasure &measure) : engine(measure)
    {
        engine.setUserFormulaFile(folder(name) + QStringLiteral("/userformulas.txt"));
        engine.setUserPipesFile(folder(name) + QStringLiteral("/userpipes.ini"));
        const OpenCatalogueResult r = engine.openCatalogue(file);
        if (r.status != OpenCatalogueResult::Status::Ok)
            throw StormError(QStringLiteral("catalogue: ") + r.message);
    }
    ~CaseEngine() { Catalogue::closeCatalogue(engine.db(), file); }
    CityLoadResult load(const QString &province, const QString &city, bool mainOnly)
    {
        if (!engine.provinces().contains(province))
            throw StormError(QStringLiteral("no province ") + province);
        if (!engine.loadCityList(province).contains(city))
            throw StormError(QStringLiteral("no city ") + city);
        return engine.loadCity(province, city, mainOnly);
    }
};

QString bookOfModes123(const QString &name, const QMap<QString, QString> &in, const BookText::TextMeasure &measure)
{
    CaseEngine c(name, measure);
    const int mode = need(in, QStringLiteral("mode"), name).toInt();
    const bool mainOnly = in.value(QStringLiteral("main-only")) == QLatin1String("1");
    const CityLoadResult load = c.load(need(in, QStringLiteral("province"), name), need(in, QStringLiteral("city"), name),
                                       mainOnly);
    if (in.contains(QStringLiteral("formula")))
        c.engine.selectEntry(in.value(QStringLiteral("formula")).toInt() - 1);
    CalcRequest r;
    r.mode = mode;
    r.province = in.value(QStringLiteral("province"));
    r.city = in.value(QStringLiteral("city"));
    r.showMainOnly = mainOnly && !load.uncheckMainOnly;
    r.material = need(in, QStringLiteral("material"), name);
    r.repeatYear = need(in, QStringLiteral("P"), name);
    r.stormTime = need(in, QStringLiteral("t"), name);
    r.flowArea = need(in, QStringLiteral("F"), name);
    r.runoffCoefficient = need(in, QStringLiteral("psi"), name);
    r.flowK = need(in, QStringLiteral("k"), name);
    r.pipeNum = need(in, QStringLiteral("n"), name);
    r.hengGuanPoDu = need(in, QStringLiteral("slope"), name);
    r.xuanDiaoGuanPoDu = need(in, QStringLiteral("slope2"), name);
    r.gouKuan = need(in, QStringLiteral("width"), name);
    r.gouCuCaoXiShu = need(in, QStringLiteral("roughness"), name);
    r.bianPoXiShu = need(in, QStringLiteral("side-slope"), name);
    r.byInner = need(in, QStringLiteral("by-inner"), name) == QLatin1String("1");
    const CalcModes::Captions captions = CalcModes::captionsOf(mode, IsDitch(r.material));
    r.stormTimeCaption = captions.stormTime;
    r.hengGuanPoDuCaption = captions.slope;
    const CalcOutcome o = CalcBook::calculate(c.engine, r, true);
    if (o.status != CalcOutcome::Status::Ok)
        throw StormError(QStringLiteral("%1: %2%3").arg(name, o.balloon, o.message));
    QString book = printed(o.book);
    if (!o.checks.isEmpty())
        book += printed(o.checks);
    return book;
}

// Mode 4: the data file loaded and recalculated at the case's place, the grid as the
// command line prints it.
QString bookOfMode4(const QString &name, const QMap<QString, QString> &in, const BookText::TextMeasure &measure)
{
    CaseEngine c(name, measure);
    c.load(need(in, QStringLiteral("province"), name), need(in, QStringLiteral("city"), name), false);
    const DetailFileLoad load = LoadDetailData(folder(name) + QLatin1Char('/') + need(in, QStringLiteral("data"), name));
    if (!load.isDetailFile || !load.content.settings)
        throw StormError(name + QStringLiteral(": not a data file with settings"));
    const DetailFileSettings &s = *load.content.settings;
    QStringList materials = c.engine.materials();
    AddDitchKinds(materials);
    CalcRequest r;
    r.mode = 4;
    r.province = c.engine.curProvince();
    r.city = c.engine.curCity();
    r.repeatYear = s.repeatYear;
    r.stormTime = s.stormTime;
    r.hengGuanPoDu = s.defaultSlope;
    r.byInner = s.calcByInner;
    r.gouKuan = CalcModes::defaultsOf(4).ditchWidth;
    r.material = materials.contains(s.pipeMaterial) ? s.pipeMaterial
                                                    : materials.value(CalcModes::defaultsOf(4).materialIndex);
    const CalcModes::Captions captions = CalcModes::captionsOf(4, IsDitch(r.material));
    r.stormTimeCaption = captions.stormTime;
    r.hengGuanPoDuCaption = captions.slope;

    DetailCalcList list = load.content.segments;
    DetailGridTexts grid;
    RefreshStringGridHeader(grid, true, false, measure);
    RefreshDetailRows(grid, list, 1, static_cast<int>(list.size()), r.byInner, measure);
    const DetailCalcOutcome o = CalcDetail(c.engine, list, r, true, ChainMaterialSource(c.engine));
    if (o.status != DetailCalcOutcome::Status::Done)
        throw StormError(name + QStringLiteral(": ") + o.message);
    if (o.redisplay())
        RefreshDetailRows(grid, list, 1, grid.rowCount() - 1, r.byInner, measure);
    QString book;
    for (const QStringList &row : std::as_const(grid.rows))
        book += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
    book += DetailTotals::lengthLabel() + QLatin1Char('\t') + (o.totalsWritten ? o.totalLength : DetailTotals::clearedLengthText()) + QLatin1Char('\t')
            + DetailTotals::lengthUnit() + QLatin1Char('\n');
    book += DetailTotals::areaLabel() + QLatin1Char('\t') + (o.totalsWritten ? o.totalArea : DetailTotals::clearedAreaText()) + QLatin1Char('\t') + DetailTotals::areaUnit()
            + QLatin1Char('\n');
    return book;
}

} // namespace

QString root()
{
    return TestPaths::testData(QStringLiteral("books"));
}

QStringList cases()
{
    return QDir(root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QString folder(const QString &name)
{
    return root() + QLatin1Char('/') + name;
}

QMap<QString, QString> inputs(const QString &name)
{
    QFile f(folder(name) + QStringLiteral("/inputs.txt"));
    if (!f.open(QIODevice::ReadOnly))
        throw StormError(QStringLiteral("cannot read %1/inputs.txt").arg(name));
    QMap<QString, QString> in;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 1)
            throw StormError(QStringLiteral("%1/inputs.txt: no key=value: %2").arg(name, line));
        in.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return in;
}

QString expectedBook(const QString &name)
{
    QFile f(folder(name) + QStringLiteral("/book.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

QString computeBook(const QString &name, const BookText::TextMeasure &measure)
{
    const QMap<QString, QString> in = inputs(name);
    return in.value(QStringLiteral("mode")) == QLatin1String("4") ? bookOfMode4(name, in, measure)
                                                                  : bookOfModes123(name, in, measure);
}

QStringList cliArguments(const QString &name)
{
    const QMap<QString, QString> in = inputs(name);
    if (in.value(QStringLiteral("mode")) == QLatin1String("4"))
        return {QStringLiteral("detail"), folder(name) + QLatin1Char('/') + in.value(QStringLiteral("data")),
                QStringLiteral("--province"), in.value(QStringLiteral("province")), QStringLiteral("--city"),
                in.value(QStringLiteral("city"))};
    QStringList a{QStringLiteral("book"), in.value(QStringLiteral("province")), in.value(QStringLiteral("city"))};
    const QStringList keys{QStringLiteral("mode"),  QStringLiteral("material"), QStringLiteral("P"),
                           QStringLiteral("t"),     QStringLiteral("F"),        QStringLiteral("psi"),
                           QStringLiteral("k"),     QStringLiteral("n"),        QStringLiteral("slope"),
                           QStringLiteral("slope2"), QStringLiteral("width"),   QStringLiteral("roughness"),
                           QStringLiteral("side-slope"), QStringLiteral("by-inner"), QStringLiteral("formula")};
    for (const QString &key : keys) {
        if (!in.contains(key))
            continue;
        a << (key.size() == 1 && key != QLatin1String("F") && key != QLatin1String("k") && key != QLatin1String("n")
                  ? QStringLiteral("-") + key
                  : QStringLiteral("--") + key)
          << in.value(key);
    }
    if (in.value(QStringLiteral("main-only")) == QLatin1String("1"))
        a << QStringLiteral("--main-only");
    a << QStringLiteral("--checks");
    return a;
}

QString firstDifference(const QString &expected, const QString &actual)
{
    if (expected == actual)
        return {};
    const QStringList e = expected.split(QLatin1Char('\n'));
    const QStringList a = actual.split(QLatin1Char('\n'));
    qsizetype i = 0;
    while (i < e.size() && i < a.size() && e.at(i) == a.at(i))
        ++i;
    QString out = QStringLiteral("@@ line %1 @@\n").arg(i + 1);
    for (qsizetype c = qMax<qsizetype>(0, i - 2); c < i; ++c)
        out += QLatin1Char(' ') + e.at(c) + QLatin1Char('\n');
    out += i < e.size() ? QLatin1Char('-') + e.at(i) + QLatin1Char('\n') : QStringLiteral("-(end of text)\n");
    out += i < a.size() ? QLatin1Char('+') + a.at(i) + QLatin1Char('\n') : QStringLiteral("+(end of text)\n");
    return out;
}

} // namespace GoldenBooks
