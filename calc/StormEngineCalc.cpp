// The main calculation: inputs, city rules, the formula step with the automatic choice,
// DesignFlow and the calculation book.
#include "calc/CalcSteps.h"
#include "common/Messages.h"
#include "calc/SizeDrainage.h"
#include "calc/StormEngine.h"
#include "calc/StormEngineImpl.h"
#include "catalogue/AutoChoice.h"
#include "catalogue/DataStatus.h"
#include "common/CpuState.h"
#include "common/Numbers.h"
#include "common/StormError.h"

#include <cmath>

using Numbers::formatG;

namespace {
// Every line added to the book ends in CR LF, including the lines built in the formula step.
const QString crlf = QStringLiteral("\r\n");
// The same text names the renamed list entry and the panel caption in noFormulaState, so the two
// always agree.
const QString noFormulaText = QStringLiteral("没有对应的公式");

// Maps an input field to the quantity RangeProblem checks. Both pipe slopes share Slope, and None,
// which no read passes, falls out to Count.
CalcSteps::Quantity quantityOf(CalcField field)
{
    using CalcSteps::Quantity;
    switch (field) {
    case CalcField::RepeatYear: return Quantity::RepeatYear;
    case CalcField::StormTime: return Quantity::Duration;
    case CalcField::FlowK: return Quantity::FlowK;
    case CalcField::FlowArea: return Quantity::AreaM2;
    case CalcField::RunoffCoefficient: return Quantity::RunoffCoefficient;
    case CalcField::PipeNum: return Quantity::Count;
    case CalcField::HengGuanPoDu:
    case CalcField::XuanDiaoGuanPoDu: return Quantity::Slope;
    case CalcField::GouKuan: return Quantity::DitchWidth;
    case CalcField::GouCuCaoXiShu: return Quantity::Roughness;
    case CalcField::BianPoXiShu: return Quantity::SideSlope;
    case CalcField::None: break;
    }
    return Quantity::Count;
}
} // namespace

