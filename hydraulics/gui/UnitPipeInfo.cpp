#include "hydraulics/gui/UnitPipeInfo.h"

#include "common/gui/NumberKeyEvents.h"

#include "calc/StormEngine.h"
#include "hydraulics/PipeCatalogue.h"
#include "hydraulics/ToolCalc.h"
#include "hydraulics/gui/ToolLayout.h"
#include "common/StormError.h"
#include "common/gui/Seam.h"
#include "common/Messages.h"
#include "common/Numbers.h"
#include "hydraulics/Hydraulics.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

enum Tag { TagAdd = 1, TagDelete = 2, TagUp = 3, TagDown = 4, TagSave = 5, TagExit = 6 };

const QStringList &pipeTypes()
{
    static const QStringList types{QStringLiteral(u"塑料管"), QStringLiteral(u"铸铁管"), QStringLiteral(u"钢管"),
                                  QStringLiteral(u"混凝土管")};
    return types;
}

} // namespace

TFormPipeInfo::TFormPipeInfo(StormEngine &engine, QWidget *parent)
    : QDialog(parent), m_engine(engine)
{
    setObjectName(QStringLiteral("FormPipeInfo"));
    setWindowTitle(QStringLiteral(u"编辑管道参数"));
    buildControls();
    // FormCreate: the grid's header row.
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral(u"管径"), QStringLiteral(u"计算内径(mm)")});
}

void TFormPipeInfo::buildControls()
{
    auto caption = [this](const char *name, const QString &text) { return ToolCaption(this, name, text); };
    auto edit = [this](const char *name, const QString &text) { return ToolEdit(this, name, text); };

    btn_Pipe = caption("btn_Pipe", QStringLiteral(u"管道材质："));
    cbb_Pipe = new QComboBox(this);
    cbb_Pipe->setObjectName(QStringLiteral("cbb_Pipe"));
    cbb_Pipe->setEditable(true);
    // A typed name is saved as a section, never added to the list; and no completion
    // changes what the user types.
    cbb_Pipe->setInsertPolicy(QComboBox::NoInsert);
    cbb_Pipe->setCompleter(nullptr);
    cbb_Pipe->setMinimumContentsLength(14);
    btn_Pre = caption("btn_Pre", QStringLiteral(u"管径符号："));
    edt_Pre = edit("edt_Pre", QStringLiteral("dn"));
    btn_PipeType = caption("btn_PipeType", QStringLiteral(u"管道类别："));
    cbb_PipeType = new QComboBox(this);
    cbb_PipeType->setObjectName(QStringLiteral("cbb_PipeType"));
    cbb_PipeType->addItems(pipeTypes());
    cbb_PipeType->setCurrentIndex(0);
    SpeedButton1 = caption("SpeedButton1", QStringLiteral(u"粗糙系数n："));
    edt_HW = edit("edt_HW", QStringLiteral("130"));
    edt_HW->installEventFilter(this);

    StringGrid1 = new QTableWidget(0, 2, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    StringGrid1->horizontalHeader()->setHighlightSections(false);
    // Rows are moved by dragging their row headers.
    StringGrid1->verticalHeader()->setSectionsMovable(true);
    StringGrid1->setMinimumHeight(220);

    auto button = [this](QPushButton *&target, const char *name, const QString &text, int tag) {
        target = new QPushButton(text, this);
        target->setObjectName(QLatin1String(name));
        target->setProperty("tag", tag);
        target->setAutoDefault(false);
        connect(target, &QPushButton::clicked, this, [this, tag] { Button1Click(tag); });
    };
    button(Button2, "Button2", QStringLiteral(u"增加"), TagAdd);
    button(Button3, "Button3", QStringLiteral(u"删除"), TagDelete);
    button(Button5, "Button5", QStringLiteral(u"上移"), TagUp);
    button(Button4, "Button4", QStringLiteral(u"下移"), TagDown);
    button(Button6, "Button6", QStringLiteral(u"保存"), TagSave);
    // Enter saves (an Enter that ends a cell edit stays with the grid).
    Button6->setDefault(true);
    button(Button1, "Button1", QStringLiteral(u"退出"), TagExit);

    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(4);
    fields->setVerticalSpacing(6);
    fields->addWidget(btn_Pipe, 0, 0);
    fields->addWidget(cbb_Pipe, 0, 1);
    fields->addWidget(btn_Pre, 1, 0);
    fields->addWidget(edt_Pre, 1, 1);
    fields->addWidget(btn_PipeType, 2, 0);
    fields->addWidget(cbb_PipeType, 2, 1);
    fields->addWidget(SpeedButton1, 3, 0);
    fields->addWidget(edt_HW, 3, 1);
    fields->setColumnStretch(1, 1);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {Button2, Button3, Button5, Button4, Button6, Button1})
        buttons->addWidget(b);
    buttons->addStretch(1);

    auto *table = new QHBoxLayout;
    table->addWidget(StringGrid1, 1);
    table->addLayout(buttons);

    auto *column = new QVBoxLayout(this);
    column->addLayout(fields);
    column->addSpacing(6);
    column->addLayout(table, 1);

    connect(cbb_Pipe, &QComboBox::currentIndexChanged, this, [this] { cbb_PipeChange(); });
    connect(cbb_Pipe->lineEdit(), &QLineEdit::textEdited, this, [this] { cbb_PipeChange(); });
    connect(StringGrid1->verticalHeader(), &QHeaderView::sectionMoved, this,
            [this](int logical, int oldVisual, int newVisual) { rowDragged(logical, oldVisual, newVisual); });
}

