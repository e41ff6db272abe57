// The detail panel: construction, the grid's display and the row operations of the popup
// menu. The toolbar's file, calculation and export commands are in DetailPanelCommands.cpp.
#include "detail/gui/DetailPanel.h"

#include "detail/gui/UnitProfile.h"
#include "detail/DetailLevelColumns.h"
#include "detail/DetailFindings.h"
#include "detail/DetailNetwork.h"

#include "detail/gui/FrozenColumn.h"
#include "detail/gui/UnitAddModifyData.h"
#include "detail/gui/UnitDetailCalc.h"
#include "hydraulics/PipeCatalogue.h"
#include "common/WindowPlacement.h"
#include "common/gui/Seam.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <QBoxLayout>
#include <algorithm>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>

namespace {

// The captions of the six toolbar buttons in tag order: entry i becomes the button tagged i + 1,
// and barHints[i] is its tooltip.
const char16_t *const barCaptions[6] = {u"输入数据", u"保存数据", u"载入数据", u"初  算", u"输出结果", u"复  算"};
const char16_t *const barHints[6] = {u"输入原始数据",         u"保存数据", u"载入保存的数据", u"锁定坡度自动计算",
                                     u"输入计算书到excel表格", u"锁定管径、坡度自动计算"};

// The box layout (somewhere below `layout`) that holds the widget, with its place.
QBoxLayout *boxHolding(QLayout *layout, QWidget *widget, int *index)
{
    // A null layout ends the search along this branch, for example an item that is a widget or a
    // spacer, for which itemAt(i)->layout() gives null.
    if (!layout)
        return nullptr;
    // indexOf finds only a direct item of this layout; nested layouts are searched in the loop
    // below.
    const int at = layout->indexOf(widget);
    if (at >= 0) {
        // If the widget sits directly in a layout that is not a box layout, the search stops here
        // with null and *index is left unchanged, so the caller falls back to the saved geometry.
        auto *box = qobject_cast<QBoxLayout *>(layout);
        if (box)
            *index = at;
        return box;
    }
    // Depth-first over the child items: the first box layout that directly holds the widget is
    // returned.
    for (int i = 0; i < layout->count(); ++i) {
        if (QBoxLayout *box = boxHolding(layout->itemAt(i)->layout(), widget, index))
            return box;
    }
    return nullptr;
}

} // namespace

// The document's sources are callbacks into this panel. The measure reads the grid header's font,
// and the grid is built further down, so the first explicit header refresh comes after buildGrid.
DetailPanel::DetailPanel(DetailHost host, QWidget *parent)
    : QFrame(parent)
    , m_host(std::move(host))
{
    setObjectName(QStringLiteral("Panel_CalcDetail"));
    DetailDocumentSources sources;
    sources.measure = headerMeasure();
    sources.calcByInner = [this] { return calcByInner(); };
    sources.settings = [this] { return fileSettings(); };
    sources.basis = [this] { return currentBasis(); };
    m_doc = new DetailDocument(std::move(sources), this);
    // Each document signal is tied to one display method, so the widgets follow the document
    // rather than being edited directly.
    connect(m_doc, &DetailDocument::rowsChanged, this, [this] { showGrid(); });
    connect(m_doc, &DetailDocument::totalsChanged, this, [this] { showTotals(); });
    connect(m_doc, &DetailDocument::restored, this, [this] { showRestored(); });
    connect(m_doc, &DetailDocument::changed, this, [this] { showNetwork(); });
    // A model check's findings, and their end when the results go stale.
    connect(m_doc, &DetailDocument::modelCheckChanged, this, [this] { showFindings(); });
    // Going stale and a new model check both lead to showFindings, so findings are shown and
    // withdrawn along the same path.
    connect(m_doc, &DetailDocument::staleChanged, this, [this] { showFindings(); });
    // The outer column: the toolbar and the totals bar keep their natural height, and the grid
    // alone gets stretch 1 (below).
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // The order matters. showNetwork reads the two network controls that buildToolbar creates.
    // buildMenu adds its shortcut actions to SG_DetailCalc, so the grid must exist before the
    // menu.
    buildToolbar();
    showNetwork();
    buildGrid();
    buildMenu();
    buildBottom();
    buildUndo();
    column->addWidget(Panel_CalcDetailTop);
    column->addWidget(SG_DetailCalc, 1);
    column->addWidget(Panel_CalcDetailBottom);
    buildStaleNote();
    buildFindingsStrip();

    // At start-up: 24 columns, the header and one empty row.
    RefreshStringGridHeader(true, false);
}