// Reads the request's texts into the session's record, stopping at the first bad one, then hands
// the record to finish. An input error returns with an empty book, because the book was cleared
// and finish never runs.
CalcOutcome StormEngine::calculate(const CalcRequest &request)
{
    CpuState::clearUpperVectorState();
    d->follow();
    CalcOutcome out;
    TAllData &a = d->all;
    d->book.clear();
    // The formula step reports status, captions, panel and lookup results through this pointer
    // into the local outcome.
    d->outcome = &out;
    d->mode = request.mode;
    d->intensityOnly = false;
    // Mode 4 reads only t1 here, and P as well when formulaOfInputs is set; it takes every other
    // value from the record as it stands.
    const bool outdoorOrRoof = request.mode >= 1 && request.mode <= 3;

    // These defaults cover the modes that never read the pipe count or k: mode 3 skips k, and mode
    // 4 skips both.
    a.A_管道数量 = 1;
    a.A_流量校正系数 = 1;

    // A text that is not a number gives an empty reason; a number out of range gives
    // RangeProblem's text. On failure the target keeps its old value and false stops the caller's
    // chain.
    auto read = [&](const QString &text, const QString &label, CalcField field, double &target) {
        double v = 0;
        const bool number = CalcSteps::ReadCalcValue(text, label, request.city, &v);
        const QString problem = number ? CalcSteps::RangeProblem(quantityOf(field), v) : QString();
        if (!number || !problem.isEmpty()) {
            out.status = CalcOutcome::Status::InputError;
            out.field = field;
            out.balloon = Messages::balloonText(label);
            out.balloonReason = problem;
            return false;
        }
        target = v;
        return true;
    };

    // The label comes from the button caption, so the balloon names the field as the window shows
    // it.
    const QString stormLabel = CalcSteps::LabelFromCaption(request.stormTimeCaption);
    // The duration text is read first in every mode. In modes 1 to 3 it is read again into the
    // duration, so "5" gives t1 = 5 and a duration of 5.
    if (!read(request.stormTime, stormLabel, CalcField::StormTime, a.A_地面集水时间t1))
        return out;
    // The outlet slope is checked before P, so its balloon wins when both are bad.
    if (outdoorOrRoof
        && !read(request.hengGuanPoDu, CalcSteps::LabelFromCaption(request.hengGuanPoDuCaption), CalcField::HengGuanPoDu,
                 a.A_横管坡度))
        return out;
    if (outdoorOrRoof) {
        // The || chain fixes the reporting order: P, F, t, ψ, then the pipe count.
        if (!read(request.repeatYear, QStringLiteral("[重现期P]"), CalcField::RepeatYear, a.A_重现期)
            || !read(request.flowArea, QStringLiteral("[汇水面积F]"), CalcField::FlowArea, a.A_汇水面积)
            || !read(request.stormTime, stormLabel, CalcField::StormTime, a.A_降雨历时)
            || !read(request.runoffCoefficient, QStringLiteral("[综合径流系数ψ]"), CalcField::RunoffCoefficient,
                     a.A_综合径流系数)
            || !read(request.pipeNum, QStringLiteral("[管道数量]"), CalcField::PipeNum, a.A_管道数量))
            return out;
        // The suspended-pipe slope is read only in mode 2.
        if (request.mode == 2
            && !read(request.xuanDiaoGuanPoDu, QStringLiteral("[悬吊管坡度]"), CalcField::XuanDiaoGuanPoDu,
                     a.A_悬吊管坡度))
            return out;
        // k is read in modes 1 and 2; mode 3 keeps the k = 1 set above.
        if (request.mode <= 2
            && !read(request.flowK, QStringLiteral("[流量校正系数k]"), CalcField::FlowK, a.A_流量校正系数))
            return out;
        a.A_管道材质 = request.material;
        // 明沟 is tested first, so a material naming both ditch kinds reads with 明沟 labels, for
        // example "[明沟宽度]".
        const bool open = request.material.contains(QStringLiteral("明沟"));
        if (open || request.material.contains(QStringLiteral("暗沟"))) {
            const QString kind = open ? QStringLiteral("明沟") : QStringLiteral("暗沟");
            if (!read(request.gouKuan, QLatin1Char('[') + kind + QStringLiteral("宽度]"), CalcField::GouKuan,
                      a.A_明沟宽_m)
                || !read(request.gouCuCaoXiShu, QLatin1Char('[') + kind + QStringLiteral("粗糙系数]"),
                         CalcField::GouCuCaoXiShu, a.A_明沟粗糙系数)
                || !read(request.bianPoXiShu, QStringLiteral("[边坡系数]"), CalcField::BianPoXiShu, a.A_明沟边坡系数))
                return out;
            // The typed side slope is still range-checked, but a rectangular ditch computes with
            // 0.
            if (request.material.contains(QStringLiteral("矩形")))
                a.A_明沟边坡系数 = 0;
            // Mode 4 skips this block, so the ditch depth that segmentFlow wrote survives into the
            // calculation.
            a.A_明沟水深_m = 0;
        }
    }

    // Without formulaOfInputs, mode 4 keeps whatever P and duration are already in the record.
    if (request.mode == 4 && request.formulaOfInputs) {
        if (!read(request.repeatYear, QStringLiteral("[重现期P]"), CalcField::RepeatYear, a.A_重现期))
            return out;
        a.A_降雨历时 = a.A_地面集水时间t1;
    }

    // These are set only after every read has passed, so an input error leaves the previous
    // province and city in the record.
    a.A_按内径计算 = request.byInner;
    a.Province = request.province;
    a.City = request.city;
    return d->finish(out, request.showMainOnly);
}

// Runs as mode 4, so designFlow stops after the intensities, and intensityOnly makes a looked-up
// intensity's book name no flow. The same t serves as duration and t1; showBook is forced true
// over finish's false for mode 4.
CalcOutcome StormEngine::calculateIntensity(const QString &province, const QString &city, double P, double t,
                                            bool showMainOnly)
{
    CpuState::clearUpperVectorState();
    d->follow();
    CalcOutcome out;
    TAllData &a = d->all;
    d->book.clear();
    d->outcome = &out;
    d->mode = 4;
    d->intensityOnly = true;
    a.A_管道数量 = 1;
    a.A_流量校正系数 = 1;
    a.Province = province;
    a.City = city;
    a.A_重现期 = P;
    a.A_降雨历时 = t;
    a.A_地面集水时间t1 = t;
    CalcOutcome result = d->finish(out, showMainOnly);
    result.showBook = true;
    return result;
}

