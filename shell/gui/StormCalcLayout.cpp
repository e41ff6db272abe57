// The lower group of the main window: the inputs (InputsPanel), the book and the segment
// panel, and which of the two a mode shows.
#include "common/gui/PlainHover.h"
#include "detail/gui/DetailPanel.h"
#include "book/ProfileFiles.h"
#include "book/NetworkPlanFiles.h"
#include "book/OptionsFile.h"
#include "shell/gui/FormulaPanel.h"
#include "shell/gui/PrintCommands.h"
#include "shell/gui/UnitStormCalc.h"
#include "shell/gui/InputsPanel.h"
#include "shell/gui/CityChooser.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Gaps between the last input row and the book (modes 1 to 3) or the segment panel (mode 4).
constexpr int bookGap = 18;
constexpr int panelGap = 8;

} // namespace

void TFormStormCalc::buildLowerGroup()
{
    GroupBox2 = new QGroupBox(this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto *column = new QVBoxLayout(GroupBox2);
    column->setContentsMargins(6, 6, 6, 4);
    column->setSpacing(0);

    m_inputs = new InputsPanel(GroupBox2, this);
    column->addLayout(m_inputs->modeRow());
    column->addSpacing(6);
    column->addLayout(m_inputs->rowGrid());
    m_bookGap = new QSpacerItem(0, bookGap, QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addItem(m_bookGap);

    Memo_Result = new QPlainTextEdit(GroupBox2);
    Memo_Result->setObjectName(QStringLiteral("Memo_Result"));
    Memo_Result->setReadOnly(true);
    // The book is replaced in parts (showBook); nothing of it is ever undone.
    Memo_Result->setUndoRedoEnabled(false);
    Memo_Result->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The book's columns are padded by the sum of the characters' advances (PadToWidth),
    // so the book is drawn as that sum: characters side by side, without the kerning and
    // shaping of running text. Chinese and Latin text need no shaping to read right, and
    // laying out the book without it is several times faster on every key release.
    QFont bookFont = UiFonts::font(12);
    bookFont.setStyleStrategy(QFont::PreferNoShaping);
    Memo_Result->setFont(bookFont);
    column->addWidget(Memo_Result, 1);

    // The detailed calculation: toolbar, segment grid and totals.
    Panel_CalcDetail = new DetailPanel(DetailHost{m_engine, [this] { return readRequest(); },
                                                  [this] { return m_inputs->materialItems(); },
                                                  [this](const DetailFileSettings &s) { restoreDetailSettings(s); },
                                                  {},
                                                  {},
                                                  [this] { return chosenFormulaEntry(); },
                                                  WriteProfileFile,
                                                  [](QWidget *parent, const ProfileGeometry &geometry) {
                                                      PrintCommands::PrintProfile(parent, geometry);
                                                  },
                                                  WriteNetworkPlanFile,
                                                  [](QWidget *parent, const NetworkPlanSheet &sheet) {
                                                      PrintCommands::PrintNetworkPlan(parent, sheet);
                                                  },
                                                  [this](DetailFileSettings &s) { return settleDetailPlace(s); },
                                                  // The model check's engine, kept in options.ini.
                                                  [this] { return OptionsFile(SettingsFile).swmmEngine(); },
                                                  [this](const QString &path) {
                                                      OptionsFile file(SettingsFile);
                                                      file.setSwmmEngine(path);
                                                      file.save();
                                                  }},
                                       GroupBox2);
    Panel_CalcDetail->hide();
    column->addWidget(Panel_CalcDetail, 1);

    connect(m_inputs, &InputsPanel::inputsChanged, this, [this] { MyCalcFuncMain(); });
    connect(m_inputs, &InputsPanel::rowsChanged, this,
            [this](bool book, bool detailPanel) { showModeParts(book, detailPanel); });
    connect(m_inputs, &InputsPanel::helpRequested, this,
            [this](int tag, const QString &caption) { showFieldHelp(tag, caption); });

    m_inputs->layoutRows(1);
}

void TFormStormCalc::showModeParts(bool book, bool detailPanel)
{
    Memo_Result->setVisible(book);
    Panel_CalcDetail->setVisible(detailPanel);
    m_bookGap->changeSize(0, detailPanel ? panelGap : bookGap, QSizePolicy::Minimum, QSizePolicy::Fixed);
    GroupBox2->layout()->invalidate();
}

bool TFormStormCalc::settleDetailPlace(DetailFileSettings &s)
{
    return m_city->settleDetailPlace(s);
}

void TFormStormCalc::restoreDetailSettings(const DetailFileSettings &s)
{
    // A loaded data file (or a recovered table) brings back the place and the inputs it was
    // calculated with. They are the detailed mode's: a table recovered while another mode
    // was in use opens the detailed mode first, so no other mode's book is left showing
    // inputs it was not calculated with.
    if (currentMode() != 4)
        m_inputs->checkMode(4); // runs the mode switch
    m_city->choosePlace(s.province, s.city);
    m_inputs->restoreDetailInputs(s);
}