// The segment dialog is owned by the main window or the maximised window, not by the panel, so it
// is deleted here explicitly; the QPointer is null if it is already gone.
DetailPanel::~DetailPanel()
{
    if (m_dialog)
        delete m_dialog.data();
    // The document goes first: the signals of its undo stack's clearing and its sources
    // must not reach the half-destroyed panel.
    m_doc->disconnect(this);
    // Deleting the document here, rather than leaving it to QObject's child cleanup, runs its
    // destructor while the panel's members are still whole.
    delete m_doc;
    m_doc = nullptr;
}

void DetailPanel::buildToolbar()
{
    // Holds both button rows; the constructor puts it at the top of the panel's column.
    Panel_CalcDetailTop = new QWidget(this);
    Panel_CalcDetailTop->setObjectName(QStringLiteral("Panel_CalcDetailTop"));
    // The six tagged buttons in a row of their own; the drawings and the network's settings
    // in a second row under them, so that every caption stays whole in a narrow window.
    auto *rows = new QVBoxLayout(Panel_CalcDetailTop);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    auto *bar = new QHBoxLayout;
    bar->setSpacing(4);
    rows->addLayout(bar);
    auto *second = new QHBoxLayout;
    second->setSpacing(4);
    rows->addLayout(second);
    // Addresses of the six member pointers, so the loop can fill btn_XiangSuan1..6 in tag order.
    QPushButton **buttons[6] = {&btn_XiangSuan1, &btn_XiangSuan2, &btn_XiangSuan3,
                                &btn_XiangSuan4, &btn_XiangSuan5, &btn_XiangSuan6};
    for (int i = 0; i < 6; ++i) {
        const QString caption = QString::fromUtf16(barCaptions[i]);
        auto *button = new QPushButton(caption, Panel_CalcDetailTop);
        button->setObjectName(QStringLiteral("btn_XiangSuan%1").arg(i + 1));
        // The tag is stored as a dynamic property and read back at click time;
        // btn_XiangSuan1Click, the one handler for all six buttons, chooses its work by this
        // number.
        button->setProperty("tag", i + 1);
        button->setToolTip(QString::fromUtf16(barHints[i]));
        // The six share the panel's width equally, however narrow the window.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // With an Ignored horizontal policy the layout pays no heed to the size hint, so this
        // explicit minimum of caption width plus 12 px keeps the text readable: a caption 48 px
        // wide gives a 60 px minimum.
        button->setMinimumWidth(QFontMetrics(button->font()).horizontalAdvance(caption) + 12);
        connect(button, &QPushButton::clicked, this,
                [this, button] { btn_XiangSuan1Click(button->property("tag").toInt()); });
        bar->addWidget(button);
        *buttons[i] = button;
    }
    const QString profileCaption = QStringLiteral("纵断面图");
    btn_Profile = new QPushButton(profileCaption, Panel_CalcDetailTop);
    btn_Profile->setObjectName(QStringLiteral("btn_Profile"));
    btn_Profile->setToolTip(QStringLiteral("标高、埋深和纵断面图"));
    // Its caption whole, with the style's own margins: the six share what is left.
    btn_Profile->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(btn_Profile, &QPushButton::clicked, this, [this] { btn_ProfileClick(); });
    second->addWidget(btn_Profile);

    const QString planCaption = QStringLiteral("管网示意图");
    btn_NetworkPlan = new QPushButton(planCaption, Panel_CalcDetailTop);
    btn_NetworkPlan->setObjectName(QStringLiteral("btn_NetworkPlan"));
    btn_NetworkPlan->setToolTip(QStringLiteral("管网平面示意图：管段编号、管径、坡度和设计流量"));
    btn_NetworkPlan->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(btn_NetworkPlan, &QPushButton::clicked, this, [this] { btn_NetworkPlanClick(); });
    second->addWidget(btn_NetworkPlan);

    // A network's flow method and not-smaller rule, kept with the table (an undo step each).
    cbb_NetworkMethod = new QComboBox(Panel_CalcDetailTop);
    cbb_NetworkMethod->setObjectName(QStringLiteral("cbb_NetworkMethod"));
    // Index 0 is FlowSum and index 1 is AreaSum; both the take lambda and showNetwork depend on
    // this order.
    cbb_NetworkMethod->addItems({NetworkFlowMethodText(NetworkFlowMethod::FlowSum),
                                 NetworkFlowMethodText(NetworkFlowMethod::AreaSum)});
    cbb_NetworkMethod->setToolTip(QStringLiteral("管网设计流量的计算方法：流量叠加（各管段流量相加）或面积叠加（按汇流时间的暴雨强度乘上游ψF之和）"));
    second->addWidget(cbb_NetworkMethod);
    chk_NotSmaller = new QCheckBox(QStringLiteral("不小于上游管径"), Panel_CalcDetailTop);
    chk_NotSmaller->setObjectName(QStringLiteral("chk_NotSmaller"));
    chk_NotSmaller->setToolTip(QStringLiteral("有井名的管网：管径不小于流入其起点井的最大管径"));
    second->addWidget(chk_NotSmaller);
    second->addStretch(1);
    // Copies the document's whole NetworkInputs and overwrites only the method and the not-smaller
    // rule, so the other fields, such as the manholes, are handed back unchanged.
    const auto take = [this] {
        NetworkInputs network = m_doc->network();
        network.method = cbb_NetworkMethod->currentIndex() == 1 ? NetworkFlowMethod::AreaSum : NetworkFlowMethod::FlowSum;
        network.notSmallerThanUpstream = chk_NotSmaller->isChecked();
        m_doc->setNetwork(network);
    };
    // activated and clicked fire only on user actions, never on setCurrentIndex or setChecked, so
    // showNetwork writing the controls does not feed back into the document.
    connect(cbb_NetworkMethod, &QComboBox::activated, this, take);
    connect(chk_NotSmaller, &QCheckBox::clicked, this, take);
}

