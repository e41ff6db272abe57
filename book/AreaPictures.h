#pragma once
// The pictures of the areas in which a city's formulas apply: plain image files in the
// folder res of the program folder, named after the province and the city as the lists of
// the main window show them. No picture is carried inside the program; the update brings
// them, and any picture placed in res with the right name is shown.
#include <QSize>
#include <QString>
#include <QStringList>

namespace AreaPictures {

// The extensions in the order they are tried.
const QStringList &extensions();

// City names that serve as the file name part of every city whose name contains them,
// in the order they are tried.
const QStringList &specialCityNames();

// ProgramDir followed by "res/".
QString resDir(const QString &programDir);

// The file names tried for a province P and a city C, in order. For each extension E
// (".jpg", ".png", ".gif", ".bmp"): "P E" (the whole province or municipality), then
// "P-N E" for each special name N contained in C, then "P-C E". Every ".jpg" try comes
// before any ".png" try, so a province picture in .jpg wins over a city picture in .png.
QStringList candidateFiles(const QString &province, const QString &city);

// The full path of the first candidate that exists as a file in resDir; empty when none
// does (also when resDir is missing). An exact name is taken first; failing that, a file
// whose name differs only in letter case is accepted, as on the file systems the pictures
// are made for.
QString findAreaPicture(const QString &resDir, const QString &province, const QString &city);

// The same over several folders in order (Paths::resDirs(): the writable folder's res, then
// the package's): every candidate is tried in the first folder before the next folder is
// looked at, so a picture the user placed wins over the one the package brought.
QString findAreaPicture(const QStringList &resDirs, const QString &province, const QString &city);

// The window's default client size, 300 × 350 at 96 dpi: dpi × 300 div 96, dpi × 350 div 96.
QSize defaultClientSize(int dpi);

// The client size that shows a picture at its natural size: its width and height × dpi div 96.
QSize naturalClientSize(const QSize &picture, int dpi);

} // namespace AreaPictures
