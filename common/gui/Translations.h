#pragma once
// Qt's own texts in Chinese: the file dialogs, the context menus of the edits, the standard
// buttons and the print dialogs come from Qt, which speaks English unless its Chinese
// catalogue (qtbase_zh_CN.qm, Debian's qt6-translations-l10n) is installed in the
// application. Run once at start-up, after the application object exists.
#include <QString>

class QFileDialog;

// Loads qtbase_zh_CN from a "translations" folder beside the program, else from Qt's own
// translations folder, and installs it, together with the few texts that catalogue lacks
// ("Folder", "File" and "Drive" of Qt's file type names, MissingQtText). False when no
// catalogue was found (Qt then stays English; the program's own texts are Chinese regardless).
bool InstallChineseTranslations();

// The catalogue file installed, empty when none.
QString InstalledTranslationFile();

// The Chinese of a Qt text that qtbase_zh_CN does not have; empty for any other.
QString MissingQtText(const char *context, const char *sourceText);

// Qt's own file dialog (where the system has none) writes the dates and sizes of its list in
// the system locale's words ("14 Dec 2026", "5 bytes") whatever QLocale::setDefault says:
// this makes it use the program's locale (Chinese: "2026/12/14 1:48", "5 字节"). A system
// dialog is left as it is.
void UseChineseFileDialogTexts(QFileDialog &dialog);
