// The window side of options.ini: which control each stored key comes from, and the order
// in which a restore sets them (each step may run the handlers of the controls it sets;
// CalcSuspended keeps them from calculating).
#include "calc/CityZones.h"
#include "common/StormError.h"
#include "book/OptionsFile.h"
#include "book/Settings.h"
#include "shell/gui/UnitStormCalc.h"
#include "shell/gui/CityChooser.h"
#include "shell/gui/InputsPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// The saved city that the catalogue now gives per zone: "上次的城市广东-广州现按分区给出，
// 请在城市列表中选择分区：广州(从化区)、广州(番禺区)、…".
QString savedCityNotice(const QString &province, const QString &city, const QStringList &zones)
{
    return QStringLiteral("上次的城市%1-%2现按分区给出，请在城市列表中选择分区：%3")
        .arg(province, city, zones.join(QStringLiteral("、")));
}

} // namespace

void TFormStormCalc::SaveOptions()
{
    StoredOptions o;
    o.showMainOnly = m_city->showMainOnly();
    o.calcByInner = m_inputs->calcByInner();
    o.province = m_city->provinceName();
    o.city = m_city->cityName();
    o.formulaIndex = m_city->formulaIndex();
    o.repeatYear = m_inputs->fieldText(CalcField::RepeatYear);
    o.stormTime = m_inputs->fieldText(CalcField::StormTime);
    o.flowK = m_inputs->fieldText(CalcField::FlowK);
    o.flowArea = m_inputs->fieldText(CalcField::FlowArea);
    o.runoffCoefficient = m_inputs->fieldText(CalcField::RunoffCoefficient);
    o.showAreaDefine = menu_ShowAreaDefine->isChecked();
    o.scrollBookToBottom = menu_ScrollCalcBookToBotoom->isChecked();
    o.hengGuanPoDu = m_inputs->fieldText(CalcField::HengGuanPoDu);
    o.xuanDiaoGuanPoDu = m_inputs->fieldText(CalcField::XuanDiaoGuanPoDu);
    o.pipeNum = m_inputs->fieldText(CalcField::PipeNum);
    o.pipeIndex = m_inputs->materialIndex();
    o.gouKuan = m_inputs->fieldText(CalcField::GouKuan);
    o.gouCuCaoXiShu = m_inputs->fieldText(CalcField::GouCuCaoXiShu);
    o.calcType = currentMode(); // 0 when no button is checked: the key is then not written
    // A settings file that cannot be written is not reported: the next start uses the old one.
    try {
        OptionsFile file(SettingsFile);
        file.setInputs(o);
        file.save();
    } catch (const StormError &) {
    }
}

void TFormStormCalc::LoadOptions()
{
    const StoredOptions o = OptionsFile(SettingsFile).inputs();

    // 1. The menu checks; setting them runs no handler.
    menu_ShowAreaDefine->setChecked(o.showAreaDefine);
    menu_ScrollCalcBookToBotoom->setChecked(o.scrollBookToBottom);

    // 2. The mode.
    if (o.calcType >= 1 && o.calcType <= 4)
        m_inputs->switchMode(o.calcType);

    // 3. The check boxes; a change of state runs their handlers.
    m_city->setShowMainOnly(o.showMainOnly);
    m_inputs->setCalcByInner(o.calcByInner);

    // 4. The return period, and the matching entry of the return-period list.
    if (!o.repeatYear.trimmed().isEmpty())
        m_inputs->setRepeatYear(o.repeatYear);

    // 5. Texts that are blank leave the design values.
    const std::pair<CalcField, QString> texts[] = {
        {CalcField::StormTime, o.stormTime},       {CalcField::FlowK, o.flowK},
        {CalcField::FlowArea, o.flowArea},         {CalcField::RunoffCoefficient, o.runoffCoefficient},
        {CalcField::HengGuanPoDu, o.hengGuanPoDu}, {CalcField::XuanDiaoGuanPoDu, o.xuanDiaoGuanPoDu},
        {CalcField::PipeNum, o.pipeNum}};
    for (const auto &[field, text] : texts) {
        if (!text.trimmed().isEmpty())
            m_inputs->setFieldText(field, text);
    }

    // 6. The ditch fields always (their absent values are the design values).
    m_inputs->setFieldText(CalcField::GouKuan, o.gouKuan);
    m_inputs->setFieldText(CalcField::GouCuCaoXiShu, o.gouCuCaoXiShu);

    // 7. The material.
    if (o.pipeIndex != -1)
        m_inputs->selectMaterial(o.pipeIndex);

    // 8. The province; one the catalogue no longer has gives the first province and city.
    if (!o.province.trimmed().isEmpty())
        m_city->selectProvinceQuietly(o.province);
    if (!m_city->provinceSelected()) {
        m_city->selectFirstProvinceQuietly();
        m_city->cbb_ProvinceChange();
        return;
    }
    m_city->cbb_ProvinceChange();

    // 9. The city, then the formula without running the list's change handler.
    if (!o.city.trimmed().isEmpty())
        m_city->selectCityQuietly(o.city);
    if (!m_city->citySelected()) {
        m_city->selectFirstCityQuietly();
        m_city->cbb_CityChange();
        // A city the catalogue now gives per zone: the start is not held up by a question,
        // but the notice says that the saved city was not taken and which zones there are.
        const QStringList zones = CityZones::zonesOf(m_city->cityNames(), o.city);
        if (!zones.isEmpty()) {
            const QString said = savedCityNotice(m_city->provinceName(), o.city.trimmed(), zones);
            const QString notice = m_city->noticeText();
            // First on the line, so a narrow window still shows it; the line may be cut in a
            // narrow window: the hover shows the whole notice.
            m_city->setNotice(notice.isEmpty() ? said : said + QStringLiteral("  ") + notice, said);
        }
        return;
    }
    m_city->cbb_CityChange();
    // A stored position beyond the city's list selects its first formula.
    const int count = m_city->formulaCount();
    const int index = (o.formulaIndex >= 0 && o.formulaIndex < count) ? o.formulaIndex : (count > 0 ? 0 : -1);
    m_city->selectFormulaQuietly(index);
}
