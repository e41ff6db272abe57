#include "book/OptionsFile.h"

#include "common/WindowPlacement.h"
#include "book/BookDocument.h"
#include "book/Settings.h"

#include <limits>

namespace {

// The inputs.
const QString lastData = QStringLiteral("LASTDATA");
const QString optionsSection = QStringLiteral("OPTIONS");

// The window's place, in "OPTIONS" beside the menu options of the inputs.
const QString keyLeft = QStringLiteral("窗口左");
const QString keyTop = QStringLiteral("窗口上");
const QString keyWidth = QStringLiteral("窗口宽");
const QString keyHeight = QStringLiteral("窗口高");
const QString keyMaximized = QStringLiteral("窗口最大化");
const QString keySwmmEngine = QStringLiteral("SWMM计算程序");

// The title block.
const QString bookSection = BookDocument::settingsSection();
const QString keyProject = QStringLiteral("工程名称");
const QString keyDesigner = QStringLiteral("设计人");
const QString keyDate = QStringLiteral("日期");
const QString keyChecker = QStringLiteral("校对");
const QString keyReviewer = QStringLiteral("审核");

} // namespace

OptionsFile::OptionsFile(const QString &path)
    : m_ini(path)
{
}

StoredOptions OptionsFile::inputs() const
{
    StoredOptions o;
    const IniFile &ini = m_ini;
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

void OptionsFile::setInputs(const StoredOptions &o)
{
    // The order of the writes decides the order of the keys in a new file.
    IniFile &ini = m_ini;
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
}

WindowPlacement::Stored OptionsFile::windowPlace() const
{
    WindowPlacement::Stored s;
    const int missing = std::numeric_limits<int>::min();
    const int left = m_ini.readInteger(optionsSection, keyLeft, missing);
    const int top = m_ini.readInteger(optionsSection, keyTop, missing);
    const int width = m_ini.readInteger(optionsSection, keyWidth, missing);
    const int height = m_ini.readInteger(optionsSection, keyHeight, missing);
    if (left != missing && top != missing && width > 0 && height > 0) {
        s.valid = true;
        s.geometry = QRect(left, top, width, height);
    }
    s.maximized = m_ini.readBool(optionsSection, keyMaximized, false);
    return s;
}

void OptionsFile::setWindowPlace(const WindowPlacement::Stored &place)
{
    if (!place.valid)
        return;
    m_ini.writeString(optionsSection, keyLeft, QString::number(place.geometry.left()));
    m_ini.writeString(optionsSection, keyTop, QString::number(place.geometry.top()));
    m_ini.writeString(optionsSection, keyWidth, QString::number(place.geometry.width()));
    m_ini.writeString(optionsSection, keyHeight, QString::number(place.geometry.height()));
    m_ini.writeBool(optionsSection, keyMaximized, place.maximized);
}

bool OptionsFile::hasTitleBlock() const
{
    return m_ini.hasKey(bookSection, keyProject);
}

BookDocument::TitleBlock OptionsFile::titleBlock() const
{
    BookDocument::TitleBlock t;
    t.project = m_ini.readString(bookSection, keyProject);
    t.designer = m_ini.readString(bookSection, keyDesigner);
    t.date = m_ini.readString(bookSection, keyDate);
    t.checker = m_ini.readString(bookSection, keyChecker);
    t.reviewer = m_ini.readString(bookSection, keyReviewer);
    if (t.date.trimmed().isEmpty())
        t.date = BookDocument::today();
    return t;
}

void OptionsFile::setTitleBlock(const BookDocument::TitleBlock &title)
{
    m_ini.writeString(bookSection, keyProject, title.project.trimmed());
    m_ini.writeString(bookSection, keyDesigner, title.designer.trimmed());
    m_ini.writeString(bookSection, keyChecker, title.checker.trimmed());
    m_ini.writeString(bookSection, keyReviewer, title.reviewer.trimmed());
    if (title.date.trimmed().isEmpty() || title.date.trimmed() == BookDocument::today())
        m_ini.eraseKey(bookSection, keyDate);
    else
        m_ini.writeString(bookSection, keyDate, title.date.trimmed());
}

QString OptionsFile::swmmEngine() const
{
    return m_ini.readString(optionsSection, keySwmmEngine).trimmed();
}

void OptionsFile::setSwmmEngine(const QString &path)
{
    if (path.trimmed().isEmpty())
        m_ini.eraseKey(optionsSection, keySwmmEngine);
    else
        m_ini.writeString(optionsSection, keySwmmEngine, path.trimmed());
}

void OptionsFile::save()
{
    m_ini.save();
}
