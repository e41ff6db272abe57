#pragma once
// One storm-intensity formula, from the catalogue or from the user formulas file.
#include <QString>

// Formula_Type bits.
namespace FormulaTypeBits {
constexpr int QuantityQ = 0x1;     // q=
constexpr int QuantityI = 0x2;     // i=
constexpr int UnitMask = 0x30;     // test mm/h (both bits) first
constexpr int UnitLSha = 0x10;     // (L/s.ha)
constexpr int UnitMmMin = 0x20;    // (mm/min)
constexpr int UnitMmH = 0x30;      // (mm/h)
constexpr int StyleOne = 0x100;    // 样式一: a1(1+c·lgP)/(t+b)^n
constexpr int StyleTwo = 0x200;    // 样式二: (a1+a1c·lgP)/(t+b)^n
constexpr int LogLg = 0x1000;      // lg
constexpr int LogLn = 0x2000;      // ln

enum class Unit { None, LSha, MmMin, MmH };

// The unit of a type: mm/h when both bits are set, else mm/min, else L/s·ha.
inline Unit unitOf(int type)
{
    if ((type & UnitMask) == UnitMmH)
        return Unit::MmH;
    if (type & UnitMmMin)
        return Unit::MmMin;
    if (type & UnitLSha)
        return Unit::LSha;
    return Unit::None;
}
} // namespace FormulaTypeBits

// How far the program stands behind a formula's numbers (the catalogue's `status` column).
// The user's own formulas are the user's: the program adds no note to them.
enum class FormulaStatus {
    User,      // a formula of the user formulas file
    Verified,  // reproduces a value its publication prints (or a recomputation of it)
    Secondary, // taken from a single secondary copy; the publication itself was not read
    Legacy,    // an older formula that a newer official one replaced
};

struct TFormulaObject {
    QString id;
    QString a1;
    QString c;
    QString a1c;
    QString b;
    QString n;
    int Formula_Type = 0;
    QString A_Area;
    QString A_source;
    QString A_title;
    QString A_condition;
    QString A_显示公式; // display text
    QString A_计算公式; // expression with the letters t and P
    FormulaStatus A_status = FormulaStatus::User;
};
