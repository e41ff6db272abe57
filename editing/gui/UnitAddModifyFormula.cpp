#include "editing/gui/UnitAddModifyFormula.h"

#include "common/UserText.h"
#include "common/gui/PlainHover.h"
#include "common/gui/Seam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>

namespace {

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry,
                  Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setAlignment(align);
    return label;
}

QLineEdit *makeEdit(QWidget *parent, const char *name, const QRect &geometry, const QString &hint = {})
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(geometry);
    edit->setPlaceholderText(hint);
    return edit;
}

QComboBox *makeList(QWidget *parent, const char *name, const QStringList &items, const QRect &geometry)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->addItems(items);
    box->setCurrentIndex(0);
    box->setGeometry(geometry);
    return box;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

int bottomOf(const QWidget *widget)
{
    return widget->y() + widget->height();
}

// The attachment dialog takes several existing files at once.
QStringList chooseAttachmentFiles(QWidget *parent)
{
    return Seam::getOpenFileNames(parent, QStringLiteral("选择附件"), QString(), TFormAddModifyFormula::attachmentFilter());
}

} // namespace

bool CheckEditValue(QLineEdit *edit, const QString &label)
{
    if (FormulaEdit::editValueFilled(edit->text()))
        return true;
    edit->setFocus();
    Seam::showBalloon(edit, QString(), FormulaEdit::balloonText(label), Seam::Icon::Error,
                      FormulaEdit::balloonTimeoutMs);
    return false;
}

TFormAddModifyFormula::TFormAddModifyFormula(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    // FormCreate.
    setObjectName(QStringLiteral("FormAddModifyFormula"));
    setWindowTitle(QStringLiteral("添加"));
    QFont songti = font();
    songti.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC")});
    songti.setPointSize(9);
    setFont(songti);

    Label2 = makeLabel(this, "Label2", QStringLiteral("省/直辖市："), {8, 10, 72, 21});
    EditProvince = makeEdit(this, "EditProvince", {82, 10, 204, 21});
    Label3 = makeLabel(this, "Label3", QStringLiteral("市/地："), {8, 37, 72, 21});
    EditCity = makeEdit(this, "EditCity", {82, 37, 204, 21});
    Label4 = makeLabel(this, "Label4", QStringLiteral("公式类型："), {8, 64, 72, 21});
    ComboBoxType_DanWei = makeList(this, "ComboBoxType_DanWei", FormulaEdit::unitItems(), {82, 64, 204, 21});
    Label10 = makeLabel(this, "Label10", QStringLiteral("公式样式："), {8, 91, 72, 21});
    ComboBoxType_YangShi = makeList(this, "ComboBoxType_YangShi", FormulaEdit::styleItems(), {82, 91, 84, 21});
    Label16 = makeLabel(this, "Label16", QStringLiteral("对数："), {172, 91, 40, 21});
    ComboBoxType_DuiShu = makeList(this, "ComboBoxType_DuiShu", FormulaEdit::logItems(), {214, 91, 72, 21});

    buildPanel();

    CheckBoxShare = new QCheckBox(QStringLiteral("分享新公式"), this);
    CheckBoxShare->setObjectName(QStringLiteral("CheckBoxShare"));
    CheckBoxShare->setToolTip(QStringLiteral("分享帮助更多的网友"));
    CheckBoxShare->setGeometry(8, 219, 116, 21);
    ButtonOK = makeButton(this, "ButtonOK", QStringLiteral("确定"), {130, 217, 75, 25});
    ButtonOK->setDefault(true);
    ButtonCancle = makeButton(this, "ButtonCancle", QStringLiteral("取消"), {211, 217, 75, 25});

    buildShareGroup();

    for (QComboBox *box : {ComboBoxType_DanWei, ComboBoxType_YangShi, ComboBoxType_DuiShu})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { ComboBoxType_YangShiChange(); });
    connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(ButtonCancle, &QPushButton::clicked, this, &QDialog::reject);
    connect(CheckBoxShare, &QCheckBox::toggled, this, [this] { CheckBoxShareClick(); });
    connect(ButtonAdd, &QPushButton::clicked, this, [this] { ButtonAddClick(); });
    connect(ButtonDel, &QPushButton::clicked, this, [this] { ButtonDelClick(); });

    ComboBoxType_YangShiChange();
    CheckBoxShareClick();
}