void DetailPanel::showNetwork()
{
    // The signal blockers guard the controls' other signals while they are set from the document.
    // The index mapping mirrors the one in take.
    const NetworkInputs &network = m_doc->network();
    const QSignalBlocker methodBlocker(cbb_NetworkMethod);
    const QSignalBlocker ruleBlocker(chk_NotSmaller);
    cbb_NetworkMethod->setCurrentIndex(network.method == NetworkFlowMethod::AreaSum ? 1 : 0);
    chk_NotSmaller->setChecked(network.notSmallerThanUpstream);
}

void DetailPanel::buildGrid()
{
    SG_DetailCalc = new QTableWidget(this);
    SG_DetailCalc->setObjectName(QStringLiteral("SG_DetailCalc"));
    // Starts with the base column count; showGrid widens the grid when level columns are appended.
    SG_DetailCalc->setColumnCount(DetailColumnCount);
    SG_DetailCalc->setSelectionBehavior(QAbstractItemView::SelectRows);
    SG_DetailCalc->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are never edited in place: every change goes through the segment dialog (double click)
    // or the popup menu, and then through the document.
    SG_DetailCalc->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SG_DetailCalc->verticalHeader()->hide();
    // A fixed default row height of 22 px. maximise() does not touch it.
    SG_DetailCalc->verticalHeader()->setDefaultSectionSize(22);
    SG_DetailCalc->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    SG_DetailCalc->horizontalHeader()->setHighlightSections(false);
    SG_DetailCalc->setWordWrap(false);
    // For a scroll area, customContextMenuRequested reports the position in viewport coordinates,
    // so the mapping below goes through viewport().
    SG_DetailCalc->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SG_DetailCalc, &QTableWidget::cellDoubleClicked, this, [this] { SG_DetailCalcDblClick(); });
    connect(SG_DetailCalc, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu_StringGrid->popup(SG_DetailCalc->viewport()->mapToGlobal(pos)); });
    // The segment number stays in view when the grid is scrolled sideways.
    FreezeFirstColumn(SG_DetailCalc);
}

