#pragma once
// What the main window hands to the printer and its tool windows: values read from its
// inputs and choice, with the catalogue connection its own session runs over.
#include "shell/gui/PrintCommands.h"
#include "shell/gui/UnitDesignStorm.h"
#include "shell/gui/UnitIdfCurves.h"

class TFormStormCalc;

// The province, city, selected formula entry, main-formula preference, the P and t of the
// fields, the connection and the user files.
IdfCurveSource IdfCurveSourceOf(TFormStormCalc &window);
// The same with the P text and the area F (ha) of the fields.
StormWindowSource StormWindowSourceOf(TFormStormCalc &window);
// The inputs, the formula entry, the connection and user files, the settings file and, in
// mode 4, the segment panel with `detail`.
PrintCommands::PrintSource PrintSourceOf(TFormStormCalc &window, const DetailCalcList *detail = nullptr);