// The flag lasts one call only: it is reset on return and on any exception, so later calls of the
// session read tables again.
CalcOutcome StormEngine::calculateFormulaIntensity(const QString &province, const QString &city, double P, double t,
                                                   bool showMainOnly)
{
    d->formulaOnly = true;
    try {
        CalcOutcome out = calculateIntensity(province, city, P, t, showMainOnly);
        d->formulaOnly = false;
        return out;
    } catch (...) {
        d->formulaOnly = false;
        throw;
    }
}

// Zeroing first means a step that sets no intensity, such as a missing formula or a stop, returns
// 0 instead of the last calculation's value. The record is copied after the call.
CalcResult StormEngine::intensity(const IntensityQuery &query)
{
    TAllData &a = d->all;
    a.A_暴雨强度_LSha = 0;
    a.A_暴雨强度_MmMin = 0;
    a.A_暴雨强度_MmH = 0;
    CalcResult result;
    result.outcome = query.formulaOnly
                         ? calculateFormulaIntensity(query.province, query.city, query.P, query.t, query.showMainOnly)
                         : calculateIntensity(query.province, query.city, query.P, query.t, query.showMainOnly);
    result.record = a;
    return result;
}

// The segment's values go straight into the record, and calculate in mode 4 without
// formulaOfInputs reads only t1 over them. Ditch values are overwritten only for a ditch;
// otherwise the earlier ones stay.
CalcResult StormEngine::segmentFlow(const CalcRequest &mainInputs, const SegmentInputs &segment, bool recalculation)
{
    TAllData &a = d->all;
    a.A_是复算 = recalculation;
    a.A_重现期 = segment.P;
    a.A_降雨历时 = segment.t;
    a.A_汇水面积 = segment.areaM2;
    a.A_综合径流系数 = segment.runoff;
    a.A_横管坡度 = segment.slope;
    a.A_管道数量 = 1;
    a.A_管道材质 = segment.material;
    if (segment.ditch) {
        a.A_明沟粗糙系数 = segment.roughness;
        a.A_明沟宽_m = segment.widthM;
        a.A_明沟水深_m = segment.depthM;
        a.A_明沟边坡系数 = segment.sideSlope;
    }
    CalcRequest request = mainInputs;
    request.mode = 4;
    request.formulaOfInputs = false; // the segment's P and t are in place
    CalcResult result;
    result.outcome = calculate(request);
    // F/10000 turns m² into ha. For example, ψ 0.65, q 300 L/(s·ha) and F 500 m² give
    // 0.65·300·500/10000 = 9.75 L/s.
    if (result.outcome.lookedUp) {
        // The tabulated intensity and its flow serve like computed ones (k = 1).
        a.A_暴雨强度_LSha = result.outcome.lookupIntensity;
        a.A_暴雨强度_MmMin = 0;
        a.A_暴雨强度_MmH = 0;
        Numbers::convertIntensity(a.A_暴雨强度_LSha, a.A_暴雨强度_MmMin, a.A_暴雨强度_MmH);
        a.A_总雨水流量_ls = a.A_综合径流系数 * result.outcome.lookupIntensity * a.A_汇水面积 / 10000.0;
    }
    result.record = a;
    return result;
}

