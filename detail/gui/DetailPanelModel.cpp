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

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>

namespace {

const QString inpFilter = QStringLiteral("SWMM模型文件（*.inp）(*.inp);;所有文件（*.*）(*.*)");
const QString dxfFilter = QStringLiteral("DXF图形文件（*.dxf）(*.dxf);;所有文件（*.*）(*.*)");
#ifdef Q_OS_WIN
// On Windows the chooser lists only .exe programs; elsewhere it shows every file, since a program
// there carries no fixed suffix.
const QString engineFilter = QStringLiteral("程序（*.exe）(*.exe);;所有文件（*.*）(*.*)");
#else
const QString engineFilter = QStringLiteral("所有文件（*）(*)");
#endif

QString withSuffix(const QString &fileName, const QString &suffix)
{
    // The suffix is compared case-insensitively, so "net.INP" is kept as it is, while "net"
    // becomes "net.inp" and "net.txt" becomes "net.txt.inp".
    return QFileInfo(fileName).suffix().compare(suffix, Qt::CaseInsensitive) == 0 ? fileName
                                                                                   : fileName + QLatin1Char('.') + suffix;
}

// The levels of the table, one entry per segment (a network's over its tree); none without
// level inputs. Throws StormError when the inputs are refused.
std::optional<ChainLevels> levelsOf(const DetailCalcList &list, const std::optional<ChainLevelInputs> &inputs,
                                    const NetworkInputs &network)
{
    // Without level inputs there are no levels, and the caller works without them: modelOf then
    // passes a null pointer on, and ExportProfileDxf refuses before getting here.
    if (!inputs)
        return std::nullopt;
    // A table whose segments name manholes is treated as a network, and its levels are taken over
    // the tree with the network inputs; any other table counts as a plain chain.
    const ChainLevels levels = hasManholeNames(list) ? ComputeNetworkLevels(list, *inputs, network).levels
                                                     : ComputeChainLevels(list, *inputs);
    // Refused inputs become a StormError, so each caller's catch shows the message with the same
    // 标高 prefix as the findings strip.
    if (!levels.ok)
        throw StormError(QStringLiteral("标高：") + levels.message);
    return levels;
}

// The model of the calculated table under the city's design storm; throws StormError.
SwmmExport::Network modelOf(StormEngine &engine, const DetailDocument &doc)
{
    const DetailCalcList &list = doc.segments();
    DesignStorm::InputTexts texts;
    // The storm is built for the rarest return period in the table. For example, segments at 2, 3
    // and 5 years give a repeat year of 5; an empty list would leave 0.
    double largestP = 0;
    for (const TDetailCalcData &d : list)
        largestP = std::max(largestP, d.D_重现期_y);
    texts.repeatYear = Numbers::formatG(largestP);
    // The duration, step and peak are fixed texts. They are read like user input, so they go
    // through the same checks against the current city.
    texts.duration = QStringLiteral("120");
    texts.step = QStringLiteral("5");
    texts.peak = QStringLiteral("0.4");
    DesignStorm::Input input;
    if (const auto error = DesignStorm::readInput(texts, engine.curCity(), &input))
        throw StormError(error->line());
    DesignStorm::Source source;
    source.province = engine.curProvince();
    source.city = engine.curCity();
    // Each of the three failures throws: an input error from reading, an input error from
    // computing, or a storm that is not ok, which carries its own message.
    const DesignStorm::Outcome storm = DesignStorm::compute(engine, source, input);
    if (storm.inputError)
        throw StormError(storm.inputError->line());
    if (!storm.ok)
        throw StormError(storm.message);
    const std::optional<ChainLevels> levels = levelsOf(list, doc.levels(), doc.network());
    // The model is named "province-city" after the engine's current place, and it uses the
    // engine's pipe materials.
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
    // Stale results are brought up to date before the file dialog. If that fails or is declined,
    // nothing is asked and nothing is written.
    if (!ensureCurrentResults())
        return;
    const QString chosen = Seam::getSaveFileName(window(), QStringLiteral("导出SWMM模型"), QString(), inpFilter);
    if (chosen.trimmed().isEmpty())
        return;
    try {
        QStringList warnings;
        // The model and its lines are built before the file is written, so a StormError from the
        // storm or the levels leaves no file. Warnings appear only after a successful write.
        const QStringList lines = SwmmExport::InputLines(modelOf(m_host.engine, *m_doc), &warnings);
        SwmmExport::WriteInputFile(withSuffix(chosen, QStringLiteral("inp")), lines);
        if (!warnings.isEmpty())
            Seam::information(window(), warnings.join(QLatin1Char('\n')), QStringLiteral("导出SWMM模型"));
    } catch (const StormError &e) {
        Seam::error(window(), Messages::errorText(e));
    }
}

bool DetailPanel::ChooseSwmmEngine(bool confirm)
{
    // This returns false when the host offers no way to keep a choice, when the dialog is
    // cancelled, when the file is not runnable, or when storing it throws.
    if (!m_host.keepSwmmEngine)
        return false;
    // The dialog opens at the current setting, or at no path when the host gives none.
    const QString current = m_host.swmmEngine ? m_host.swmmEngine() : QString();
    const QString chosen = Seam::getOpenFileName(window(), QStringLiteral("选择SWMM计算程序"), current, engineFilter);
    if (chosen.trimmed().isEmpty())
        return false;
    // Only a program the check can start is kept (a path that names none would be passed
    // over by the search in favour of another engine).
    if (ModelCheck::FindEngine(chosen).isEmpty()) {
        Seam::error(window(), QStringLiteral("所选文件不是可以运行的程序：%1").arg(QDir::toNativeSeparators(chosen)));
        return false;
    }
    try {
        m_host.keepSwmmEngine(chosen.trimmed());
    } catch (const StormError &e) {
        Seam::error(window(), Messages::errorText(e));
        return false;
    }
    // RunModelCheck passes false: it goes on with the check itself, so a second message would only
    // interrupt.
    if (confirm)
        Seam::information(window(), QStringLiteral("模型校核将使用SWMM计算程序：%1").arg(QDir::toNativeSeparators(chosen.trimmed())),
                      QStringLiteral("SWMM计算程序"));
    return true;
}

void DetailPanel::RunModelCheck()
{
    const QString named = m_host.swmmEngine ? m_host.swmmEngine() : QString();
    // The engine is looked up before the table is examined, so a missing program is reported even
    // for an empty table.
    QString engine = ModelCheck::FindEngine(named);
    if (engine.isEmpty()) {
        const QString notFound =
            named.trimmed().isEmpty()
                ? QStringLiteral("没有找到SWMM计算程序。")
                : QStringLiteral("没有找到SWMM计算程序：设置中的“%1”不是可以运行的程序。").arg(QDir::toNativeSeparators(named.trimmed()));
        // When the host cannot store a choice, the user only gets the hint and the check ends.
        if (!m_host.keepSwmmEngine) {
            Seam::information(window(), notFound + QStringLiteral("请%1，然后再做模型校核。").arg(ModelCheck::EngineHint()),
                              QStringLiteral("模型校核"));
            return;
        }
        // Offered at once: choosing the program now runs the check with it.
        const QMessageBox::StandardButton answer = Seam::message(
            window(), Seam::Icon::Question, QStringLiteral("模型校核"),
            notFound + QStringLiteral("是否现在选择SWMM计算程序（runswmm 或 swmm5）？\n以后可在右键菜单“SWMM计算程序...”中更改；"
                                      "也可以%1。")
                           .arg(ModelCheck::EngineHint()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // A No, or a choice that fails, ends here without another message; ChooseSwmmEngine has
        // already reported its own errors.
        if (answer != QMessageBox::Yes || !ChooseSwmmEngine(false))
            return;
        // The setting is read again after it has been stored, and the engine is searched for anew
        // from it.
        engine = ModelCheck::FindEngine(m_host.swmmEngine ? m_host.swmmEngine() : QString());
        if (engine.isEmpty())
            return;
    }
    if (m_doc->segments().isEmpty()) {
        Seam::information(window(), DetailFileMessages::nothingToSave());
        return;
    }
    if (!ensureCurrentResults())
        return;
    try {
        // The model is built only after ensureCurrentResults, so its storm and levels match the
        // table as calculated.
        const SwmmExport::Network model = modelOf(m_host.engine, *m_doc);
        ModelCheck::ProcessRunner runner;
        const ModelCheck::Outcome o = ModelCheck::Check(model, engine, runner);
        // A failed run is turned into a StormError so that it shares the error display with the
        // model's own failures.
        if (!o.ok)
            throw StormError(o.message);
        // The findings join the grid and the strip (and the workbook's reviewer's sheet)
        // until the table or the main window's choices change.
        m_doc->setModelCheck(ModelCheck::PlaceOnTable(o.findings, model));
        // Warnings from building the model come first, followed by one line per finding.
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
    // The levels are required before any recalculation. After this check levelsOf either returns
    // levels or throws, so dereferencing them below is covered.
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
        // A network is drawn along the path that PathToOutfall gives from the ordered network with
        // an empty name; a chain is drawn whole.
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
        // The plan needs no levels, but it carries the findings of the rules, computed from the
        // same segments, levels and network that the grid marks.
        WriteDxfFile(withSuffix(chosen, QStringLiteral("dxf")),
                     PlanDxf(DxfPlanOfTable(list, m_doc->network().manholes,
                                            DetailFindings::findingsOf(list, m_doc->levels(), m_doc->network()))));
    } catch (const StormError &e) {
        Seam::error(window(), Messages::errorText(e));
    }
}
