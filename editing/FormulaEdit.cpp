#include "editing/FormulaEdit.h"

#include "calc/StormEngine.h"
#include "catalogue/FormulaText.h"
#include "common/StormError.h"
#include "common/Messages.h"

namespace FormulaEdit {

namespace {

int itemOrFirst(int item, int count)
{
    return (item >= 0 && item < count) ? item : 0;
}

// Works on a copy so that a failed write leaves the caller's lines as they were.
template <typename Change>
void changeAndWrite(UserFormulaLines &lines, const QString &path, Change change)
{
    UserFormulaLines changed = lines;
    change(changed);
    changed.save(path);
    lines = std::move(changed);
}

} // namespace

QStringList unitItems()
{
    return {QStringLiteral("暴雨强度 q (L/s·ha)"), QStringLiteral("暴雨强度 i (mm/min)"),
            QStringLiteral("暴雨强度 i (mm/h)")};
}

QStringList styleItems()
{
    return {QStringLiteral("样式一"), QStringLiteral("样式二")};
}

QStringList logItems()
{
    return {QStringLiteral("   lg"), QStringLiteral("   ln")};
}

int typeBitsFromChoices(const TypeChoices &choices)
{
    static constexpr int unitBits[] = {0x11, 0x22, 0x32};
    static constexpr int styleBits[] = {FormulaTypeBits::StyleOne, FormulaTypeBits::StyleTwo};
    static constexpr int logBits[] = {FormulaTypeBits::LogLg, FormulaTypeBits::LogLn};
    return unitBits[itemOrFirst(choices.unit, 3)] + styleBits[itemOrFirst(choices.style, 2)] +
           logBits[itemOrFirst(choices.log, 2)];
}

TypeChoices choicesFromTypeBits(int type, const TypeChoices &previous)
{
    namespace Bits = FormulaTypeBits;
    TypeChoices choices = previous;
    if (type & Bits::StyleOne)
        choices.style = StyleOne;
    else if (type & Bits::StyleTwo)
        choices.style = StyleTwo;

    // The unit bits are read together: mm/h has the bit 0x10 as well, so the q test with
    // 0x10 comes last.
    const int unit = type & Bits::UnitMask;
    if ((type & Bits::QuantityI) && unit == Bits::UnitMmMin)
        choices.unit = UnitI_MmMin;
    else if ((type & Bits::QuantityI) && unit == Bits::UnitMmH)
        choices.unit = UnitI_MmH;
    else if ((type & Bits::QuantityQ) && (type & Bits::UnitLSha))
        choices.unit = UnitQ_LSha;

    if (type & Bits::LogLg)
        choices.log = LogLg;
    else if (type & Bits::LogLn)
        choices.log = LogLn;
    return choices;
}

LiveLabels liveLabels(const TypeChoices &choices)
{
    LiveLabels labels;
    const bool q = choices.unit == UnitQ_LSha;
    labels.quantity = q ? QStringLiteral("q=") : QStringLiteral("i=");
    if (choices.style == StyleTwo) {
        labels.leftBracket = QStringLiteral(" + ");
        labels.rightBracket.clear();
        labels.a1Hint = q ? QStringLiteral("167A1") : QStringLiteral("A1");
        labels.cHint = q ? QStringLiteral("167A1C") : QStringLiteral("C");
    } else {
        labels.leftBracket = QStringLiteral("(1+");
        labels.rightBracket = QStringLiteral(")");
        labels.a1Hint = q ? QStringLiteral("167A1") : QStringLiteral("A1");
        labels.cHint = QStringLiteral("C");
    }
    labels.setHoverHints = q;
    labels.logarithm = choices.log == LogLn ? QStringLiteral("lnP") : QStringLiteral("lgP");
    return labels;
}

bool editValueFilled(const QString &text)
{
    return !text.trimmed().isEmpty();
}

QString balloonText(const QString &label)
{
    return Messages::balloonText(label);
}

QString provinceLabel()
{
    return QStringLiteral("[省/直辖市]");
}

QString cityLabel()
{
    return QStringLiteral("[市/地]");
}

QString hintLabel(const QString &textHint)
{
    return QLatin1Char('[') + textHint + QLatin1Char(']');
}

TFormulaObject formulaFromInput(const FormulaInput &input)
{
    TFormulaObject formula;
    formula.Formula_Type = typeBitsFromChoices(input.choices);
    formula.a1 = input.a1.trimmed();
    if (input.choices.style == StyleTwo)
        formula.a1c = input.cField.trimmed();
    else
        formula.c = input.cField.trimmed();
    formula.b = input.b.trimmed();
    formula.n = input.n.trimmed();
    return formula;
}

FormulaInput inputFromFormula(const TFormulaObject &formula, const QString &province, const QString &city,
                              const TypeChoices &previous)
{
    FormulaInput input;
    input.province = province;
    input.city = city;
    input.choices = choicesFromTypeBits(formula.Formula_Type, previous);
    input.a1 = formula.a1;
    input.cField = input.choices.style == StyleTwo ? formula.a1c : formula.c;
    input.b = formula.b;
    input.n = formula.n;
    return input;
}

SavedFormula saveFormula(UserFormulaLines &lines, const QString &path, Action action, const QString &currentId,
                         const FormulaInput &input)
{
    SavedFormula saved;
    saved.province = input.province.trimmed();
    saved.city = input.city.trimmed();
    const TFormulaObject formula = formulaFromInput(input);
    changeAndWrite(lines, path, [&](UserFormulaLines &changed) {
        if (action == Action::Modify) {
            changed.modifyFormula(currentId, saved.province, saved.city, formula);
            saved.id = QString::number(currentId.trimmed().toInt());
        } else {
            saved.id = QString::number(changed.addFormula(saved.province, saved.city, formula));
        }
    });
    return saved;
}

void deleteFormula(UserFormulaLines &lines, const QString &path, const QString &id)
{
    changeAndWrite(lines, path, [&](UserFormulaLines &changed) { changed.deleteFormula(id); });
}

QString deleteConfirmText(const QString &province, const QString &city, const QString &entry,
                          const QString &display)
{
    return QStringLiteral("即将删除\"%1-%2 %3\"\r\n%4\r\n是否确定？").arg(province, city, entry, display);
}

QString displayTextOf(const TFormulaObject &formula)
{
    if (!formula.A_显示公式.isEmpty())
        return formula.A_显示公式;
    TFormulaObject copy = formula;
    FormulaText::BuildFormulaText(copy);
    return copy.A_显示公式;
}

const TFormulaObject *editableFormula(const StormEngine &engine, Block *block)
{
    const TFormulaObject *current = engine.currentFormula();
    Block reason = Block::None;
    const TFormulaObject *target = current;
    if (!current) {
        reason = Block::NoFormula;
    } else if (current->id.trimmed().isEmpty()) {
        // The scratch record: either the evaluated copy of a listed formula with range
        // variables (then the listed formula is meant) or an interpolated formula.
        target = nullptr;
        reason = Block::NoId;
        const int entry = engine.selectedEntry();
        const auto &entries = engine.formulaEntries();
        if (entry >= 0 && entry < entries.size()) {
            const int record = entries.at(entry).record;
            if (record >= 0 && record < engine.cityFormulas().size()) {
                const TFormulaObject &listed = engine.cityFormulas().at(record).second;
                if (!listed.id.trimmed().isEmpty() && FormulaText::rangeVariablesApply(listed)) {
                    target = &listed;
                    reason = Block::None;
                }
            }
        }
    }
    if (block)
        *block = reason;
    return target;
}

QString blockedText(Block block, bool deleting)
{
    const QString verb = deleting ? QStringLiteral("删除") : QStringLiteral("修改");
    switch (block) {
    case Block::None:
        break;
    case Block::NoFormula:
        return QStringLiteral("当前没有选中的公式，无法%1。").arg(verb);
    case Block::NoId:
        return QStringLiteral("当前公式是程序按重现期计算得到的临时公式（如插值法公式），不是公式列表中的公式，不能%1。")
            .arg(verb);
    }
    return {};
}

int entryOfId(const StormEngine &engine, const QString &id)
{
    const auto &entries = engine.formulaEntries();
    const CityFormulaRecords &records = engine.cityFormulas();
    for (int i = 0; i < entries.size(); ++i) {
        const int record = entries.at(i).record;
        if (record >= 0 && record < records.size() && records.at(record).second.id.trimmed() == id)
            return i;
    }
    return -1;
}

} // namespace FormulaEdit