// Steps 8 to 13 of the main calculation: the city rules on P, the book, the formula step.
CalcOutcome StormEngine::Impl::finish(CalcOutcome &out, bool showMainOnly)
{
    TAllData &a = all;
    // P is compared exactly, so 1.5 passes. This refusal comes before any book text or formula
    // work.
    if (a.Province == QStringLiteral("甘肃") && a.City == QStringLiteral("平凉")
        && (a.A_重现期 == 1.0 || a.A_重现期 == 4.0)) {
        out.status = CalcOutcome::Status::Refused;
        out.message = Messages::errorText(QStringLiteral("甘肃-平凉的重现期不能为1年或4年"));
        outcome = nullptr;
        return out;
    }

    out.showBook = mode != 4;
    // When the formula step throws, the book written so far is still returned with status Error. A
    // StormError goes through errorTextOnce; another std::exception shows its what() decoded as
    // UTF-8.
    try {
        QString conversion;
        // For 海口 the P is replaced before the book starts, so the formula step, the record and the
        // book all use the converted value. The conversion line follows the heading.
        if (a.Province == QStringLiteral("海南") && a.City == QStringLiteral("海口")) {
            const double given = a.A_重现期;
            a.A_重现期 = CalcSteps::ReturnPeriodPM(given);
            // The book says why its P is not the one typed (the value is the city's rule).
            conversion = CalcSteps::PeriodConversionLine(QStringLiteral("海口市"), given, a.A_重现期);
        }
        book = QStringLiteral("计算过程：") + crlf;
        book.reserve(4096);
        if (!conversion.isEmpty())
            book += conversion + crlf;
        formulaStep(showMainOnly);
    } catch (const StormError &e) {
        out.status = CalcOutcome::Status::Error;
        out.message = Messages::errorTextOnce(e.message());
    } catch (const std::exception &e) {
        out.status = CalcOutcome::Status::Error;
        out.message = Messages::errorText(QString::fromUtf8(e.what()));
    }
    // A Stopped step with no record leaves only the heading, plus any conversion line, in the
    // book; showBook is false.
    out.book = book;
    outcome = nullptr;
    return out;
}

void StormEngine::Impl::formulaStep(bool showMainOnly)
{
    // A city with no autocity row, or a preference for main formulas, computes with the selected
    // list entry. Any other city is dispatched on its calc_type.
    const AutoRow row = queryAutoCity(all.Province, all.City);
    if (!row.found || showMainOnly) {
        // An index outside the list throws here; finish turns it into an Error outcome.
        if (selected < 0 || selected >= entries.size())
            throw StormError(QStringLiteral("List index out of bounds (%1)").arg(selected));
        const int record = entries.at(selected).record;
        if (record < 0 || record >= cityFormulas.size()) {
            // No formula behind the entry: the calculation stops before the book is shown.
            outcome->status = CalcOutcome::Status::Stopped;
            outcome->showBook = false;
            return;
        }
        useCurrent(cityFormulas[record].second);
        buildText();
        designFlow();
        return;
    }
    // calc_type 1 falls back to interpolation, 3 to the table, 5 to a notice line, and 2, 4 and 6
    // to the no-formula state.
    switch (row.calcType) {
    case 1: calcAutoOrInterpolate(); break;
    case 3: calcByTableLookup(); break;
    case 5: calcAutoOrNotice(); break;
    case 2:
    case 4:
    case 6: calcAutoOrNone(); break;
    default: outcome->status = CalcOutcome::Status::Stopped; break; // 0 and above 6: nothing computed
    }
}

// The record becomes the current formula; range variables are evaluated into WorkFormula.
void StormEngine::Impl::useCurrent(TFormulaObject &record)
{
    // current points into the city list unless range variables were evaluated; then it points at
    // workFormula, which the next evaluation or interpolation overwrites.
    current = &record;
    if (FormulaText::EvalRangeVariables(record, workFormula, all.A_重现期, all.A_降雨历时, book))
        current = &workFormula;
}

void StormEngine::Impl::buildText()
{
    // BuildFormulaText writes the display text and the expression into the record.
    TFormulaObject *f = const_cast<TFormulaObject *>(current);
    outcome->captions = FormulaText::BuildFormulaText(*f);
    outcome->captionsValid = true;
}

