#pragma once
// Panel_CalcDetail: the outdoor detailed calculation as the main window shows it in mode 4.
// From top to bottom: the toolbar Panel_CalcDetailTop with its six tagged buttons (and under
// them the drawings and the network's settings), the segment grid SG_DetailCalc with its popup
// menu PopupMenu_StringGrid, the findings strip, and the totals bar Panel_CalcDetailBottom.
//
// The table itself (segment list, grid texts, totals, undo stack, recovery file, the stamp of
// the last calculation) is the panel's DetailDocument; the panel reads its controls, calls the
// document and shows it, and the grid widget only shows DetailGridTexts. Everything it needs from the main window comes
// through DetailHost, so the window embeds it as any other widget:
//
//     auto *panel = new DetailPanel(DetailHost{m_engine, [this] { return readRequest(); },
//                                              [this] { return materialItems(); },
//                                              [this](const DetailFileSettings &s) { restore(s); }},
//                                   GroupBox2);
//
// F11 (mni_MaxXiangSuanArea) moves the panel into the window TFormDetailCalc and back.
#include "calc/StormEngine.h"
#include "detail/CalcDetail.h"
#include "detail/DetailCalcData.h"
#include "detail/DetailDataFile.h"
#include "detail/ProfileDrawing.h"
#include "detail/gui/UnitNetworkPlan.h"
#include "detail/DetailDocument.h"
#include "detail/DetailRows.h"
#include "detail/DetailStale.h"
#include "detail/DetailUndo.h"

#include <QFrame>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <functional>
#include <optional>

struct DetailBookPlan;
class QAction;
class QBoxLayout;
class QLabel;
class QResizeEvent;
class QScrollArea;
class QLineEdit;
class QMenu;
class QPushButton;
class QComboBox;
class QCheckBox;
class QTableWidget;
class QUndoStack;
class TFormAddDetailData;
class TFormDetailCalc;

// What the panel asks of the main window.
struct DetailHost {
    // The session of the main calculation; the chain runs on it.
    StormEngine &engine;
    // The main window's inputs as they stand (TFormStormCalc::readRequest): t1, default
    // slope, return period, ditch width and roughness, the selected material, the
    // inner-diameter option, province and city. The panel runs it as mode 4.
    std::function<CalcRequest()> mainInputs{};
    // The items of the main window's material list cbb_Pipe (ditch kinds included in
    // mode 4). Unset: the engine's materials with the ditch kinds appended.
    std::function<QStringList()> materials{};
    // Loading a data file hands its settings over: select the province (running its
    // change handler) when the province list has it, then the city likewise, write
    // repeatYear and stormTime into EditRepeatYear and EditStormTime, select pipeMaterial
    // in cbb_Pipe when the list has it, set chk_CalcByInner (running its handler) and write
    // defaultSlope into EditHengGuanPoDu. Unset: the settings are ignored.
    std::function<void(const DetailFileSettings &)> restoreSettings{};
    // The settings saved with the table. Unset: the engine's loaded province and city and
    // the texts of mainInputs().
    std::function<DetailFileSettings()> currentSettings{};
    // Called after every run of the chain (for example to refresh the formula panel).
    std::function<void(const DetailCalcOutcome &)> calculated{};
    // The formula entry the user chose (a manual city, or the main-formula preference),
    // empty when P and t choose the formula. Unset: empty.
    std::function<QString()> formulaChoice{};
    // Writes the profile drawing to a PDF or SVG file (the window's "保存图形..."); throws
    // StormError. Unset: the profile window offers no saving.
    std::function<void(const QString &fileName, const ProfileGeometry &geometry)> writeProfile{};
    // Prints the profile drawing (print preview first). Unset: the window offers no printing.
    std::function<void(QWidget *parent, const ProfileGeometry &geometry)> printProfile{};
    // Writes the network plan to a PDF or SVG file (the plan window's "保存图形..."); throws
    // StormError. Unset: the plan window offers no saving.
    NetworkPlanWriter writeNetworkPlan{};
    // Prints the network plan. Unset: the plan window offers no printing.
    NetworkPlanPrinter printNetworkPlan{};
    // Before a loaded file's content is taken: settles the file's place. A city the
    // catalogue now gives only per zone is asked for, and the chosen zone replaces
    // settings.city. False when no zone was chosen: nothing is loaded. Unset: the place is
    // taken as the file names it.
    std::function<bool(DetailFileSettings &settings)> settlePlace{};
    // The SWMM engine the user named (a setting), tried before the environment variable
    // STORM_SWMM_ENGINE and runswmm or swmm5 on PATH. Unset or empty: none named.
    std::function<QString()> swmmEngine{};
    // Keeps the engine the user chose in "SWMM计算程序..." (the settings); throws StormError
    // when it cannot. Unset: the item is disabled.
    std::function<void(const QString &path)> keepSwmmEngine{};
};

