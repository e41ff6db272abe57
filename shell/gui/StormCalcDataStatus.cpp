// The data status of the formula the window shows: a short coloured note beside the
// formula count, for formulas the program cannot vouch for (a single secondary copy, or a
// superseded formula); its book line is also the second line of the formula list's hover
// text. Verified formulas and the user's own show no note.
#include "catalogue/DataStatus.h"
#include "shell/gui/UnitStormCalc.h"

#include <QLabel>

QString TFormStormCalc::refreshDataStatus()
{
    // The selected entry's record; an automatic city's entry has none, its formula is the
    // one the last calculation chose.
    const int entry = m_engine.selectedEntry();
    const TFormulaObject *formula = nullptr;
    if (entry >= 0 && entry < m_engine.formulaEntries().size()) {
        const int record = m_engine.formulaEntries().at(entry).record;
        if (record >= 0 && record < m_engine.cityFormulas().size())
            formula = &m_engine.cityFormulas().at(record).second;
        else
            formula = m_engine.currentFormula();
    }
    const FormulaStatus status = formula ? formula->A_status : FormulaStatus::User;
    const QString note = DataStatus::note(status);
    const QString line = DataStatus::bookLine(status);

    Label_DataStatus->setText(note);
    Label_DataStatus->setToolTip(line);
    Label_DataStatus->setStyleSheet(status == FormulaStatus::Legacy ? QStringLiteral("color: #b00020;")
                                                                    : QStringLiteral("color: #c05800;"));
    // Only beside a formula count: a city that is not loaded shows none.
    Label_DataStatus->setVisible(!note.isEmpty() && !Label_Notice->text().isEmpty());
    return line;
}
