#include "update/PendingUpdate.h"
#include "shell/gui/UnitStormCalc.h"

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
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------
// TypeAheadComboBox

TypeAheadComboBox::TypeAheadComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setMaxVisibleItems(16);
    // The keys must arrive as Latin letters: the names are searched by their initials.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);
    lineEdit()->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    view()->installEventFilter(this);
    lineEdit()->installEventFilter(this);
}

void TypeAheadComboBox::showPopup()
{
    if (!m_quiet)
        emit aboutToDropDown();
    QComboBox::showPopup();
}

void TypeAheadComboBox::openNarrowedList()
{
    m_quiet = true;
    showPopup();
    m_quiet = false;
}

bool TypeAheadComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (searchEvent(watched, event))
        return true;
    // While the list is open the keyboard belongs to it; letters and backspace go on to
    // the edit part so the user can keep typing initials.
    if (watched == view() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        const bool typing = key->key() == Qt::Key_Backspace
                            || (!text.isEmpty() && text.at(0).isPrint() && !(key->modifiers() & Qt::ControlModifier));
        if (typing) {
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
            QCoreApplication::sendEvent(lineEdit(), &copy);
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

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

    Label2 = new QLabel(QStringLiteral("省/直辖市："), GroupBox1);
    Label2->setObjectName(QStringLiteral("Label2"));
    cbb_Province = new TypeAheadComboBox(GroupBox1);
    cbb_Province->setObjectName(QStringLiteral("cbb_Province"));
    cbb_Province->setToolTip(QStringLiteral("输入首字母搜索"));
    Label3 = new QLabel(QStringLiteral("市/地："), GroupBox1);
    Label3->setObjectName(QStringLiteral("Label3"));
    cbb_City = new TypeAheadComboBox(GroupBox1);
    cbb_City->setObjectName(QStringLiteral("cbb_City"));
    cbb_City->setToolTip(QStringLiteral("输入首字母搜索"));
    // Until the catalogue is open there is nothing to choose.
    cbb_Province->setEnabled(false);
    cbb_City->setEnabled(false);
    for (QComboBox *box : {static_cast<QComboBox *>(cbb_Province), static_cast<QComboBox *>(cbb_City)}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(5);
        box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        KeepLongNamesReadable(box);
    }

    buttonAdd = new QPushButton(QStringLiteral("添加"), GroupBox1);
    buttonAdd->setObjectName(QStringLiteral("buttonAdd"));
    buttonAdd->setProperty("tag", 1);
    ButtonModify = new QPushButton(QStringLiteral("修改"), GroupBox1);
    ButtonModify->setObjectName(QStringLiteral("ButtonModify"));
    ButtonModify->setProperty("tag", 2);
    // Narrower than the style's default push button, so the row fits the 466-pixel window.
    for (QPushButton *button : {buttonAdd, ButtonModify})
        button->setFixedWidth(QFontMetrics(button->font()).horizontalAdvance(button->text()) + 22);

    LabelFormulaTitle = new QLabel(QStringLiteral("暴雨强度："), GroupBox1);
    LabelFormulaTitle->setObjectName(QStringLiteral("LabelFormulaTitle"));
    ComboBoxFormulaInCity = new QComboBox(GroupBox1);
    ComboBoxFormulaInCity->setObjectName(QStringLiteral("ComboBoxFormulaInCity"));
    ComboBoxFormulaInCity->addItem(QStringLiteral("公式一"));
    ComboBoxFormulaInCity->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBoxFormulaInCity->setMinimumContentsLength(8);
    ComboBoxFormulaInCity->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    chk_ShowMainFOnly = new QCheckBox(QStringLiteral("总公式优先，取消自动选择"), GroupBox1);
    chk_ShowMainFOnly->setObjectName(QStringLiteral("chk_ShowMainFOnly"));
    chk_ShowMainFOnly->setToolTip(QStringLiteral("优先显示主公式，取消根据P-t自动选择"));

    PanelFormula = new FormulaPanel(GroupBox1);

    Label_Notice = new QLabel(QStringLiteral("出处："), GroupBox1);
    Label_Notice->setObjectName(QStringLiteral("Label_Notice"));
    Label_Notice->setTextFormat(Qt::PlainText);
    Label_Notice->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Label_DataStatus = new QLabel(GroupBox1);
    Label_DataStatus->setObjectName(QStringLiteral("Label_DataStatus"));
    Label_DataStatus->setTextFormat(Qt::PlainText);
    Label_DataStatus->hide();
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

    // Rows of their own, so a long caption in one row does not widen the columns of another.
    const int captionWidth = qMax(Label2->sizeHint().width(), LabelFormulaTitle->sizeHint().width());
    Label2->setMinimumWidth(captionWidth);
    LabelFormulaTitle->setMinimumWidth(captionWidth);
    auto *choice = new QHBoxLayout;
    choice->setSpacing(4);
    choice->addWidget(Label2);
    choice->addWidget(cbb_Province, 1);
    choice->addWidget(Label3);
    choice->addWidget(cbb_City, 1);
    choice->addWidget(buttonAdd);
    choice->addWidget(ButtonModify);
    auto *formula = new QHBoxLayout;
    formula->setSpacing(4);
    formula->addWidget(LabelFormulaTitle);
    formula->addWidget(ComboBoxFormulaInCity, 1);
    formula->addWidget(chk_ShowMainFOnly);
    auto *notice = new QHBoxLayout;
    notice->setSpacing(4);
    notice->addWidget(Label_Notice, 1);
    notice->addWidget(Label_DataStatus);
    notice->addWidget(LabelGoShare);
    grid->addLayout(choice, 0, 0);
    grid->addLayout(formula, 1, 0);
    grid->addWidget(PanelFormula, 2, 0);
    grid->addLayout(notice, 3, 0);

    connect(cbb_Province, &QComboBox::activated, this, [this] { cbb_ProvinceChange(); });
    connect(cbb_City, &QComboBox::activated, this, [this] { cbb_CityChange(); });
    connect(cbb_Province->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &t) { cbb_ProvinceTyped(t); });
    connect(cbb_City->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &t) { cbb_CityTyped(t); });
    connect(cbb_Province, &TypeAheadComboBox::aboutToDropDown, this, [this] { cbb_ProvinceDropDown(); });
    connect(cbb_City, &TypeAheadComboBox::aboutToDropDown, this, [this] { cbb_CityDropDown(); });
    connect(cbb_Province, &TypeAheadComboBox::searchLeft, this, [this](bool enter) { cbb_ProvinceSearchLeft(enter); });
    connect(cbb_City, &TypeAheadComboBox::searchLeft, this, [this](bool enter) { cbb_CitySearchLeft(enter); });
    connect(ComboBoxFormulaInCity, &QComboBox::activated, this, [this](int index) {
        m_engine.selectEntry(index);
        ComboBoxFormulaInCityChange();
    });
    // A change of the check state (by a click, a key or the settings) reloads the city.
    connect(chk_ShowMainFOnly, &QCheckBox::toggled, this, [this] { chk_ShowMainFOnlyClick(); });
    chk_ShowMainFOnly->installEventFilter(this);
    connect(PanelFormula, &FormulaPanel::popupRequested, this, [this](const QPoint &p) { showFormulaPopup(p); });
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
        const QStringList &provinces = m_engine.provinces();
        fillProvinceBox(provinces, provinces.isEmpty() ? -1 : 0);
        if (!provinces.isEmpty())
            cbb_ProvinceChange();
        setMaterialItems(m_engine.materials());
        RadioButton1->setChecked(true);
        RadioButton1Click(1);
        CalcSuspended = false;
        MyCalcFuncMain();
    } catch (const StormError &e) {
        Seam::error(this, Messages::errorText(e));
    } catch (const std::exception &e) {
        Seam::error(this, Messages::errorText(QString::fromUtf8(e.what())));
    }

    CalcSuspended = true;
    cbb_Province->setEnabled(true);
    cbb_City->setEnabled(true);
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
