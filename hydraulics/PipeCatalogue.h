#pragma once
// Pipe materials and their diameter series, the riser table and the ditch kinds.
//
// A material comes from the user pipes file "自定义管道.ini" when that file has a
// section of exactly the material's name, else from the catalogue table `pipe`. Every
// reader of material data goes through LoadPipeMaterial (or a PipeMaterialSource built
// on it), so a section written by the pipe parameter editor overrides the catalogue row
// everywhere.
#include <QString>
#include <QStringList>
#include <functional>

class CatalogueDb;

// The data of one material. Series entries stay texts until a calculation reads them.
struct PipeMaterial {
    QString name;
    QStringList nominal;   // key `Diamter`: the diameter series as shown, ascending
    QStringList inner;     // key `InnerDiamter`: calculation inner diameter (mm) per entry
    QString prefix;        // key `Prefix`: the diameter symbol, such as "dn"
    double roughness = 0;  // key `CrudeRadio`: Manning's n; 0 when missing or unreadable
    QString pipeType;      // key `PipeType`: "塑料管", "铸铁管" or "钢管"
    // The roughness as the editor shows it: the text stored in the user pipes file, or
    // the catalogue number in general format.
    QString roughnessText;
};

// Gives the material of a name; the solvers take one so that they can run without a
// database and the detailed calculation can keep the materials it has already read.
using PipeMaterialSource = std::function<PipeMaterial(const QString &name)>;

// The file name of the user pipes file, in the program folder.
QString UserPipesFileName();

// The user section of exactly this name (case-sensitive) when the file has one, else the
// catalogue row "SELECT * FROM pipe WHERE PipeName=?", else an empty material with
// roughness 0. Throws StormError only when the catalogue query itself fails.
PipeMaterial LoadPipeMaterial(CatalogueDb &db, const QString &userPipesFile, const QString &name);

// A source that loads every material afresh with LoadPipeMaterial. The database must
// outlive the source.
PipeMaterialSource CatalogueMaterialSource(CatalogueDb &db, const QString &userPipesFile);

// A source that asks `inner` once per name and keeps the answer for later calls.
PipeMaterialSource CachedMaterialSource(PipeMaterialSource inner);

// A series text split at every "|", empty entries kept in place; the empty text has none.
QStringList SplitSeries(const QString &text);

// The material names of the main list: the catalogue rows in their order, then the user
// sections from the last to the first that the list does not hold yet (ignoring case).
QStringList FillPipeList(CatalogueDb &db, const QString &userPipesFile);

// "矩形明沟", "梯形明沟", "矩形暗沟", "梯形暗沟", in this order.
const QStringList &DitchKinds();
bool IsDitch(const QString &name);             // contains one of the four kinds
bool IsTrapezoidDitch(const QString &name);    // IsDitch and contains "梯形"
bool IsRectangularDitch(const QString &name);  // IsDitch and contains "矩形"
bool IsOpenDitch(const QString &name);         // IsDitch and contains "明沟"
// Appends the four kinds unless the list already ends with "梯形暗沟".
void AddDitchKinds(QStringList &list);
// Removes the last four entries when the list ends with "梯形暗沟".
void RemoveDitchKinds(QStringList &list);

// The smallest riser of a pipe type that drains a flow, from the table `Table_G`.
struct Riser {
    QString text;          // `pre` followed by `diameter`; empty when there is none
    double capacityLs = 0; // `flow` of the row, L/s; 0 when there is none
    bool found = false;    // whether a row was found
};
Riser FindRiser(CatalogueDb &db, const QString &pipeType, double flowLs);

// Writes the five keys of the section `name` of the user pipes file (creating the file or
// the section when missing), the lists joined with "|". Atomic; throws StormError naming
// the file when it cannot be written.
void SavePipeMaterial(const QString &userPipesFile, const QString &name, const QStringList &nominal,
                      const QStringList &inner, const QString &prefix, const QString &roughnessText,
                      const QString &pipeType);