void TFormPipeInfo::takeOver(const QStringList &materials, int selectedIndex)
{
    int selected = -1;
    const QStringList list = ToolCalc::ToolMaterialList(materials, selectedIndex, &selected);
    {
        const QSignalBlocker quiet(cbb_Pipe);
        cbb_Pipe->clear();
        cbb_Pipe->addItems(list);
        cbb_Pipe->setCurrentIndex(selected);
    }
    cbb_PipeChange();
}

void TFormPipeInfo::cbb_PipeChange()
{
    const QString text = cbb_Pipe->currentText();
    // The entry whose text is what the box shows; typing a name of no entry selects none.
    const int entry = cbb_Pipe->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    showMaterial(entry >= 0 ? cbb_Pipe->itemText(entry) : QString(), entry >= 0);
}

void TFormPipeInfo::showMaterial(const QString &name, bool load)
{
    PipeMaterial material;
    if (load) {
        try {
            material = LoadPipeMaterial(m_engine.db(), m_engine.userPipesFile(), name);
        } catch (const StormError &e) {
            Seam::error(this, Messages::errorText(e));
        }
    }
    edt_Pre->setText(material.prefix);
    edt_HW->setText(material.roughnessText);
    const int type = pipeTypes().indexOf(material.pipeType);
    cbb_PipeType->setCurrentIndex(type >= 0 ? type : 0);
    StringGrid1->setRowCount(0);
    StringGrid1->setRowCount(int(material.nominal.size()));
    for (int row = 0; row < material.nominal.size(); ++row) {
        setCellText(row, 0, material.nominal.at(row));
        setCellText(row, 1, row < material.inner.size() ? material.inner.at(row) : QString());
    }
}

QString TFormPipeInfo::cellText(int row, int column) const
{
    const QTableWidgetItem *item = StringGrid1->item(row, column);
    return item ? item->text() : QString();
}

void TFormPipeInfo::setCellText(int row, int column, const QString &text)
{
    if (QTableWidgetItem *item = StringGrid1->item(row, column))
        item->setText(text);
    else
        StringGrid1->setItem(row, column, new QTableWidgetItem(text));
}

QStringList TFormPipeInfo::nominalCells() const
{
    QStringList cells;
    for (int row = 0; row < StringGrid1->rowCount(); ++row)
        cells << cellText(row, 0);
    return cells;
}

QStringList TFormPipeInfo::innerCells() const
{
    QStringList cells;
    for (int row = 0; row < StringGrid1->rowCount(); ++row)
        cells << cellText(row, 1);
    return cells;
}

