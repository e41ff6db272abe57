// The model check and the CAD drawings of the detailed mode: the grid's popup menu items
// 导出SWMM模型..., 模型校核, 导出DXF纵断面... and 导出管网平面DXF....
#include "calc/DesignStorm.h"
#include "common/Messages.h"
#include "common/Numbers.h"
#include "common/StormError.h"
#include "common/gui/Seam.h"
#include "detail/DetailFindings.h"
#include "detail/DetailNetwork.h"
#include "detail/DxfExport.h"
#include "detail/ModelCheck.h"
#include "detail/ModelCheckTable.h"
#include "detail/NetworkLevels.h"
#include "detail/SwmmExport.h"
#include "detail/gui/DetailPanel.h"

#include <QFileInfo>
#include <algorithm>

namespace {

const QString inpFilter = QStringLiteral("SWMM模型文件（*.inp）(*.inp);;所有文件（*.*）(*.*)");
const QString dxfFilter = QStringLiteral("DXF图形文件（*.dxf）(*.dxf);;所有文件（*.*）(*.*)");

QString withSuffix(const QString &fileName, const QString &suffix)
{
    return QFileInfo(fileName).suffix().compare(suffix, Qt::CaseInsensitive) == 0 ? fileName
                                                                                   : fileName + QLatin1Char('.') + suffix;
}

// The levels of the table, one entry per segment (a network's over its tree); none without
// level inputs. Throws StormError when the inputs are refused.
std::optional<ChainLevels> levelsOf(const DetailCalcList &list, const std::optional<ChainLevelInputs> &inputs,
                                    const NetworkInputs &network)
{
    if (!inputs)
        return std::nullopt;
    const ChainLevels levels = hasManholeNames(list) ? ComputeNetworkLevels(list, *inputs, network).levels
                                                     : ComputeChainLevels(list, *inputs);
    if (!levels.ok)
        throw StormError(QStringLiteral("标高：") + levels.message);
    return levels;
}

// The model of the calculated table under the city's design storm; throws StormError.
SwmmExport::Network modelOf(StormEngine &engine, const DetailDocument &doc)
{
    const DetailCalcList &list = doc.segments();
    DesignStorm::InputTexts texts;
    double largestP = 0;
    for (const TDetailCalcData &d : list)
        largestP = std::max(largestP, d.D_重现期_y);
    texts.repeatYear = Numbers::formatG(largestP);
    texts.duration = QStringLiteral("120");
    texts.step = QStringLiteral("5");
    texts.peak = QStringLiteral("0.4");
    DesignStorm::Input input;
    if (const auto error = DesignStorm::readInput(texts, engine.curCity(), &input))
        throw StormError(error->line());
    DesignStorm::Source source;
    source.province = engine.curProvince();
    source.city = engine.curCity();
    const DesignStorm::Outcome storm = DesignStorm::compute(engine, source, input);
    if (storm.inputError)
        throw StormError(storm.inputError->line());
    if (!storm.ok)
        throw StormError(storm.message);
    const std::optional<ChainLevels> levels = levelsOf(list, doc.levels(), doc.network());
    return SwmmExport::NetworkFromChain(list, levels ? &levels->segments : nullptr, doc.network().manholes,
                                        ChainMaterialSource(engine), storm.storm,
                                        engine.curProvince() + QLatin1Char('-') + engine.curCity());
}

} // namespace

void DetailPanel::ExportSwmmModel()
{
    if (m_doc->segments().isEmpty()) {
        Seam::information(window(), DetailFileMessages::nothingToSave());
        return;
    }
    if (!ensureCurrentResults())
        return;
    const QString chosen = Seam::getSaveFileName(window(), QStringLiteral("导出SWMM模型"), QString(), inpFilter);
    if (chosen.trimmed().isEmpty())
        return;
    try {
        QStringList warnings;
        const QStringList lines = SwmmExport::InputLines(modelOf(m_host.engine, *m_doc), &warnings);
        SwmmExport::WriteInputFile(withSuffix(chosen, QStringLiteral("inp")), lines);
        if (!warnings.isEmpty())
            Seam::information(window(), warnings.join(QLatin1Char('\n')), QStringLiteral("导出SWMM模型"));
    } catch (const StormError &e) {
        Seam::error(window(), Messages::errorText(e));
    }
}

