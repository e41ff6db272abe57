// The toolbar of the detail panel: input, save, load, initial calculation, export and
// recalculation, dispatched by the button's tag.
#include "detail/ExcelExport.h"
#include "detail/gui/DetailPanel.h"

#include "detail/DetailFindings.h"
#include "hydraulics/PipeCatalogue.h"
#include "common/StormError.h"
#include "common/gui/Seam.h"
#include "common/Messages.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QUrl>

namespace {

const QString txtFilter = QStringLiteral("文本文件（*.txt）(*.txt);;文本文件（*.*）(*.*)");
const QString openFilter = QStringLiteral("文本文件（*.txt）(*.txt);;  所有文件（*.*）(*.*)");
const QString xlsxFilter = QStringLiteral("EXCEL表格文件（*.xlsx）(*.xlsx);;所有文件（*.*）(*.*)");

QString failureText(const StormError &e)
{
    return Messages::errorText(e);
}

} // namespace

void DetailPanel::btn_XiangSuan1Click(int tag)
{
    switch (tag) {
    case 1:
        AddDetailRow();
        break;
    case 2:
        SaveDetailData();
        break;
    case 3:
        LoadDetailData();
        break;
    case 4:
        m_recalculation = false;
        CalcDetail();
        break;
    case 5:
        ExportDetailBook();
        break;
    case 6:
        m_recalculation = true;
        CalcDetail();
        break;
    default:
        break;
    }
}

void DetailPanel::CalcDetail()
{
    const DetailTableState before = tableState();
    runCalcDetail();
    // A calculation stopped part-way changed the rows before the stop: undoable as well.
    recordChange(before, m_recalculation ? DetailUndoTexts::recalc() : DetailUndoTexts::initial());
}

void DetailPanel::runCalcDetail()
{
    StormEngine &engine = m_host.engine;
    const DetailCalcOutcome outcome = m_doc->runCalculation(engine, mainInputs(), m_recalculation);
    if ((outcome.status == DetailCalcOutcome::Status::Stopped || outcome.status == DetailCalcOutcome::Status::Error)
        && !outcome.message.isEmpty())
        Seam::error(window(), outcome.message);
    // The rows computed before a stop show their new values too.
    m_doc->showCalculation(outcome);
    if (m_host.calculated)
        m_host.calculated(outcome);
}

bool DetailPanel::SaveDetailData()
{
    if (m_doc->segments().isEmpty()) {
        Seam::information(window(), DetailFileMessages::nothingToSave());
        return false;
    }
    if (!ensureCurrentResults())
        return false;
    const QString chosen = Seam::getSaveFileName(window(), QStringLiteral("保存数据"),
                                                 ProposedDetailFileName(QDate::currentDate()), txtFilter);
    if (chosen.trimmed().isEmpty())
        return false;
    const DetailFileSettings settings = fileSettings();
    try {
        // The table as saved: closing asks nothing until it changes again.
        m_doc->saveDataFile(ForceTxtExtension(chosen), settings);
    } catch (const StormError &e) {
        Seam::error(window(), failureText(e));
        return false;
    }
    return true;
}

bool DetailPanel::SaveDetailDataAs130()
{
    if (m_doc->segments().isEmpty()) {
        Seam::information(window(), DetailFileMessages::nothingToSave());
        return false;
    }
    if (!ensureCurrentResults())
        return false;
    const QString chosen = Seam::getSaveFileName(window(), QStringLiteral("另存为1.30格式"),
                                                 ProposedDetailFileName(QDate::currentDate()), txtFilter);
    if (chosen.trimmed().isEmpty())
        return false;
    QString leftOut;
    try {
        leftOut = ::SaveDetailDataAs130(ForceTxtExtension(chosen), fileSettings(), m_doc->segments(), m_doc->levels());
    } catch (const StormError &e) {
        Seam::error(window(), failureText(e));
        return false;
    }
    if (!leftOut.isEmpty())
        Seam::information(window(), leftOut);
    return true;
}

void DetailPanel::LoadDetailData()
{
    // Loading and the recalculation it runs are one step.
    const DetailTableState before = m_doc->beginStep();
    const bool loaded = loadDetailFile();
    m_doc->endStep(before, DetailUndoTexts::load());
    if (loaded)
        m_doc->setClean();
}

bool DetailPanel::loadDetailFile()
{
    if (!m_doc->segments().isEmpty()) {
        const QMessageBox::StandardButton answer =
            Seam::message(window(), Seam::Icon::Question, QStringLiteral("询问"), DetailFileMessages::loadQuestion(),
                          QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer != QMessageBox::Ok)
            return false;
    }
    const QString path = Seam::getOpenFileName(window(), QStringLiteral("载入数据"), QString(), openFilter);
    if (path.trimmed().isEmpty() || !QFileInfo(path).isFile())
        return false;

    DetailFileLoad load;
    try {
        load = ::LoadDetailData(path);
    } catch (const StormError &e) {
        // A damaged file leaves the table as it was.
        Seam::error(window(), failureText(e));
        return false;
    }
    if (!load.isDetailFile) {
        Seam::error(window(), DetailFileMessages::notDetailFile());
        return false;
    }

    // A city the catalogue gives per zone is settled before anything changes: without a
    // zone the file is not loaded.
    if (load.content.settings && m_host.settlePlace && !m_host.settlePlace(*load.content.settings)) {
        Seam::information(window(), DetailFileMessages::notLoadedWithoutZone(path, load.content.settings->province,
                                                                            load.content.settings->city));
        return false;
    }

    // The table is emptied; the totals keep their texts until the calculation.
    m_doc->takeFileContent(load.content, m_host.restoreSettings);

    // Intensities and flows follow the formulas of the loaded city; the stored diameters,
    // depths and slopes stay.
    m_recalculation = true;
    CalcDetail();
    Seam::information(window(), DetailFileMessages::loaded());
    return true;
}

DetailBookPlan DetailPanel::bookPlan() const
{
    const DetailCalcList &segments = m_doc->segments();
    DetailBookPlan plan = PlanDetailBook(m_doc->grid(), bookHeading(), segments);
    SetDetailBookLevels(plan, m_doc->chainLevels(), segments);
    SetDetailBookFindings(plan, DetailFindings::findingsOf(segments, m_doc->levels(), m_doc->network()), segments);
    SetDetailBookModelCheck(plan, m_doc->modelCheck(), segments);
    return plan;
}

void DetailPanel::ExportDetailBook()
{
    DetailBookPlan plan = bookPlan();
    if (!plan.notice.isEmpty()) {
        Seam::information(window(), plan.notice);
        return;
    }
    // Never a heading of one city over the numbers of another: stale results are
    // recalculated first, or nothing is written.
    if (resultsState() == DetailResults::Stale) {
        if (!ensureCurrentResults())
            return;
        plan = bookPlan();
        if (!plan.notice.isEmpty()) {
            Seam::information(window(), plan.notice);
            return;
        }
    }
    const QString chosen = Seam::getSaveFileName(window(), QStringLiteral("输出结果"), plan.proposedName, xlsxFilter);
    if (chosen.trimmed().isEmpty())
        return;
    const QString target = ForceXlsxExtension(chosen);
    // A workbook of that name goes to the trash first; one that is open elsewhere cannot.
    if (QFileInfo::exists(target) && !QFile::moveToTrash(target)) {
        Seam::error(window(), DetailBookMessages::targetBusy());
        return;
    }
    try {
        WriteDetailBook(target, plan);
    } catch (const StormError &e) {
        Seam::error(window(), failureText(e));
        return;
    }
    Seam::openUrl(QUrl::fromLocalFile(target));
}