void DetailPanel::buildMenu()
{
    PopupMenu_StringGrid = new QMenu(this);
    PopupMenu_StringGrid->setObjectName(QStringLiteral("PopupMenu_StringGrid"));
    // Builds one menu action. Only actions that have a shortcut are also added to the grid,
    // because the hidden popup menu alone gives a shortcut no widget whose focus it can follow.
    auto item = [this](const char *name, const QString &caption, const QKeySequence &shortcut,
                       void (DetailPanel::*handler)()) {
        auto *action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        if (!shortcut.isEmpty()) {
            action->setShortcut(shortcut);
            // The keys work wherever the grid has the focus, also inside the maximised window.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            SG_DetailCalc->addAction(action);
        }
        connect(action, &QAction::triggered, this, handler);
        PopupMenu_StringGrid->addAction(action);
        return action;
    };
    mni_Add = item("mni_Add", QStringLiteral("添加 ..."), {}, &DetailPanel::AddDetailRow);
    mni_Modify = item("mni_Modify", QStringLiteral("修改 ..."), {}, &DetailPanel::ModifyDetailRow);
    mni_InsertRow = item("mni_InsertRow", QStringLiteral("插入一行"), QKeySequence(Qt::CTRL | Qt::Key_Insert),
                         &DetailPanel::mni_InsertRowClick);
    mni_DeleteRow = item("mni_DeleteRow", QStringLiteral("删除一行"), QKeySequence(Qt::CTRL | Qt::Key_Delete),
                         &DetailPanel::DeleteDetailRow);
    PopupMenu_StringGrid->addSeparator();
    mni_moveUp = item("mni_moveUp", QStringLiteral("向上移动"), QKeySequence(Qt::CTRL | Qt::Key_U),
                      &DetailPanel::MoveDetailRowUp);
    mni_MoveDown = item("mni_MoveDown", QStringLiteral("向下移动"), QKeySequence(Qt::CTRL | Qt::Key_D),
                        &DetailPanel::MoveDetailRowDown);
    PopupMenu_StringGrid->addSeparator();
    mni_ClearAllData = item("mni_ClearAllData", QStringLiteral("清空所有数据"), {}, &DetailPanel::mni_ClearAllDataClick);
    PopupMenu_StringGrid->addSeparator();
    // Built by hand because its handler returns bool, and item() accepts only void member
    // functions with no arguments.
    mni_SaveAs130 = new QAction(QStringLiteral("另存为1.30格式..."), this);
    mni_SaveAs130->setObjectName(QStringLiteral("mni_SaveAs130"));
    connect(mni_SaveAs130, &QAction::triggered, this, [this] { SaveDetailDataAs130(); });
    PopupMenu_StringGrid->addAction(mni_SaveAs130);
    PopupMenu_StringGrid->addSeparator();
    // F11 toggles the maximised calculation window; its WidgetWithChildren context lets the key
    // work inside that window too, because the grid moves there.
    mni_MaxXiangSuanArea = item("mni_MaxXiangSuanArea", QStringLiteral("最大化计算区"), QKeySequence(Qt::Key_F11),
                                &DetailPanel::mni_MaxXiangSuanAreaClick);
    // A check item that toggles itself on each click.
    mni_MaxXiangSuanArea->setCheckable(true);
    PopupMenu_StringGrid->addSeparator();
    mni_ExportSwmm = item("mni_ExportSwmm", QStringLiteral("导出SWMM模型..."), {}, &DetailPanel::ExportSwmmModel);
    mni_ModelCheck = item("mni_ModelCheck", QStringLiteral("模型校核"), {}, &DetailPanel::RunModelCheck);
    // Built by hand for the same reason: ChooseSwmmEngine returns bool and takes a parameter. It
    // is enabled only when the host can keep the chosen engine.
    mni_SwmmEngine = new QAction(QStringLiteral("SWMM计算程序..."), this);
    mni_SwmmEngine->setObjectName(QStringLiteral("mni_SwmmEngine"));
    mni_SwmmEngine->setEnabled(bool(m_host.keepSwmmEngine));
    connect(mni_SwmmEngine, &QAction::triggered, this, [this] { ChooseSwmmEngine(); });
    PopupMenu_StringGrid->addAction(mni_SwmmEngine);
    mni_ExportProfileDxf =
        item("mni_ExportProfileDxf", QStringLiteral("导出DXF纵断面..."), {}, &DetailPanel::ExportProfileDxf);
    mni_ExportPlanDxf = item("mni_ExportPlanDxf", QStringLiteral("导出管网平面DXF..."), {}, &DetailPanel::ExportPlanDxf);
}

void DetailPanel::buildBottom()
{
    Panel_CalcDetailBottom = new QWidget(this);
    Panel_CalcDetailBottom->setObjectName(QStringLiteral("Panel_CalcDetailBottom"));
    auto *bar = new QHBoxLayout(Panel_CalcDetailBottom);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(2);
    // Builds one total: a label, a read-only edit that cannot take focus, and the unit label after
    // it. Returns the edit so that showTotals can write to it.
    auto total = [this, bar](const char *name, const QString &label, const QString &unit, const QString &text) {
        bar->addWidget(new QLabel(label, Panel_CalcDetailBottom));
        auto *edit = new QLineEdit(text, Panel_CalcDetailBottom);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        // Grey: written by the calculation only.
        QPalette grey = edit->palette();
        // The base colour is set to the window colour so the edit looks inert next to the input
        // fields.
        grey.setColor(QPalette::Base, grey.color(QPalette::Window));
        edit->setPalette(grey);
        edit->setMaximumWidth(80);
        bar->addWidget(edit);
        bar->addWidget(new QLabel(unit, Panel_CalcDetailBottom));
        return edit;
    };
    // Starts with the cleared texts; showTotals replaces them whenever the document's totals
    // change.
    edt_TotalPipeLength = total("edt_TotalPipeLength", DetailTotals::lengthLabel(), DetailTotals::lengthUnit(),
                                DetailTotals::clearedLengthText());
    bar->addSpacing(12);
    edt_TotalAreaNum = total("edt_TotalAreaNum", DetailTotals::areaLabel(), DetailTotals::areaUnit(),
                             DetailTotals::clearedAreaText());
    bar->addStretch(1);
}

