#include "calc/CalcModes.h"

namespace CalcModes {

ModeDefaults defaultsOf(int mode)
{
    ModeDefaults d;
    switch (mode) {
    case 1:
    case 2:
        d = {QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("1.00"), QStringLiteral("10.0"),
             QStringLiteral("1"), QStringLiteral("1.0"), mode == 2 ? QStringLiteral("10.0") : QString(), {}, {}, 3};
        break;
    case 3:
        d = {QStringLiteral("3"), QStringLiteral("20"), QStringLiteral("0.65"), QStringLiteral("5.0"),
             QStringLiteral("1"), {}, {}, QStringLiteral("0.40"), QStringLiteral("0.013"), 7};
        break;
    case 4:
        d = {QStringLiteral("3"), QStringLiteral("10"), QStringLiteral("0.65"), QStringLiteral("3.0"),
             {}, {}, {}, QStringLiteral("0.40"), {}, 7};
        break;
    default:
        break;
    }
    return d;
}

Captions captionsOf(int mode, bool ditch)
{
    Captions c;
    c.stormTime = mode == 4 ? QStringLiteral("地面集水t1(分钟)：") : QStringLiteral("降雨历时t(分钟)：");
    c.material = mode == 4 ? QStringLiteral("默认管道材质：") : QStringLiteral("管道材质：");
    c.pipeNum = (mode == 3 && ditch) ? QStringLiteral("沟渠数量n：") : QStringLiteral("管道数量n：");
    if (mode == 1 || mode == 2)
        c.slope = QStringLiteral("排出管坡度(‰)：");
    else if (ditch)
        c.slope = QStringLiteral("沟渠坡度(‰)：");
    else if (mode == 3)
        c.slope = QStringLiteral("坡度(‰)：");
    else
        c.slope = QStringLiteral("默认坡度(‰)：");
    return c;
}

Visibility visibilityOf(int mode, bool ditch, bool trapezoid)
{
    Visibility v;
    const bool outdoor = mode == 3 || mode == 4;
    const bool isDitch = outdoor && ditch;
    v.flowArea = v.runoffCoefficient = v.pipeNum = mode != 4;
    v.flowK = mode == 1 || mode == 2;
    v.suspendedSlope = mode == 2;
    v.byInner = !isDitch;
    v.ditchWidthRoughness = isDitch;
    v.sideSlope = isDitch && trapezoid;
    v.book = mode != 4;
    v.detailPanel = mode == 4;
    return v;
}

} // namespace CalcModes
