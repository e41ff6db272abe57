#include "detail/CalcDetail.h"
#include "calc/StormEngine.h"
#include "detail/DetailNetwork.h"
#include "common/Messages.h"

#include "calc/CalcSteps.h"
#include "catalogue/AutoChoice.h"
#include "hydraulics/Hydraulics.h"
#include "common/CpuState.h"
#include "common/Numbers.h"
#include "common/StormError.h"

#include <cmath>

namespace {

// A division of the chain whose divisor is 0: the fault is said in words that name the
// fields the divisor comes from and what could not be computed (`what`).
double divide(double a, double b, const QString &what)
{
    if (b == 0.0)
        throw StormError(what);
    return a / b;
}

// The areas a segment's average coefficient and unit flow divide by.
QString noAreaText(const QString &result)
{
    return QStringLiteral("[本段汇水面积]、转输面积和[支管汇水面积]之和为0，算不出") + result
           + QStringLiteral("，请检查汇水面积");
}

QString ditchDepthMessage(const QString &number)
{
    return QStringLiteral("管段\"") + number + QStringLiteral("\"有效水深大于100m，") + QStringLiteral("\r\n")
           + QStringLiteral("请增加沟宽或者更换管材！");
}

QString storedDepthMessage(const QString &number)
{
    return QStringLiteral("在管段\"%1\"发现错误有效水深，请检查或先初算").arg(number);
}

QString sectionMessage(const QString &number)
{
    return QStringLiteral("管段\"%1\"的沟渠断面算不出流速和排水能力，请检查沟宽、边坡系数、粗糙系数和坡度！").arg(number);
}

QString diameterMessage(const QString &number)
{
    return QStringLiteral("管段\"") + number + QStringLiteral("\"流量超出了所选管材的管径上限，") + QStringLiteral("\r\n")
           + QStringLiteral("请增加坡度或者更换管材！");
}

// A segment value the chain cannot use, with the balloon of its field in the segment dialog.
QString segmentValueMessage(const QString &number, const QString &label)
{
    return QStringLiteral("管段\"%1\"数据有误：").arg(number) + Messages::balloonText(label);
}

// An error met while computing a segment: "管段"n"出错：" and the error's own text, whose
// own "出错：" (the evaluator's messages carry one) is not repeated.
QString segmentErrorMessage(const QString &number, const QString &message)
{
    return QStringLiteral("管段\"%1\"").arg(number) + Messages::errorText(Messages::withoutErrorPrefix(message));
}

// The first input of a segment that no flow can come from: a negative length, area,
// runoff coefficient or flow (or one that is no number). Empty when all can be used.
QString negativeInputLabel(const TDetailCalcData &s)
{
    const std::pair<double, const char16_t *> values[] = {
        {s.D_管段长度_m, u"[管段长度]"},         {s.D_本段汇水面积_ha, u"[本段汇水面积]"},
        {s.D_本段径流系数, u"[本段径流系数]"},   {s.D_支管汇水面积_ha, u"[支管汇水面积]"},
        {s.D_支管径流系数, u"[支管径流系数]"},   {s.D_支管设计流量_ls, u"[支管设计流量]"},
        {s.D_附加流量_ls, u"[附加流量]"},
    };
    for (const auto &[value, label] : values) {
        if (!(value >= 0))
            return QString::fromUtf16(label);
    }
    return {};
}

// The first value the segment's own calculation and sizing cannot use: a return period
// that is not above 0, a negative slope, and for a ditch a roughness that is not above 0 or
// a negative width or side slope. Empty when all can be used.
QString unusableSizingLabel(const TDetailCalcData &s, bool ditch)
{
    if (!(s.D_重现期_y > 0))
        return QStringLiteral("[重现期]");
    if (!(s.D_坡度千分之 >= 0))
        return QStringLiteral("[坡度]");
    if (ditch) {
        if (!(s.D_粗糙系数 > 0) || !std::isfinite(s.D_粗糙系数))
            return QStringLiteral("[粗糙系数]");
        if (!(s.D_沟底宽_m >= 0))
            return QStringLiteral("[明沟底宽]");
        if (!(s.D_沟边坡系数 >= 0))
            return QStringLiteral("[边坡系数]");
    }
    return {};
}

// Why a segment's flow calculation gave no intensity, in the words the main window uses.
QString noIntensityReason(const CalcOutcome &o)
{
    switch (o.status) {
    case CalcOutcome::Status::InputError: return o.balloon;
    case CalcOutcome::Status::Refused:
    case CalcOutcome::Status::Error: return o.message;
    case CalcOutcome::Status::Stopped: return QStringLiteral("没有选择公式");
    case CalcOutcome::Status::Ok: break;
    }
    if (o.noFormula)
        return o.panelCaption.isEmpty() ? QStringLiteral("[按P-t自动选择]，没有找到合适的公式") : o.panelCaption;
    return {};
}

// The formula the segment's intensity came from: the one evaluated, or the table read.
DetailSegmentFormula segmentFormula(const StormEngine &engine, const CalcOutcome &o)
{
    DetailSegmentFormula f;
    const TFormulaObject *formula = engine.currentFormula();
    if (formula)
        f.source = formula->A_source.trimmed();
    if (o.lookedUp)
        f.display = QStringLiteral("直接查表");
    else if (formula)
        f.display = formula->A_显示公式;
    return f;
}

// The first nominal diameter of the material's series that is at least `nominal`; 0 when none.
double SeriesDiameterAtLeast(const PipeMaterial &material, double nominal)
{
    for (const QString &text : material.nominal) {
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        if (ok && d >= nominal)
            return d;
    }
    return 0;
}

// A pipe not smaller than the largest pipe arriving at its upstream manhole: the sized
// result, or the first diameter of its series at least that large, with a note.
PipeResult NotSmallerThanArriving(const DetailCalcList &list, const NetworkOrder &net, int index, const PipeResult &sized,
                                  const PipeMaterialSource &materials, const QString &material, bool byInner,
                                  QStringList &notes)
{
    double largest = 0;
    int from = -1;
    for (int j : net.arriving.at(index)) {
        const TDetailCalcData &up = list.at(j);
        if (IsDitch(up.D_管道材质.trimmed()))
            continue;
        if (up.D_管径mm > largest) {
            largest = up.D_管径mm;
            from = j;
        }
    }
    if (from < 0 || !(sized.nominal < largest))
        return sized;
    const double nominal = SeriesDiameterAtLeast(materials(material), largest);
    if (nominal <= 0)
        return sized;
    const TDetailCalcData &s = list.at(index);
    PipeResult raised = CapacityOfDiameter(materials, material, byInner, nominal, 1.0, s.D_坡度千分之);
    if (!raised.success)
        return sized;
    notes << QStringLiteral("管段%1：按流量为%2%3，不小于上游来管%4（%5%6），取%7%8")
                 .arg(SegmentNumberOf(list, index), sized.prefix, Numbers::formatG(sized.nominal),
                      SegmentNumberOf(list, from), list.at(from).D_管径前缀, Numbers::formatG(largest), raised.prefix,
                      Numbers::formatG(raised.nominal));
    return raised;
}

} // namespace

