#include "shell/gui/StormCalcSources.h"

#include "common/Numbers.h"
#include "shell/gui/UnitStormCalc.h"

#include <cmath>

IdfCurveSource IdfCurveSourceOf(TFormStormCalc &window)
{
    const CalcRequest request = window.readRequest();
    IdfCurveSource s;
    s.session = window.engine().sessionSource();
    s.query.province = request.province;
    s.query.city = request.city;
    s.query.showMainOnly = request.showMainOnly;
    s.query.formulaEntry = window.engine().selectedEntry();
    double v = 0;
    if (Numbers::parseNumber(request.repeatYear.trimmed(), &v))
        s.currentP = v;
    if (Numbers::parseNumber(request.stormTime.trimmed(), &v))
        s.currentT = v;
    return s;
}

StormWindowSource StormWindowSourceOf(TFormStormCalc &window)
{
    const IdfCurveSource idf = IdfCurveSourceOf(window);
    StormWindowSource s;
    s.session = idf.session;
    s.query = idf.query;
    const CalcRequest request = window.readRequest();
    s.repeatYear = request.repeatYear.trimmed();
    double F = 0;
    if (Numbers::parseNumber(request.flowArea.trimmed(), &F) && std::isfinite(F) && F > 0)
        s.areaHa = F / 10000.0;
    return s;
}

PrintCommands::PrintSource PrintSourceOf(TFormStormCalc &window, const DetailCalcList *detail)
{
    PrintCommands::PrintSource s;
    s.parent = &window;
    s.request = window.readRequest();
    s.formulaEntry = window.engine().selectedEntry();
    s.session = window.engine().sessionSource();
    s.settingsFile = window.SettingsFile;
    s.detailPanel = window.detailPanel();
    s.detail = detail;
    return s;
}
