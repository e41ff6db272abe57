#pragma once
// TFormStormCalc: the program's main window. The upper group chooses the province, the
// city and the formula and shows the formula typeset; the lower group holds the mode, the
// inputs of the mode and the calculation book (or, in the detailed mode, the segment
// panel). The window owns the controls and the start-up and closing order; everything it
// computes is asked of StormEngine, and every message, dialog, balloon and web page goes
// through Seam.
//
// The handlers are spread over several files by theme:
//   UnitStormCalc.cpp         construction, the upper group, start-up (FormCreate,
//                             FirstIdleInit), closing; TypeAheadComboBox
//   StormCalcLayout.cpp       the lower group's widgets and the row layout of each mode
//   StormCalcInputs.cpp       mode and material handlers, key filter, MyCalcFuncMain and
//                             the display of its outcome
//   StormCalcCity.cpp         province, city and formula lists with the type-ahead
//   StormCalcCitySearch.cpp   a search in the province or city box left without a choice
//   StormCalcMenus.cpp        menus, popup menu, help pictures, manual, about box, web
//                             pages, formula pictures
//   StormCalcSettings.cpp     LoadOptions and SaveOptions
//   StormCalcPlacement.cpp    the window's size and place from one run to the next
//   StormCalcDataStatus.cpp   the data status note of the shown formula
// and the parts it is built of:
//   FormulaPanel              the typeset formula (PanelFormula)
//   FormulaPictureCommands    保存公式图片: the save dialog and the picture
//   LongNameBox               province and city boxes that show long names from their start
//   PrintCommands             printing and the PDF export of the calculation book
//   UnitAbout, UnitAreaDefine, UnitIdfCurves, UnitDesignStorm, UnitStorageTank
//                             the windows its menus open
#include "calc/StormEngine.h"
#include "shell/BookFont.h"
#include "detail/DetailCalcData.h"
#include "detail/DetailDataFile.h"
#include "detail/gui/DetailPanel.h"
#include "update/gui/UpdateEnding.h"

#include <QComboBox>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>

class FormulaPanel;
class TFormPipeInfo;
struct FormulaCommandHost;
class QAction;
class QCheckBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpacerItem;
class QToolButton;

// A combo box with an edit part that tells when its list is about to drop down, so the
// window can reset a narrowed list first (cbb_ProvinceDropDown, cbb_CityDropDown), and
// that lets typing go on in its edit part while the list is open.
class TypeAheadComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TypeAheadComboBox(QWidget *parent = nullptr);
    void showPopup() override;
    void hidePopup() override;
    // Opens the list without the drop-down notice (the list the window just narrowed).
    void openNarrowedList();

signals:
    void aboutToDropDown();
    // A typed search was left without a choice: Esc, the list closed, the focus went
    // elsewhere (enter false), or Enter was pressed (enter true), while no entry is
    // selected. Sent after the event that caused it, so a choice that event made counts.
    void searchLeft(bool enter);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void notifySearchLeft(bool enter);
    // Esc and Enter of an unfinished search; true when the event is used up.
    bool searchEvent(QObject *watched, QEvent *event);

    bool m_quiet = false;
};

class TFormStormCalc : public QMainWindow, public UpdateEnding {
    Q_OBJECT
public:
    // catalogueSource: the file the temporary catalogue is copied from; empty for the
    // built-in resource ":/STORM".
    explicit TFormStormCalc(QWidget *parent = nullptr, const QString &catalogueSource = QString());
    ~TFormStormCalc() override;

    StormEngine &engine() { return m_engine; }

    // --- start-up state ---------------------------------------------------------------
    bool CalcSuspended = true;
    QString ProgramDir;
    QString DataDir;
    QString SettingsFile;
    QString UserFormulaFile;
    QString CatalogueFile;
    // Set when the start-up had to end the program (damaged or foreign catalogue).
    bool terminated() const { return m_terminated; }
    // Whether FirstIdleInit has run.
    bool started() const { return m_started; }

    // --- the end for an installed update ------------------------------------------------
    // A changed segment table is saved, dropped or kept (the question of closing), asked
    // before the update replaces anything; the close after the installation asks no more.
    bool mayEndForUpdate() override;
    void endForUpdate() override;

