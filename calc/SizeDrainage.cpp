#include "calc/SizeDrainage.h"

#include "calc/PadToWidth.h"
#include "hydraulics/Hydraulics.h"
#include "hydraulics/PipeCatalogue.h"
#include "common/Numbers.h"

using Numbers::formatG;
using Numbers::roundDecimals;

namespace SizeDrainage {

namespace {

const QString crlf = QStringLiteral("\r\n");

QString tooMuch(bool doubleMark)
{
    return (doubleMark ? QStringLiteral("  × 雨水流量超出该管材最大管径排水能力！！") : QStringLiteral("  × 雨水流量超出该管材最大管径排水能力！"))
           + crlf + QStringLiteral("  × 请增加管道数量或减少汇水面积") + crlf + crlf;
}

} // namespace

void Run(TAllData &a, int mode, QString &book, const std::function<int(const QString &)> &measure,
         const Sources &sources)
{
    auto pad = [&](const QString &text) { return BookText::PadToWidth(text, 145, QLatin1Char(' '), measure); };
    const bool ditch = IsDitch(a.A_管道材质);
    const bool roof = mode == 1 || mode == 2;
    const PipeMaterial material = ditch ? PipeMaterial{} : sources.material(a.A_管道材质);
    // A material no pipe section can be computed with (a roughness of 0, no diameters) is
    // said as such instead of as a flow beyond the largest diameter.
    const QString materialProblem = ditch ? QString() : PipeMaterialProblem(material);
    const auto failed = [&](bool doubleMark) {
        return materialProblem.isEmpty() ? tooMuch(doubleMark) : QStringLiteral("  × ") + materialProblem + crlf + crlf;
    };

    // Sizing.
    if (roof) {
        const Riser riser = sources.riser(material.pipeType, a.A_雨水流量_ls);
        a.A_立管管径 = riser.text;
        a.A_立管排水能力_ls = riser.capacityLs;
    }
    if (ditch) {
        const DitchResult r = DitchDepthForFlow(IsOpenDitch(a.A_管道材质), a.A_明沟边坡系数, a.A_横管坡度 / 1000.0,
                                                a.A_明沟粗糙系数, a.A_明沟宽_m, a.A_雨水流量_ls);
        a.A_明沟水深_m = r.depth;
        a.A_明沟流速_ms = r.velocity;
        a.A_明沟最大流量_ls = r.flow;
        a.A_横管状态 = r.success;
    } else {
        const PipeResult r = SelectDiameter(material, a.A_按内径计算, a.A_雨水流量_m3s, 1.0, a.A_横管坡度);
        a.A_横管排水能力_m3s = r.flow;
        a.A_横管流速_ms = r.velocity;
        a.A_横管管径 = r.nominal;
        a.A_横管计算管径 = r.calcDiameter;
        a.A_横管管径前缀 = r.prefix;
        a.A_横管状态 = r.success;
        if (r.success) {
            a.A_横管排水能力_ls = 0;
            a.A_横管排水能力_m3h = 0;
            Numbers::convertFlow(a.A_横管排水能力_ls, a.A_横管排水能力_m3s, a.A_横管排水能力_m3h);
        }
    }
    if (mode == 2) {
        const PipeResult r = SelectDiameter(material, a.A_按内径计算, a.A_雨水流量_m3s, 0.8, a.A_悬吊管坡度);
        a.A_悬吊管排水能力_m3s = r.flow;
        a.A_悬吊管流速_ms = r.velocity;
        a.A_悬吊管管径 = r.nominal;
        a.A_悬吊管计算管径 = r.calcDiameter;
        a.A_悬吊管管径前缀 = r.prefix;
        a.A_悬吊管状态 = r.success;
        if (r.success) {
            a.A_悬吊管排水能力_ls = 0;
            a.A_悬吊管排水能力_m3h = 0;
            Numbers::convertFlow(a.A_悬吊管排水能力_ls, a.A_悬吊管排水能力_m3s, a.A_悬吊管排水能力_m3h);
        }
    }

    // 1. Parameters.
    if (!ditch) {
        book += QStringLiteral("其中：\r\n        重现期 P = %1年            降雨历时 t = %2分钟\r\n        汇水面积 F = %3m2    综合径流系数ψ = %4 \r\n        坡度 = %5‰          管道数量 n = %6\r\n")
                    .arg(formatG(a.A_重现期), formatG(a.A_降雨历时), formatG(a.A_汇水面积), formatG(a.A_综合径流系数),
                         formatG(a.A_横管坡度), formatG(a.A_管道数量));
        book += QStringLiteral("        按内径计算 = ") + (a.A_按内径计算 ? QStringLiteral("是") : QStringLiteral("否")) + crlf;
        book += QStringLiteral("        管道材质 = ") + a.A_管道材质 + crlf;
        book += QStringLiteral("        流量校正系数 k = ") + formatG(a.A_流量校正系数) + crlf;
        if (mode == 2)
            book += QStringLiteral("      悬吊管坡度 = %1‰").arg(formatG(a.A_悬吊管坡度)) + crlf;
    } else {
        book += QStringLiteral("其中：\r\n        重现期 P = %1年                  降雨历时 t = %2分钟\r\n        汇水面积 F = %3m2          综合径流系数ψ = %4 \r\n        沟渠坡度 = %5‰                沟渠数量 n = %6\r\n")
                    .arg(formatG(a.A_重现期), formatG(a.A_降雨历时), formatG(a.A_汇水面积), formatG(a.A_综合径流系数),
                         formatG(a.A_横管坡度), formatG(a.A_管道数量));
        book += QStringLiteral("        管道材质 = ") + a.A_管道材质 + QStringLiteral("          沟渠宽度 = ")
                + formatG(a.A_明沟宽_m) + QStringLiteral("m") + crlf;
        if (IsTrapezoidDitch(a.A_管道材质))
            book += QStringLiteral("        粗糙系数 = %1              边坡系数 = %2")
                        .arg(formatG(a.A_明沟粗糙系数), formatG(a.A_明沟边坡系数));
        else
            book += QStringLiteral("        粗糙系数 = %1").arg(formatG(a.A_明沟粗糙系数));
        book += crlf;
    }

    // 2-5. Flows.
    const double q = roundDecimals(3, a.A_暴雨强度_LSha);
    const double total = roundDecimals(2, a.A_总雨水流量_ls);
    book += crlf + QStringLiteral("[流量计算]") + crlf;
    book += QStringLiteral("      暴雨强度 q = %1(L/S.ha) = %2(mm/H)")
                .arg(formatG(q), formatG(roundDecimals(0, a.A_暴雨强度_MmH)))
            + crlf;
    book += QStringLiteral("      总雨水流量Q = K*ψ*q*F/10000") + crlf;
    book += QStringLiteral("      = %1*%2*%3*%4/10000")
                .arg(formatG(a.A_流量校正系数), formatG(a.A_综合径流系数), formatG(q), formatG(a.A_汇水面积))
            + QStringLiteral(" = %1(L/s)").arg(formatG(total)) + crlf;
    book += QStringLiteral("      单雨水管(沟)流量 = Q/n") + QStringLiteral(" = %1/%2").arg(formatG(total), formatG(a.A_管道数量))
            + QStringLiteral(" = %1(L/s)").arg(formatG(roundDecimals(2, a.A_雨水流量_ls))) + crlf + crlf;

    // 6. Suspended pipe.
    if (mode == 2) {
        book += QStringLiteral("[悬吊管计算(充满度0.8)]") + crlf;
        if (a.A_悬吊管状态) {
            book += pad(QStringLiteral("  最小管径 = ") + a.A_悬吊管管径前缀 + formatG(a.A_悬吊管管径));
            book += pad(QStringLiteral("排水能力 = %1(L/s)").arg(formatG(roundDecimals(2, a.A_悬吊管排水能力_ls))));
            book += QStringLiteral("流速 = %1(m/s)").arg(formatG(roundDecimals(2, a.A_悬吊管流速_ms))) + crlf + crlf;
        } else {
            book += failed(false);
        }
    }

    // 7. Riser.
    if (roof) {
        book += QStringLiteral("[立管计算]") + crlf;
        if (!a.A_立管管径.trimmed().isEmpty()) {
            book += pad(QStringLiteral("  最小管径 = ") + a.A_立管管径);
            book += QStringLiteral("排水能力 = %1(L/s)").arg(formatG(roundDecimals(2, a.A_立管排水能力_ls))) + crlf + crlf;
        } else {
            book += QStringLiteral("  × 雨水流量超出立管最大管径排水能力！！") + crlf + QStringLiteral("  × 请增加管道数量或减少汇水面积")
                    + crlf + crlf;
        }
    }

    // 8-11. The main result.
    if (roof)
        book += QStringLiteral("[排出管计算(充满度1.0)]");
    else if (!ditch)
        book += QStringLiteral("[管道计算(充满度1.0)]");
    else if (IsOpenDitch(a.A_管道材质))
        book += QStringLiteral("[明沟计算]");
    else
        book += QStringLiteral("[暗沟计算(充满度1.0)]");
    book += crlf;
    if (!a.A_横管状态) {
        book += failed(true);
    } else if (ditch) {
        book += pad((IsOpenDitch(a.A_管道材质) ? QStringLiteral("    明沟水深 = %1(m)") : QStringLiteral("    暗沟深度 = %1(m)"))
                        .arg(formatG(roundDecimals(3, a.A_明沟水深_m))));
        book += pad(QStringLiteral("    排水能力 = %1(L/s)").arg(formatG(roundDecimals(2, a.A_明沟最大流量_ls))));
        book += QStringLiteral("    流速 = %1(m/s)").arg(formatG(roundDecimals(2, a.A_明沟流速_ms))) + crlf + crlf;
    } else {
        book += pad(QStringLiteral("  最小管径 = ") + a.A_横管管径前缀 + formatG(a.A_横管管径));
        book += pad(QStringLiteral("排水能力 = %1(L/s)").arg(formatG(roundDecimals(2, a.A_横管排水能力_ls))));
        book += QStringLiteral("流速 = %1(m/s)").arg(formatG(roundDecimals(2, a.A_横管流速_ms))) + crlf + crlf;
    }
}

} // namespace SizeDrainage
