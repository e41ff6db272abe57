/*
 * Decides whether the computed columns still match what is on screen. ResultsState first looks for
 * any computed value, then needs a stamp whose segments equal the list and whose basis matches the
 * current inputs. SameResultsBasis compares only the choices results depend on, leaving out
 * repeatYear and material. It compares the default slope only when some segment has slope 0. The
 * file also lists the computed grid columns and the texts shown while results are stale.
 */
#include "detail/DetailStale.h"

#include "common/Numbers.h"

#include <cmath>

namespace {

bool nonZero(double v)
{
    return std::fabs(v) > 1e-12;
}

// Two texts of one number field: equal as numbers when both read as one, else as texts.
bool sameValue(const QString &a, const QString &b)
{
    double x = 0;
    double y = 0;
    // "2" and "2.0" match when both parse as numbers; any text that does not parse falls back to
    // comparing the trimmed strings.
    if (Numbers::parseNumber(a.trimmed(), &x) && Numbers::parseNumber(b.trimmed(), &y))
        return x == y;
    return a.trimmed() == b.trimmed();
}

bool hasZeroSlope(const DetailCalcList &list)
{
    for (const TDetailCalcData &s : list) {
        if (std::fabs(s.D_坡度千分之) < 1e-12)
            return true;
    }
    return false;
}

} // namespace

bool SameResultsBasis(const DetailCalcBasis &then, const DetailCalcBasis &now, const DetailCalcList &list)
{
    return then.province == now.province && then.city == now.city && then.formulaChoice == now.formulaChoice
           && then.showMainOnly == now.showMainOnly && then.byInner == now.byInner
           && sameValue(then.stormTime, now.stormTime)
           && (!hasZeroSlope(list) || sameValue(then.defaultSlope, now.defaultSlope));
}

DetailCalcBasis BasisOfInputs(const CalcRequest &inputs, const QString &formulaChoice)
{
    DetailCalcBasis b;
    b.province = inputs.province.trimmed();
    b.city = inputs.city.trimmed();
    b.formulaChoice = formulaChoice;
    b.showMainOnly = inputs.showMainOnly;
    b.repeatYear = inputs.repeatYear.trimmed();
    b.stormTime = inputs.stormTime.trimmed();
    b.material = inputs.material.trimmed();
    b.defaultSlope = inputs.hengGuanPoDu.trimmed();
    b.byInner = inputs.byInner;
    return b;
}

bool HasComputedResults(const DetailCalcList &list)
{
    for (const TDetailCalcData &s : list) {
        // Only fields the calculation writes are tested, so a table holding nothing but entered
        // data reads as None.
        if (nonZero(s.D_汇流时间_min) || nonZero(s.D_管内时间_min) || nonZero(s.D_暴雨强度_lsha)
            || nonZero(s.D_设计流量_ls) || nonZero(s.D_流速_ms) || nonZero(s.D_排水能力_ls))
            return true;
    }
    return false;
}

DetailResults ResultsState(const std::optional<DetailCalcStamp> &stamp, const DetailCalcBasis &now,
                           const DetailCalcList &list)
{
    if (!HasComputedResults(list))
        return DetailResults::None;
    // A missing stamp, or stamped segments that differ from the list, gives Stale even when the
    // basis matches.
    if (stamp && stamp->segments == list && SameResultsBasis(stamp->basis, now, list))
        return DetailResults::Current;
    return DetailResults::Stale;
}

bool IsComputedColumn(int column)
{
    switch (column) {
    case 4:  // 降雨历时
    case 5:  // 管内时间
    case 10: // 转输面积
    case 12: // 暴雨强度
    case 13: // 平均径流系数
    case 14: // 单位流量
    case 16: // 设计流量
    case 18: // 管径
    case 19: // 内径 | 沟W×H
    case 21: // 流速
    case 22: // 排水能力
    case 23: // 管道坡降
        return true;
    default:
        return false;
    }
}

namespace DetailStaleTexts {

QString note()
{
    return QStringLiteral("计算结果已过期，请重新计算");
}

QString question()
{
    return QStringLiteral("计算结果已过期，是否复算后输出？");
}

QString closeQuestion()
{
    return QStringLiteral("室外详算数据已修改，是否保存？");
}

} // namespace DetailStaleTexts
