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
//                             FirstIdleInit), closing
//   StormCalcLayout.cpp       the lower group: the inputs, the book and the segment panel
//   StormCalcInputs.cpp       MyCalcFuncMain and the display of its outcome
//   StormCalcMenus.cpp        menus, popup menu, help pictures, manual, about box, web
//                             pages, formula pictures
//   StormCalcSettings.cpp     LoadOptions and SaveOptions
//   StormCalcPlacement.cpp    the window's size and place from one run to the next
// and the parts it is built of:
//   CityChooser               province, city and formula lists with the type-ahead, the
//                             notice and the data status note
//   InputsPanel               the mode buttons, the inputs of the mode and their rows
//   FormulaPanel              the typeset formula (PanelFormula)
//   FormulaPictureCommands    保存公式图片: the save dialog and the picture
//   LongNameBox               province and city boxes that show long names from their start
//   PrintCommands             printing and the PDF export of the calculation book
//   UnitAbout, UnitAreaDefine, UnitIdfCurves, UnitDesignStorm, UnitStorageTank
//                             the windows its menus open
#include "calc/StormEngine.h"
#include "book/BookFont.h"
#include "detail/DetailCalcData.h"
#include "detail/DetailDataFile.h"
#include "detail/gui/DetailPanel.h"
#include "update/gui/UpdateEnding.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>

class CityChooser;
class FormulaPanel;
class InputsPanel;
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

    // The parts of the window (found by their object names "CityChooser" and "InputsPanel").
    CityChooser *cityChooser() const { return m_city; }
    InputsPanel *inputsPanel() const { return m_inputs; }
    // The detailed calculation's place ("Panel_CalcDetail"): toolbar, segment grid and totals.
    DetailPanel *detailPanel() const { return Panel_CalcDetail; }

    // --- handlers -----------------------------------------------------------------------
    void FirstIdleInit();
    void MyCalcFuncMain();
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
    // The text of the calculation book.
    QString bookText() const;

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
    // The book and the segment panel of a mode (InputsPanel::rowsChanged).
    void showModeParts(bool book, bool detailPanel);
    // The city the chooser loaded: the formula panel, the return-period list, the
    // editing commands (CityChooser::cityShown).
    void showCity(const CityLoadResult &result);
    void applyOutcome(const CalcRequest &request, const CalcOutcome &outcome);
    void showBook(const QString &book);
    void updateEditingCommands();
    // Menus (StormCalcMenus.cpp).
    void showFormulaPopup(const QPoint &globalPos);
    void showFieldHelp(int tag, const QString &caption);

    StormEngine m_engine{BookFont::measure()};
    CityChooser *m_city = nullptr;
    InputsPanel *m_inputs = nullptr;
    TFormPipeInfo *m_pipeInfo = nullptr; // the pipe parameter editor, kept once opened
    QSpacerItem *m_bookGap = nullptr;
    bool m_modifyAllowed = true;   // the loaded city lets the user modify and delete formulas
    bool m_terminated = false;
    bool m_endAnswered = false; // the update asked the closing question before it installed
    bool m_started = false;
    bool m_destroyed = false;

    // --- upper group ------------------------------------------------------------------
    QGroupBox *GroupBox1 = nullptr;
    QPushButton *buttonAdd = nullptr;
    QPushButton *ButtonModify = nullptr;
    FormulaPanel *PanelFormula = nullptr;
    QLabel *LabelGoShare = nullptr;

    // --- lower group ------------------------------------------------------------------
    QGroupBox *GroupBox2 = nullptr;
    DetailPanel *Panel_CalcDetail = nullptr;
    QPlainTextEdit *Memo_Result = nullptr;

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
};
