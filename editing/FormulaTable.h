#pragma once
// Formula tables in and out: a CSV table of formulas (or lines of the user formulas file)
// read, checked row by row and appended to the user formulas file the way the formula
// dialog adds a formula; and the formulas of a city, or all user formulas, written in the
// same table layout.
//
// The table: a header line naming the columns, then one formula a row, the fields parted by
// commas, semicolons or tabs (whichever the header uses). Columns (names case-insensitive,
// any order, English or Chinese): province, city, style, unit, log, A, C (or Ac), b, n, and
// optionally source, title, condition, area, status and auto. style: 样式一/样式二 (or 1/2);
// unit: L/s·ha (also L/(s·ha), L/(s·hm2), q), mm/min or mm/h; log: lg or ln. In style one C
// is the formula's c, in style two its Ac. A parameter is a number or an expression in P
// (a range variable). condition: the P-t terms of the automatic choice ("P=2|T≤180");
// status: verified, secondary, legacy or user; auto: the city's automatic choice (1, 2, 4,
// 5 or 6; empty for a city whose formula is chosen by hand). Full-width digits and signs
// read as their plain forms; blank rows are skipped; the last, optional columns may be left
// off a row. Instead of a table the file may hold lines of the user formulas file
// (id|province|city|type|a1|c|a1c|b|n[|…]; the id is not used). The file is UTF-8 (with or
// without its byte-order mark) or GBK.
#include "catalogue/FormulaObject.h"
#include "catalogue/UserFormulaFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class CatalogueDb;

namespace FormulaTable {

// A table larger than this is refused whole: each row is screened at some hundred points.
inline constexpr int MaxRows = 5000;
inline constexpr qint64 MaxBytes = 4 * 1024 * 1024;

// Reads a file for the import: at most MaxBytes + 1 bytes, whatever the file is (a device
// or a pipe never ends). Returns "" and the bytes, or the reason the file is refused.
QString readFileBytes(const QString &path, QByteArray *bytes);

// One row of the table as read and judged.
struct Row {
    int line = 0;            // line of the file where the row starts (header = 1)
    QString province;
    QString city;
    TFormulaObject formula;  // type bits and parameters; id empty
    QString source;          // the source column (formula.A_source)
    int choice = -1;         // the city's automatic choice (calc_type); -1: chosen by hand
    bool accepted = false;
    QString reason;          // why it is refused; "" when accepted
    bool q2y10Valid = false; // q(2 a, 10 min) in L/(s·ha), when it could be computed
    double q2y10 = 0;
};

struct Table {
    QString error;     // a reason that refuses the whole file (nothing is imported)
    QString encoding;  // "UTF-8" or "GBK"
    bool userLines = false; // the file held lines of the user formulas file
    QList<Row> rows;
    int acceptedCount() const;
};

// The formulas a place already has (catalogue and user file), to find duplicates.
using ExistingFormulas = std::function<QList<TFormulaObject>(const QString &province, const QString &city)>;

// Reads and judges a file's bytes: every row gets accepted or a reason (a name that is
// empty or holds "|" or a line break, an unknown style, unit or logarithm, a parameter that
// is no number, a formula that fails the sanity screen, a duplicate of an existing formula
// or of an earlier row). A file whose encoding, header or size cannot be used gets
// `error` and no rows. Errors of `existing` (StormError) pass through.
//
// `resolve`, when given, turns the names of a row into the names the lists hold ("浙江省"
// into 浙江, see CatalogueNames); a name it does not know stays as it is (a new place).
using ResolvePlace = std::function<void(QString &province, QString &city)>;
Table readTable(const QByteArray &bytes, const ExistingFormulas &existing, const ResolvePlace &resolve = {});

// The resolver over the catalogue's provinces and cities and the user file's.
ResolvePlace placeResolver(CatalogueDb &db, const UserFormulaLines &lines);

// The automatic choice of a place: the catalogue's autocity row, else the user file's
// lines; -1 for a city chosen by hand. Throws StormError.
int placeChoice(CatalogueDb &db, const UserFormulaLines &lines, const QString &province, const QString &city);

// The formulas of a place as its formula list shows them, for ExistingFormulas: the
// catalogue's (hidden rows left out), then the user file's lines applied (a user line
// replaces the catalogue formula of its id, deleted formulas go). Throws StormError.
QList<TFormulaObject> placeFormulas(CatalogueDb &db, const UserFormulaLines &lines, const QString &province,
                                    const QString &city);

// Appends the accepted rows, in order, as the formula dialog's add does (new ids above
// 50000, nine fields, and the condition, title, area, source, status and choice when the
// row has them), and writes the whole file once, atomically. On any error nothing
// is written and `lines` stays as it was (StormError). Returns the new ids; no accepted
// row writes nothing.
QStringList appendAccepted(UserFormulaLines &lines, const QString &path, const Table &table);

// One formula for the export.
struct ExportFormula {
    QString province;
    QString city;
    TFormulaObject formula;
    int choice = -1; // the city's automatic choice (calc_type); -1: chosen by hand
};

// The table of formulas: the header line and one row each, "\r\n" after every line.
// What the import could not take back is left out and named in `skipped` ("省-市
// 公式：reason"): a type the table cannot write, a parameter that is neither a number nor an
// expression in P, a text with "|" or a control character, a city whose intensities come
// from the catalogue's table (auto 3) or which computes nothing (auto 0); and, for a city
// with an automatic choice, every formula of it when one is left out, since the choice
// among the rest would differ. Cells that begin with =, +, -, @ or a tab are written with
// a leading "'" so that a spreadsheet shows them as text; the import takes the "'" off.
QString exportTable(const QList<ExportFormula> &formulas, QStringList *skipped);

// Every formula line of the user formulas file, in file order, for the export.
QList<ExportFormula> allUserFormulas(const UserFormulaLines &lines);

} // namespace FormulaTable
