#include "update/PendingUpdate.h"
#include "shell/gui/UnitStormCalc.h"

#include "shell/gui/CityChooser.h"
#include "shell/gui/InputsPanel.h"
#include "shell/gui/UnitAreaDefine.h"

#include "catalogue/Catalogue.h"
#include "detail/gui/DetailPanel.h"
#include "hydraulics/PipeCatalogue.h"
#include "common/Paths.h"
#include "common/StormError.h"
#include "shell/gui/FormulaPanel.h"
#include "shell/gui/LongNameBox.h"
#include "common/gui/Seam.h"
#include "common/Messages.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------
// TypeAheadComboBox

// ---------------------------------------------------------------------------------------
// TFormStormCalc: construction, start-up and closing

TFormStormCalc::TFormStormCalc(QWidget *parent, const QString &catalogueSource)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                              | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormStormCalc"));
    setWindowTitle(QStringLiteral("澜禾最新暴雨强度公式Ver") + QStringLiteral(STORM_VERSION_TEXT));

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("ClientArea"));
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    setCentralWidget(central);

    buildUpperGroup();
    buildLowerGroup();
    buildMenus();
    column->addWidget(GroupBox1);
    column->addWidget(GroupBox2, 1);

    FormCreate(catalogueSource);

    // Client area 466 x 623 at 96 dpi; Qt scales device-independent pixels on high-dpi screens.
    resize(466, 623 + menuBar()->sizeHint().height());
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    RestoreWindowPlacement();
}

TFormStormCalc::~TFormStormCalc()
{
    FormDestroy();
}

void TFormStormCalc::buildUpperGroup()
{
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setMinimumHeight(141);
    auto *grid = new QGridLayout(GroupBox1);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(4);

    m_city = new CityChooser(m_engine, GroupBox1, this);

    buttonAdd = new QPushButton(QStringLiteral("添加"), GroupBox1);
    buttonAdd->setObjectName(QStringLiteral("buttonAdd"));
    buttonAdd->setProperty("tag", 1);
    ButtonModify = new QPushButton(QStringLiteral("修改"), GroupBox1);
    ButtonModify->setObjectName(QStringLiteral("ButtonModify"));
    ButtonModify->setProperty("tag", 2);
    // Narrower than the style's default push button, so the row fits the 466-pixel window.
    for (QPushButton *button : {buttonAdd, ButtonModify})
        button->setFixedWidth(QFontMetrics(button->font()).horizontalAdvance(button->text()) + 22);
    // After the city box, before the formula list, for the keyboard too.
    m_city->addToChoiceRow(buttonAdd);
    m_city->addToChoiceRow(ButtonModify);

    PanelFormula = new FormulaPanel(GroupBox1);

    LabelGoShare = new QLabel(QStringLiteral(" 我有新公式 "), GroupBox1);
    LabelGoShare->setObjectName(QStringLiteral("LabelGoShare"));
    {
        QFont link = LabelGoShare->font();
        link.setUnderline(true);
        LabelGoShare->setFont(link);
        QPalette palette = LabelGoShare->palette();
        palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
        LabelGoShare->setPalette(palette);
        LabelGoShare->setCursor(Qt::PointingHandCursor);
        LabelGoShare->installEventFilter(this);
    }
    m_city->noticeRow()->addWidget(LabelGoShare);

    grid->addLayout(m_city->choiceRow(), 0, 0);
    grid->addLayout(m_city->formulaRow(), 1, 0);
    grid->addWidget(PanelFormula, 2, 0);
    grid->addLayout(m_city->noticeRow(), 3, 0);

    connect(m_city, &CityChooser::cityShown, this, [this](const CityLoadResult &result) { showCity(result); });
    connect(m_city, &CityChooser::cityCleared, this, [this] {
        Memo_Result->clear();
        PanelFormula->hide();
    });
    connect(m_city, &CityChooser::noFormulaLeft, this, [this] {
        // The panel shows no formula (its labels hold the formula of the city loaded before).
        PanelFormula->setPartsVisible(false);
        PanelFormula->setCaption(QString());
    });
    connect(m_city, &CityChooser::formulaEntryChanged, this, [this] { MyCalcFuncMain(); });
    connect(m_city, &CityChooser::cityLoaded, this, [this] {
        // The applicability-area picture follows the city while its menu item is checked.
        AreaDefineCityLoaded(this, menu_ShowAreaDefine->isChecked(), ProgramDir, m_engine.curProvince(),
                             m_engine.curCity());
    });
    connect(PanelFormula, &FormulaPanel::popupRequested, this, [this](const QPoint &p) { showFormulaPopup(p); });
}

