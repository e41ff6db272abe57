#pragma once
// The main window's formula table commands: "从表格导入公式…" reads a table, shows the
// preview and appends the accepted rows to the user formulas file as the formula dialog's
// add does; "导出公式…" writes the formulas of the current city, or all user formulas, in
// the same table layout.
#include "editing/gui/FormulaCommands.h"

class TFormImportFormulas;

namespace FormulaTableCommands {

// The preview dialog of the window, created on first use as the window's child and kept.
TFormImportFormulas *importDialog(const FormulaCommandHost &host);

void importFormulaTable(const FormulaCommandHost &host);
void exportFormulaTable(const FormulaCommandHost &host);

} // namespace FormulaTableCommands
