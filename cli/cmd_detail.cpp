// detail: loads a data file of the outdoor detailed calculation, recalculates it (or runs
// the initial calculation) with the formulas of its province and city, and prints the
// segment grid as the window shows it; optionally exports the workbook and saves the file.
// With levels (--levels, or the level lines of a 1.40 file) the invert levels and depths
// follow the grid, and --profile writes the profile drawing (PDF, SVG or DXF). --plan writes the
// network's plan, --swmm the SWMM 5 model under the city's design storm, and --model-check runs
// that model in a SWMM engine and prints its findings after the grid.
#include "calc/CalcModes.h"
#include "calc/CityZones.h"
#include "cli/CliCommand.h"
#include "cli/CliEngine.h"
#include "cli/DetailCommand.h"
#include "calc/DesignStorm.h"
#include "common/Messages.h"
#include "detail/CalcDetail.h"
#include "detail/DetailDataFile.h"
#include "detail/DetailFindings.h"
#include "detail/DetailLevels.h"
#include "detail/DetailNetwork.h"
#include "detail/NetworkLevels.h"
#include "detail/ProfileDrawing.h"
#include "detail/DetailRows.h"
#include "detail/ExcelExport.h"
#include "detail/DxfExport.h"
#include "detail/ModelCheck.h"
#include "detail/ModelCheckTable.h"
#include "detail/NetworkLayout.h"
#include "detail/SwmmExport.h"
#include "book/NetworkPlanFiles.h"
#include "common/TextFile.h"
#include "hydraulics/PipeCatalogue.h"
#include "book/BookFont.h"
#include "common/Numbers.h"
#include "book/ProfileFiles.h"

#include <algorithm>
#include <QFileInfo>

namespace {

QString usage()
{
    return QStringLiteral("detail 文件 [--initial | --recalc] [--province P] [--city C] [--export 输出.xlsx] "
                          "[--save 输出.txt] [--save-130 输出.txt] [--levels 标高.txt] [--profile 输出.pdf|输出.svg|输出.dxf] "
                          "[--findings] [--method 流量叠加|面积叠加] [--from 井名] [--names 起点井:终点井,…] "
                          "[--no-upstream-rule] [--ground 井=地面标高,…] [--plan 输出.dxf|输出.svg|输出.pdf] [--swmm 输出.inp] "
                          "[--model-check] [--engine runswmm] [--storm-P P] [--storm-duration 120] [--storm-step 5] [--storm-peak 0.4]");
}

// The province and city whose formulas compute the table: those of the options
// --province and --city, else those the file names. A file without them (versions 1.10
// and 1.00 store none) or with a place the catalogue lacks takes the first province and
// its first city, as the program does at start-up, and says so on standard error. A place
// named by an option must exist.
CityLoadResult loadPlace(CliEngine &cli, const DetailFileSettings &settings, const CliArgs &a, QTextStream &err)
{
    StormEngine &engine = cli.engine();
    const QString provinceOption = QStringLiteral("--province");
    const QString cityOption = QStringLiteral("--city");
    QString province = a.has(provinceOption) ? cli.resolveProvince(a.value(provinceOption)) : settings.province;
    QString city = a.has(cityOption) ? a.value(cityOption).trimmed() : settings.city;
    if (a.has(cityOption) && engine.provinces().contains(province))
        city = cli.resolveCity(province, city);
    bool provinceMissing = false;  // the file names no province
    bool provinceReplaced = false; // the file names one the catalogue lacks
    if (!engine.provinces().contains(province)) {
        if (a.has(provinceOption))
            throw StormError(QStringLiteral("没有这个省/直辖市：%1").arg(province));
        const QString first = engine.provinces().value(0);
        if (province.isEmpty()) {
            provinceMissing = true;
        } else {
            err << QStringLiteral("没有这个省/直辖市：%1，改用%2").arg(province, first) << "\n";
            provinceReplaced = true;
        }
        province = first;
        if (!a.has(cityOption))
            city.clear();
    }
    const QStringList cities = engine.loadCityList(province);
    // A city the catalogue now gives per zone: no zone is taken without being named.
    if (const QStringList zones = CityZones::zonesOf(cities, city); !zones.isEmpty())
        throw StormError(CityZones::refusal(province, city, zones));
    if (!cities.contains(city)) {
        if (a.has(cityOption))
            throw StormError(QStringLiteral("%1没有这个市/地：%2").arg(province, city));
        const QString first = cities.value(0);
        if (provinceMissing && city.isEmpty()) {
            err << QStringLiteral("数据文件中没有保存省/直辖市和市/地，按%1-%2的公式计算（可用 --province、--city 指定）")
                       .arg(province, first)
                << "\n";
            provinceMissing = false;
        } else if (provinceReplaced) {
            err << QStringLiteral("按%1-%2的公式计算（可用 --province、--city 指定）").arg(province, first) << "\n";
        } else if (city.isEmpty()) {
            err << QStringLiteral("数据文件中没有保存市/地，按%1-%2的公式计算（可用 --city 指定）").arg(province, first)
                << "\n";
        } else {
            err << QStringLiteral("%1没有这个市/地：%2，改用%3").arg(province, city, first) << "\n";
        }
        city = first;
    }
    if (provinceMissing)
        err << QStringLiteral("数据文件中没有保存省/直辖市，按%1-%2的公式计算（可用 --province 指定）").arg(province, city)
            << "\n";
    const CityLoadResult load = cli.loadCity(province, city, false);
    if (!load.warning.isEmpty())
        err << load.warning << "\n";
    return load;
}

// The manhole names of --names ("Y1:Y2,Y2:Y3,…", one pair per row in table order) written
// into the segments; the count must match the table.
void applyNames(DetailCalcList &list, const QString &text)
{
    const QStringList pairs = text.split(QLatin1Char(','));
    if (pairs.size() != list.size())
        throw StormError(QStringLiteral("--names 给出%1个管段的井名，表中有%2个管段").arg(pairs.size()).arg(list.size()));
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const QStringList names = pairs.at(i).split(QLatin1Char(':'));
        if (names.size() != 2)
            throw StormError(QStringLiteral("--names 第%1项应为“起点井:终点井”：%2").arg(i + 1).arg(pairs.at(i)));
        list[i].D_起点井 = names.at(0).trimmed();
        list[i].D_终点井 = names.at(1).trimmed();
    }
}