    // --- upper group ------------------------------------------------------------------
    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label2 = nullptr;
    TypeAheadComboBox *cbb_Province = nullptr;
    QLabel *Label3 = nullptr;
    TypeAheadComboBox *cbb_City = nullptr;
    QPushButton *buttonAdd = nullptr;
    QPushButton *ButtonModify = nullptr;
    QLabel *LabelFormulaTitle = nullptr;
    QComboBox *ComboBoxFormulaInCity = nullptr;
    FormulaPanel *PanelFormula = nullptr;
    QCheckBox *chk_ShowMainFOnly = nullptr;
    QLabel *Label_Notice = nullptr;
    QLabel *Label_DataStatus = nullptr; // the data status of the shown formula, beside the count
    QLabel *LabelGoShare = nullptr;

    // --- lower group ------------------------------------------------------------------
    QGroupBox *GroupBox2 = nullptr;
    QRadioButton *RadioButton1 = nullptr;
    QRadioButton *RadioButton2 = nullptr;
    QRadioButton *RadioButton3 = nullptr;
    QRadioButton *RadioButton4 = nullptr;
    QToolButton *btn_RepeatYear = nullptr;
    QLineEdit *EditRepeatYear = nullptr;
    QComboBox *ComboBoxRepeatYear = nullptr;
    QToolButton *btn_StormTime = nullptr;
    QLineEdit *EditStormTime = nullptr;
    QToolButton *btn_FlowArea = nullptr;
    QLineEdit *EditFlowArea = nullptr;
    QToolButton *btn_RunoffCoefficient = nullptr;
    QLineEdit *EditRunoffCoefficient = nullptr;
    QToolButton *btn_HengGuanPoDu = nullptr;
    QLineEdit *EditHengGuanPoDu = nullptr;
    QToolButton *btn_CalcAreaNum = nullptr;
    QLineEdit *EditPipeNum = nullptr;
    QToolButton *btn_Pipe = nullptr;
    QComboBox *cbb_Pipe = nullptr;
    QCheckBox *chk_CalcByInner = nullptr;
    QToolButton *btn_FlowK = nullptr;
    QLineEdit *EditFlowK = nullptr;
    QToolButton *btn_XuanDiaoGuanPoDu = nullptr;
    QLineEdit *EditXuanDiaoGuanPoDu = nullptr;
    QToolButton *btn_GouKuan = nullptr;
    QLineEdit *EditGouKuan = nullptr;
    QToolButton *btn_GouCuCaoXiShu = nullptr;
    QLineEdit *EditGouCuCaoXiShu = nullptr;
    QToolButton *btn_BianPoXiShu = nullptr;
    QLineEdit *EditBianPoXiShu = nullptr;
    QPlainTextEdit *Memo_Result = nullptr;
    // The detailed calculation's place; its table comes with the segment work.
    DetailPanel *Panel_CalcDetail = nullptr;
    QWidget *Panel_CalcDetailTop = nullptr;
    QPushButton *btn_XiangSuan1 = nullptr;
    QPushButton *btn_XiangSuan2 = nullptr;
    QPushButton *btn_XiangSuan3 = nullptr;
    QPushButton *btn_XiangSuan4 = nullptr;
    QPushButton *btn_XiangSuan5 = nullptr;
    QPushButton *btn_XiangSuan6 = nullptr;

    // --- menus --------------------------------------------------------------------------
    QMenu *Menu_File = nullptr;
    QAction *menu_ShowAreaDefine = nullptr;
    QAction *menu_ScrollCalcBookToBotoom = nullptr;
    QAction *menu_PipeInfo = nullptr;
    QAction *Menu_Exit = nullptr;
    QMenu *N3 = nullptr;
    QAction *BMP2 = nullptr;
    QAction *mniJPG2 = nullptr;
    QAction *mniPNG2 = nullptr;
    QAction *Menu_AddNew = nullptr;
    QAction *menu_modify = nullptr;
    QAction *menu_Del = nullptr;
    QMenu *T1 = nullptr;
    QAction *N12 = nullptr;
    QAction *N13 = nullptr;
    QAction *menu_IdfCurves = nullptr;
    QAction *menu_PrintBook = nullptr;
    QAction *menu_ExportPdf = nullptr;
    QAction *menu_TitleBlock = nullptr;
    QMenu *Menu_Help = nullptr;
    QAction *Menu_help1 = nullptr;
    QAction *menuVisitCity = nullptr;
    QAction *Menu_Update = nullptr;
    QAction *Menu_AddQQ = nullptr;
    QAction *Menu_About = nullptr;
    QAction *menu_VisitWeb = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *BMP1 = nullptr;
    QAction *JPG1 = nullptr;
    QAction *PNG1 = nullptr;
    QAction *N1 = nullptr;
    QAction *N5 = nullptr;
    QAction *Menu_DelCurrentFormula = nullptr;