// ---------------------------------------------------------------------------------------
// State and display

int DetailPanel::currentRow() const
{
    // Returns a 1-based row: widget row 2 gives 3. It returns 0 when there is no current cell, or
    // when a current cell is left but nothing is selected, as after clearSelection.
    const int row = SG_DetailCalc->currentRow();
    if (row < 0 || SG_DetailCalc->selectionModel()->selectedRows().isEmpty())
        return 0;
    return row + 1;
}

void DetailPanel::selectRow(int row)
{
    // Row 0 or any out-of-range row clears both the selection and the current cell, so
    // currentRow() reads 0 afterwards.
    if (row < 1 || row > SG_DetailCalc->rowCount()) {
        SG_DetailCalc->clearSelection();
        SG_DetailCalc->setCurrentCell(-1, -1);
        return;
    }
    SG_DetailCalc->setCurrentCell(row - 1, 0);
    SG_DetailCalc->selectRow(row - 1);
}

CalcRequest DetailPanel::mainInputs() const
{
    // With no host callback a default-constructed request is used. Either way the mode is forced
    // to 4.
    CalcRequest r = m_host.mainInputs ? m_host.mainInputs() : CalcRequest{};
    r.mode = 4;
    return r;
}

bool DetailPanel::calcByInner() const
{
    return mainInputs().byInner;
}

TFormAddDetailData *DetailPanel::detailDialog() const
{
    return m_dialog.data();
}

TFormDetailCalc *DetailPanel::detailWindow() const
{
    return m_window.data();
}

QStringList DetailPanel::mainMaterials() const
{
    // The host's list when it provides one; otherwise the engine's materials with the ditch kinds
    // appended.
    if (m_host.materials)
        return m_host.materials();
    QStringList items = m_host.engine.materials();
    AddDitchKinds(items);
    return items;
}

int DetailPanel::measureHeader(const QString &text) const
{
    return SG_DetailCalc->horizontalHeader()->fontMetrics().horizontalAdvance(text);
}

TextMeasure DetailPanel::headerMeasure() const
{
    // The returned measure captures this panel. The document keeps a copy of it, which is one
    // reason the destructor deletes the document first.
    return [this](const QString &t) { return measureHeader(t); };
}

void DetailPanel::RefreshStringGridHeader(bool isStartInit, bool haveSubArea)
{
    // Both grid refreshes only forward to the document; the widget is updated later through its
    // rowsChanged signal.
    m_doc->refreshHeader(isStartInit, haveSubArea);
}

void DetailPanel::RefreshDetailRows(int firstRow, int lastRow)
{
    m_doc->refreshRows(firstRow, lastRow);
}

void DetailPanel::showTotals()
{
    edt_TotalPipeLength->setText(m_doc->totalLength());
    edt_TotalAreaNum->setText(m_doc->totalArea());
}

void DetailPanel::showRestored()
{
    // The row is read before showGrid, because showGrid clears the selection when the table has
    // shrunk below it.
    const int current = currentRow();
    showGrid();
    showTotals();
    // rowCount() includes the header row. With the header and 3 data rows it is 4, so rows 1 to 3
    // are selected again; a previous 0 selects nothing.
    if (current >= 1 && current < m_doc->grid().rowCount())
        selectRow(current);
}

