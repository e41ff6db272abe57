// detail-swmm: the calculated segment table of a data file as a SWMM 5 input file under the
// Chicago design storm of its city. detail-model-check: the same model run by a SWMM engine,
// with the findings per segment and manhole ("[模型校核] …").
#include "calc/CalcModes.h"
#include "calc/DesignStorm.h"
#include "cli/CliCommand.h"
#include "cli/CliEngine.h"
#include "common/Numbers.h"
#include "common/TextFile.h"
#include "detail/CalcDetail.h"
#include "detail/DetailDataFile.h"
#include "detail/DetailLevels.h"
#include "detail/ModelCheck.h"
#include "detail/SwmmExport.h"
#include "hydraulics/PipeCatalogue.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

namespace {

const QString commonOptions = QStringLiteral(
    "[--initial | --recalc] [--province P] [--city C] [--levels 标高.txt] [--storm-P P] [--storm-duration 120] "
    "[--storm-step 5] [--storm-peak 0.4]");

QString swmmUsage()
{
    return QStringLiteral("detail-swmm 文件 --swmm 输出.inp ") + commonOptions;
}

QString checkUsage()
{
    return QStringLiteral("detail-model-check 文件 [--engine runswmm] [--swmm 输出.inp] [--report 输出.rpt] ") +
           commonOptions;
}

const QStringList valueOptions = {QStringLiteral("--province"),       QStringLiteral("--city"),
                                  QStringLiteral("--levels"),         QStringLiteral("--storm-P"),
                                  QStringLiteral("--storm-duration"), QStringLiteral("--storm-step"),
                                  QStringLiteral("--storm-peak"),     QStringLiteral("--swmm")};

// The model record of the calculated table under its design storm.
struct Model {
    SwmmExport::Network network;
};

Model modelOf(const CliArgs &a, QTextStream &err)
{
    const QString path = a.positional.first();
    if (!QFileInfo(path).isFile())
        throw StormError(QStringLiteral("文件不存在：%1").arg(path));
    const DetailFileLoad load = LoadDetailData(path);
    if (!load.isDetailFile)
        throw StormError(DetailFileMessages::notDetailFile());
    if (load.content.segments.isEmpty())
        throw StormError(QStringLiteral("数据文件中没有管段"));
    std::optional<ChainLevelInputs> levelInputs = load.content.levels;
    if (a.has(QStringLiteral("--levels")))
        levelInputs = LoadChainLevels(a.value(QStringLiteral("--levels")));

    // The place: the options, else the file's.
    const DetailFileSettings settings = load.content.settings.value_or(DetailFileSettings{});
    CliEngine cli;
    StormEngine &engine = cli.engine();
    const QString province = a.has(QStringLiteral("--province")) ? a.value(QStringLiteral("--province")) : settings.province;
    const QString city = a.has(QStringLiteral("--city")) ? a.value(QStringLiteral("--city")) : settings.city;
    if (province.trimmed().isEmpty() || city.trimmed().isEmpty())
        throw StormError(QStringLiteral("数据文件中没有保存省/直辖市和市/地，请用 --province、--city 指定"));
    const CityLoadResult loaded = cli.loadCity(province, city, false);
    if (!loaded.warning.isEmpty())
        err << loaded.warning << "\n";

    // The main window's inputs in mode 4, as loading the file restores them.
    const CalcModes::ModeDefaults defaults = CalcModes::defaultsOf(4);
    QStringList materials = engine.materials();
    AddDitchKinds(materials);
    CalcRequest inputs;
    inputs.mode = 4;
    inputs.province = engine.curProvince();
    inputs.city = engine.curCity();
    inputs.repeatYear = defaults.repeatYear;
    inputs.stormTime = defaults.stormTime;
    inputs.hengGuanPoDu = defaults.slope;
    inputs.gouKuan = defaults.ditchWidth;
    inputs.material = materials.value(defaults.materialIndex);
    if (load.content.settings) {
        inputs.repeatYear = settings.repeatYear;
        inputs.stormTime = settings.stormTime;
        inputs.hengGuanPoDu = settings.defaultSlope;
        inputs.byInner = settings.calcByInner;
        if (materials.contains(settings.pipeMaterial))
            inputs.material = settings.pipeMaterial;
    }
    const CalcModes::Captions captions = CalcModes::captionsOf(4, IsDitch(inputs.material));
    inputs.stormTimeCaption = captions.stormTime;
    inputs.hengGuanPoDuCaption = captions.slope;

    DetailCalcList list = load.content.segments;
    const bool recalculation = !a.has(QStringLiteral("--initial"));
    const PipeMaterialSource materialSource = ChainMaterialSource(engine);
    const DetailCalcOutcome outcome = CalcDetail(engine, list, inputs, recalculation, materialSource);
    if (outcome.status != DetailCalcOutcome::Status::Done)
        throw StormError(QString(outcome.message).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    std::optional<ChainLevels> levels;
    if (levelInputs) {
        levels = ComputeChainLevels(list, *levelInputs);
        if (!levels->ok)
            throw StormError(QStringLiteral("标高：") + levels->message);
    }

    // The design storm: P of the option, else the largest P of the segments.
    DesignStorm::InputTexts texts;
    double largestP = 0;
    for (const TDetailCalcData &d : std::as_const(list))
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
    source.calcType = loaded.calcType;
    const DesignStorm::Outcome storm = DesignStorm::compute(engine, source, stormInput);
    if (storm.inputError)
        throw StormError(storm.inputError->line());
    if (!storm.ok)
        throw StormError(storm.message);

    Model m;
    m.network = SwmmExport::NetworkFromChain(list, levels ? &levels->segments : nullptr, {}, materialSource, storm.storm,
                                             engine.curProvince() + QLatin1Char('-') + engine.curCity());
    return m;
}

int runSwmm(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const CliArgs a =
        parseCliArgs(args, valueOptions, {QStringLiteral("--initial"), QStringLiteral("--recalc")});
    if (a.positional.size() != 1 || !a.has(QStringLiteral("--swmm")))
        throw StormError(QStringLiteral("用法：") + swmmUsage());
    if (a.has(QStringLiteral("--initial")) && a.has(QStringLiteral("--recalc")))
        throw StormError(QStringLiteral("--initial 与 --recalc 只能选一个"));
    const Model m = modelOf(a, err);
    QStringList warnings;
    const QStringList lines = SwmmExport::InputLines(m.network, &warnings);
    SwmmExport::WriteInputFile(a.value(QStringLiteral("--swmm")), lines);
    const SwmmExport::Ids ids = SwmmExport::IdsOf(m.network);
    out << QStringLiteral("SWMM模型：%1个管段，%2个井").arg(m.network.links.size()).arg(ids.nodeNames.size()) << "\n";
    for (int i = 0; i < ids.nodeNames.size(); ++i)
        out << ids.node(i) << '\t' << ids.nodeNames.at(i) << "\n";
    for (const QString &w : std::as_const(warnings))
        err << w << "\n";
    return 0;
}

QString engineOf(const CliArgs &a)
{
    if (a.has(QStringLiteral("--engine")))
        return a.value(QStringLiteral("--engine"));
    for (const QString &name : {QStringLiteral("runswmm"), QStringLiteral("swmm5")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

int runModelCheck(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const CliArgs a = parseCliArgs(args, valueOptions + QStringList{QStringLiteral("--engine"), QStringLiteral("--report")},
                                   {QStringLiteral("--initial"), QStringLiteral("--recalc")});
    if (a.positional.size() != 1)
        throw StormError(QStringLiteral("用法：") + checkUsage());
    if (a.has(QStringLiteral("--initial")) && a.has(QStringLiteral("--recalc")))
        throw StormError(QStringLiteral("--initial 与 --recalc 只能选一个"));
    const QString engine = engineOf(a);
    if (engine.isEmpty())
        throw StormError(QStringLiteral("没有找到SWMM计算程序（用 --engine 指定 runswmm 的位置）"));
    const Model m = modelOf(a, err);
    if (a.has(QStringLiteral("--swmm")))
        SwmmExport::WriteInputFile(a.value(QStringLiteral("--swmm")), SwmmExport::InputLines(m.network));
    ModelCheck::ProcessRunner runner;
    const ModelCheck::Outcome o = ModelCheck::Check(m.network, engine, runner);
    if (a.has(QStringLiteral("--report")) && !o.reportBytes.isEmpty())
        TextFile::writeBytes(a.value(QStringLiteral("--report")), o.reportBytes);
    for (const QString &w : o.exportWarnings)
        err << w << "\n";
    if (!o.ok)
        throw StormError(o.message);
    for (const QString &line : ModelCheck::FindingLines(o.findings))
        out << line << "\n";
    return 0;
}

} // namespace

STORM_CLI_COMMAND(QStringLiteral("detail-swmm"), swmmUsage(), runSwmm);
STORM_CLI_COMMAND(QStringLiteral("detail-model-check"), checkUsage(), runModelCheck);