    // --- handlers -----------------------------------------------------------------------
    void FirstIdleInit();
    void MyCalcFuncMain();
    void RadioButton1Click(int tag);
    void cbb_PipeChange();
    void cbb_ProvinceChange();
    void cbb_CityChange();
    void ComboBoxFormulaInCityChange();
    void ComboBoxRepeatYearChange();
    void chk_ShowMainFOnlyClick();
    void btn_RepeatYearClick(QToolButton *button);
    void LoadOptions();
    void SaveOptions();
    // The window's size and place from the last run (options.ini, [OPTIONS] 窗口左/上/宽/高/
    // 最大化), kept on the screens there are now; and writing them back at the end.
    void RestoreWindowPlacement();
    void SaveWindowPlacement();
    void menu_ShowAreaDefineClick();
    void Menu_help1Click();
    void menuVisitCityClick();
    void menu_VisitWebClick();
    void Menu_AddQQClick();
    void Menu_AboutClick();
    void BMP1Click(int tag);
    FormulaCommandHost formulaHost();
    // The segments of the detailed calculation (printing in mode 4).
    const DetailCalcList *detailSegments() const;
    void restoreDetailSettings(const DetailFileSettings &settings);
    bool settleDetailPlace(DetailFileSettings &settings);
    // The formula entry the user chose ("index text"), empty when P and t choose it.
    QString chosenFormulaEntry() const;

    // The mode of the checked button (1..4), 0 when none is checked.
    int currentMode() const;
    // The inputs as they stand, as the calculation reads them.
    CalcRequest readRequest() const;
    // The edit or list a balloon points at for a field.
    QWidget *fieldWidget(CalcField field) const;

    // Called after every calculation that ran (not while suspended); for tests and
    // for the parts that follow the book.
    std::function<void(const CalcRequest &, const CalcOutcome &)> onCalculated;

signals:
    // The window was closed for good (the user agreed to whatever was unsaved): the program
    // ends with it, even while a tool window is still open.
    void closedForGood();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override; // WMMOVE: keeps the area window docked

private:
    // Construction (UnitStormCalc.cpp, StormCalcLayout.cpp, StormCalcMenus.cpp).
    void buildUpperGroup();
    void buildLowerGroup();
    void buildMenus();
    void FormCreate(const QString &catalogueSource);
    void FormDestroy();
    void endProgram();
    // The rows of the lower group for a mode and the selected material.
    void layoutRows(int mode);
    void setRowCaptions(int mode, bool ditch);
    // Mode defaults and ditch kinds (StormCalcInputs.cpp).
    void writeModeDefaults(int mode);
    void setMaterialItems(const QStringList &items);
    QStringList materialItems() const;
    void applyOutcome(const CalcRequest &request, const CalcOutcome &outcome);
    void showBook(const QString &book);
    // Lists (StormCalcCity.cpp).
    void fillProvinceBox(const QStringList &names, int selected);
    void fillCityBox(const QStringList &names, int selected);
    void cbb_ProvinceTyped(const QString &text);
    void cbb_CityTyped(const QString &text);
    void cbb_ProvinceDropDown();
    void cbb_CityDropDown();
    // A search left without a choice (StormCalcCitySearch.cpp).
    void cbb_ProvinceSearchLeft(bool enter);
    void cbb_CitySearchLeft(bool enter);
    void rememberEntryBeforeCitySearch();
    void loadCurrentCity(const QString &province, const QString &city);
    void applyCityLoad(const CityLoadResult &result);
    void refreshFormulaEntries();
    void updateEditingCommands();
    // The data status note of the shown formula; gives its book line ("" when it needs no
    // note) for the list's hover text (StormCalcDataStatus.cpp).
    QString refreshDataStatus();
    // Menus (StormCalcMenus.cpp).
    void showFormulaPopup(const QPoint &globalPos);

    StormEngine m_engine{BookFont::measure()};
    TFormPipeInfo *m_pipeInfo = nullptr; // the pipe parameter editor, kept once opened
    QGridLayout *m_rows = nullptr;
    QSpacerItem *m_bookGap = nullptr;
    QList<QLineEdit *> m_inputEdits;
    bool m_modifyAllowed = true;   // the loaded city lets the user modify and delete formulas
    bool m_terminated = false;
    bool m_endAnswered = false; // the update asked the closing question before it installed
    bool m_started = false;
    bool m_destroyed = false;
    // The province and city whose formulas are loaded and named by the notice: what the
    // calculation uses while a typed search leaves a box without a selected entry.
    QString m_shownProvince;
    QString m_shownCity;
    // The formula entry the user had chosen when a search in the city box began (-1: none).
    int m_entryBeforeCitySearch = -1;
};
