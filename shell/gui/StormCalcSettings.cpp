// The window side of options.ini: which control each stored key comes from, and the order
// in which a restore sets them (each step may run the handlers of the controls it sets;
// CalcSuspended keeps them from calculating).
#include "calc/CityZones.h"
#include "common/StormError.h"
#include "shell/OptionsFile.h"
#include "shell/Settings.h"
#include "shell/gui/UnitStormCalc.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

int selectedIndexOf(const QComboBox *box, const QString &text)
{
    return box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

QString selectedText(const QComboBox *box)
{
    return box->currentIndex() >= 0 ? box->itemText(box->currentIndex()) : QString();
}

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
    o.showMainOnly = chk_ShowMainFOnly->isChecked();
    o.calcByInner = chk_CalcByInner->isChecked();
    o.province = selectedText(cbb_Province);
    o.city = selectedText(cbb_City);
    o.formulaIndex = ComboBoxFormulaInCity->currentIndex();
    o.repeatYear = EditRepeatYear->text();
    o.stormTime = EditStormTime->text();
    o.flowK = EditFlowK->text();
    o.flowArea = EditFlowArea->text();
    o.runoffCoefficient = EditRunoffCoefficient->text();
    o.showAreaDefine = menu_ShowAreaDefine->isChecked();
    o.scrollBookToBottom = menu_ScrollCalcBookToBotoom->isChecked();
    o.hengGuanPoDu = EditHengGuanPoDu->text();
    o.xuanDiaoGuanPoDu = EditXuanDiaoGuanPoDu->text();
    o.pipeNum = EditPipeNum->text();
    o.pipeIndex = cbb_Pipe->currentIndex();
    o.gouKuan = EditGouKuan->text();
    o.gouCuCaoXiShu = EditGouCuCaoXiShu->text();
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
    if (o.calcType >= 1 && o.calcType <= 4) {
        QRadioButton *buttons[] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4};
        QRadioButton *button = buttons[o.calcType - 1];
        {
            const QSignalBlocker block(button);
            button->setChecked(true);
        }
        RadioButton1Click(o.calcType);
    }

    // 3. The check boxes; a change of state runs their handlers.
    chk_ShowMainFOnly->setChecked(o.showMainOnly);
    chk_CalcByInner->setChecked(o.calcByInner);

    // 4. The return period, and the matching entry of the return-period list.
    if (!o.repeatYear.trimmed().isEmpty()) {
        EditRepeatYear->setText(o.repeatYear);
        const QSignalBlocker block(ComboBoxRepeatYear);
        ComboBoxRepeatYear->setCurrentIndex(selectedIndexOf(ComboBoxRepeatYear, o.repeatYear));
    }

    // 5. Texts that are blank leave the design values.
    const std::pair<QLineEdit *, QString> texts[] = {
        {EditStormTime, o.stormTime},       {EditFlowK, o.flowK},
        {EditFlowArea, o.flowArea},         {EditRunoffCoefficient, o.runoffCoefficient},
        {EditHengGuanPoDu, o.hengGuanPoDu}, {EditXuanDiaoGuanPoDu, o.xuanDiaoGuanPoDu},
        {EditPipeNum, o.pipeNum}};
    for (const auto &[edit, text] : texts) {
        if (!text.trimmed().isEmpty())
            edit->setText(text);
    }

    // 6. The ditch fields always (their absent values are the design values).
    EditGouKuan->setText(o.gouKuan);
    EditGouCuCaoXiShu->setText(o.gouCuCaoXiShu);

    // 7. The material.
    if (o.pipeIndex != -1) {
        {
            const QSignalBlocker block(cbb_Pipe);
            cbb_Pipe->setCurrentIndex(o.pipeIndex >= 0 && o.pipeIndex < cbb_Pipe->count() ? o.pipeIndex : -1);
        }
        cbb_PipeChange();
    }

    // 8. The province; one the catalogue no longer has gives the first province and city.
    if (!o.province.trimmed().isEmpty()) {
        const QSignalBlocker block(cbb_Province);
        cbb_Province->setCurrentIndex(selectedIndexOf(cbb_Province, o.province));
    }
    if (cbb_Province->currentIndex() < 0) {
        if (cbb_Province->count() > 0) {
            const QSignalBlocker block(cbb_Province);
            cbb_Province->setCurrentIndex(0);
        }
        cbb_ProvinceChange();
        return;
    }
    cbb_ProvinceChange();

    // 9. The city, then the formula without running the list's change handler.
    if (!o.city.trimmed().isEmpty()) {
        const QSignalBlocker block(cbb_City);
        cbb_City->setCurrentIndex(selectedIndexOf(cbb_City, o.city));
    }
    if (cbb_City->currentIndex() < 0) {
        if (cbb_City->count() > 0) {
            const QSignalBlocker block(cbb_City);
            cbb_City->setCurrentIndex(0);
        }
        cbb_CityChange();
        // A city the catalogue now gives per zone: the start is not held up by a question,
        // but the notice says that the saved city was not taken and which zones there are.
        QStringList cities;
        for (int i = 0; i < cbb_City->count(); ++i)
            cities << cbb_City->itemText(i);
        const QStringList zones = CityZones::zonesOf(cities, o.city);
        if (!zones.isEmpty()) {
            const QString said = savedCityNotice(selectedText(cbb_Province), o.city.trimmed(), zones);
            const QString notice = Label_Notice->text();
            // First on the line, so a narrow window still shows it.
            Label_Notice->setText(notice.isEmpty() ? said : said + QStringLiteral("  ") + notice);
            // The line may be cut in a narrow window: the hover shows the whole notice.
            Label_Notice->setToolTip(said);
        }
        return;
    }
    cbb_CityChange();
    // A stored position beyond the city's list selects its first formula.
    const int count = ComboBoxFormulaInCity->count();
    const int index = (o.formulaIndex >= 0 && o.formulaIndex < count) ? o.formulaIndex : (count > 0 ? 0 : -1);
    m_engine.selectEntry(index);
    const QSignalBlocker block(ComboBoxFormulaInCity);
    ComboBoxFormulaInCity->setCurrentIndex(index);
}