void StormEngine::Impl::designFlow()
{
    // The value is evaluated at the record's P and duration. Mode 4 stops after the intensities
    // and flows, without header, conditions line or sizing.
    const double value = FormulaText::Evaluate(*current, all.A_重现期, all.A_降雨历时);
    CalcSteps::FillIntensityAndFlows(all, current->Formula_Type, value, mode);
    if (mode == 4)
        return;
    CalcSteps::AppendFormulaHeader(book, *current);
    // A formula used outside its stated conditions (a manual choice) still computes, but the
    // book says so under the conditions.
    const QString unmet = AutoChoice::UnmetConditionText(current->A_condition, all.A_重现期, all.A_降雨历时);
    if (!unmet.isEmpty())
        book += QStringLiteral("      ") + AutoChoice::outOfRangePrefix() + unmet + crlf;
    // Material and riser lookups go through the session's SizingCache, the material by name with
    // the user pipes file, the riser by type and flow.
    const SizeDrainage::Sources sources{
        [this](const QString &name) { return sizing.material(db, userPipesFile, name); },
        [this](const QString &type, double flow) { return sizing.riser(db, type, flow); }};
    SizeDrainage::Run(all, mode, book, measure, sources);
}

bool StormEngine::Impl::chooseFormulaByPt()
{
    // The first record in list order whose condition holds wins. Clearing current first means a
    // failed search leaves no formula.
    current = nullptr;
    for (qsizetype i = 0; i < cityFormulas.size(); ++i) {
        TFormulaObject &record = cityFormulas[i].second;
        if (AutoChoice::ConditionHolds(record.A_condition, all.A_重现期, all.A_降雨历时)) {
            selected = static_cast<int>(i);
            useCurrent(record);
            return true;
        }
    }
    return false;
}

void StormEngine::Impl::renameLastEntry(const QString &text)
{
    // With no entries, nothing is renamed and the selection stays as it was.
    if (entries.isEmpty())
        return;
    entries.last().text = text;
    selected = static_cast<int>(entries.size() - 1);
}

// The state of a city without a formula for this P and t.
void StormEngine::Impl::noFormulaState()
{
    // Clearing the book drops the heading and every earlier line, including any 海口 conversion or
    // query lines, so finish returns an empty book.
    current = nullptr;
    renameLastEntry(noFormulaText);
    outcome->panelPartsVisible = false;
    outcome->panelCaption = noFormulaText;
    outcome->noFormula = true;
    book.clear();
}

void StormEngine::Impl::calcAutoOrNotice()
{
    if (chooseFormulaByPt()) {
        buildText();
        designFlow();
        return;
    }
    // Unlike noFormulaState, this keeps the book and the list entry, adds one line, and leaves the
    // panel untouched with no current formula.
    book += QStringLiteral("[按P-t自动选择]，没有找到合适的公式") + crlf;
    outcome->noFormula = true;
}

void StormEngine::Impl::calcAutoOrNone()
{
    if (chooseFormulaByPt()) {
        buildText();
        designFlow();
        return;
    }
    noFormulaState();
}

void StormEngine::Impl::calcAutoOrInterpolate()
{
    // Records are scanned for an adjacent pair with Pi < P < Pj. With Ps of 2, 5 and 10: P=3 pairs
    // records 0 and 1; P=1 extrapolates from 0 and 1; P=20 from 1 and 2. A P equal to a listed P,
    // or fewer than two records, gives no formula.
    if (!chooseFormulaByPt()) {
        const double P = all.A_重现期;
        book += QStringLiteral("公式重现期没有符合要求的，用插值法确定公式") + crlf;
        // The entry is renamed before interpolation is known to succeed; noFormulaState renames it
        // again on failure.
        renameLastEntry(QStringLiteral("插值法公式 P=%1").arg(formatG(P)));
        const qsizetype n = cityFormulas.size();
        int lower = -1;
        if (n >= 2) {
            for (qsizetype i = 0; i + 1 < n; ++i) {
                const double Pi = AutoChoice::ConditionP(cityFormulas.at(i).second.A_condition);
                const double Pj = AutoChoice::ConditionP(cityFormulas.at(i + 1).second.A_condition);
                if (Pi < P && P < Pj) {
                    lower = static_cast<int>(i);
                    break;
                }
            }
            if (lower < 0) {
                if (P < AutoChoice::ConditionP(cityFormulas.at(0).second.A_condition))
                    lower = 0;
                else if (P > AutoChoice::ConditionP(cityFormulas.at(n - 1).second.A_condition))
                    lower = static_cast<int>(n - 2);
            }
        }
        if (lower < 0) {
            // Neither a pair around P nor a reason to extrapolate: no formula results.
            noFormulaState();
            return;
        }
        AutoChoice::InterpolateFormula(cityFormulas.at(lower).second, cityFormulas.at(lower + 1).second, P,
                                       workFormula);
        // The interpolated formula is used as it is, without range-variable evaluation.
        current = &workFormula;
    }
    buildText();
    designFlow();
}