class DetailPanel : public QFrame {
    Q_OBJECT
public:
    explicit DetailPanel(DetailHost host, QWidget *parent = nullptr);
    ~DetailPanel() override;

    // --- controls -------------------------------------------------------------------------
    QWidget *Panel_CalcDetailTop = nullptr;
    QPushButton *btn_XiangSuan1 = nullptr; // tag 1 输入数据
    QPushButton *btn_XiangSuan2 = nullptr; // tag 2 保存数据
    QPushButton *btn_XiangSuan3 = nullptr; // tag 3 载入数据
    QPushButton *btn_XiangSuan4 = nullptr; // tag 4 初  算
    QPushButton *btn_XiangSuan5 = nullptr; // tag 5 输出结果
    QPushButton *btn_XiangSuan6 = nullptr; // tag 6 复  算
    QPushButton *btn_Profile = nullptr;    // 纵断面图: the chain's levels and profile drawing
    QPushButton *btn_NetworkPlan = nullptr; // 管网示意图: the table drawn as a plan
    // A network's settings (the table's NetworkInputs): the flow method and the not-smaller rule.
    QComboBox *cbb_NetworkMethod = nullptr; // "流量叠加", "面积叠加"
    QCheckBox *chk_NotSmaller = nullptr;    // "不小于上游管径"
    QTableWidget *SG_DetailCalc = nullptr;
    QMenu *PopupMenu_StringGrid = nullptr;
    QAction *mni_Add = nullptr;
    QAction *mni_Modify = nullptr;
    QAction *mni_InsertRow = nullptr;
    QAction *mni_DeleteRow = nullptr;
    QAction *mni_moveUp = nullptr;
    QAction *mni_MoveDown = nullptr;
    QAction *mni_ClearAllData = nullptr;
    QAction *mni_MaxXiangSuanArea = nullptr;
    QAction *mni_SaveAs130 = nullptr; // 另存为1.30格式: the file other users of 1.30 can read
    QAction *mni_Undo = nullptr; // 撤销 (Ctrl+Z)
    QAction *mni_Redo = nullptr; // 重做 (Ctrl+Y)
    // The model check and CAD drawings (DetailPanelModel.cpp).
    QAction *mni_ExportSwmm = nullptr;       // 导出SWMM模型...: the table as a SWMM 5 input file
    QAction *mni_ModelCheck = nullptr;       // 模型校核: that model run in a SWMM engine
    QAction *mni_SwmmEngine = nullptr;       // SWMM计算程序...: the engine the check runs
    QAction *mni_ExportProfileDxf = nullptr; // 导出DXF纵断面...: the profile for CAD programs
    QAction *mni_ExportPlanDxf = nullptr;    // 导出管网平面DXF...: the plan for CAD programs
    QWidget *Panel_CalcDetailBottom = nullptr;
    QLineEdit *edt_TotalPipeLength = nullptr;
    QLineEdit *edt_TotalAreaNum = nullptr;

