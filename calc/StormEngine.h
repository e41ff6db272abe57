#pragma once
// The engine behind the main window and the command-line program: the catalogue
// connection, the province, city and formula lists, the automatic formula choice and the
// main calculation with its calculation book. The window reads its controls into a
// CalcRequest, calls the engine and shows what comes back; it computes nothing itself.
#include "calc/AllData.h"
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

struct OpenCatalogueResult {
    enum class Status { Ok, MissingFile, ConnectFailed, WrongVersion };
    Status status = Status::Ok;
    QString message; // MissingFile: "程序文件损坏，请重新下载新程序文件！"; ConnectFailed: "出错：" + message
};

class StormEngine {
public:
    // `measure` measures the book's texts in pixels (PadToWidth): the main window and the
    // command-line program give the window font's measure (shell/BookFont.h). There is no
    // default; an empty measure throws std::invalid_argument.
    explicit StormEngine(BookText::TextMeasure measure);
    ~StormEngine();
    // One engine holds one catalogue connection and one set of caches: it is neither
    // copied nor moved.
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

    // OpenCatalogue: connect, check the version, count the formulas, reload the user
    // formulas file, rebuild the province list. The caller then selects the first
    // province and loads it.
    OpenCatalogueResult openCatalogue(const QString &catalogueFile);
    void closeCatalogue();
    CatalogueDb &db();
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
    TAllData &allData();
    const TFormulaObject *currentFormula() const;

    // Materials for cbb_Pipe (FillPipeList).
    QStringList materials();

private:
    struct Impl;
    const std::unique_ptr<Impl> d;
};
