// detail-dxf: loads a data file of the outdoor detailed calculation with its levels (the
// level lines of a 1.40 file, or --levels), recalculates it with the formulas of its
// province and city as `detail` does, and writes the profile as a DXF drawing for CAD
// programs. Nothing is printed on success.
#include "calc/CalcModes.h"
#include "cli/CliCommand.h"
#include "cli/CliEngine.h"
#include "common/Messages.h"
#include "detail/CalcDetail.h"
#include "detail/DetailDataFile.h"
#include "detail/DetailLevels.h"
#include "detail/DxfExport.h"
#include "hydraulics/PipeCatalogue.h"

#include <QFileInfo>

namespace {

QString usage()
{
    return QStringLiteral("detail-dxf 文件 --profile 输出.dxf [--levels 标高.txt] [--province P] [--city C] [--initial]");
}

int runDetailDxf(const QStringList &args, QTextStream &, QTextStream &err)
{
    const CliArgs a = parseCliArgs(args,
                                   {QStringLiteral("--profile"), QStringLiteral("--levels"), QStringLiteral("--province"),
                                    QStringLiteral("--city")},
                                   {QStringLiteral("--initial")});
    if (a.positional.size() != 1 || !a.has(QStringLiteral("--profile")))
        throw StormError(QStringLiteral("用法：") + usage());
    const QString path = a.positional.first();
    if (!QFileInfo(path).isFile())
        throw StormError(QStringLiteral("文件不存在：%1").arg(path));
    const DetailFileLoad load = LoadDetailData(path);
    if (!load.isDetailFile)
        throw StormError(DetailFileMessages::notDetailFile());
    std::optional<ChainLevelInputs> levelInputs = load.content.levels;
    if (a.has(QStringLiteral("--levels")))
        levelInputs = LoadChainLevels(a.value(QStringLiteral("--levels")));
    if (!levelInputs)
        throw StormError(QStringLiteral("没有标高数据，无法绘制纵断面图（用 --levels 给出标高文件）"));

    // The place and the main window's inputs in mode 4, as `detail` takes them.
    CliEngine cli;
    StormEngine &engine = cli.engine();
    const DetailFileSettings settings = load.content.settings.value_or(DetailFileSettings{});
    QString province = a.has(QStringLiteral("--province")) ? cli.resolveProvince(a.value(QStringLiteral("--province")))
                                                           : settings.province;
    QString city = a.has(QStringLiteral("--city")) ? a.value(QStringLiteral("--city")).trimmed() : settings.city;
    // A file that names no place (or one the catalogue lacks) takes the first province and
    // its first city, as `detail` does.
    if (!engine.provinces().contains(province)) {
        province = engine.provinces().value(0);
        if (!a.has(QStringLiteral("--city")))
            city.clear();
    }
    if (a.has(QStringLiteral("--city")))
        city = cli.resolveCity(province, city);
    else if (!engine.loadCityList(province).contains(city))
        city = engine.loadCityList(province).value(0);
    const CityLoadResult place = cli.loadCity(province, city, false);
    if (!place.warning.isEmpty())
        err << place.warning << "\n";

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
    const DetailCalcOutcome outcome = CalcDetail(engine, list, inputs, recalculation, ChainMaterialSource(engine));
    if (outcome.status == DetailCalcOutcome::Status::Error)
        throw StormError(outcome.message);
    if (outcome.status == DetailCalcOutcome::Status::Stopped)
        throw StormError(QString(outcome.message).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    const ChainLevels levels = ComputeChainLevels(list, *levelInputs);
    if (!levels.ok)
        throw StormError(Messages::errorText(QStringLiteral("标高：") + levels.message));
    for (const QString &note : levels.notes)
        err << note << "\n";
    WriteDxfFile(a.value(QStringLiteral("--profile")), ProfileDxf(DxfProfileOfChain(list, levels)));
    return 0;
}

} // namespace

STORM_CLI_COMMAND(QStringLiteral("detail-dxf"), usage(), runDetailDxf);
