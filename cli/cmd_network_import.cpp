// network-import: reads a network from the segment table (and optionally the manhole table)
// that designers keep in a spreadsheet and saves it as a data file of the outdoor detailed
// calculation, ready for the detail command or the window.
#include "calc/CalcModes.h"
#include "cli/CliCommand.h"
#include "cli/CliEngine.h"
#include "common/Numbers.h"
#include "calc/StormEngine.h"
#include "detail/CalcDetail.h"
#include "detail/DetailDataFile.h"
#include "detail/NetworkImport.h"
#include "hydraulics/PipeCatalogue.h"

#include <QDir>

namespace {

// One usage text serves both the error message and the command's registration.
QString usage()
{
    return QStringLiteral("network-import 管段表.csv [--manholes 检查井表.csv] --province P --city C [-P 重现期] "
                          "[--t1 分钟] [--material 管材] [--slope 坡度‰] [--method 流量叠加|面积叠加] "
                          "[--allow-smaller] --save 输出.txt");
}

// A number option, when given, must not be negative (nor 0 where `positive`).
double optionNumber(const CliArgs &a, const QString &name, const QString &fallback, bool positive)
{
    // An absent option falls back to the mode's default text. A default that does not parse
    // becomes 0, which a positive option then refuses.
    double v = 0;
    if (a.has(name)) {
        v = cliNumber(a, name);
    } else if (!Numbers::parseNumber(fallback, &v)) {
        v = 0;
    }
    // When positive is false, only negative values fail. When it is true, 0 fails as well.
    if (v < 0 || (positive && v <= 0))
        throw StormError(QStringLiteral("%1 的值应大于%2").arg(name, positive ? QStringLiteral("0") : QStringLiteral("等于0")));
    return v;
}

// Reads the spreadsheet tables into segments and a network, designs them with the initial
// calculation, and saves the result as a mode-4 data file.
int runNetworkImport(const QStringList &args, QTextStream &out, QTextStream &)
{
    const QString province = QStringLiteral("--province");
    const QString city = QStringLiteral("--city");
    const QString save = QStringLiteral("--save");
    const CliArgs a = parseCliArgs(args,
                                   {QStringLiteral("--manholes"), province, city, QStringLiteral("-P"), QStringLiteral("--t1"),
                                    QStringLiteral("--material"), QStringLiteral("--slope"), QStringLiteral("--method"), save},
                                   {QStringLiteral("--allow-smaller")});
    if (a.positional.size() != 1 || !a.has(province) || !a.has(city) || !a.has(save))
        throw StormError(QStringLiteral("用法：") + usage());

    // Only method and notSmallerThanUpstream are used from this struct. They are copied onto the
    // imported network after reading.
    NetworkInputs settingsOfNetwork;
    if (a.has(QStringLiteral("--method"))) {
        const QString m = a.value(QStringLiteral("--method")).trimmed();
        if (m == QStringLiteral("流量叠加"))
            settingsOfNetwork.method = NetworkFlowMethod::FlowSum;
        else if (m == QStringLiteral("面积叠加"))
            settingsOfNetwork.method = NetworkFlowMethod::AreaSum;
        else
            throw StormError(QStringLiteral("--method 应为“流量叠加”或“面积叠加”，不是“%1”").arg(m));
    }
    // notSmallerThanUpstream is on unless --allow-smaller is given.
    settingsOfNetwork.notSmallerThanUpstream = !a.has(QStringLiteral("--allow-smaller"));

    CliEngine cli;
    StormEngine &engine = cli.engine();
    // Loading makes the city current. The settings below take the engine's province and city, so
    // the saved names are the ones it resolved.
    const CityLoadResult load = cli.loadCity(a.value(province), a.value(city), false);
    Q_UNUSED(load);

    // Mode 4 supplies the defaults for P, t1, the slope, the material index and the ditch width.
    const CalcModes::ModeDefaults modeDefaults = CalcModes::defaultsOf(4);
    QStringList materials = engine.materials();
    // The ditch kinds join the pipe materials, so a ditch kind is a valid --material.
    AddDitchKinds(materials);
    NetworkImportDefaults defaults;
    defaults.returnPeriod = optionNumber(a, QStringLiteral("-P"), modeDefaults.repeatYear, true);
    const double t1 = optionNumber(a, QStringLiteral("--t1"), modeDefaults.stormTime, true);
    defaults.slope = optionNumber(a, QStringLiteral("--slope"), modeDefaults.slope, true);
    // Without --material, the mode's default index picks from the list. An out-of-range index
    // gives an empty name, which is refused below.
    defaults.material = a.has(QStringLiteral("--material")) ? a.value(QStringLiteral("--material")).trimmed()
                                                            : materials.value(modeDefaults.materialIndex);
    if (!materials.contains(defaults.material))
        throw StormError(QStringLiteral("没有这种管材：%1").arg(defaults.material));
    defaults.knownMaterials = materials;

    // The defaults, including the list of known materials, go to the table reader along with both
    // file names.
    NetworkImportResult imported =
        ImportNetworkTables(a.positional.first(), a.value(QStringLiteral("--manholes")), defaults);
    // The method and the upstream rule are set after import and overwrite whatever the reader put
    // into the network.
    imported.network.method = settingsOfNetwork.method;
    imported.network.notSmallerThanUpstream = settingsOfNetwork.notSmallerThanUpstream;

    DetailFileSettings settings;
    settings.province = engine.curProvince();
    settings.city = engine.curCity();
    settings.repeatYear = Numbers::formatG(defaults.returnPeriod);
    settings.stormTime = Numbers::formatG(t1);
    settings.pipeMaterial = defaults.material;
    // Sizing by the inner diameter applies only to pipes, so a ditch material turns it off.
    settings.calcByInner = !IsDitch(defaults.material);
    settings.defaultSlope = Numbers::formatG(defaults.slope);
    // The table is designed before it is saved (the initial calculation, 初算), so that the
    // file carries its sizes and loading it recalculates as for any saved table.
    CalcRequest inputs;
    // The request mirrors the saved settings field by field, so the design uses the same P, t,
    // slope and material that the file records.
    inputs.mode = 4;
    inputs.province = settings.province;
    inputs.city = settings.city;
    inputs.repeatYear = settings.repeatYear;
    inputs.stormTime = settings.stormTime;
    inputs.hengGuanPoDu = settings.defaultSlope;
    inputs.gouKuan = modeDefaults.ditchWidth;
    inputs.byInner = settings.calcByInner;
    inputs.material = settings.pipeMaterial;
    // The captions depend on whether the material is a ditch.
    const CalcModes::Captions captions = CalcModes::captionsOf(4, IsDitch(inputs.material));
    inputs.stormTimeCaption = captions.stormTime;
    inputs.hengGuanPoDuCaption = captions.slope;
    const DetailCalcOutcome outcome =
        CalcDetail(engine, imported.segments, inputs, false, ChainMaterialSource(engine), imported.network);
    // Any status other than Done aborts before saving, so no file is written for an unfinished
    // design. An empty message is replaced with a default one.
    if (outcome.status != DetailCalcOutcome::Status::Done)
        throw StormError(outcome.message.isEmpty() ? QStringLiteral("管网计算没有完成，未保存") : outcome.message);

    // ForceTxtExtension decides the saved name, and the summary line prints that name with native
    // separators.
    const QString path = ForceTxtExtension(a.value(save));
    // std::nullopt leaves that optional part out of the data file.
    SaveDetailData(path, settings, imported.segments, std::nullopt, imported.network);

    out << QStringLiteral("已读入%1段管段、%2个检查井（%3-%4），保存为%5")
               .arg(imported.segments.size())
               .arg(imported.network.manholes.size())
               .arg(settings.province, settings.city, QDir::toNativeSeparators(path))
        << "\n";
    return 0;
}

} // namespace

STORM_CLI_COMMAND(QStringLiteral("network-import"), usage(), runNetworkImport);
