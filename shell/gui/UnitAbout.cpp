#include "shell/gui/UnitAbout.h"
#include "common/MakerServer.h"

#include "book/Settings.h"
#include "common/gui/Seam.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QPointer<TFormAbout> theBox;
} // namespace

TFormAbout::TFormAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("关于"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);

    GroupBox5 = new QGroupBox(this);
    GroupBox5->setObjectName(QStringLiteral("GroupBox5"));
    auto *lines = new QVBoxLayout(GroupBox5);
    lines->setContentsMargins(24, 12, 24, 12);
    lines->setSpacing(8);

    auto line = [this](const char *name, const QString &text) {
        auto *label = new QLabel(text, GroupBox5);
        label->setObjectName(QLatin1String(name));
        label->setAlignment(Qt::AlignCenter);
        label->setTextFormat(Qt::PlainText); // the catalogue's texts, shown as they stand
        return label;
    };
    Label2 = line("Label2", QStringLiteral("澜禾最新暴雨强度公式"));
    QFont bold = Label2->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    Label2->setFont(bold);
    Label_Version = line("Label_Version", QStringLiteral("版本：Ver%s"));
    Label_FormulaNum = line("Label_FormulaNum", QStringLiteral("公式总数：%s"));
    Label_LastUpdateDate = line("Label_LastUpdateDate", QStringLiteral("最后更新：%s"));
    const QUrl site = MakerServer::aboutLink();
    LinkLabel1 = line("LinkLabel1", QStringLiteral("<a href=\"%1\">%2</a>")
                                        .arg(site.toString(QUrl::FullyEncoded), site.host().toHtmlEscaped()));
    LinkLabel1->setTextFormat(Qt::RichText);
    LinkLabel1->setOpenExternalLinks(false);
    LinkLabel1->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(LinkLabel1, &QLabel::linkActivated, this, [this] { LinkLabel1LinkClick(); });
    for (QLabel *label : {Label2, Label_Version, Label_FormulaNum, Label_LastUpdateDate, LinkLabel1})
        lines->addWidget(label);
    column->addWidget(GroupBox5);

    ButtonOK = new QPushButton(QStringLiteral("确定"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK);
    buttons->addStretch(1);
    column->addLayout(buttons);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormAbout::setTexts(const QString &version, const QString &formulaCount, const QString &updateDate)
{
    Label_Version->setText(QStringLiteral("版本：Ver%1").arg(version));
    Label_FormulaNum->setText(QStringLiteral("公式总数：%1").arg(formulaCount));
    Label_LastUpdateDate->setText(QStringLiteral("最后更新：%1").arg(updateDate));
}

void TFormAbout::LinkLabel1LinkClick()
{
    Seam::openUrl(MakerServer::aboutLink());
}

void ShowAboutBox(QWidget *centreOn, const QString &version, const QString &formulaCount, const QString &updateDate)
{
    if (!theBox) {
        // Owned by the application: kept for the life of the program.
        theBox = new TFormAbout;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, theBox.data(), [] { delete theBox.data(); });
    }
    theBox->setTexts(version, formulaCount, updateDate);
    theBox->adjustSize();
    if (centreOn) {
        const QRect owner = centreOn->frameGeometry();
        theBox->move(owner.left() + (owner.width() - theBox->width()) / 2,
                     owner.top() + (owner.height() - theBox->height()) / 2);
    }
    Seam::execDialog(theBox);
}

TFormAbout *aboutBox()
{
    return theBox.data();
}
