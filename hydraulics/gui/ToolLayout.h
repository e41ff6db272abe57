#pragma once
// The column shared by the pipe tool and the ditch tool: the input grid, the result line
// and the two buttons "计算" and "关闭" centred below, at a fixed size.
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

inline void LayoutToolColumn(QDialog *dialog, QGridLayout *grid, QLabel *result, QPushButton *calc, QPushButton *close)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(calc);
    buttons->addSpacing(12);
    buttons->addWidget(close);
    buttons->addStretch(1);

    auto *column = new QVBoxLayout(dialog);
    column->addLayout(grid);
    column->addSpacing(6);
    column->addWidget(result);
    column->addSpacing(6);
    column->addLayout(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::close);
}
