#pragma once
// A calculation session over the program's one catalogue connection: its own province,
// city and formula lists, its selected formula entry, the automatic formula choice and the
// main calculation with its calculation book and its own calculation record. The main
// window, the printer, each tool window and each command hold a session of their own over
// the shared connection (CatalogueConnection). A window reads its controls into a
// CalcRequest, calls the session and shows what comes back; it computes nothing itself.
// Inputs go in and results come out as values; no caller writes into a session's record.
#include "calc/AllData.h"
#include "calc/CatalogueConnection.h"
#include "calc/PadToWidth.h"
#include "catalogue/CatalogueDb.h"
#include "catalogue/FormulaObject.h"
#include "catalogue/FormulaText.h"
#include "catalogue/UserFormulaFile.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

// One entry of the city's formula list (ComboBoxFormulaInCity). `record` indexes
// cityFormulas(); -1 is an entry without a record (the "临时" entry of automatic cities).
struct FormulaEntry {
    QString text;
    int record = -1;
};

// The fields of the calculation inputs, for the balloon hint's place.
enum class CalcField {
    None,
    RepeatYear,
    StormTime,
    FlowK,
    FlowArea,
    RunoffCoefficient,
    PipeNum,
    HengGuanPoDu,
    XuanDiaoGuanPoDu,
    GouKuan,
    GouCuCaoXiShu,
    BianPoXiShu,
};

// The texts of the main window's inputs as they stand, and its choices.
struct CalcRequest {
    int mode = 1; // 1 屋面单斗重力流, 2 屋面多斗重力流, 3 室外估算, 4 室外详算
    QString repeatYear = QStringLiteral("5");
    QString stormTime = QStringLiteral("5");
    QString flowK = QStringLiteral("1");
    QString flowArea = QStringLiteral("500");
    QString runoffCoefficient = QStringLiteral("0.65");
    QString pipeNum = QStringLiteral("1");
    QString hengGuanPoDu = QStringLiteral("10");
    QString xuanDiaoGuanPoDu = QStringLiteral("10");
    QString gouKuan = QStringLiteral("0.40");
    QString gouCuCaoXiShu = QStringLiteral("0.013");
    QString bianPoXiShu = QStringLiteral("2.0");
    // Captions of btn_StormTime and btn_HengGuanPoDu: their labels name those fields.
    QString stormTimeCaption = QStringLiteral("降雨历时t(分钟)：");
    QString hengGuanPoDuCaption = QStringLiteral("排出管坡度(‰)：");
    QString material;       // selected entry of cbb_Pipe
    bool byInner = false;   // chk_CalcByInner
    QString province;       // selected entry of cbb_Province
    QString city;           // selected entry of cbb_City
    bool showMainOnly = false; // chk_ShowMainFOnly
    // Mode 4 only: the main window's own calculation, which reads P (repeatYear) and takes
    // t1 as the duration, so the formula panel shows the formula of the P on screen. The
    // segment chain leaves it off: it puts each segment's P and t in place itself.
    bool formulaOfInputs = false;
};

// What one calculation leaves for the window.
struct CalcOutcome {
    enum class Status {
        Ok,          // the book is complete
        InputError,  // balloon at `field` with `balloon`; empty book
        Refused,     // message box `message`, title "错误", error icon; empty book
        Error,       // the book as far as it got, then message box `message` ("出错：…")
        Stopped,     // stopped without a message: no formula record selected (showBook false,
                     // the memo stays empty) or calc_type 0 (the book as far as it got)
    };
    Status status = Status::Ok;
    CalcField field = CalcField::None;
    QString balloon;
    QString balloonReason;   // InputError: why, for the command line ("" for no number)
    QString message;
    QString book;            // CalcBook
    // The rule-check section that follows the book, when CalcBook::calculate was asked for
    // it and it applies (detail/CalcBook.h); the session itself leaves it empty.
    QString checks;
    bool showBook = false;   // false in mode 4 and for input errors
    // The formula panel: its labels, or (parts hidden) its own caption.
    bool panelPartsVisible = true;
    QString panelCaption;
    FormulaText::Captions captions;
    bool captionsValid = false; // captions were rebuilt by this calculation
    bool noFormula = false;      // no formula for this P and t ("没有对应的公式" or the notice)
    bool lookedUp = false;       // the intensity was read from the table
    double lookupIntensity = 0;  // that intensity, L/(s·ha)
};