void DetailPanel::showGrid()
{
    // The level columns follow the 24 only when the chain's levels could be computed.
    DetailGridTexts grid = m_doc->grid();
    // A copy, because AppendLevelColumns extends it with the level columns when chainLevels gives
    // a value.
    const std::optional<ChainLevels> levels = m_doc->chainLevels();
    AppendLevelColumns(grid, levels ? &*levels : nullptr, headerMeasure());
    // At least the base column count, or the header row's width if that is larger; value(0) yields
    // an empty list when there is no header row.
    const int columns = qMax<int>(DetailColumnCount, grid.rows.value(0).size());
    // Row 0 of the texts is the header, so a header plus one empty row gives 1 widget row.
    const int rows = grid.rowCount() - 1;
    const int current = currentRow();
    if (SG_DetailCalc->columnCount() != columns)
        SG_DetailCalc->setColumnCount(columns);
    // setRowCount drops the items of removed rows and adds empty rows, which the loop fills.
    SG_DetailCalc->setRowCount(rows);
    SG_DetailCalc->setHorizontalHeaderLabels(grid.rows.value(0));
    for (int r = 1; r <= rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QString text = grid.cell(r, c);
            // Existing items are reused and their text is set only when it differs, so unchanged
            // cells cause no item change.
            if (QTableWidgetItem *item = SG_DetailCalc->item(r - 1, c)) {
                if (item->text() != text)
                    item->setText(text);
            } else {
                SG_DetailCalc->setItem(r - 1, c, new QTableWidgetItem(text));
            }
        }
    }
    // Widths may cover fewer columns than shown; the extra columns keep their current width. A
    // negative width hides the column; any other width unhides it and applies.
    for (int c = 0; c < columns && c < grid.widths.size(); ++c) {
        const int w = grid.widths[c];
        SG_DetailCalc->setColumnHidden(c, w < 0);
        if (w >= 0)
            SG_DetailCalc->setColumnWidth(c, w);
    }
    // The row selected before the redisplay: if the table now has fewer rows, say 3 where row 5
    // was selected, the selection is cleared.
    if (current > rows)
        selectRow(0);
    // The stale greying and the finding marks go on the cells afresh after every redisplay.
    updateStaleState();
    showFindings();
}

// ---------------------------------------------------------------------------------------
// Row operations

void DetailPanel::AddDetailRow()
{
    // newDialog closes and deletes any open segment dialog first, so at most one exists.
    TFormAddDetailData *dialog = newDialog();
    dialog->setMode(DetailDialogMode::Add);
    dialog->prefillFromMain();
    dialog->adjustSize();
    // Centred on its owner, which is the maximised window while it exists and the main window
    // otherwise.
    if (QWidget *owner = dialog->parentWidget()) {
        QRect frame = dialog->frameGeometry();
        frame.moveCenter(owner->frameGeometry().center());
        dialog->move(frame.topLeft());
    }
    dialog->show();
    dialog->activateWindow();
}

void DetailPanel::InsertDetailRow()
{
    // An open dialog is reused with its field values kept and only its mode changed; the pipe-list
    // handler is run again for the new mode.
    TFormAddDetailData *dialog = m_dialog;
    if (!dialog) {
        // A new insert dialog starts like an add dialog, with the main window's values.
        dialog = newDialog();
        dialog->setMode(DetailDialogMode::Insert);
        dialog->prefillFromMain();
    } else {
        dialog->setMode(DetailDialogMode::Insert);
        dialog->cbb_PipeChange();
    }
    // Centred on the main window horizontally, its bottom edge at the grid's top.
    const QWidget *main = window();
    const QPoint gridTop = SG_DetailCalc->mapToGlobal(QPoint(0, 0));
    const QRect frame = dialog->frameGeometry();
    // Example: a main window 1000 px wide at x = 100 with a dialog 400 px wide gives left = 100 +
    // 300 = 400; the dialog's bottom edge sits at the grid's top.
    const int left = main->frameGeometry().left() + (main->frameGeometry().width() - frame.width()) / 2;
    dialog->move(left, gridTop.y() - frame.height());
    dialog->show();
    dialog->activateWindow();
}

void DetailPanel::ModifyDetailRow()
{
    const int current = currentRow();
    // Needs a selected row that maps to a segment; a row beyond the segment list does nothing.
    if (current < 1 || m_doc->segments().isEmpty() || current > m_doc->segments().size())
        return;
    TFormAddDetailData *dialog = newDialog();
    dialog->setMode(DetailDialogMode::Modify);
    dialog->prefillFromRow(current);
    if (QWidget *owner = dialog->parentWidget()) {
        QRect frame = dialog->frameGeometry();
        frame.moveCenter(owner->frameGeometry().center());
        dialog->move(frame.topLeft());
    }
    dialog->show();
    dialog->activateWindow();
}

TFormAddDetailData *DetailPanel::newDialog()
{
    // The old dialog is closed before it is deleted, so its close handling still runs.
    if (m_dialog) {
        m_dialog->close();
        delete m_dialog.data();
    }
    // While the application-modal maximised window is open, a dialog owned by the main window
    // would be blocked, so the maximised window becomes the owner.
    QWidget *owner = m_window ? static_cast<QWidget *>(m_window.data()) : window();
    m_dialog = new TFormAddDetailData(*this, owner);
    return m_dialog;
}

