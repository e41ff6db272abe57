// The main menu, the formula popup menu, the help pictures of the caption buttons, the
// about box, the manual and the web pages.
#include "editing/gui/FormulaCommands.h"
#include "common/MakerServer.h"
#include "editing/gui/FormulaTableCommands.h"
#include "update/gui/UnitUpdate.h"
#include "shell/gui/PrintCommands.h"
#include "shell/gui/UnitIdfCurves.h"
#include "shell/gui/UnitDesignStorm.h"
#include "detail/gui/UnitAddModifyData.h"
#include "shell/gui/UnitRunoffCapture.h"
#include "shell/gui/UnitRunoffCoefficients.h"
#include "shell/gui/UnitStorageTank.h"
#include "shell/gui/StormCalcSources.h"
#include "hydraulics/gui/UnitPipeCalc.h"
#include "hydraulics/gui/UnitPipeInfo.h"
#include "hydraulics/gui/UnitRectDitchCalc.h"
#include "common/Numbers.h"
#include "common/Paths.h"
#include "book/Settings.h"
#include "shell/gui/FormulaPanel.h"
#include "common/gui/Seam.h"
#include "shell/gui/UnitAbout.h"
#include "shell/gui/UnitAreaDefine.h"
#include "common/gui/UnitMyHint.h"
#include "shell/gui/UnitStormCalc.h"
#include "shell/gui/CityChooser.h"
#include "shell/gui/InputsPanel.h"

#include <QAction>
#include <QDir>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include "shell/gui/FormulaPictureCommands.h"

#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

namespace {

// Adding, modifying and deleting formulas, the formula pictures, the tools, the pipe
// editor and the update arrive with their own windows; until then their commands are
// shown but disabled.
constexpr bool formulaEditingReady = true;

// Adds a captioned action to the menu under the given object name. The tag is stored as the
// action's data only when it is nonzero, so an untagged action's data stays invalid. The picture
// commands read their tag back through data().toInt().
QAction *addItem(QMenu *menu, const char *name, const QString &caption, int tag = 0)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    if (tag)
        action->setData(tag);
    return action;
}

} // namespace

