#pragma once
// The column shared by the pipe tool and the ditch tool: the input grid, the result line
// and the two buttons "计算" and "关闭" centred below, at a fixed size.
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// A caption of the tool windows: a flat button showing its text, never taking the focus.
inline QToolButton *ToolCaption(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

// An input of the tool windows: centred text; with a filter, at least 80 px wide and its key
// events going to the filter first (the number keys of the calculating tools).
inline QLineEdit *ToolEdit(QWidget *parent, const char *name, const QString &text, QObject *keyFilter = nullptr)
{
    auto *line = new QLineEdit(text, parent);
    line->setObjectName(QLatin1String(name));
    line->setAlignment(Qt::AlignCenter);
    if (keyFilter) {
        line->setMinimumWidth(80);
        line->installEventFilter(keyFilter);
    }
    return line;
}

// The result line of the tool windows: centred, two text lines high.
inline QLabel *ToolResultLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(label->fontMetrics().height() * 2);
    return label;
}

// A push button of the tool windows; it does not become the default when it takes the
// focus (the calculate button is the window's default, see LayoutToolColumn).
inline QPushButton *ToolButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

// The input grid of the tool windows.
inline QGridLayout *ToolGrid()
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(6);
    return grid;
}

inline void LayoutToolColumn(QDialog *dialog, QGridLayout *grid, QLabel *result, QPushButton *calc, QPushButton *close)
{
    // Enter in any field calculates; Escape closes (QDialog's own key).
    calc->setDefault(true);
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
