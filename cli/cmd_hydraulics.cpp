// pipe, ditch, materials: the pipe tool, the ditch tool and the material list of the
// desktop program. The tools' texts come from ToolCalc, so a line printed here is the
// line the window shows.
#include "cli/CliCommand.h"
#include "cli/CliEngine.h"
#include "hydraulics/PipeCatalogue.h"
#include "hydraulics/ToolCalc.h"
#include "common/Numbers.h"

namespace {

// These option names are shared by the parse lists and the lookups below. The pipe and ditch
// commands both use --flow and --unit.
const QString optFlow = QStringLiteral("--flow");
const QString optUnit = QStringLiteral("--unit");
const QString optSlope = QStringLiteral("--slope");
const QString optDiameter = QStringLiteral("--diameter");
const QString optByInner = QStringLiteral("--by-inner");
const QString optWidth = QStringLiteral("--width");
const QString optRoughness = QStringLiteral("--roughness");
const QString optGradient = QStringLiteral("--gradient");
const QString optSideSlope = QStringLiteral("--side-slope");
const QString optDepth = QStringLiteral("--depth");

// Without --unit, the unit index is 0. An unknown name, where FlowUnitIndex is below 0, is an
// error that lists the accepted units.
int unitOption(const CliArgs &a)
{
    if (!a.has(optUnit))
        return 0;
    const int unit = ToolCalc::FlowUnitIndex(a.value(optUnit));
    if (unit < 0)
        throw StormError(QStringLiteral(u"流量单位有误：%1（可用 L/s、m3/s、m3/h）").arg(a.value(optUnit)));
    return unit;
}

// Fills the pipe tool's input with the option texts unparsed and leaves parsing and the search to
// ToolCalc::PipeToolCalc, so input errors carry the tool's own wording.
int runPipe(const QStringList &args, QTextStream &out, QTextStream &)
{
    const CliArgs a = parseCliArgs(args, {optFlow, optUnit, optSlope, optDiameter, optByInner});
    // Comparing the two has() results rejects both options and neither option, so exactly one of
    // --slope or --diameter must be given.
    if (a.positional.size() != 1 || !a.has(optFlow) || a.has(optSlope) == a.has(optDiameter))
        throw StormError(QStringLiteral(u"用法：pipe 管材 --flow Q [--unit L/s|m3/s|m3/h] (--slope S | --diameter D) "
                                        u"[--by-inner 0|1]"));
    ToolCalc::PipeToolInput input;
    input.material = a.positional.at(0);
    input.flowText = a.value(optFlow);
    input.flowUnit = unitOption(a);
    // Only the texts 0 and 1 are accepted. Without the option, byInner keeps the struct's default.
    if (a.has(optByInner)) {
        const QString byInner = a.value(optByInner).trimmed();
        if (byInner != QLatin1String("0") && byInner != QLatin1String("1"))
            throw StormError(QStringLiteral(u"选项 --by-inner 只能是 0 或 1：%1").arg(byInner));
        input.byInner = byInner == QLatin1String("1");
    }
    // Both texts are stored, and bySlope tells the tool which of them to use.
    input.bySlope = a.has(optSlope);
    input.slopeText = a.value(optSlope);
    input.diameterText = a.value(optDiameter);

    CliEngine cli;
    StormEngine &engine = cli.engine();
    // The window only offers listed materials; a name that is not listed would fail every
    // search with a misleading message.
    if (!engine.materials().contains(input.material))
        throw StormError(QStringLiteral(u"没有这种管道材质：%1").arg(input.material));
    // Materials are read from the catalogue database and from the user pipes file.
    const ToolCalc::PipeToolOutcome o =
        ToolCalc::PipeToolCalc(input, CatalogueMaterialSource(engine.db(), engine.userPipesFile()));
    // InputError carries its text in balloon and SearchFailed carries it in message. Both are
    // thrown, so only Ok reaches the printed result line.
    switch (o.status) {
    case ToolCalc::PipeToolOutcome::Status::InputError: throw StormError(o.balloon);
    case ToolCalc::PipeToolOutcome::Status::SearchFailed: throw StormError(o.message);
    case ToolCalc::PipeToolOutcome::Status::Ok: break;
    }
    out << o.resultLine << "\n";
    return 0;
}

// Runs the ditch tool the same way as the pipe tool but needs no engine, because DitchToolCalc
// takes only the input.
int runDitch(const QStringList &args, QTextStream &out, QTextStream &)
{
    const CliArgs a = parseCliArgs(args, {optWidth, optRoughness, optGradient, optSideSlope, optDepth, optFlow, optUnit});
    // Width, roughness and gradient are required, along with exactly one of --depth or --flow.
    if (a.positional.size() != 1 || !a.has(optWidth) || !a.has(optRoughness) || !a.has(optGradient)
        || a.has(optDepth) == a.has(optFlow))
        throw StormError(QStringLiteral(u"用法：ditch 沟渠样式 --width B --roughness N --gradient J [--side-slope M] "
                                        u"(--depth H | --flow Q [--unit L/s|m3/s|m3/h])"));
    ToolCalc::DitchToolInput input;
    input.kind = a.positional.at(0);
    // The kind is checked before calculating. The error lists the available kinds joined with 、.
    if (!DitchKinds().contains(input.kind))
        throw StormError(QStringLiteral(u"没有这种明沟样式：%1（可用 %2）").arg(input.kind, DitchKinds().join(u'、')));
    input.widthText = a.value(optWidth);
    input.roughnessText = a.value(optRoughness);
    input.gradientText = a.value(optGradient);
    // The side slope is set only when given, so an absent option keeps the struct's default text.
    if (a.has(optSideSlope))
        input.sideSlopeText = a.value(optSideSlope);
    input.byDepth = a.has(optDepth);
    input.depthText = a.value(optDepth);
    input.flowText = a.value(optFlow);
    // The unit is read in either mode, so a wrong --unit is refused even when --depth is used.
    input.flowUnit = unitOption(a);

    const ToolCalc::DitchToolOutcome o = ToolCalc::DitchToolCalc(input);
    switch (o.status) {
    case ToolCalc::DitchToolOutcome::Status::InputError: throw StormError(o.balloon);
    // TooDeep puts its explanation in resultLine, which is then thrown instead of printed.
    case ToolCalc::DitchToolOutcome::Status::TooDeep: throw StormError(o.resultLine);
    case ToolCalc::DitchToolOutcome::Status::Ok: break;
    }
    out << o.resultLine << "\n";
    return 0;
}

int runMaterials(const QStringList &args, QTextStream &out, QTextStream &)
{
    // The arguments are parsed with no declared options, and the result is not used.
    parseCliArgs(args, {});
    CliEngine cli;
    StormEngine &engine = cli.engine();
    // Prints one tab-separated line per material: name, prefix, pipe type, roughness, and the
    // nominal sizes joined by |.
    for (const QString &name : engine.materials()) {
        const PipeMaterial m = LoadPipeMaterial(engine.db(), engine.userPipesFile(), name);
        out << name << "\t" << m.prefix << "\t" << m.pipeType << "\t" << Numbers::formatG(m.roughness) << "\t"
            << m.nominal.join(u'|') << "\n";
    }
    return 0;
}

} // namespace

STORM_CLI_COMMAND(QStringLiteral("pipe"),
                  QStringLiteral("pipe 管材 --flow Q [--unit L/s|m3/s|m3/h] (--slope S | --diameter D) [--by-inner 0|1]"),
                  runPipe);
STORM_CLI_COMMAND(QStringLiteral("ditch"),
                  QStringLiteral("ditch 沟渠样式 --width B --roughness N --gradient J [--side-slope M] "
                                 "(--depth H | --flow Q [--unit L/s|m3/s|m3/h])"),
                  runDitch);
STORM_CLI_COMMAND(QStringLiteral("materials"), QStringLiteral("materials"), runMaterials);
