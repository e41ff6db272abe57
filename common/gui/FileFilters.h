#pragma once
// The file types of the file dialogs, in Qt's form: entries separated by ";;", each a name
// followed by its patterns in brackets ("PNG文件 (*.png)"). Some names already name their
// patterns, as the program's own texts do ("EXCEL表格文件（*.xlsx）(*.xlsx)"); Qt would add
// its copy of the patterns to them ("EXCEL表格文件（*.xlsx）(*.xlsx)" as shown), so for such
// a filter the dialog lists the names alone.
#include <QString>
#include <QStringList>

class QFileDialog;

namespace FileFilters {

// The entries of a filter text; blank entries are dropped.
QStringList entries(const QString &filter);

// The name of an entry and its patterns: "EXCEL表格文件（*.xlsx）(*.xlsx)" gives the name
// "EXCEL表格文件（*.xlsx）" and the pattern "*.xlsx". An entry without patterns in brackets
// is all name and has none.
QString nameOf(const QString &entry);
QStringList patternsOf(const QString &entry);

// True when every entry's name already names all of its patterns: the dialog then hides its
// own copy of them (QFileDialog::HideNameFilterDetails). Otherwise it shows them, so a name
// like "PNG文件" keeps its "(*.png)".
bool hidesDetails(const QString &filter);

// What the dialog's list of file types shows for the filter text.
QStringList shownNames(const QString &filter);

// The name the user chose, completed: kept when it ends with the extension of one of the
// filter's types ("图.PDF" stays), else with the extension of the chosen type appended
// ("图" with "SVG图形 (*.svg)" chosen gives "图.svg"; a chosen type not in the filter: the
// first type's).
QString completeName(const QString &fileName, const QString &filter, const QString &selected);

// Gives the dialog the option that hidesDetails asks for (its filter is set already).
void applyTo(QFileDialog &dialog, const QString &filter);

} // namespace FileFilters