PipeMaterialSource ChainMaterialSource(StormEngine &engine)
{
    return CachedMaterialSource(CatalogueMaterialSource(engine.db(), engine.userPipesFile()));
}

DetailCalcOutcome CalcDetail(StormEngine &engine, DetailCalcList &list, CalcRequest mainInputs, bool recalculation,
                             const PipeMaterialSource &materials)
{
    return CalcDetail(engine, list, std::move(mainInputs), recalculation, materials, NetworkInputs{});
}

DetailCalcOutcome CalcDetail(StormEngine &engine, DetailCalcList &list, CalcRequest mainInputs, bool recalculation,
                             const PipeMaterialSource &materials, const NetworkInputs &network)
{
    DetailCalcOutcome out;
    if (list.isEmpty())
        return out;
    const int n = static_cast<int>(list.size());
    // The order of the calculation; a network that is no tree draining to one outfall is
    // refused before anything changes.
    const NetworkOrder net = OrderNetwork(list);
    if (!net.ok) {
        out.status = DetailCalcOutcome::Status::Error;
        out.message = Messages::errorText(net.message);
        return out;
    }
    out.order = net.order;
    const bool areaSum = network.method == NetworkFlowMethod::AreaSum;
    const bool notSmaller = NotSmallerApplies(list, network);
    auto numberOf = [&list](int index) { return SegmentNumberOf(list, index); };
    mainInputs.mode = 4;
    mainInputs.formulaOfInputs = false; // each segment's P and t are put in place below

    // Inputs that would carry negative areas or flows down the chain refuse it before
    // anything changes, naming the first segment that holds one.
    for (int i = 0; i < n; ++i) {
        const QString label = negativeInputLabel(list.at(i));
        if (!label.isEmpty()) {
            out.status = DetailCalcOutcome::Status::Stopped;
            out.failedRow = i;
            out.message = segmentValueMessage(numberOf(i), label);
            return out;
        }
    }

    int current = -1;     // the segment being computed, for an error on the way
    bool inChain = false; // whether the chain itself (step 9) has begun
    try {
        // 2-4. Totals and transferred areas.
        double totalLength = 0;
        double totalArea = 0;
        for (const TDetailCalcData &s : std::as_const(list)) {
            totalLength += s.D_管段长度_m;
            totalArea += s.D_本段汇水面积_ha + s.D_支管汇水面积_ha;
        }
        out.totalLength = Numbers::formatDecimals(2, totalLength);
        // Each segment receives everything drained by the segments arriving at it; the own
        // areas and ψ·F upstream (面积叠加) are summed the same way.
        QList<double> ownArea(n, 0.0); // Σ F of this segment and everything upstream
        QList<double> ownPsiF(n, 0.0); // Σ ψ·F of the same
        QList<double> extraFlows(n, 0.0); // Σ additional and branch flows of the same
        for (int i : net.order) {
            double ft = 0;
            double f = list.at(i).D_本段汇水面积_ha;
            double psiF = list.at(i).D_本段径流系数 * list.at(i).D_本段汇水面积_ha;
            double extra = list.at(i).D_附加流量_ls + (list.at(i).D_支管汇水面积_ha > 0 ? list.at(i).D_支管设计流量_ls : 0.0);
            for (int j : net.arriving.at(i)) {
                const TDetailCalcData &up = list.at(j);
                ft += up.D_本段汇水面积_ha + up.D_转输汇水面积_ha + up.D_支管汇水面积_ha;
                f += ownArea.at(j);
                psiF += ownPsiF.at(j);
                extra += extraFlows.at(j);
            }
            list[i].D_转输汇水面积_ha = ft;
            ownArea[i] = f;
            ownPsiF[i] = psiF;
            extraFlows[i] = extra;
        }
        out.totalArea = Numbers::formatDecimals(4, totalArea);
        out.totalsWritten = true;

        // 5-6. Default slope and fall. A segment without a slope takes the default slope,
        // which must then be a number above 0; the field is named by its caption.
        for (int i = 0; i < n; ++i) {
            TDetailCalcData &s = list[i];
            if (std::fabs(s.D_坡度千分之) < 1e-12) {
                double slope = 0;
                const QString label = CalcSteps::LabelFromCaption(mainInputs.hengGuanPoDuCaption);
                if (!CalcSteps::ReadCalcValue(mainInputs.hengGuanPoDu, label, mainInputs.city, &slope)) {
                    out.status = DetailCalcOutcome::Status::Error;
                    out.failedRow = i;
                    out.message = segmentValueMessage(numberOf(i), label);
                    return out;
                }
                s.D_坡度千分之 = slope;
            }
            s.D_管道坡降_m = s.D_坡度千分之 * s.D_管段长度_m / 1000.0;
        }

        // 7. Average runoff coefficient; the first segment counts its own branch too.
        // At a source (the chain's first segment) the own branch counts too; further down the
        // averages of the arriving segments are weighted by the areas they drain.
        for (int i : net.order) {
            current = i;
            TDetailCalcData &s = list[i];
            if (net.arriving.at(i).isEmpty()) {
                s.D_综合径流系数 = s.D_支管汇水面积_ha > 0
                                       ? divide(s.D_本段径流系数 * s.D_本段汇水面积_ha + s.D_支管径流系数 * s.D_支管汇水面积_ha,
                                                s.D_本段汇水面积_ha + s.D_支管汇水面积_ha, noAreaText(QStringLiteral("平均径流系数")))
                                       : s.D_本段径流系数;
                continue;
            }
            double upstream = 0;
            for (int j : net.arriving.at(i)) {
                const TDetailCalcData &up = list.at(j);
                upstream += up.D_综合径流系数 * (up.D_本段汇水面积_ha + up.D_转输汇水面积_ha + up.D_支管汇水面积_ha);
            }
            s.D_综合径流系数 = divide(s.D_本段径流系数 * s.D_本段汇水面积_ha + upstream
                                          + s.D_支管径流系数 * s.D_支管汇水面积_ha,
                                      s.D_本段汇水面积_ha + s.D_转输汇水面积_ha + s.D_支管汇水面积_ha,
                                      noAreaText(QStringLiteral("平均径流系数")));
        }

        // 8. The first time of concentration is t1 as the field holds it now.
        double t1 = 0;
        const QString t1Label = CalcSteps::LabelFromCaption(mainInputs.stormTimeCaption);
        if (!CalcSteps::ReadCalcValue(mainInputs.stormTime, t1Label, mainInputs.city, &t1)) {
            out.status = DetailCalcOutcome::Status::Stopped;
            out.failedRow = 0;
            out.message = QStringLiteral("管段\"%1\"没有计算出暴雨强度：").arg(numberOf(net.order.first()))
                          + Messages::balloonText(t1Label);
            return out;
        }

        // 9. The segments from the sources down.
        current = -1;
        inChain = true;
        for (int i : net.order) {
            current = i;
            TDetailCalcData &s = list[i];
            // The time of concentration at the upstream manhole: t1 at a source, else the
            // longest of upstream time + flow time over the segments arriving there.
            if (net.arriving.at(i).isEmpty()) {
                s.D_汇流时间_min = t1;
            } else {
                const int from = TimeSettingSegment(list, net, i);
                s.D_汇流时间_min = list.at(from).D_汇流时间_min + list.at(from).D_管内时间_min;
            }
            const QString number = numberOf(i); // grid row i + 1
            const QString material = s.D_管道材质.trimmed();
            const bool ditch = IsDitch(material);
            if (const QString label = unusableSizingLabel(s, ditch); !label.isEmpty()) {
                out.status = DetailCalcOutcome::Status::Stopped;
                out.failedRow = i;
                out.message = segmentValueMessage(number, label);
                return out;
            }
            s.D_设计流量_ls = 0;
            SegmentInputs segment;
            segment.P = s.D_重现期_y;
            segment.t = s.D_汇流时间_min;
            segment.areaM2 = (areaSum ? ownArea.at(i) : s.D_本段汇水面积_ha) * 10000.0;
            segment.runoff = areaSum ? (ownArea.at(i) > 0 ? ownPsiF.at(i) / ownArea.at(i) : 0.0) : s.D_本段径流系数;
            segment.slope = s.D_坡度千分之;
            segment.material = material;
            segment.ditch = ditch;
            segment.roughness = s.D_粗糙系数;
            segment.widthM = s.D_沟底宽_m;
            segment.depthM = s.D_沟深度_m;
            segment.sideSlope = s.D_沟边坡系数;

            const CalcResult flow = engine.segmentFlow(mainInputs, segment, recalculation);
            const CalcOutcome &o = flow.outcome;
            const TAllData &a = flow.record;
            CpuState::clearUpperVectorState();
            if (o.status == CalcOutcome::Status::Error) {
                // The formula failed with this segment's values: they are named with it.
                out.status = DetailCalcOutcome::Status::Stopped;
                out.failedRow = i;
                out.message = segmentErrorMessage(number, o.message)
                              + QStringLiteral("（暴雨强度按[重现期]P=%1年、降雨历时t=%2分钟计算）")
                                    .arg(Numbers::formatG(s.D_重现期_y), Numbers::formatG(s.D_汇流时间_min));
                return out;
            }
            const QString reason = noIntensityReason(o);
            if (!reason.isEmpty()) {
                out.status = DetailCalcOutcome::Status::Stopped;
                out.failedRow = i;
                out.message = QStringLiteral("管段\"%1\"没有计算出暴雨强度：").arg(number) + reason;
                return out;
            }
            s.D_暴雨强度_lsha = a.A_暴雨强度_LSha;
            out.formulas.append(segmentFormula(engine, o));

            double Q = 0;
            if (areaSum) {
                Q = a.A_总雨水流量_ls + extraFlows.at(i);
            } else {
                for (int j : net.arriving.at(i))
                    Q += list.at(j).D_设计流量_ls;
                Q = Q + a.A_总雨水流量_ls + s.D_附加流量_ls;
                if (s.D_支管汇水面积_ha > 0)
                    Q += s.D_支管设计流量_ls;
            }
            s.D_设计流量_ls = Q;
            s.D_单位流量lsha = divide(Q, s.D_支管汇水面积_ha + s.D_本段汇水面积_ha + s.D_转输汇水面积_ha,
                                      noAreaText(QStringLiteral("单位流量")));
            double ls = Q;
            double m3s = 0;
            double m3h = 0;
            Numbers::convertFlow(ls, m3s, m3h);

            double velocity = 0;
            double capacityLs = 0;
            if (ditch) {
                const bool open = IsOpenDitch(material);
                double depth = s.D_沟深度_m;
                if (!recalculation) {
                    const DitchResult r = DitchDepthForFlow(open, s.D_沟边坡系数, s.D_坡度千分之 / 1000.0, s.D_粗糙系数,
                                                            s.D_沟底宽_m, Q);
                    if (!r.success) {
                        out.status = DetailCalcOutcome::Status::Stopped;
                        out.failedRow = i;
                        out.message = ditchDepthMessage(number);
                        return out;
                    }
                    depth = r.depth;
                    velocity = r.velocity;
                    capacityLs = r.flow;
                } else {
                    // A depth that is not above zero (0, negative, not a number) carries
                    // nothing: the recalculation stops with the depth message rather than
                    // giving a capacity from a negative section.
                    if (!(depth > 0)) {
                        out.status = DetailCalcOutcome::Status::Stopped;
                        out.failedRow = i;
                        out.message = storedDepthMessage(number);
                        return out;
                    }
                    const SectionResult r = DitchSection(open, s.D_沟边坡系数, s.D_坡度千分之 / 1000.0, s.D_粗糙系数, depth,
                                                         s.D_沟底宽_m);
                    // A section without a finite velocity above 0 (no width and no side slope,
                    // values beyond the range of numbers) carries nothing that can be shown.
                    if (!(r.velocity > 0) || !std::isfinite(r.velocity) || !std::isfinite(r.flow)) {
                        out.status = DetailCalcOutcome::Status::Stopped;
                        out.failedRow = i;
                        out.message = sectionMessage(number);
                        return out;
                    }
                    double cls = 0;
                    double cm3s = r.flow;
                    double cm3h = 0;
                    Numbers::convertFlow(cls, cm3s, cm3h);
                    velocity = r.velocity;
                    capacityLs = cls;
                }
                s.D_管径前缀.clear();
                s.D_沟深度_m = depth;
                s.D_流速_ms = velocity;
                s.D_排水能力_ls = capacityLs;
            } else {
                const PipeResult r = recalculation
                                         ? CapacityOfDiameter(materials, material, a.A_按内径计算, s.D_管径mm, 1.0,
                                                              s.D_坡度千分之)
                                         : SelectDiameter(materials, material, a.A_按内径计算, m3s, 1.0, s.D_坡度千分之);
                if (!r.success) {
                    out.status = DetailCalcOutcome::Status::Stopped;
                    out.failedRow = i;
                    // A material without a usable roughness or without diameters is named
                    // with its field rather than taken for a flow beyond the largest pipe.
                    const QString problem = PipeMaterialProblem(materials(material));
                    out.message = problem.isEmpty() ? diameterMessage(number)
                                                    : QStringLiteral("管段\"%1\"：").arg(number) + problem;
                    return out;
                }
                PipeResult sized = r;
                if (notSmaller && !recalculation)
                    sized = NotSmallerThanArriving(list, net, i, r, materials, material, a.A_按内径计算, out.notes);
                s.D_管径前缀 = sized.prefix;
                s.D_管径mm = recalculation ? s.D_管径mm : sized.nominal;
                s.D_内径mm = sized.calcDiameter;
                s.D_流速_ms = sized.velocity;
                s.D_排水能力_ls = sized.flow * 1000.0;
                velocity = sized.velocity;
            }

            s.D_管内时间_min =
                divide(s.D_管段长度_m, velocity, QStringLiteral("流速为0，算不出管内时间，请检查[坡度]")) / 60.0;
        }
        out.status = DetailCalcOutcome::Status::Done;
    } catch (const StormError &e) {
        if (current >= 0 && inChain) {
            // Inside the chain: the segment is named and the rows above show their results.
            out.status = DetailCalcOutcome::Status::Stopped;
            out.failedRow = current;
            out.message = segmentErrorMessage(numberOf(current), e.message());
        } else if (current >= 0) {
            // In the sums before the chain: the segment is named, nothing is shown as computed.
            out.status = DetailCalcOutcome::Status::Error;
            out.failedRow = current;
            out.message = segmentErrorMessage(numberOf(current), e.message());
        } else {
            out.status = DetailCalcOutcome::Status::Error;
            out.message = Messages::errorText(e);
        }
    }
    return out;
}