// Builds the menu bar and the formula popup, then wires every command. buttonAdd, ButtonModify and
// LabelGoShare are dereferenced here, so they must exist before this runs. updateEditingCommands
// comes last because it touches menu_modify and menu_Del, which are created above it.
void TFormStormCalc::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    Menu_File = bar->addMenu(QStringLiteral("文件(&F)"));
    Menu_File->setObjectName(QStringLiteral("Menu_File"));
    menu_ShowAreaDefine = addItem(Menu_File, "menu_ShowAreaDefine", QStringLiteral("显示适用范围图示"));
    // Starts checked; menu_ShowAreaDefineClick reads the state the item has already toggled to.
    menu_ShowAreaDefine->setCheckable(true);
    menu_ShowAreaDefine->setChecked(true);
    menu_ScrollCalcBookToBotoom = addItem(Menu_File, "menu_ScrollCalcBookToBotoom", QStringLiteral("计算书自动滚动至末尾"));
    menu_ScrollCalcBookToBotoom->setCheckable(true);
    // Starts unchecked; showBook reads this state on every book it shows, so a change takes effect
    // with the next calculation.
    menu_ScrollCalcBookToBotoom->setChecked(false);
    Menu_File->addSeparator();
    menu_PipeInfo = addItem(Menu_File, "menu_PipeInfo", QStringLiteral("编辑管道参数"));
    Menu_File->addSeparator();
    menu_PrintBook = addItem(Menu_File, "menu_PrintBook", QStringLiteral("打印计算书"));
    menu_ExportPdf = addItem(Menu_File, "menu_ExportPdf", QStringLiteral("导出PDF"));
    menu_TitleBlock = addItem(Menu_File, "menu_TitleBlock", QStringLiteral("计算书标题栏..."));
    Menu_File->addSeparator();
    Menu_Exit = addItem(Menu_File, "Menu_Exit", QStringLiteral("退出"));

    N3 = bar->addMenu(QStringLiteral("编辑(&E)"));
    N3->setObjectName(QStringLiteral("N3"));
    // Tags 1, 2 and 3 choose the picture format passed to BMP1Click; the popup's three items carry
    // the same tags.
    BMP2 = addItem(N3, "BMP2", QStringLiteral("保存公式图片(BMP格式)"), 1);
    mniJPG2 = addItem(N3, "mniJPG2", QStringLiteral("保存公式图片(JPG格式)"), 2);
    mniPNG2 = addItem(N3, "mniPNG2", QStringLiteral("保存公式图片(PNG格式)"), 3);
    N3->addSeparator();
    // The tags on these two items are never read: their connections below pass 1 for add and 2 for
    // modify directly.
    Menu_AddNew = addItem(N3, "Menu_AddNew", QStringLiteral("添加新公式"), 1);
    menu_modify = addItem(N3, "menu_modify", QStringLiteral("修改公式"), 2);
    N3->addSeparator();
    menu_Del = addItem(N3, "menu_Del", QStringLiteral("删除公式"));
    N3->addSeparator();
    // Formula tables in and out of the user formulas file.
    QAction *importTable = addItem(N3, "menu_ImportFormulas", QStringLiteral("从表格导入公式…"));
    QAction *exportTable = addItem(N3, "menu_ExportFormulas", QStringLiteral("导出公式…"));
    connect(importTable, &QAction::triggered, this, [this] { FormulaTableCommands::importFormulaTable(formulaHost()); });
    connect(exportTable, &QAction::triggered, this, [this] { FormulaTableCommands::exportFormulaTable(formulaHost()); });

    T1 = bar->addMenu(QStringLiteral("工具(&T)"));
    T1->setObjectName(QStringLiteral("T1"));
    // As with the edit menu, the tags here are not read by the shown connections.
    N12 = addItem(T1, "N12", QStringLiteral("雨水管优化计算"), 1);
    N13 = addItem(T1, "N13", QStringLiteral("矩形(梯形)明沟计算"), 2);
    menu_IdfCurves = addItem(T1, "menu_IdfCurves", QStringLiteral("暴雨强度曲线"));
    QAction *menu_DesignStorm = addItem(T1, "menu_DesignStorm", QStringLiteral("设计暴雨雨型…"));
    // The source is built from this window when the command is clicked, so the tool sees the city
    // and inputs current at that moment.
    connect(menu_DesignStorm, &QAction::triggered, this, [this] { ShowDesignStorm(this, StormWindowSourceOf(*this)); });
    QAction *menu_StorageTank = addItem(T1, "menu_StorageTank", QStringLiteral("雨水调蓄池…"));
    connect(menu_StorageTank, &QAction::triggered, this, [this] { ShowStorageTank(this, StormWindowSourceOf(*this)); });
    QAction *menu_RunoffCapture = addItem(T1, "menu_RunoffCapture", QStringLiteral("年径流总量控制率…"));
    connect(menu_RunoffCapture, &QAction::triggered, this, [this] { ShowRunoffCapture(this); });
    QAction *menu_RunoffCoefficients = addItem(T1, "menu_RunoffCoefficients", QStringLiteral("综合径流系数…"));
    connect(menu_RunoffCoefficients, &QAction::triggered, this, [this] {
        // The check runs before ShowRunoffCoefficients. The connection is made only when no direct
        // child of that name exists yet. If every click connected to the same form, one chosen
        // coefficient would run the handler once per click.
        const bool first = !findChild<TFormRunoffCoefficients *>(QStringLiteral("FormRunoffCoefficients"),
                                                                 Qt::FindDirectChildrenOnly);
        TFormRunoffCoefficients *form = ShowRunoffCoefficients(this);
        // The flow coefficient goes into the segment's ψ when a segment dialog is open, else
        // into ψ of the mode's inputs, and the book follows.
        if (first)
            connect(form, &TFormRunoffCoefficients::flowCoefficientChosen, this, [this](double psi) {
                // Only the first visible segment dialog receives the value. The early return
                // leaves the mode's inputs and the book untouched. For example, a ψ of 0.65 goes
                // into the dialog's field as formatG's text.
                for (TFormAddDetailData *dialog : findChildren<TFormAddDetailData *>()) {
                    if (dialog->isVisible()) {
                        dialog->edt_JingLiuXiShu->setText(Numbers::formatG(psi));
                        dialog->raise();
                        return;
                    }
                }
                // With no segment dialog showing, the value goes into the mode's ψ field and
                // MyCalcFuncMain rebuilds the book from it.
                m_inputs->setFieldText(CalcField::RunoffCoefficient, Numbers::formatG(psi));
                MyCalcFuncMain();
            });
    });

    Menu_Help = bar->addMenu(QStringLiteral("帮助(&H)"));
    Menu_Help->setObjectName(QStringLiteral("Menu_Help"));
    Menu_help1 = addItem(Menu_Help, "Menu_help1", QStringLiteral("帮助"));
    menuVisitCity = addItem(Menu_Help, "menuVisitCity", QStringLiteral("公式城市列表"));
    Menu_Update = addItem(Menu_Help, "Menu_Update", QStringLiteral("检查更新..."));
    Menu_Help->addSeparator();
    Menu_AddQQ = addItem(Menu_Help, "Menu_AddQQ", QStringLiteral("加QQ讨论群"));
    Menu_Help->addSeparator();
    Menu_About = addItem(Menu_Help, "Menu_About", QStringLiteral("关于"));

    // Placed directly on the bar, so a single click opens the page without a submenu.
    menu_VisitWeb = bar->addAction(QStringLiteral("访问官网(W)"));
    menu_VisitWeb->setObjectName(QStringLiteral("menu_VisitWeb"));

    // Parented to the window so it lives as long as the window does; showFormulaPopup opens it at
    // a screen position.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    BMP1 = addItem(PopupMenu1, "BMP1", QStringLiteral("保存公式图片(BMP格式)"), 1);
    JPG1 = addItem(PopupMenu1, "JPG1", QStringLiteral("保存公式图片(JPG格式)"), 2);
    PNG1 = addItem(PopupMenu1, "PNG1", QStringLiteral("保存公式图片(PNG格式)"), 3);
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    // Never connected to a handler; the setEnabled(false) below keeps it greyed.
    N5 = addItem(PopupMenu1, "N5", QStringLiteral("编辑公式"));
    Menu_DelCurrentFormula = addItem(PopupMenu1, "Menu_DelCurrentFormula", QStringLiteral("删除公式"));

    // Commands whose windows come later.
    // N5 "编辑公式" has no action of its own: it stays disabled.
    N5->setEnabled(false);
    connect(Menu_Update, &QAction::triggered, this, [this] { runOnlineUpdate(this); });
    // The button and the menu item run the same command. A fresh host is built on each click, so
    // the command sees the city chosen at that time.
    connect(buttonAdd, &QPushButton::clicked, this, [this] { FormulaCommands::buttonAddClick(formulaHost(), 1); });
    connect(Menu_AddNew, &QAction::triggered, this, [this] { FormulaCommands::buttonAddClick(formulaHost(), 1); });
    connect(ButtonModify, &QPushButton::clicked, this, [this] { FormulaCommands::buttonAddClick(formulaHost(), 2); });
    connect(menu_modify, &QAction::triggered, this, [this] { FormulaCommands::buttonAddClick(formulaHost(), 2); });
    connect(menu_Del, &QAction::triggered, this, [this] { FormulaCommands::Menu_DelCurrentFormulaClick(formulaHost()); });
    connect(Menu_DelCurrentFormula, &QAction::triggered, this,
            [this] { FormulaCommands::Menu_DelCurrentFormulaClick(formulaHost()); });
    connect(N12, &QAction::triggered, this, [this] {
        // The material list, its index, the slope text and the flow of the last calculation are
        // all read when the tool opens, not when the menu is built.
        OpenPipeCalc(this, m_engine, m_inputs->materialItems(), m_inputs->materialIndex(),
                     m_inputs->fieldText(CalcField::HengGuanPoDu),
                     m_engine.allData().A_雨水流量_ls);
    });
    connect(N13, &QAction::triggered, this, [this] { OpenRectDitchCalc(this); });
    connect(menu_IdfCurves, &QAction::triggered, this, [this] { ShowIdfCurves(this, IdfCurveSourceOf(*this)); });
    connect(menu_PrintBook, &QAction::triggered, this,
            [this] { PrintCommands::PrintCalcBookClick(PrintSourceOf(*this, detailSegments())); });
    connect(menu_ExportPdf, &QAction::triggered, this, [this] { PrintCommands::ExportPdfClick(PrintSourceOf(*this, detailSegments())); });
    connect(menu_TitleBlock, &QAction::triggered, this, [this] { PrintCommands::EditTitleBlockClick(this, SettingsFile); });
    connect(menu_PipeInfo, &QAction::triggered, this,
            [this] { OpenPipeInfo(m_pipeInfo, this, m_engine, m_inputs->materialItems(), m_inputs->materialIndex()); });
    // All six picture items share one handler. Each lambda captures its own action pointer and
    // reads the format tag from it, so one handler serves both menus.
    for (QAction *picture : {BMP1, JPG1, PNG1, BMP2, mniJPG2, mniPNG2})
        connect(picture, &QAction::triggered, this, [this, picture] { BMP1Click(picture->data().toInt()); });
    // formulaEditingReady is true, so adding is always enabled. Modifying and deleting also depend
    // on m_modifyAllowed.
    buttonAdd->setEnabled(formulaEditingReady);
    LabelGoShare->setEnabled(formulaEditingReady);
    updateEditingCommands();

    connect(menu_ShowAreaDefine, &QAction::triggered, this, [this] { menu_ShowAreaDefineClick(); });
    connect(Menu_Exit, &QAction::triggered, this, [this] { close(); });
    connect(Menu_help1, &QAction::triggered, this, [this] { Menu_help1Click(); });
    connect(menuVisitCity, &QAction::triggered, this, [this] { menuVisitCityClick(); });
    connect(Menu_AddQQ, &QAction::triggered, this, [this] { Menu_AddQQClick(); });
    connect(Menu_About, &QAction::triggered, this, [this] { Menu_AboutClick(); });
    connect(menu_VisitWeb, &QAction::triggered, this, [this] { menu_VisitWebClick(); });
}

