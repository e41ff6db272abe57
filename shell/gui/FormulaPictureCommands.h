#pragma once
// The commands "保存公式图片(BMP格式)", "(JPG格式)" and "(PNG格式)" of the edit menu and of
// the formula's popup menu: ask for a file name, draw the typeset formula into it and open
// the saved picture with the program the system associates with it.
#include "catalogue/FormulaText.h"

#include <QString>

class QWidget;

namespace FormulaPictureCommands {

// TFormStormCalc.BMP1Click. tag: 1 BMP, 2 JPG, 3 PNG (the menu item's tag). province and
// city: those of the last calculation; formulaName: the text of ComboBoxFormulaInCity.
// The save dialog starts on the file type of the tag with the proposed name
// "暴雨强度公式(province-city-formula)"; the file type chosen in the dialog, not the
// extension typed, decides the format and the extension. A cancelled dialog or a blank
// name saves nothing; a failed save is reported ("出错：" and the system's message) and
// nothing is opened. Returns the file saved, empty when none was.
QString BMP1Click(QWidget *mainWindow, const FormulaText::Captions &captions, const QString &province,
                  const QString &city, const QString &formulaName, int tag);

// Why no picture can be saved, empty when one can. The picture is drawn from the panel's
// labels, so it is refused while the panel shows something else: no city (the panel is
// hidden), or its own caption in place of the fraction (a tabulated intensity
// "q = … (L/s.ha)", "没有对应的公式"); the labels then still hold an earlier formula.
QString RefusalText(bool panelShown, bool formulaShown, const QString &panelCaption);

} // namespace FormulaPictureCommands
