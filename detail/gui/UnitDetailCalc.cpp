#include "detail/gui/UnitDetailCalc.h"

#include <QCloseEvent>
#include <QVBoxLayout>

TFormDetailCalc::TFormDetailCalc(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                         | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormDetailCalc"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

TFormDetailCalc::~TFormDetailCalc()
{
    // Going away with the client still inside (its owner is being destroyed): give it
    // back first, so it does not go down with this window.
    announceClosed();
}

void TFormDetailCalc::adopt(QWidget *client)
{
    client->setParent(this);
    layout()->addWidget(client);
    client->show();
    m_announced = false;
}

QWidget *TFormDetailCalc::client() const
{
    QLayoutItem *item = layout()->count() > 0 ? layout()->itemAt(0) : nullptr;
    return item ? item->widget() : nullptr;
}

void TFormDetailCalc::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        announceClosed();
}

void TFormDetailCalc::announceClosed()
{
    if (m_announced)
        return;
    m_announced = true;
    emit closed();
}