// The main window's inputs in mode 4 after loading the file.
CalcRequest detailInputs(StormEngine &engine, const std::optional<DetailFileSettings> &settings)
{
    const CalcModes::ModeDefaults defaults = CalcModes::defaultsOf(4);
    QStringList materials = engine.materials();
    AddDitchKinds(materials);
    CalcRequest r;
    r.mode = 4;
    r.province = engine.curProvince();
    r.city = engine.curCity();
    r.repeatYear = defaults.repeatYear;
    r.stormTime = defaults.stormTime;
    r.hengGuanPoDu = defaults.slope;
    r.gouKuan = defaults.ditchWidth;
    r.material = materials.value(defaults.materialIndex);
    if (settings) {
        r.repeatYear = settings->repeatYear;
        r.stormTime = settings->stormTime;
        r.hengGuanPoDu = settings->defaultSlope;
        r.byInner = settings->calcByInner;
        if (materials.contains(settings->pipeMaterial))
            r.material = settings->pipeMaterial;
    }
    const CalcModes::Captions captions = CalcModes::captionsOf(4, IsDitch(r.material));
    r.stormTimeCaption = captions.stormTime;
    r.hengGuanPoDuCaption = captions.slope;
    return r;
}

bool isDxfName(const QString &path)
{
    return QFileInfo(path).suffix().compare(QStringLiteral("dxf"), Qt::CaseInsensitive) == 0;
}

// The plan of the table: positions from the manholes' X/Y, else the tree laid out from its
// outfall; segments with a finding of the review are marked.
void writePlan(const QString &fileName, const DetailCalcList &list, const NetworkManholeList &manholes,
               const QList<DetailFindings::Finding> &findings)
{
    if (isDxfName(fileName)) {
        WriteDxfFile(fileName, PlanDxf(DxfPlanOfTable(list, manholes, findings)));
        return;
    }
    const NetworkLayout layout = LayoutNetwork(list, manholes);
    QList<bool> flags(list.size(), false);
    for (const DetailFindings::Finding &f : findings)
        if (f.row >= 1 && f.row <= list.size())
            flags[f.row - 1] = true;
    WriteNetworkPlanFile(fileName, BuildNetworkPlanSheet(layout, flags));
}