void DetailPanel::SG_DetailCalcDblClick()
{
    ModifyDetailRow();
}

void DetailPanel::DeleteDetailRow()
{
    const int current = currentRow();
    // Needs a selected row and at least one segment. The question below defaults to Cancel.
    if (current < 1 || m_doc->segments().isEmpty())
        return;
    const QMessageBox::StandardButton answer =
        Seam::message(window(), Seam::Icon::Warning, QStringLiteral("删除"), DeleteRowQuestion(m_doc->grid(), current),
                      QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return;
    // Keeps the same row number, or the new last data row when the last row was removed: deleting
    // row 4 of 4 leaves rowCount() 4 (header included), so row 3 is selected.
    if (m_doc->remove(current))
        selectRow(qMin(current, m_doc->grid().rowCount() - 1));
}

void DetailPanel::MoveDetailRowUp()
{
    const int current = currentRow();
    // The document decides whether the move is possible; the selection follows only when it
    // returns true.
    if (m_doc->moveUp(current))
        selectRow(current - 1);
}

void DetailPanel::MoveDetailRowDown()
{
    const int current = currentRow();
    if (m_doc->moveDown(current))
        selectRow(current + 1);
}

void DetailPanel::mni_InsertRowClick()
{
    // InsertActsAsAdd decides from the grid and the selected row whether inserting becomes a plain
    // add; otherwise the insert dialog opens.
    if (InsertActsAsAdd(m_doc->grid(), currentRow()))
        AddDetailRow();
    else
        InsertDetailRow();
}

void DetailPanel::mni_ClearAllDataClick()
{
    const QMessageBox::StandardButton answer =
        Seam::message(window(), Seam::Icon::Warning, QStringLiteral("确认"), DetailTableMessages::clearAllQuestion(),
                      QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
    // Only an explicit Ok clears; the clearing is the document's.
    if (answer != QMessageBox::Ok)
        return;
    m_doc->clear();
}

// ---------------------------------------------------------------------------------------
// The maximised calculation area

void DetailPanel::mni_MaxXiangSuanAreaClick()
{
    // The action is checkable, so the check state has already flipped when triggered arrives.
    // Checked with no window maximises; unchecked with a window closes it.
    if (mni_MaxXiangSuanArea->isChecked()) {
        if (!m_window)
            maximise();
    } else if (m_window) {
        // F11 again while the window is open: closing it brings the panel back.
        m_window->close();
    }
}

void DetailPanel::maximise()
{
    // Width estimate for the base columns only: 3 px for a hidden column and width + 4 for a
    // visible one. Columns of 60 and 80 plus one hidden give 64 + 84 + 3 = 151, so the window asks
    // for 161.
    int width = 0;
    for (int c = 0; c < DetailColumnCount; ++c)
        width += SG_DetailCalc->isColumnHidden(c) ? 3 : SG_DetailCalc->columnWidth(c) + 4;

    // Where the panel lives is recorded before adopt hands it to the window; afterwards
    // parentWidget() is no longer the home.
    m_home = Home{};
    m_home.parent = parentWidget();
    m_home.geometry = geometry();
    m_home.visible = !isHidden();
    // When no box layout holds the panel directly, layout stays null and index stays -1, and the
    // restore uses the saved geometry instead.
    if (m_home.parent)
        m_home.layout = boxHolding(m_home.parent->layout(), this, &m_home.index);
    if (m_home.layout)
        m_home.stretch = m_home.layout->stretch(m_home.index);

    auto *detailWindow = new TFormDetailCalc(window());
    m_window = detailWindow;
    detailWindow->setWindowTitle(QStringLiteral("室外详算"));
    detailWindow->adopt(this);
    // The designed client size: the column estimate plus 10 px, and 518 px high; placeDetailWindow
    // cuts it down to the screen.
    const QSize wanted(width + 10, 518);
    placeDetailWindow(detailWindow, wanted);
    SG_DetailCalc->setFont(QFont(QStringLiteral("微软雅黑"), 9));
    // Every way of closing, by F11 or by the window's own close button, comes back through closed.
    connect(detailWindow, &TFormDetailCalc::closed, this, [this] { restoreFromWindow(); });
    // Modal for the program, without a nested event loop: closing it brings the panel back.
    detailWindow->setWindowModality(Qt::ApplicationModal);
    detailWindow->show();
    // Shown, the window knows its own frame: placed again with it.
    placeDetailWindow(detailWindow, wanted);
    detailWindow->activateWindow();
    SG_DetailCalc->setFocus();
}

// The designed size where the screen has room for it, else cut to the screen's available
// area, centred there: the whole window, frame included, stays on the screen.
void DetailPanel::placeDetailWindow(QWidget *detailWindow, const QSize &wanted)
{
    const QWidget *main = window();
    // The main window's screen, else the primary screen. With neither, the window just takes the
    // wanted size.
    const QScreen *screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        detailWindow->resize(wanted);
        return;
    }
    // The frame the system puts around the window: its own once shown, else the main window's.
    const auto frameOf = [](const QWidget *w) {
        // The frame margins come from the difference between the outer frame geometry and the
        // client geometry.
        const QRect outer = w->frameGeometry(), inner = w->geometry();
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    };
    const QMargins own = detailWindow->isVisible() ? frameOf(detailWindow) : QMargins();
    // The window's own frame when it is shown and has one, else the main window's, else none. This
    // is why placeDetailWindow runs both before and after show().
    const QMargins frame = !own.isNull() ? own : main->isVisible() ? frameOf(main) : QMargins();
    const QRect client = WindowPlacement::FitIntoArea(wanted, screen->availableGeometry().marginsRemoved(frame));
    detailWindow->resize(client.size());
    // For a top-level window, move() places the frame's corner, so the frame margins are
    // subtracted: a client at (100, 100) with an 8 px left and 31 px top frame gives move(92, 69).
    detailWindow->move(client.topLeft() - QPoint(frame.left(), frame.top()));
}

void DetailPanel::restoreFromWindow()
{
    // m_window is cleared first, so detailWindow() and newDialog() no longer see the window while
    // the panel moves back.
    TFormDetailCalc *detailWindow = m_window;
    m_window = nullptr;
    if (m_home.parent) {
        // setParent hides the widget, so the visibility recorded in m_home is restored explicitly
        // after the panel goes back into its old box slot with its old stretch.
        setParent(m_home.parent);
        if (m_home.layout)
            m_home.layout->insertWidget(m_home.index, this, m_home.stretch);
        else
            setGeometry(m_home.geometry);
        setVisible(m_home.visible);
    }
    {
        // Unticks the item to match the closed window, with the action's signals blocked.
        const QSignalBlocker block(mni_MaxXiangSuanArea);
        mni_MaxXiangSuanArea->setChecked(false);
    }
    // deleteLater, because this usually runs inside the window's own closed signal.
    if (detailWindow)
        detailWindow->deleteLater();
}

void DetailPanel::btn_NetworkPlanClick()
{
    const DetailCalcList &list = m_doc->segments();
    // One flag per segment. A finding marks its 1-based row, and findings whose row falls outside
    // the list, such as 0, are skipped.
    QList<bool> flags(list.size(), false);
    for (const DetailFindings::Finding &f : DetailFindings::findingsOf(list, m_doc->levels(), m_doc->network()))
        if (f.row >= 1 && f.row <= flags.size())
            flags[f.row - 1] = true;
    // The plan reports 0-based segment rows, so a click is shifted to the panel's 1-based rows.
    ShowNetworkPlan(this, list, m_doc->network().manholes, flags, m_host.writeNetworkPlan, m_host.printNetworkPlan,
                    [this](int row) { selectRow(row + 1); });
}

void DetailPanel::btn_ProfileClick()
{
    // A local dialog run modally; its inputs are read once it has closed.
    TFormProfile profile(m_doc->segments(), m_doc->levels(), m_doc->network(), m_host.writeProfile, this);
    profile.setPrinter(m_host.printProfile);
    Seam::execDialog(&profile);
    // Levels are kept once any of them is given; a window left blank adds none. A network's
    // ground levels are its manholes' (an undo step of their own).
    const ChainLevelInputs inputs = profile.inputs();
    bool blank = inputs.startValue.trimmed().isEmpty() && inputs.lining.isEmpty();
    if (profile.isNetwork()) {
        const NetworkInputs network = profile.network();
        // For a network the inputs count as blank only if the network is also unchanged. The
        // network is handed back in any case, as its own undo step.
        blank = blank && network == m_doc->network();
        m_doc->setNetwork(network);
    } else {
        blank = blank && std::all_of(inputs.groundLevels.cbegin(), inputs.groundLevels.cend(),
                                     [](const QString &t) { return t.trimmed().isEmpty(); });
    }
    // Blank inputs add nothing to a table without levels; when the table already has levels, even
    // blank inputs are passed on to setLevels.
    if (blank && !m_doc->levels())
        return;
    m_doc->setLevels(inputs);
}
