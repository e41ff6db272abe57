#include "shell/Settings.h"

#include "common/IniFile.h"
#include "common/StormError.h"

namespace {

const QString lastData = QStringLiteral("LASTDATA");
const QString optionsSection = QStringLiteral("OPTIONS");

} // namespace

namespace Settings {

StoredOptions loadOptions(const QString &path)
{
    StoredOptions o;
    const IniFile ini(path);
    o.showAreaDefine = ini.readBool(optionsSection, QStringLiteral("显示适用范围图示"), o.showAreaDefine);
    o.scrollBookToBottom = ini.readBool(optionsSection, QStringLiteral("计算书滚动至末尾"), o.scrollBookToBottom);
    o.calcType = ini.readInteger(lastData, QStringLiteral("计算类型序号"), o.calcType);
    o.showMainOnly = ini.readBool(lastData, QStringLiteral("只显示总公式"), o.showMainOnly);
    o.calcByInner = ini.readBool(lastData, QStringLiteral("按内径计算"), o.calcByInner);
    o.repeatYear = ini.readString(lastData, QStringLiteral("重现期"), o.repeatYear);
    o.stormTime = ini.readString(lastData, QStringLiteral("降雨历时"), o.stormTime);
    o.flowK = ini.readString(lastData, QStringLiteral("流量校正系数"), o.flowK);
    o.flowArea = ini.readString(lastData, QStringLiteral("汇水面积"), o.flowArea);
    o.runoffCoefficient = ini.readString(lastData, QStringLiteral("综合径流系数"), o.runoffCoefficient);
    o.hengGuanPoDu = ini.readString(lastData, QStringLiteral("横管坡度"), o.hengGuanPoDu);
    o.xuanDiaoGuanPoDu = ini.readString(lastData, QStringLiteral("悬吊管坡度"), o.xuanDiaoGuanPoDu);
    o.pipeNum = ini.readString(lastData, QStringLiteral("管道数量"), o.pipeNum);
    o.gouKuan = ini.readString(lastData, QStringLiteral("明沟宽"), o.gouKuan);
    o.gouCuCaoXiShu = ini.readString(lastData, QStringLiteral("明沟粗糙系数"), o.gouCuCaoXiShu);
    o.pipeIndex = ini.readInteger(lastData, QStringLiteral("管材序号"), o.pipeIndex);
    o.province = ini.readString(lastData, QStringLiteral("省"), o.province);
    o.city = ini.readString(lastData, QStringLiteral("市"), o.city);
    o.formulaIndex = ini.readInteger(lastData, QStringLiteral("公式编号"), o.formulaIndex);
    return o;
}

bool saveOptions(const QString &path, const StoredOptions &o)
{
    // The order of the writes decides the order of the keys in a new file.
    IniFile ini(path);
    ini.writeBool(lastData, QStringLiteral("只显示总公式"), o.showMainOnly);
    ini.writeBool(lastData, QStringLiteral("按内径计算"), o.calcByInner);
    ini.writeString(lastData, QStringLiteral("省"), o.province);
    ini.writeString(lastData, QStringLiteral("市"), o.city);
    ini.writeInteger(lastData, QStringLiteral("公式编号"), o.formulaIndex);
    ini.writeString(lastData, QStringLiteral("重现期"), o.repeatYear);
    ini.writeString(lastData, QStringLiteral("降雨历时"), o.stormTime);
    ini.writeString(lastData, QStringLiteral("流量校正系数"), o.flowK);
    ini.writeString(lastData, QStringLiteral("汇水面积"), o.flowArea);
    ini.writeString(lastData, QStringLiteral("综合径流系数"), o.runoffCoefficient);
    ini.writeBool(optionsSection, QStringLiteral("显示适用范围图示"), o.showAreaDefine);
    ini.writeBool(optionsSection, QStringLiteral("计算书滚动至末尾"), o.scrollBookToBottom);
    ini.writeString(lastData, QStringLiteral("横管坡度"), o.hengGuanPoDu);
    ini.writeString(lastData, QStringLiteral("悬吊管坡度"), o.xuanDiaoGuanPoDu);
    ini.writeString(lastData, QStringLiteral("管道数量"), o.pipeNum);
    ini.writeInteger(lastData, QStringLiteral("管材序号"), o.pipeIndex);
    ini.writeString(lastData, QStringLiteral("明沟宽"), o.gouKuan);
    ini.writeString(lastData, QStringLiteral("明沟粗糙系数"), o.gouCuCaoXiShu);
    if (o.calcType >= 1 && o.calcType <= 4)
        ini.writeInteger(lastData, QStringLiteral("计算类型序号"), o.calcType);
    try {
        ini.save();
    } catch (const StormError &) {
        return false;
    }
    return true;
}

} // namespace Settings