// The Chicago design storm of the city's formula for the model: P of --storm-P, else the
// largest P of the segments; duration, step and peak position of the options.
DesignStorm::Storm modelStorm(StormEngine &engine, const CityLoadResult &place, const DetailCalcList &list,
                              const CliArgs &a)
{
    DesignStorm::InputTexts texts;
    double largestP = 0;
    for (const TDetailCalcData &d : list)
        largestP = std::max(largestP, d.D_重现期_y);
    texts.repeatYear = a.value(QStringLiteral("--storm-P"), Numbers::formatG(largestP));
    texts.duration = a.value(QStringLiteral("--storm-duration"), QStringLiteral("120"));
    texts.step = a.value(QStringLiteral("--storm-step"), QStringLiteral("5"));
    texts.peak = a.value(QStringLiteral("--storm-peak"), QStringLiteral("0.4"));
    DesignStorm::Input stormInput;
    if (const auto error = DesignStorm::readInput(texts, engine.curCity(), &stormInput))
        throw StormError(error->line());
    DesignStorm::Source source;
    source.province = engine.curProvince();
    source.city = engine.curCity();
    source.formulaEntry = engine.selectedEntry();
    source.calcType = place.calcType;
    const DesignStorm::Outcome storm = DesignStorm::compute(engine, source, stormInput);
    if (storm.inputError)
        throw StormError(storm.inputError->line());
    if (!storm.ok)
        throw StormError(storm.message);
    return storm.storm;
}

} // namespace

