#include "shell/gui/UnitZoneChoice.h"

#include "calc/CityZones.h"
#include "common/gui/Seam.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

TFormZoneChoice::TFormZoneChoice(QWidget *parent, const QString &question, const QStringList &zones)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormZoneChoice"));
    setWindowTitle(QStringLiteral("选择分区"));
    auto *column = new QVBoxLayout(this);

    Label_Question = new QLabel(question, this);
    Label_Question->setObjectName(QStringLiteral("Label_Question"));
    Label_Question->setTextFormat(Qt::PlainText);
    Label_Question->setWordWrap(true);
    column->addWidget(Label_Question);

    lst_Zones = new QListWidget(this);
    lst_Zones->setObjectName(QStringLiteral("lst_Zones"));
    lst_Zones->addItems(zones);
    lst_Zones->setCurrentRow(-1);
    column->addWidget(lst_Zones, 1);

    auto *buttons = new QDialogButtonBox(this);
    btn_OK = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    btn_OK->setObjectName(QStringLiteral("btn_OK"));
    btn_OK->setEnabled(false);
    btn_Cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
    column->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &TFormZoneChoice::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TFormZoneChoice::reject);
    connect(lst_Zones, &QListWidget::currentRowChanged, this, [this](int row) { btn_OK->setEnabled(row >= 0); });
    connect(lst_Zones, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    // The focus starts on 取消: a list taking the focus makes its first row current, and
    // Enter would then take the first zone for the user.
    btn_OK->setAutoDefault(false);
    btn_Cancel->setDefault(true);
    btn_Cancel->setFocus();
    resize(360, 300);
}

void TFormZoneChoice::accept()
{
    const int row = lst_Zones->currentRow();
    if (row < 0)
        return;
    done(resultOf(row));
}

QString ChooseCityZone(QWidget *parent, const QString &province, const QString &city, const QStringList &zones)
{
    // The dialog goes when it is closed; one still shown after the seam answered (a test
    // looks at it) stays until then.
    QPointer<TFormZoneChoice> dialog = new TFormZoneChoice(parent, CityZones::question(province, city), zones);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const int result = Seam::execDialog(dialog);
    if (dialog && !dialog->isVisible())
        dialog->deleteLater();
    const int index = result - TFormZoneChoice::resultOf(0);
    return result != QDialog::Rejected && index >= 0 && index < zones.size() ? zones.at(index) : QString();
}