void TFormPipeInfo::swapRows(int a, int b)
{
    for (int column = 0; column < 2; ++column) {
        const QString first = cellText(a, column);
        setCellText(a, column, cellText(b, column));
        setCellText(b, column, first);
    }
}

void TFormPipeInfo::rowDragged(int logical, int oldVisual, int newVisual)
{
    Q_UNUSED(logical);
    if (m_dragging)
        return;
    // The header only moved its section; put it back and move the row's texts instead, so
    // that the rows' order is the order of the series.
    m_dragging = true;
    StringGrid1->verticalHeader()->moveSection(newVisual, oldVisual);
    const QString nominal = cellText(oldVisual, 0);
    const QString inner = cellText(oldVisual, 1);
    const int step = newVisual > oldVisual ? 1 : -1;
    for (int row = oldVisual; row != newVisual; row += step) {
        setCellText(row, 0, cellText(row + step, 0));
        setCellText(row, 1, cellText(row + step, 1));
    }
    setCellText(newVisual, 0, nominal);
    setCellText(newVisual, 1, inner);
    StringGrid1->setCurrentCell(newVisual, qMax(0, StringGrid1->currentColumn()));
    m_dragging = false;
}

void TFormPipeInfo::Button1Click(int tag)
{
    const int row = StringGrid1->currentRow();
    const int column = qMax(0, StringGrid1->currentColumn());
    switch (tag) {
    case TagAdd: {
        const int added = StringGrid1->rowCount();
        StringGrid1->insertRow(added);
        setCellText(added, 0, QString());
        setCellText(added, 1, QString());
        StringGrid1->setCurrentCell(added, 0);
        break;
    }
    case TagDelete:
        if (row < 0)
            break;
        if (Seam::confirm(this,
                          QStringLiteral(u"确定删除[直径-%1 计算内径-%2]吗？").arg(cellText(row, 0), cellText(row, 1)),
                          QStringLiteral(u"确认"), Seam::Icon::Question))
            StringGrid1->removeRow(row);
        break;
    case TagUp:
        // The first data row stays below the header.
        if (row >= 1) {
            swapRows(row, row - 1);
            StringGrid1->setCurrentCell(row - 1, column);
        }
        break;
    case TagDown:
        if (row >= 0 && row + 1 < StringGrid1->rowCount()) {
            swapRows(row, row + 1);
            StringGrid1->setCurrentCell(row + 1, column);
        }
        break;
    case TagSave:
        // Manning's n divides: a roughness that is not a number above 0 is refused here,
        // where it is entered, instead of failing every pipe of the material later.
        if (double n = 0; !Numbers::parseNumber(edt_HW->text().trimmed(), &n) || !UsableRoughness(n)) {
            edt_HW->setFocus();
            Seam::showBalloon(edt_HW, QString(), PipeRoughnessText(), Seam::Icon::Error, 5000);
            break;
        }
        try {
            SavePipeMaterial(m_engine.userPipesFile(), cbb_Pipe->currentText(), nominalCells(), innerCells(),
                             edt_Pre->text(), edt_HW->text(), cbb_PipeType->currentText());
        } catch (const StormError &e) {
            Seam::error(this, Messages::errorText(e));
            break;
        }
        Seam::message(this, Seam::Icon::Information, QStringLiteral(u"确认"), QStringLiteral(u"保存成功"));
        break;
    case TagExit:
        close();
        break;
    default:
        break;
    }
}

bool TFormPipeInfo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edt_HW && event->type() == QEvent::KeyPress
        && isDroppedKey(event))
        return true;
    return QDialog::eventFilter(watched, event);
}

TFormPipeInfo *OpenPipeInfo(TFormPipeInfo *&window, QWidget *parent, StormEngine &engine,
                            const QStringList &materials, int selectedIndex)
{
    if (!window) {
        window = new TFormPipeInfo(engine, parent);
        window->takeOver(materials, selectedIndex);
    }
    Seam::execDialog(window);
    return window;
}
