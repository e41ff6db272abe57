#pragma once
// Qt's own texts in Chinese: the file dialogs, the context menus of the edits, the standard
// buttons and the print dialogs come from Qt, which speaks English unless its Chinese
// catalogue (qtbase_zh_CN.qm, Debian's qt6-translations-l10n) is installed in the
// application. Run once at start-up, after the application object exists.
#include <QString>

// Loads qtbase_zh_CN from a "translations" folder beside the program, else from Qt's own
// translations folder, and installs it. False when no catalogue was found (Qt then stays
// English; the program's own texts are Chinese regardless).
bool InstallChineseTranslations();

// The catalogue file installed, empty when none.
QString InstalledTranslationFile();