int RunDetailCommand(const QStringList &args, QTextStream &realOut, QTextStream &err, DetailPrinting printing)
{
    const CliArgs a = parseCliArgs(args,
                                   {QStringLiteral("--export"), QStringLiteral("--save"), QStringLiteral("--province"),
                                    QStringLiteral("--city"), QStringLiteral("--levels"), QStringLiteral("--profile"),
                                    QStringLiteral("--save-130"), QStringLiteral("--method"), QStringLiteral("--from"),
                                    QStringLiteral("--names"), QStringLiteral("--ground"), QStringLiteral("--plan"),
                                    QStringLiteral("--swmm"), QStringLiteral("--engine"), QStringLiteral("--report"),
                                    QStringLiteral("--storm-P"), QStringLiteral("--storm-duration"),
                                    QStringLiteral("--storm-step"), QStringLiteral("--storm-peak")},
                                   {QStringLiteral("--initial"), QStringLiteral("--recalc"), QStringLiteral("--findings"),
                                    QStringLiteral("--no-upstream-rule"), QStringLiteral("--model-check")});
    // The commands that run `detail` for one of its files print nothing of the tables.
    QString discarded;
    QTextStream quiet(&discarded);
    QTextStream &out = printing == DetailPrinting::Tables ? realOut : quiet;
    if (a.positional.size() != 1)
        throw StormError(QStringLiteral("用法：") + usage());
    if (a.has(QStringLiteral("--initial")) && a.has(QStringLiteral("--recalc")))
        throw StormError(QStringLiteral("--initial 与 --recalc 只能选一个"));
    const QString path = a.positional.first();
    if (!QFileInfo(path).isFile())
        throw StormError(QStringLiteral("文件不存在：%1").arg(path));

    const DetailFileLoad load = LoadDetailData(path);
    if (!load.isDetailFile)
        throw StormError(DetailFileMessages::notDetailFile());

    // Levels: those of --levels, else those of a 1.40 file.
    std::optional<ChainLevelInputs> levelInputs = load.content.levels;
    if (a.has(QStringLiteral("--levels")))
        levelInputs = LoadChainLevels(a.value(QStringLiteral("--levels")));
    if (a.has(QStringLiteral("--from")) && !a.has(QStringLiteral("--profile")))
        throw StormError(QStringLiteral("--from 只用于 --profile：纵断面图从哪个井画到出水口"));
    if (a.has(QStringLiteral("--profile")) && !levelInputs)
        throw StormError(QStringLiteral("没有标高数据，无法绘制纵断面图（用 --levels 给出标高文件）"));
    const bool modelCheck = a.has(QStringLiteral("--model-check"));
    for (const QString &option : {QStringLiteral("--engine"), QStringLiteral("--report")})
        if (a.has(option) && !modelCheck)
            throw StormError(QStringLiteral("%1 只用于 --model-check").arg(option));
    // The engine is looked for before anything is calculated.
    QString swmmEngine;
    if (modelCheck) {
        swmmEngine = ModelCheck::FindEngine(a.value(QStringLiteral("--engine")));
        if (swmmEngine.isEmpty()) {
            const QString given = a.value(QStringLiteral("--engine")).trimmed();
            throw StormError(QStringLiteral("没有找到SWMM计算程序%1（请用 --engine 给出 runswmm 或 swmm5 的位置，或%2）")
                                 .arg(given.isEmpty() ? QString() : QStringLiteral("：") + given, ModelCheck::EngineHint()));
        }
    }

    CliEngine cli;
    StormEngine &engine = cli.engine();
    const CityLoadResult place = loadPlace(cli, load.content.settings.value_or(DetailFileSettings{}), a, err);
    const CalcRequest inputs = detailInputs(engine, load.content.settings);

    // The table as loading leaves it, then the calculation (a recalculation, as loading
    // runs, unless the initial calculation is asked for).
    DetailCalcList list = load.content.segments;
    if (a.has(QStringLiteral("--names")))
        applyNames(list, a.value(QStringLiteral("--names")));
    // The network settings: the file's (a chain file brings the defaults: the flow method
    // 流量叠加 and the not-smaller rule on for a network), then the options.
    NetworkInputs network = load.content.network.value_or(NetworkInputs{});
    if (a.has(QStringLiteral("--method"))) {
        const std::optional<NetworkFlowMethod> method = NetworkFlowMethodFromText(a.value(QStringLiteral("--method")));
        if (!method)
            throw StormError(QStringLiteral("--method 只能是“流量叠加”或“面积叠加”：%1").arg(a.value(QStringLiteral("--method"))));
        network.method = *method;
    }
    if (a.has(QStringLiteral("--no-upstream-rule")))
        network.notSmallerThanUpstream = false;
    // Ground levels of a network's manholes by name: "Y1=10.2,Y2=9.8".
    if (a.has(QStringLiteral("--ground"))) {
        for (const QString &item : a.value(QStringLiteral("--ground")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const qsizetype at = item.lastIndexOf(QLatin1Char('='));
            bool ok = false;
            const double level = at > 0 ? item.mid(at + 1).trimmed().toDouble(&ok) : 0.0;
            if (!ok)
                throw StormError(QStringLiteral("--ground 的“%1”应为“井名=地面标高”").arg(item));
            const QString name = item.left(at).trimmed();
            auto known = std::find_if(network.manholes.begin(), network.manholes.end(),
                                      [&name](const NetworkManhole &m) { return m.name == name; });
            if (known != network.manholes.end())
                known->ground = level;
            else
                network.manholes << NetworkManhole{name, level, std::nullopt, std::nullopt};
        }
    }
    const bool isNetwork = hasManholeNames(list);
    DetailGridTexts grid;
    const BookText::TextMeasure measure = BookFont::measure();
    RefreshStringGridHeader(grid, true, false, measure);
    RefreshDetailRows(grid, list, 1, static_cast<int>(list.size()), inputs.byInner, measure);
    const bool recalculation = !a.has(QStringLiteral("--initial"));
    const DetailCalcOutcome outcome = CalcDetail(engine, list, inputs, recalculation, ChainMaterialSource(engine), network);
    if (outcome.status == DetailCalcOutcome::Status::Error)
        throw StormError(outcome.message);
    if (outcome.redisplay())
        RefreshDetailRows(grid, list, 1, grid.rowCount() - 1, inputs.byInner, measure);

    for (const QStringList &row : std::as_const(grid.rows))
        out << row.join(QLatin1Char('\t')) << "\n";
    out << DetailTotals::lengthLabel() << '\t'
        << (outcome.totalsWritten ? outcome.totalLength : DetailTotals::clearedLengthText()) << '\t'
        << DetailTotals::lengthUnit() << "\n";
    out << DetailTotals::areaLabel() << '\t'
        << (outcome.totalsWritten ? outcome.totalArea : DetailTotals::clearedAreaText()) << '\t'
        << DetailTotals::areaUnit() << "\n";
    // A network says how its flows were formed and where the not-smaller rule raised a pipe.
    if (isNetwork) {
        out << QStringLiteral("计算方法：") << NetworkFlowMethodText(network.method) << "\n";
        for (const QString &note : outcome.notes)
            out << note << "\n";
    }
    // What a reviewer finds in the table as printed (with levels: freeboards, drops and the
    // lining), made once for --findings, the workbook and the plan.
    std::optional<QList<DetailFindings::Finding>> findings;
    const auto findingsOfTable = [&]() -> const QList<DetailFindings::Finding> & {
        if (!findings)
            findings = DetailFindings::findingsOf(list, levelInputs, network);
        return *findings;
    };
    if (a.has(QStringLiteral("--findings")))
        out << DetailFindings::section(findingsOfTable());
    out.flush();
    if (outcome.status == DetailCalcOutcome::Status::Stopped) {
        // The rows above the stop are shown; nothing is exported or saved from a broken chain.
        err << QString(outcome.message).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) << "\n";
        return 1;
    }

    // The levels follow the grid; bad level inputs leave the flows as computed.
    bool levelsRefused = false;
    std::optional<ChainLevels> computedLevels; // one entry per segment of the list
    if (levelInputs && isNetwork) {
        // Over the tree: the ground levels by manhole name, the drops at the junctions, and
        // the profile along one path to the outfall (from --from, else the longest).
        const NetworkLevels levels = ComputeNetworkLevels(list, *levelInputs, network);
        if (!levels.levels.ok) {
            err << Messages::errorText(QStringLiteral("标高：") + levels.levels.message) << "\n";
            levelsRefused = true;
        } else {
            out << "\n";
            QStringList table = ChainLevelsTable(levels.levels);
            for (int r = 1; r < table.size(); ++r)
                table[r] = SegmentNumberOf(list, r - 1) + table[r].mid(table[r].indexOf(QLatin1Char('\t')));
            for (const QString &line : std::as_const(table))
                out << line << "\n";
            for (const QString &line : NetworkDropLines(list, levels))
                out << line << "\n";
            out.flush();
            for (const QString &note : levels.levels.notes)
                err << note << "\n";
            if (a.has(QStringLiteral("--profile"))) {
                const QString from = a.value(QStringLiteral("--from"));
                const QList<int> along = PathToOutfall(list, OrderNetwork(list), from);
                if (along.isEmpty())
                    throw StormError(QStringLiteral("没有从井%1流向出水口的管段").arg(from));
                const QString profile = a.value(QStringLiteral("--profile"));
                if (isDxfName(profile))
                    WriteDxfFile(profile, ProfileDxf(DxfProfileOfPath(list, levels.levels, along)));
                else
                    WriteProfileFile(profile, BuildPathProfileGeometry(list, levels.levels, along));
            }
            computedLevels = levels.levels;
        }
    } else if (levelInputs) {
        const ChainLevels levels = ComputeChainLevels(list, *levelInputs);
        if (!levels.ok) {
            err << Messages::errorText(QStringLiteral("标高：") + levels.message) << "\n";
            levelsRefused = true;
        } else {
            out << "\n";
            for (const QString &line : ChainLevelsTable(levels))
                out << line << "\n";
            out.flush();
            for (const QString &note : levels.notes)
                err << note << "\n";
        }
        if (levels.ok && a.has(QStringLiteral("--profile"))) {
            const QString profile = a.value(QStringLiteral("--profile"));
            if (isDxfName(profile))
                WriteDxfFile(profile, ProfileDxf(DxfProfileOfChain(list, levels)));
            else
                WriteProfileFile(profile, BuildProfileGeometry(list, levels));
        }
        if (levels.ok)
            computedLevels = levels;
    }

    // The SWMM model of the table as calculated, with its levels when they were computed, and
    // its check: made once, for the workbook's reviewer's sheet and the lines at the end.
    std::optional<SwmmExport::Network> model;
    const auto modelOfTable = [&]() -> const SwmmExport::Network & {
        if (!model)
            model = SwmmExport::NetworkFromChain(list, computedLevels ? &computedLevels->segments : nullptr,
                                                 network.manholes, ChainMaterialSource(engine),
                                                 modelStorm(engine, place, list, a),
                                                 engine.curProvince() + QLatin1Char('-') + engine.curCity());
        return *model;
    };
    std::optional<ModelCheck::Outcome> checked;
    const auto checkOfTable = [&]() -> const ModelCheck::Outcome & {
        if (!checked) {
            ModelCheck::ProcessRunner runner;
            checked = ModelCheck::Check(modelOfTable(), swmmEngine, runner);
        }
        return *checked;
    };

    if (a.has(QStringLiteral("--export"))) {
        DetailBookHeading heading;
        heading.province = engine.curProvince();
        heading.city = engine.curCity();
        heading.material = inputs.material;
        heading.returnPeriod = engine.allData().A_重现期;
        if (const TFormulaObject *formula = engine.currentFormula())
            heading.formulaDisplay = formula->A_显示公式;
        heading.segmentFormulas = outcome.formulas;
        heading.method = network.method;
        heading.sizeNotes = outcome.notes;
        DetailBookPlan plan = PlanDetailBook(grid, heading, list);
        if (levelInputs && isNetwork) {
            // The book lists a network in the order of its calculation; its levels follow.
            const NetworkLevels levels = ComputeNetworkLevels(list, *levelInputs, network);
            if (levels.levels.ok) {
                ChainLevels ordered = levels.levels;
                ordered.segments.clear();
                for (int i : outcome.order)
                    ordered.segments << levels.levels.segments.at(i);
                plan.levels = ordered;
            }
        } else if (levelInputs) {
            plan.levels = ComputeChainLevels(list, *levelInputs);
        }
        if (!plan.notice.isEmpty())
            throw StormError(plan.notice);
        // The reviewer's sheet lists what --findings prints (with the levels and the network).
        SetDetailBookFindings(plan, findingsOfTable(), list);
        // The model check's findings join the reviewer's sheet; a check that cannot be made
        // is reported at the end, and the book is written without them.
        if (modelCheck && !levelsRefused) {
            try {
                if (const ModelCheck::Outcome &o = checkOfTable(); o.ok)
                    SetDetailBookModelCheck(plan, ModelCheck::PlaceOnTable(o.findings, modelOfTable()), list);
            } catch (const StormError &) {
            }
        }
        WriteDetailBook(ForceXlsxExtension(a.value(QStringLiteral("--export"))), plan);
    }
    if (a.has(QStringLiteral("--save")) || a.has(QStringLiteral("--save-130"))) {
        DetailFileSettings settings;
        settings.province = engine.curProvince();
        settings.city = engine.curCity();
        settings.repeatYear = inputs.repeatYear;
        settings.stormTime = inputs.stormTime;
        settings.pipeMaterial = inputs.material;
        settings.calcByInner = inputs.byInner;
        settings.defaultSlope = inputs.hengGuanPoDu;
        if (a.has(QStringLiteral("--save")))
            SaveDetailData(ForceTxtExtension(a.value(QStringLiteral("--save"))), settings, list, levelInputs);
        if (a.has(QStringLiteral("--save-130"))) {
            const QString notice =
                SaveDetailDataAs130(ForceTxtExtension(a.value(QStringLiteral("--save-130"))), settings, list, levelInputs);
            if (!notice.isEmpty())
                err << notice << "\n";
        }
    }

    // The plan of the network, the SWMM model and its check: of the table as calculated, with
    // its levels when they were computed (a refused level input writes none of them).
    if (levelsRefused)
        return 1;
    if (a.has(QStringLiteral("--plan")))
        writePlan(a.value(QStringLiteral("--plan")), list, network.manholes, findingsOfTable());
    if (a.has(QStringLiteral("--swmm")) || modelCheck) {
        if (a.has(QStringLiteral("--swmm"))) {
            QStringList warnings;
            SwmmExport::WriteInputFile(a.value(QStringLiteral("--swmm")), SwmmExport::InputLines(modelOfTable(), &warnings));
            if (printing == DetailPrinting::SwmmSummary) {
                const SwmmExport::Ids ids = SwmmExport::IdsOf(modelOfTable());
                realOut << QStringLiteral("SWMM模型：%1个管段，%2个井").arg(modelOfTable().links.size()).arg(ids.nodeNames.size())
                        << "\n";
                for (int i = 0; i < ids.nodeNames.size(); ++i)
                    realOut << ids.node(i) << '\t' << ids.nodeNames.at(i) << "\n";
            }
            if (!modelCheck)
                for (const QString &w : std::as_const(warnings))
                    err << w << "\n";
        }
        if (modelCheck) {
            const ModelCheck::Outcome &o = checkOfTable();
            if (a.has(QStringLiteral("--report")) && !o.reportBytes.isEmpty())
                TextFile::writeBytes(a.value(QStringLiteral("--report")), o.reportBytes);
            for (const QString &w : o.exportWarnings)
                err << w << "\n";
            if (!o.ok)
                throw StormError(o.message);
            for (const QString &line : ModelCheck::FindingLines(o.findings))
                realOut << line << "\n";
            realOut.flush();
        }
    }
    return 0;
}

namespace {

int runDetail(const QStringList &args, QTextStream &out, QTextStream &err)
{
    return RunDetailCommand(args, out, err, DetailPrinting::Tables);
}

} // namespace

STORM_CLI_COMMAND(QStringLiteral("detail"), usage(), runDetail);