void TFormStormCalc::showCity(const CityLoadResult &result)
{
    PanelFormula->show();
    m_inputs->showRepeatYears(result.repeatYearVisible && result.noticeBox.isEmpty(), result.repeatYears);
    m_modifyAllowed = result.modifyEnabled;
    updateEditingCommands();
}

void TFormStormCalc::FormCreate(const QString &catalogueSource)
{
    CalcSuspended = true;
    DataDir = Paths::dataDir();
    SettingsFile = Paths::settingsFile();
    ProgramDir = Paths::programDir();
    UserFormulaFile = Paths::userFormulaFile();
    m_engine.setUserFormulaFile(UserFormulaFile);
    // Beside the program for a portable folder, in DataDir for a system install.
    m_engine.setUserPipesFile(Paths::userPipesFile());
    // The book pads its columns in the window's font (the engine's default measure, which
    // the command-line program shares).

    // An update left to finish from the last run; finish() never throws, and an update
    // that cannot be finished never stops the program from starting.
    PendingUpdate::finish(ProgramDir);

    // A catalogue that cannot be copied is reported when it is opened, as a damaged program.
    try {
        CatalogueFile = catalogueSource.isEmpty() ? Catalogue::writeCatalogueFile()
                                                  : Catalogue::writeCatalogueFile(catalogueSource);
    } catch (const StormError &) {
        CatalogueFile.clear();
    }

    // The rest of the start-up runs once the window is up and the event loop is idle.
    QTimer::singleShot(0, this, [this] { FirstIdleInit(); });
}

void TFormStormCalc::FirstIdleInit()
{
    if (m_started || m_destroyed)
        return;
    m_started = true;

    try {
        const OpenCatalogueResult opened = m_engine.openCatalogue(CatalogueFile);
        switch (opened.status) {
        case OpenCatalogueResult::Status::Ok:
            break;
        case OpenCatalogueResult::Status::MissingFile:
            Seam::message(this, Seam::Icon::Error, QStringLiteral("信息"), opened.message);
            endProgram();
            return;
        case OpenCatalogueResult::Status::ConnectFailed:
            Seam::error(this, opened.message);
            endProgram();
            return;
        case OpenCatalogueResult::Status::WrongVersion:
            endProgram();
            return;
        }
        m_city->fillProvinces();
        m_inputs->setMaterialItems(m_engine.materials());
        m_inputs->checkMode(1);
        m_inputs->RadioButton1Click(1);
        CalcSuspended = false;
        MyCalcFuncMain();
    } catch (const StormError &e) {
        Seam::error(this, Messages::errorText(e));
    } catch (const std::exception &e) {
        Seam::error(this, Messages::errorText(QString::fromUtf8(e.what())));
    }

    CalcSuspended = true;
    m_city->setBoxesEnabled(true);
    // A missing or unreadable options.ini gives the design values (IniFile never throws).
    LoadOptions();
    CalcSuspended = false;
    // The calculation reports its own failures in the book and the balloon.
    MyCalcFuncMain();

    // A segment table left behind by a session that did not end normally is offered back.
    Panel_CalcDetail->offerRecovery(Paths::dataDir() + DetailRecoveryFile::fileName());
}

void TFormStormCalc::endProgram()
{
    // The catalogue is unusable: the program ends, the usual closing order included.
    m_terminated = true;
    close();
}

bool TFormStormCalc::mayEndForUpdate()
{
    return m_terminated || Panel_CalcDetail->CanClose();
}

void TFormStormCalc::endForUpdate()
{
    m_endAnswered = true;
    close();
}

void TFormStormCalc::closeEvent(QCloseEvent *event)
{
    // A changed segment table is saved, dropped or kept open, as the user answers.
    if (!m_terminated && !m_endAnswered && !Panel_CalcDetail->CanClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit closedForGood();
}

void TFormStormCalc::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // A normal exit: nothing to recover next time.
    Panel_CalcDetail->discardRecovery();
    Seam::hideBalloon();
    m_engine.closeCatalogue();
    SaveOptions();
    SaveWindowPlacement();
    if (!CatalogueFile.isEmpty())
        Paths::removeFile(CatalogueFile);
}