void StormEngine::Impl::calcByTableLookup()
{
    const double P = all.A_重现期;
    const double t = all.A_降雨历时;
    const AutoRow row = queryAutoCity(all.Province, all.City);
    bool found = false;
    double storm = 0;
    int unitBits = 0;
    // formulaOnly skips the query, so the formula path runs without the two query lines.
    if (row.found && !formulaOnly) {
        db.open(QStringLiteral("SELECT * FROM substorm WHERE autocityid=? and repeatyear=? and stormtime=?"),
                {row.autocityid, static_cast<qint64>(AutoChoice::LookupRowP(P)),
                 static_cast<qint64>(AutoChoice::LookupRowT(t))});
        if (!db.eof()) {
            found = true;
            storm = db.real(QStringLiteral("storm"));
            unitBits = static_cast<int>(db.integer(QStringLiteral("type")));
        }
    }
    const QString queryLine = QStringLiteral("依据重现期P=%1年，降雨历时t=%2分钟进行数据库查询……").arg(formatG(P), formatG(t));
    if (!found) {
        if (!formulaOnly) {
            book += queryLine + crlf;
            book += QStringLiteral("没有在数据库中查询到%1-%2对应暴雨强度,按公式计算").arg(all.Province, all.City) + crlf;
        }
        if (!chooseFormulaByPt()) {
            noFormulaState();
            return;
        }
        buildText();
        designFlow();
        return;
    }
    double q = storm;
    // mm/min is divided by 0.006, so 1.8 gives 300 L/(s·ha). mm/h is also divided by 60, so 108
    // gives 300. Any other unit is taken as L/(s·ha).
    switch (FormulaTypeBits::unitOf(unitBits)) {
    case FormulaTypeBits::Unit::MmH: q = storm / 0.006 / 60; break;
    case FormulaTypeBits::Unit::MmMin: q = storm / 0.006; break;
    default: break;
    }
    book += queryLine + crlf;
    book += AutoChoice::LookupRowLines(P, t);
    book += QStringLiteral("在数据库中查询到%1-%2暴雨强度：%3 (L/s.ha)").arg(all.Province, all.City, formatG(q)) + crlf;
    current = nullptr;
    // The first entry's record only supplies the source, status and area lines; the intensity
    // comes from the table.
    if (!entries.isEmpty() && entries.first().record >= 0) {
        current = &cityFormulas.at(entries.first().record).second;
        if (!current->A_source.trimmed().isEmpty())
            book += QStringLiteral("数据出处：") + current->A_source + crlf;
        if (!DataStatus::bookLine(current->A_status).isEmpty())
            book += DataStatus::bookLine(current->A_status) + crlf;
        if (!current->A_Area.trimmed().isEmpty())
            book += QStringLiteral("适用地区：") + current->A_Area + crlf;
    }
    // Only the intensity-only call writes a book without a flow; the main calculation and segments
    // also get the flow.
    if (intensityOnly)
        CalcSteps::WriteLookupIntensityBook(book, all, q, measure);
    else
        CalcSteps::WriteLookupFlowBook(book, all, q, measure);
    outcome->lookupIntensity = q;
    outcome->lookedUp = true;
    // The panel hides its parts and shows q alone, and the last entry marks the table as the
    // source.
    renameLastEntry(QStringLiteral("直接查表"));
    outcome->panelPartsVisible = false;
    outcome->panelCaption = QStringLiteral("q = %1 (L/s.ha)").arg(formatG(q));
}