void DetailPanel::RunModelCheck()
{
    const QString engine = ModelCheck::FindEngine(m_host.swmmEngine ? m_host.swmmEngine() : QString());
    if (engine.isEmpty()) {
        Seam::information(window(),
                          QStringLiteral("没有找到SWMM计算程序。请%1，然后再做模型校核。").arg(ModelCheck::EngineHint()),
                          QStringLiteral("模型校核"));
        return;
    }
    if (m_doc->segments().isEmpty()) {
        Seam::information(window(), DetailFileMessages::nothingToSave());
        return;
    }
    if (!ensureCurrentResults())
        return;
    try {
        const SwmmExport::Network model = modelOf(m_host.engine, *m_doc);
        ModelCheck::ProcessRunner runner;
        const ModelCheck::Outcome o = ModelCheck::Check(model, engine, runner);
        if (!o.ok)
            throw StormError(o.message);
        // The findings join the grid and the strip (and the workbook's reviewer's sheet)
        // until the table or the main window's choices change.
        m_doc->setModelCheck(ModelCheck::PlaceOnTable(o.findings, model));
        const QStringList lines = o.exportWarnings + ModelCheck::FindingLines(o.findings);
        Seam::information(window(), lines.join(QLatin1Char('\n')), QStringLiteral("模型校核"));
    } catch (const StormError &e) {
        Seam::error(window(), Messages::errorText(e));
    }
}

void DetailPanel::ExportProfileDxf()
{
    if (m_doc->segments().isEmpty()) {
        Seam::information(window(), DetailFileMessages::nothingToSave());
        return;
    }
    if (!m_doc->levels()) {
        Seam::information(window(), QStringLiteral("没有标高数据，无法绘制纵断面图（在“纵断面图”中输入标高）"));
        return;
    }
    if (!ensureCurrentResults())
        return;
    const QString chosen = Seam::getSaveFileName(window(), QStringLiteral("导出DXF纵断面"), QString(), dxfFilter);
    if (chosen.trimmed().isEmpty())
        return;
    try {
        const DetailCalcList &list = m_doc->segments();
        const std::optional<ChainLevels> levels = levelsOf(list, m_doc->levels(), m_doc->network());
        const DxfProfile profile = hasManholeNames(list)
                                       ? DxfProfileOfPath(list, *levels, PathToOutfall(list, OrderNetwork(list), QString()))
                                       : DxfProfileOfChain(list, *levels);
        WriteDxfFile(withSuffix(chosen, QStringLiteral("dxf")), ProfileDxf(profile));
    } catch (const StormError &e) {
        Seam::error(window(), Messages::errorText(e));
    }
}

void DetailPanel::ExportPlanDxf()
{
    if (m_doc->segments().isEmpty()) {
        Seam::information(window(), DetailFileMessages::nothingToSave());
        return;
    }
    if (!ensureCurrentResults())
        return;
    const QString chosen = Seam::getSaveFileName(window(), QStringLiteral("导出管网平面DXF"), QString(), dxfFilter);
    if (chosen.trimmed().isEmpty())
        return;
    try {
        const DetailCalcList &list = m_doc->segments();
        WriteDxfFile(withSuffix(chosen, QStringLiteral("dxf")),
                     PlanDxf(DxfPlanOfTable(list, m_doc->network().manholes,
                                            DetailFindings::findingsOf(list, m_doc->levels()))));
    } catch (const StormError &e) {
        Seam::error(window(), Messages::errorText(e));
    }
}