// What loading a city leaves for the window.
struct CityLoadResult {
    bool loaded = false;        // false: no city; book, notice and panel cleared, panel hidden
    QString notice;             // Label_Notice
    bool listEnabled = true;    // ComboBoxFormulaInCity
    bool modifyEnabled = true;  // ButtonModify, menu_modify, menu_Del
    bool repeatYearVisible = false; // ComboBoxRepeatYear in place of EditRepeatYear
    QStringList repeatYears;
    int calcType = -1;          // -1: manual city
    bool uncheckMainOnly = false; // the preference was cancelled: uncheck chk_ShowMainFOnly
    QString warning;            // message box, title "注意", warning icon (after unchecking)
    QString noticeBox;          // message box showing the notice (no entry left)
};

// The formula step for one P and t, as the IDF table, the design storm and the storage
// formulas ask for it.
struct IntensityQuery {
    QString province;
    QString city;
    double P = 0;
    double t = 0;
    bool showMainOnly = false;
    // As calculateFormulaIntensity: a city whose intensities are read from a table gets its
    // formula by the conditions.
    bool formulaOnly = false;
};

// One segment of the detailed calculation: what the chain puts into the calculation.
struct SegmentInputs {
    double P = 0;            // D_重现期_y
    double t = 0;            // D_汇流时间_min
    double areaM2 = 0;       // the segment's own area in m²
    double runoff = 0;       // D_本段径流系数
    double slope = 0;        // D_坡度千分之
    QString material;        // trimmed
    bool ditch = false;
    double roughness = 0;    // ditches only: D_粗糙系数, D_沟底宽_m, D_沟深度_m, D_沟边坡系数
    double widthM = 0;
    double depthM = 0;
    double sideSlope = 0;
};

// What a calculation gives as values: the outcome, and the session's calculation record
// as the calculation left it (P after the city's rule, intensities, flows, sizes).
struct CalcResult {
    CalcOutcome outcome;
    TAllData record;
};

// What a window or command needs to open sessions of its own: the shared connection and
// the user files beside the program.
struct SessionSource {
    std::shared_ptr<CatalogueConnection> connection;
    QString userFormulaFile;
    QString userPipesFile;
};

class StormEngine {
public:
    // `measure` measures the book's texts in pixels (PadToWidth): the main window and the
    // command-line program give the window font's measure (book/BookFont.h). There is no
    // default; an empty measure throws std::invalid_argument.
    // A session over a connection of its own (the program's first session, which the
    // others then share: connection()).
    explicit StormEngine(BookText::TextMeasure measure);
    // A session over a shared connection.
    StormEngine(std::shared_ptr<CatalogueConnection> connection, BookText::TextMeasure measure);
    ~StormEngine();
    // One session holds its lists, its record and one set of caches: it is neither copied
    // nor moved.
    StormEngine(const StormEngine &) = delete;
    StormEngine &operator=(const StormEngine &) = delete;
    StormEngine(StormEngine &&) = delete;
    StormEngine &operator=(StormEngine &&) = delete;

    // Files beside the program (user formulas, user pipes).
    void setUserFormulaFile(const QString &path);
    QString userFormulaFile() const;
    void setUserPipesFile(const QString &path);
    QString userPipesFile() const;

    // Replaces the book's measure (the printed book measures in its own font); an empty
    // measure throws std::invalid_argument and leaves the engine's measure as it was.
    void setTextWidth(BookText::TextMeasure measure);
    const BookText::TextMeasure &textWidth() const;