    // --- state ----------------------------------------------------------------------------
    const DetailHost &host() const { return m_host; }
    // The table the panel shows.
    DetailDocument &document() { return *m_doc; }
    // Whether the last (or next, after a stale question) run of the chain is a recalculation
    // (A_是复算): the diameters and depths stay.
    bool recalculation() const { return m_recalculation; }
    void setRecalculation(bool on) { m_recalculation = on; }
    const DetailDocument &document() const { return *m_doc; }
    DetailCalcList &detailCalcList() { return m_doc->segments(); }
    const DetailCalcList &detailCalcList() const { return m_doc->segments(); }
    // The texts the grid shows; row 0 is the header row.
    const DetailGridTexts &gridTexts() const { return m_doc->grid(); }
    // The grid's selected row (0 = none, 1 = the first data row).
    int currentRow() const;
    void selectRow(int row);
    // mainInputs() as mode 4.
    CalcRequest mainInputs() const;
    bool calcByInner() const;
    // The items of the main window's material list.
    QStringList mainMaterials() const;
    // The segment dialog while it is open, and the maximised window while it exists.
    TFormAddDetailData *detailDialog() const;
    TFormDetailCalc *detailWindow() const;

    // --- the grid ---------------------------------------------------------------------------
    void RefreshStringGridHeader(bool isStartInit, bool haveSubArea);
    // Redisplays grid rows firstRow..lastRow from the list and shows the texts.
    void RefreshDetailRows(int firstRow, int lastRow);

    // --- handlers ---------------------------------------------------------------------------
    // The six toolbar buttons share this handler; the tag says what to do.
    void btn_XiangSuan1Click(int tag);
    // Opens the profile window over the table's segments and levels; the levels it holds
    // when closed become the table's.
    void btn_ProfileClick();
    // Opens the plan window over the table as calculated, segments with a finding in the
    // finding colour; a click on a segment selects its row.
    void btn_NetworkPlanClick();
    // --- model check and CAD drawings (DetailPanelModel.cpp) --------------------------------
    // The calculated table as a SWMM 5 input file under the Chicago design storm of the
    // city's formula (120 min, blocks of 5 min, peak at 0.4; P the largest of the segments).
    void ExportSwmmModel();
    // Runs that model in the engine (host().swmmEngine, STORM_SWMM_ENGINE, runswmm or swmm5 on
    // PATH) and shows its findings; without an engine says how to name one and offers to
    // choose one.
    void RunModelCheck();
    // Asks for the engine's program file and keeps it (host().keepSwmmEngine), saying so when
    // `confirm`; false when none was chosen or it could not be kept.
    bool ChooseSwmmEngine(bool confirm = true);
    // The profile (a network: its longest path to the outfall) and the plan as DXF files.
    void ExportProfileDxf();
    void ExportPlanDxf();
    void AddDetailRow();
    void InsertDetailRow();
    void ModifyDetailRow();
    void DeleteDetailRow();
    void MoveDetailRowUp();
    void MoveDetailRowDown();
    void mni_InsertRowClick();
    void mni_ClearAllDataClick();
    void mni_MaxXiangSuanAreaClick();
    void SG_DetailCalcDblClick();
    // True when the table was written.
    bool SaveDetailData();
    // "另存为1.30格式...": the table as a 1.30 file, which has no place for levels; the levels
    // left out are named afterwards. The table's own state (saved or not) does not change.
    bool SaveDetailDataAs130();
    void LoadDetailData();
    void CalcDetail();
    void ExportDetailBook();
    void Undo();
    void Redo();