void TFormStormCalc::updateEditingCommands()
{
    // The add commands are left out: only modify and delete depend on m_modifyAllowed.
    const bool enabled = formulaEditingReady && m_modifyAllowed;
    ButtonModify->setEnabled(enabled);
    menu_modify->setEnabled(enabled);
    menu_Del->setEnabled(enabled);
}

void TFormStormCalc::showFormulaPopup(const QPoint &globalPos)
{
    PopupMenu1->popup(globalPos);
}

void TFormStormCalc::showFieldHelp(int tag, const QString &caption)
{
    ShowMyHint(this, tag, caption);
}

void TFormStormCalc::menu_ShowAreaDefineClick()
{
    // The check item has toggled itself: the area window is shown for the current city or
    // closed. The state is kept in the settings.
    AreaDefineMenuClick(this, menu_ShowAreaDefine->isChecked(), ProgramDir, m_engine.curProvince(),
                        m_engine.curCity());
}

void TFormStormCalc::moveEvent(QMoveEvent *event)
{
    // The base handler runs first; the area window is then docked against the window's new
    // position.
    QMainWindow::moveEvent(event);
    // A visible area window stays docked at the main window's right edge.
    DockAreaDefine(this);
}

void TFormStormCalc::Menu_help1Click()
{
    // The first file the folder listing gives; a missing manual is ignored silently. A
    // system install keeps the manual in the package's data folder, looked at after ProgramDir.
    for (const QString &folder : Paths::manualDirs()) {
        const QStringList found = QDir(folder).entryList({QStringLiteral("软件说明书*")},
                                                         QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
        // An empty folder falls through to the next folder in manualDirs' order. The pattern
        // matches any file name beginning with that prefix, including hidden and system files.
        if (!found.isEmpty()) {
            Seam::openUrl(QUrl::fromLocalFile(QDir(folder).filePath(found.first())));
            return;
        }
    }
}

void TFormStormCalc::menuVisitCityClick()
{
    Seam::openUrl(MakerServer::cityListPage());
}

void TFormStormCalc::menu_VisitWebClick()
{
    Seam::openUrl(MakerServer::homePage());
}

void TFormStormCalc::Menu_AddQQClick()
{
    Seam::openUrl(MakerServer::qqGroupLink());
}

const DetailCalcList *TFormStormCalc::detailSegments() const
{
    // Returns a pointer into the panel's own list. It stays valid only while Panel_CalcDetail
    // exists and shows the segments as they stand at print time.
    return &Panel_CalcDetail->detailCalcList();
}

FormulaCommandHost TFormStormCalc::formulaHost()
{
    // Built fresh on every call. The window, the engine and the catalogue path are filled here;
    // the city chooser adds the current place and formula.
    FormulaCommandHost h;
    h.window = this;
    h.engine = &m_engine;
    h.catalogueFile = CatalogueFile;
    m_city->fillFormulaHost(h);
    return h;
}

void TFormStormCalc::BMP1Click(int tag)
{
    // The picture shows what the panel shows, or nothing.
    const QString refusal = FormulaPictureCommands::RefusalText(!PanelFormula->isHidden(), PanelFormula->partsVisible(),
                                                                PanelFormula->caption());
    // A non-empty refusal is shown as information and no picture is written. An empty refusal
    // means the panel shows a formula the picture can copy.
    if (!refusal.isEmpty()) {
        Seam::information(this, refusal);
        return;
    }
    // Province and City come from the engine's loaded data and the formula text from the city
    // chooser. tag selects BMP, JPG or PNG as set in buildMenus.
    const TAllData &d = m_engine.allData();
    FormulaPictureCommands::BMP1Click(this, PanelFormula->captions(), d.Province, d.City,
                                      m_city->formulaText(), tag);
}

void TFormStormCalc::Menu_AboutClick()
{
    // The version text is fixed when the program is built; the formula count and update date are
    // read from the engine's catalogue on each opening.
    ShowAboutBox(this, QStringLiteral(STORM_VERSION_TEXT), m_engine.catalogueFormulaCount(),
                 m_engine.catalogueUpdateDate());
}