    // OpenCatalogue: (re)open the shared connection on the file (connect, check the version,
    // count the formulas), then loadProvinces(). The caller then selects the first province
    // and loads it. Every other session over the connection drops its caches.
    OpenCatalogueResult openCatalogue(const QString &catalogueFile);
    // Over an open connection: reload the user formulas file and rebuild the province list.
    OpenCatalogueResult loadProvinces();
    void closeCatalogue();
    CatalogueDb &db();
    const std::shared_ptr<CatalogueConnection> &connection() const;
    // The connection and this session's user files, for sessions of other windows.
    SessionSource sessionSource() const;
    // A new session over the source's open connection with its province list loaded;
    // throws StormError when it cannot be listed.
    static std::unique_ptr<StormEngine> openSession(const SessionSource &source, BookText::TextMeasure measure);
    QString catalogueFormulaCount() const;
    QString catalogueUpdateDate() const;

    // Province and city lists: names in list order, keys (GetInitials) beside them.
    const QStringList &provinces() const;
    const QStringList &provinceKeys() const;
    QStringList loadCityList(const QString &province); // LoadCityList
    // The city list of a province as LoadCityList makes it, the current list left as it is.
    QStringList cityListOf(const QString &province);
    const QStringList &cities() const;
    const QStringList &cityKeys() const;
    // Type-ahead: the names whose key begins with the key of the typed text.
    static QStringList narrowByInitials(const QStringList &names, const QStringList &keys, const QString &typed);

    // Loading a city (CityList must hold it, else the state is cleared).
    CityLoadResult loadCity(const QString &province, const QString &city, bool showMainOnly);
    // Typing in the province box: no province and city are current any more.
    void clearCurrentNames();
    QString curProvince() const;
    QString curCity() const;
    const CityFormulaRecords &cityFormulas() const;
    const UserFormulaLines &userFormulaLines() const;
    const QVector<FormulaEntry> &formulaEntries() const;
    int selectedEntry() const;
    void selectEntry(int index);
    // Loads the city list of the province and the city, then selects the entry (-1: the
    // first). Throws StormError naming a province or city the catalogue does not hold.
    CityLoadResult loadCityEntry(const QString &province, const QString &city, bool showMainOnly, int formulaEntry);

    // The main calculation (MyCalcFuncMain without the window).
    CalcOutcome calculate(const CalcRequest &request);
    // The formula step and the intensity for a P and t, as the main calculation runs them
    // (city rules on P included) but without flows per pipe, book header and sizing.
    CalcOutcome calculateIntensity(const QString &province, const QString &city, double P, double t,
                                   bool showMainOnly);
    // The same, except that a city whose intensities are read from a table gets its formula
    // by the conditions, as when the table holds no value: for curves that must be
    // continuous in t (the design storm).
    CalcOutcome calculateFormulaIntensity(const QString &province, const QString &city, double P, double t,
                                          bool showMainOnly);
    // The formula step and intensity of a query, the intensities starting from zero (a
    // formula without unit bits then gives none rather than the previous value).
    CalcResult intensity(const IntensityQuery &query);
    // One segment of the detailed calculation (mode 4): the segment's values take the
    // place of the main inputs' P, area and coefficient, `mainInputs` gives t1, the
    // province, city and options; a tabulated intensity and its flow serve like computed
    // ones (k = 1). `recalculation` is A_是复算.
    CalcResult segmentFlow(const CalcRequest &mainInputs, const SegmentInputs &segment, bool recalculation);
    // The record of the last calculation (read only).
    const TAllData &allData() const;
    const TFormulaObject *currentFormula() const;

    // Materials for cbb_Pipe (FillPipeList).
    QStringList materials();

private:
    struct Impl;
    const std::unique_ptr<Impl> d;
};