void TFormAddModifyFormula::buildPanel()
{
    PanelExpression_1 = new QFrame(this);
    PanelExpression_1->setObjectName(QStringLiteral("PanelExpression_1"));
    PanelExpression_1->setFrameShape(QFrame::StyledPanel);
    PanelExpression_1->setGeometry(8, 120, 278, 72);
    QWidget *p = PanelExpression_1;

    Label_qi_1 = makeLabel(p, "Label_qi_1", QStringLiteral("q="), {4, 25, 24, 21});
    // The upper line: the numerator.
    Edit_a1_1 = makeEdit(p, "Edit_a1_1", {28, 6, 60, 21}, QStringLiteral("167A1"));
    Label_LeftBracket_1 = makeLabel(p, "Label_LeftBracket_1", QStringLiteral("(1+"), {88, 6, 28, 21}, Qt::AlignCenter);
    Edit_c_1 = makeEdit(p, "Edit_c_1", {116, 6, 56, 21}, QStringLiteral("C"));
    Label_LGLN_1 = makeLabel(p, "Label_LGLN_1", QStringLiteral("lgP"), {172, 6, 28, 21}, Qt::AlignCenter);
    Label_RightBracket_1 = makeLabel(p, "Label_RightBracket_1", QStringLiteral(")"), {200, 6, 12, 21});
    // The fraction bar and the lower line: the denominator.
    Bevel1 = new QFrame(p);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Plain);
    Bevel1->setLineWidth(1);
    Bevel1->setForegroundRole(QPalette::WindowText);
    Bevel1->setGeometry(28, 32, 186, 5);
    Label17 = makeLabel(p, "Label17", QStringLiteral("(t+"), {72, 41, 28, 21}, Qt::AlignRight | Qt::AlignVCenter);
    Edit_b_1 = makeEdit(p, "Edit_b_1", {100, 41, 56, 21}, QStringLiteral("b"));
    Label7 = makeLabel(p, "Label7", QStringLiteral(")"), {156, 41, 12, 21});
    // The exponent, raised at the right of the bar.
    Edit_n_1 = makeEdit(p, "Edit_n_1", {216, 16, 56, 21}, QStringLiteral("n"));
}

void TFormAddModifyFormula::buildShareGroup()
{
    GroupBox_Share = new QGroupBox(this);
    GroupBox_Share->setObjectName(QStringLiteral("GroupBox_Share"));
    GroupBox_Share->setGeometry(8, 250, 278, 133);
    QWidget *g = GroupBox_Share;

    Label1 = makeLabel(g, "Label1", QStringLiteral("留言："), {8, 18, 42, 21});
    EditMemo = makeEdit(g, "EditMemo", {50, 18, 220, 21});
    Label8 = makeLabel(g, "Label8", QStringLiteral("出处："), {8, 45, 42, 21});
    EditFormulaSourth = makeEdit(g, "EditFormulaSourth", {50, 45, 220, 21},
                                 QStringLiteral("请提供公式出自哪里，可以添加附件"));
    Label9 = makeLabel(g, "Label9", QStringLiteral("附件："), {8, 72, 42, 21});
    ListBoxAboutFiles = new QListWidget(g);
    ListBoxAboutFiles->setObjectName(QStringLiteral("ListBoxAboutFiles"));
    ListBoxAboutFiles->setToolTip(QStringLiteral("公式有关的图片、文件等"));
    ListBoxAboutFiles->setGeometry(50, 72, 188, 53);
    ButtonAdd = makeButton(g, "ButtonAdd", QStringLiteral("+"), {244, 72, 26, 25});
    ButtonAdd->setToolTip(QStringLiteral("添加公式相关的文件，如图片、WORD、PDF等"));
    ButtonDel = makeButton(g, "ButtonDel", QStringLiteral("-"), {244, 100, 26, 25});
    ButtonDel->setToolTip(QStringLiteral("删除列表中选中的文件"));
}

void TFormAddModifyFormula::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFormAddModifyFormula::FormShow()
{
    EditMemo->clear();
    EditFormulaSourth->clear();
    ListBoxAboutFiles->clear();
    // Sharing is offered afresh every time the dialog opens.
    const QSignalBlocker block(CheckBoxShare);
    CheckBoxShare->setChecked(true);
    CheckBoxShareClick();
}

void TFormAddModifyFormula::ComboBoxType_YangShiChange()
{
    const FormulaEdit::LiveLabels labels = FormulaEdit::liveLabels(choices());
    Label_qi_1->setText(labels.quantity);
    Label_LeftBracket_1->setText(labels.leftBracket);
    Label_RightBracket_1->setText(labels.rightBracket);
    Edit_a1_1->setPlaceholderText(labels.a1Hint);
    Edit_c_1->setPlaceholderText(labels.cHint);
    if (labels.setHoverHints) {
        Edit_a1_1->setToolTip(labels.a1Hint);
        Edit_c_1->setToolTip(labels.cHint);
    }
    Label_LGLN_1->setText(labels.logarithm);
}