    // --- undo and recovery (DetailPanelUndo.cpp) ------------------------------------------
    // Every change of the table is one step of the document's stack (see DetailUndo.h).
    QUndoStack *undoStack() const { return m_doc->undoStack(); }
    DetailTableState tableState() const;
    // Records what an operation changed as one undo step named `text`. Nothing is recorded
    // when the table did not change (a cancelled or failed operation) or while an enclosing
    // operation (loading a file runs the calculation) records the whole.
    void recordChange(const DetailTableState &before, const QString &text);
    // The settings saved with the table: host().currentSettings, else the main inputs.
    DetailFileSettings fileSettings() const;
    // Start-up: when a recovery file lies at `path`, asks DetailRecoveryFile::question()
    // and restores it as the undoable step "恢复", or removes it. From then on the file is
    // rewritten after every change. Without this call the panel writes no recovery file.
    void offerRecovery(const QString &path);
    // Puts a recovered table in place as one undo step.
    void restoreRecovery(const DetailRecovery &recovery);
    // A normal exit: removes the recovery file and stops writing it.
    void discardRecovery();
    QString recoveryFile() const { return m_doc->recoveryFile(); }

    // --- stale results and closing (DetailPanelStale.cpp) -----------------------------------
    QLabel *lbl_StaleNote = nullptr; // the note under the grid while the results are stale
    // Whether the computed columns belong to the main window's inputs and the segments.
    DetailResults resultsState() const;
    // Greys the computed columns and shows the note while stale; the main window calls it
    // after every change of its inputs.
    void updateStaleState();
    // Before saving, exporting or printing: stale results ask "计算结果已过期，是否复算后输出？";
    // Yes recalculates (as the last calculation did: 初算 or 复算), No cancels. True when
    // the output may go on (results current, or none computed).
    bool ensureCurrentResults();
    // The heading the workbook takes: that of the calculation when the results are current,
    // else the main window's choices as they stand.
    DetailBookHeading bookHeading() const;
    // The workbook of the table as it stands: its levels, its findings and a current model
    // check (ExportDetailBook).
    DetailBookPlan bookPlan() const;
    // The main window is closing: a table changed since it was loaded or saved asks
    // 保存 / 不保存 / 取消. True when the window may close.
    bool CanClose();

    // --- findings (DetailPanelFindings.cpp) ---------------------------------------------------
    // The strip under the grid listing what the chain's findings are (DetailFindings), one a
    // line with the segment's number; hidden while there are none.
    QLabel *Label_DetailFindings = nullptr;
    QScrollArea *Scroll_DetailFindings = nullptr; // holds the strip: a few lines, then it scrolls
    // Marks the cells of the findings (background and hover text) and fills the strip; runs
    // whenever the grid is shown anew.
    void showFindings();

protected:
    // Fits the findings strip to the new width.
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildFindingsStrip();
    // Sets the strip's height for its text at its width (a few lines at the most).
    void fitFindingsStrip();
    void buildToolbar();
    void buildGrid();
    void buildMenu();
    void buildBottom();
    // Copies the document's grid texts into the grid widget (texts, headers, row count, widths).
    void showGrid();
    int measureHeader(const QString &text) const;
    // Copies the document's totals into the bottom bar.
    void showTotals();
    // An undo or redo brought back a table: shown with the selected row kept.
    void showRestored();
    // The network controls from the document's NetworkInputs.
    void showNetwork();
    // measureHeader as the measure of the grid's column widths (every refresh of the rows).
    TextMeasure headerMeasure() const;
    // A new segment dialog (the old one closed) owned by the maximised window or the
    // main window.
    TFormAddDetailData *newDialog();
    void maximise();
    void placeDetailWindow(QWidget *detailWindow, const QSize &wanted);
    void restoreFromWindow();
    void buildUndo();
    void runCalcDetail();
    bool loadDetailFile();
    void buildStaleNote();
    DetailCalcBasis currentBasis() const;

    DetailHost m_host;
    DetailDocument *m_doc = nullptr;
    bool m_recalculation = false;
    QPointer<TFormAddDetailData> m_dialog;
    QPointer<TFormDetailCalc> m_window;
    // Where the panel lived before it moved into the maximised window.
    struct Home {
        QPointer<QWidget> parent;
        QPointer<QBoxLayout> layout;
        int index = -1;
        int stretch = 0;
        QRect geometry;
        bool visible = true;
    } m_home;
};
