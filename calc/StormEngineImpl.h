#pragma once
// Private state of StormEngine, shared by its two source files.
#include "calc/SizingCache.h"
#include "calc/StormEngine.h"

#include <QHash>
#include <QSet>

struct StormEngine::Impl {
    explicit Impl(std::shared_ptr<CatalogueConnection> shared)
        : connection(std::move(shared)), db(connection->db()), generation(connection->generation())
    {
    }
    const std::shared_ptr<CatalogueConnection> connection;
    CatalogueDb &db;
    // The connection's generation the caches below were filled under.
    quint64 generation;
    // Drops the caches when the connection was reopened or closed since they were filled.
    void follow();
    QString userFormulaFile;
    QString userPipesFile;
    BookText::TextMeasure measure;

    UserFormulaLines userLines;

    QStringList provinces;
    QStringList provinceKeys;
    QStringList cities;
    QStringList cityKeys;
    QString curProvince;
    QString curCity;
    CityFormulaRecords cityFormulas;
    QVector<FormulaEntry> entries;
    int selected = -1;

    TFormulaObject workFormula;
    const TFormulaObject *current = nullptr;
    TAllData all;

    // Working state of one calculation.
    QString book;
    CalcOutcome *outcome = nullptr;
    int mode = 1;
    bool formulaOnly = false; // calculateFormulaIntensity: no table lookup
    // The formula step alone (calculateIntensity): k, ψ and F are not inputs, so a book of a
    // looked-up intensity names no flow.
    bool intensityOnly = false;

    // The city's autocity row: whether there is one, its id and calc_type.
    struct AutoRow {
        bool found = false;
        qint64 autocityid = 0;
        qint64 calcType = 0;
    };
    // The row is read once per city while the catalogue stays open.
    AutoRow queryAutoCity(const QString &province, const QString &city);
    AutoRow queryAutoCityCached(const QString &province, const QString &city);
    QHash<QString, AutoRow> autoRows;
    struct LastAutoRow {
        bool valid = false;
        QString province, city;
        AutoRow row;
    } lastAutoRow;
    SizingCache sizing;

    // Steps 8 to 13 of the calculation, after the inputs are in `all`.
    CalcOutcome finish(CalcOutcome &out, bool showMainOnly);

    // The formula step and its parts.
    void formulaStep(bool showMainOnly);
    bool chooseFormulaByPt();
    void useCurrent(TFormulaObject &record);
    void buildText();
    void designFlow();
    void noFormulaState();
    void calcAutoOrNotice();
    void calcAutoOrNone();
    void calcAutoOrInterpolate();
    void calcByTableLookup();
    void renameLastEntry(const QString &text);
};