void TFormAddModifyFormula::ButtonOKClick()
{
    if (!CheckEditValue(EditProvince, FormulaEdit::provinceLabel()))
        return;
    if (!CheckEditValue(EditCity, FormulaEdit::cityLabel()))
        return;
    for (QLineEdit *edit : {Edit_a1_1, Edit_c_1, Edit_b_1, Edit_n_1}) {
        if (!CheckEditValue(edit, FormulaEdit::hintLabel(edit->placeholderText())))
            return;
    }
    accept();
}

void TFormAddModifyFormula::CheckBoxShareClick()
{
    const bool sharing = CheckBoxShare->isChecked();
    GroupBox_Share->setVisible(sharing);
    const int height = sharing ? bottomOf(GroupBox_Share) + 8 : bottomOf(ButtonOK) + 8;
    setFixedSize(clientWidth, height);
}

QString TFormAddModifyFormula::attachmentFilter()
{
    // One entry that shows every file, with or without an extension.
    return QStringLiteral("暴雨强度公式相关文件(*.*) (*)");
}

void TFormAddModifyFormula::ButtonAddClick()
{
    for (const QString &path : chooseAttachmentFiles(this))
        addAttachment(path);
}

void TFormAddModifyFormula::addAttachment(const QString &path)
{
    if (attachmentPaths().contains(path))
        return;
    auto *item = new QListWidgetItem(QFileInfo(path).fileName(), ListBoxAboutFiles);
    item->setData(Qt::UserRole, path);
    item->setToolTip(UserText::PlainHover(path));
}

void TFormAddModifyFormula::ButtonDelClick()
{
    QListWidgetItem *item = ListBoxAboutFiles->currentItem();
    if (!item || !item->isSelected())
        return;
    if (!Seam::confirm(this, QStringLiteral("确认删除\"%1\"吗？").arg(item->text()), QStringLiteral("确认"),
                       Seam::Icon::Question))
        return;
    delete item;
}

QStringList TFormAddModifyFormula::attachmentPaths() const
{
    QStringList paths;
    for (int i = 0; i < ListBoxAboutFiles->count(); ++i)
        paths << ListBoxAboutFiles->item(i)->data(Qt::UserRole).toString();
    return paths;
}

FormulaEdit::TypeChoices TFormAddModifyFormula::choices() const
{
    return {ComboBoxType_DanWei->currentIndex(), ComboBoxType_YangShi->currentIndex(),
            ComboBoxType_DuiShu->currentIndex()};
}

void TFormAddModifyFormula::setChoices(const FormulaEdit::TypeChoices &choices)
{
    {
        const QSignalBlocker a(ComboBoxType_DanWei);
        const QSignalBlocker b(ComboBoxType_YangShi);
        const QSignalBlocker c(ComboBoxType_DuiShu);
        ComboBoxType_DanWei->setCurrentIndex(choices.unit);
        ComboBoxType_YangShi->setCurrentIndex(choices.style);
        ComboBoxType_DuiShu->setCurrentIndex(choices.log);
    }
    ComboBoxType_YangShiChange();
}

FormulaEdit::FormulaInput TFormAddModifyFormula::input() const
{
    FormulaEdit::FormulaInput in;
    in.province = EditProvince->text();
    in.city = EditCity->text();
    in.a1 = Edit_a1_1->text();
    in.cField = Edit_c_1->text();
    in.b = Edit_b_1->text();
    in.n = Edit_n_1->text();
    in.choices = choices();
    return in;
}

void TFormAddModifyFormula::prepareAdd()
{
    setWindowTitle(QStringLiteral("添加"));
    for (QLineEdit *edit : {EditProvince, EditCity}) {
        edit->setEnabled(true);
        edit->clear();
    }
    setChoices({});
    PanelExpression_1->show();
    for (QLineEdit *edit : {Edit_a1_1, Edit_c_1, Edit_b_1, Edit_n_1})
        edit->clear();
    ComboBoxType_YangShiChange();
}

void TFormAddModifyFormula::prepareModify(const QString &province, const QString &city,
                                          const TFormulaObject &formula)
{
    setWindowTitle(QStringLiteral("修改"));
    const FormulaEdit::FormulaInput in = FormulaEdit::inputFromFormula(formula, province, city, choices());
    EditProvince->setEnabled(false);
    EditProvince->setText(in.province);
    EditCity->setEnabled(false);
    EditCity->setText(in.city);
    setChoices(in.choices);
    Edit_a1_1->setText(in.a1);
    Edit_c_1->setText(in.cField);
    Edit_b_1->setText(in.b);
    Edit_n_1->setText(in.n);
}
