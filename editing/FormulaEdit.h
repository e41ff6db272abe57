#pragma once
// The logic of adding, modifying and deleting formulas: what the formula dialog's three
// lists mean in type bits and back, the live labels of the dialog, the rule of a filled
// field, the formula record the dialog's texts give, and the changes to the user formulas
// file. Nothing here opens a window; the dialog and the main window's commands
// (editing/gui) call these functions and show what they return or throw.
#include "catalogue/FormulaObject.h"
#include "catalogue/UserFormulaFile.h"

#include <QString>
#include <QStringList>

class StormEngine;

namespace FormulaEdit {

// Item indexes of the dialog's lists.
enum UnitItem { UnitQ_LSha = 0, UnitI_MmMin = 1, UnitI_MmH = 2 };   // ComboBoxType_DanWei
enum StyleItem { StyleOne = 0, StyleTwo = 1 };                       // ComboBoxType_YangShi
enum LogItem { LogLg = 0, LogLn = 1 };                               // ComboBoxType_DuiShu

// The choices of the three lists.
struct TypeChoices {
    int unit = UnitQ_LSha;
    int style = StyleOne;
    int log = LogLg;
    bool operator==(const TypeChoices &) const = default;
};

// The items of the three lists, in list order.
QStringList unitItems();  // "暴雨强度 q (L/s·ha)", "暴雨强度 i (mm/min)", "暴雨强度 i (mm/h)"
QStringList styleItems(); // "样式一", "样式二"
QStringList logItems();   // "   lg", "   ln" (three leading blanks)

// The type bits of the choices: 17, 34 or 50 for the unit item, plus 256 (样式一) or 512
// (样式二), plus 4096 (lg) or 8192 (ln). Out-of-range items count as the first item.
int typeBitsFromChoices(const TypeChoices &choices);

// The choices that show a formula's type bits. A list whose bits are all absent keeps its
// choice from `previous`. Quantity i with the unit bits 0x20 gives mm/min, with 0x30 mm/h;
// otherwise quantity q with the bit 0x10 gives L/s·ha.
TypeChoices choicesFromTypeBits(int type, const TypeChoices &previous);

// The live labels of the formula panel for a style and unit (ComboBoxType_YangShiChange).
struct LiveLabels {
    QString quantity;     // Label_qi_1: "q=" or "i="
    QString leftBracket;  // Label_LeftBracket_1: "(1+" or " + "
    QString rightBracket; // Label_RightBracket_1: ")" or empty
    QString a1Hint;       // text hint of Edit_a1_1
    QString cHint;        // text hint of Edit_c_1
    bool setHoverHints = false; // the q rows also put the text hints into the hover hints
    QString logarithm;    // Label_LGLN_1: "lgP" or "lnP"
};
LiveLabels liveLabels(const TypeChoices &choices);

// CheckEditValue's rule: a field is filled when its text is not blank after trimming.
bool editValueFilled(const QString &text);

// The validation balloon's text: "出错：" + label + "数值有误，请检查！".
QString balloonText(const QString &label);

// How long the dialog's validation balloon stays, in milliseconds.
constexpr int balloonTimeoutMs = 1500;

// The labels CheckEditValue names for the province and city fields; the four parameter
// fields are named by "[" + their text hint + "]".
QString provinceLabel(); // "[省/直辖市]"
QString cityLabel();     // "[市/地]"
QString hintLabel(const QString &textHint);

// The texts of the dialog as typed and the choices of its lists.
struct FormulaInput {
    QString province;
    QString city;
    QString a1;
    QString cField; // Edit_c_1: the formula's c in style one, its a1c in style two
    QString b;
    QString n;
    TypeChoices choices;
};

// The record the dialog's texts give: trimmed parameters, the type bits of the choices,
// and the text of Edit_c_1 as c (style one, a1c empty) or as a1c (style two, c empty).
TFormulaObject formulaFromInput(const FormulaInput &input);

// The dialog's fields for modifying a formula: province and city as given, the choices
// from the type bits (lists without bits keep `previous`), a1, b and n, and c (or a1c when
// the resulting style is style two) for Edit_c_1.
FormulaInput inputFromFormula(const TFormulaObject &formula, const QString &province, const QString &city,
                              const TypeChoices &previous);

enum class Action { Add, Modify };

// What was saved: the formula's id and the trimmed province and city it was saved under
// (what the main window selects after reopening the catalogue).
struct SavedFormula {
    QString id;
    QString province;
    QString city;
};

// Adds (new id above 50000) or modifies (every line of `currentId` replaced by one new
// last line) the formula, then writes the whole file atomically. The lines change only
// when the file was written: on any error (a first field that is no integer, an id that is
// no integer, a field with "|", a file that cannot be written) StormError is thrown and
// both `lines` and the file stay as they were.
SavedFormula saveFormula(UserFormulaLines &lines, const QString &path, Action action, const QString &currentId,
                         const FormulaInput &input);

// Deletes the formula `id`: its first line goes and a catalogue id (below 50000) is added
// to the hidden-formula line (or "0|<id>" is appended). Writes the file atomically; same
// guarantee as saveFormula.
void deleteFormula(UserFormulaLines &lines, const QString &path, const QString &id);

// The confirmation of a deletion: 即将删除"<province>-<city> <entry>"\r\n<display>\r\n是否确定？
QString deleteConfirmText(const QString &province, const QString &city, const QString &entry,
                          const QString &display);

// The display text of a formula for the confirmation: its A_显示公式, built from its
// parameters when the calculation has not built it.
QString displayTextOf(const TFormulaObject &formula);

// Why the current formula cannot be modified or deleted.
enum class Block {
    None,      // it can
    NoFormula, // the city has no current formula
    NoId,      // the current formula was worked out by the program (interpolated) and has no id
};

// The formula that modify and delete act on: the engine's current formula; when that is
// the scratch copy of a formula with range variables, the list's record it was evaluated
// from (so the user edits the expressions, not one P and t's values). nullptr with the
// reason in `block` when there is none.
const TFormulaObject *editableFormula(const StormEngine &engine, Block *block);

// The notice shown instead of the dialog or the confirmation (title "提示").
QString blockedText(Block block, bool deleting);

// Index of the first formula-list entry whose record has the id; -1 when none has.
int entryOfId(const StormEngine &engine, const QString &id);

} // namespace FormulaEdit
