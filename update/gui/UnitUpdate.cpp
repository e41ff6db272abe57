/*
 * Runs the online update window and its entry points. UpdateConfig::current() returns a
 * configuration set by setCurrent() when there is one, and otherwise builds one from the build's
 * settings. CheckUpdate creates a TFormUpdate, runs FormCreate (key check, then version query) and
 * shows the dialog only while UpdateAvailable is set. "升级" hands the work to
 * UpdateSequence::install, whose stage callbacks drive the progress bar and the question at
 * ReadyToReplace; its abort predicate reads Bool_UserAbort and m_keptOpen. After a completed
 * install the window lets pending events run, accepts and calls endApplication.
 */
#include "update/gui/UnitUpdate.h"

#include "common/Paths.h"
#include "common/StormError.h"
#include "common/gui/Seam.h"
#include "common/MakerServer.h"
#include "common/Messages.h"
#include "update/UpdateInstall.h"
#include "update/UpdateLogic.h"
#include "update/UpdateSequence.h"
#include "update/UpdateSignature.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <limits>
#include <optional>
#include <utility>


namespace {

// A function-local static, built on first use and kept for the program's life; empty means
// current() falls back to fromBuild().
std::optional<UpdateConfig> &overrideConfig()
{
    static std::optional<UpdateConfig> config;
    return config;
}

// A main window implementing UpdateEnding ends without asking again, any other window is closed,
// and a null window only leads to the quit.
void endApplicationForReal(QWidget *mainWindow)
{
    // The question about unsaved work was answered before the installation.
    if (auto *ending = dynamic_cast<UpdateEnding *>(mainWindow))
        ending->endForUpdate();
    else if (mainWindow)
        mainWindow->close();
    // Queued, so the quit runs only once control is back in the event loop, after the dialog's
    // accept and the click handler have returned.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

// Processes the pending events, including those that arrive while it waits.
void settle(int ms)
{
    QApplication::processEvents();
    // The sleep blocks the GUI thread; events that arrive during it are handled by the next call's
    // processEvents.
    if (ms > 0)
        QThread::msleep(ulong(ms));
}

} // namespace

bool mayEndForUpdate(QWidget *mainWindow)
{
    // dynamic_cast yields null both for a null window and for one without UpdateEnding, and both
    // cases answer true.
    auto *ending = dynamic_cast<UpdateEnding *>(mainWindow);
    return !ending || ending->mayEndForUpdate();
}

// ---------------------------------------------------------------------------------------
// UpdateConfig

UpdateConfig UpdateConfig::fromBuild()
{
    UpdateConfig config;
    config.queryUrl = MakerServer::updateQueryUrl();
    config.serverBase = MakerServer::base();
    config.publicKey = MakerServer::updatePublicKey();
    config.programDir = Paths::programDir();
    config.packageInstall = Paths::isPackageInstall(config.programDir);
    config.runningExecutable = QCoreApplication::applicationFilePath();
    config.runningPid = QCoreApplication::applicationPid();
    // Shared, so copies of the config use one starter; sequenceSettings() passes on only a raw
    // pointer.
    config.starter = std::make_shared<SeamProcessStarter>();
    config.endApplication = endApplicationForReal;
    return config;
}

UpdateConfig UpdateConfig::current()
{
    // fromBuild() is rebuilt on each call, so it always reads the current program folder and
    // process id.
    return overrideConfig() ? *overrideConfig() : fromBuild();
}

void UpdateConfig::setCurrent(const UpdateConfig &config)
{
    overrideConfig() = config;
}

void UpdateConfig::resetCurrent()
{
    overrideConfig().reset();
}

UpdateSequence::Settings UpdateConfig::sequenceSettings() const
{
    UpdateSequence::Settings settings;
    settings.serverBase = serverBase;
    settings.publicKey = publicKey;
    settings.programDir = programDir;
    settings.runningExecutable = runningExecutable;
    settings.runningPid = runningPid;
    // Not owned: the settings must not outlive the config that holds the starter, which here is
    // the dialog's m_config.
    settings.starter = starter.get();
    return settings;
}

void SeamProcessStarter::openFile(const QString &path)
{
    Seam::openUrl(QUrl::fromLocalFile(path));
}

void SeamProcessStarter::startDetached(const QString &program, const QStringList &arguments, const QString &workingDir)
{
    Seam::startProcess(program, arguments, workingDir);
}

// ---------------------------------------------------------------------------------------
// TFormUpdate

TFormUpdate::TFormUpdate(const UpdateConfig &config, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint),
      m_config(config)
{
    setObjectName(QStringLiteral("TFormUpdate"));
    setWindowTitle(QStringLiteral("自动升级"));
    // Fixed size, with the children placed by absolute geometry rather than layouts (only the
    // group box uses one).
    setFixedSize(314, 271);

    GroupBox1 = new QGroupBox(QStringLiteral("更新内容"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 6, 298, 196);
    Memo_WhatNew = new QPlainTextEdit(GroupBox1);
    Memo_WhatNew->setObjectName(QStringLiteral("Memo_WhatNew"));
    Memo_WhatNew->setReadOnly(true);
    Memo_WhatNew->setFocusPolicy(Qt::NoFocus);
    Memo_WhatNew->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette memoPalette = Memo_WhatNew->palette();
    memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::ToolTipBase));
    memoPalette.setColor(QPalette::Text, memoPalette.color(QPalette::ToolTipText));
    Memo_WhatNew->setPalette(memoPalette);
    Memo_WhatNew->setPlainText(QStringLiteral("已经是最新版本"));
    auto *groupLayout = new QVBoxLayout(GroupBox1);
    groupLayout->setContentsMargins(6, 4, 6, 6);
    groupLayout->addWidget(Memo_WhatNew);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(8, 210, 298, 17);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    Button_OK = new QPushButton(QStringLiteral("升级"), this);
    Button_OK->setObjectName(QStringLiteral("Button_OK"));
    Button_OK->setGeometry(142, 237, 75, 25);
    Button_OK->setDefault(true);
    Button_OK->setEnabled(false);
    Button_Cancle = new QPushButton(QStringLiteral("取消"), this);
    Button_Cancle->setObjectName(QStringLiteral("Button_Cancle"));
    Button_Cancle->setGeometry(231, 237, 75, 25);

    connect(Button_OK, &QPushButton::clicked, this, [this] { Button_OKClick(); });
    connect(Button_Cancle, &QPushButton::clicked, this, [this] { Button_CancleClick(); });
    // Read from the dialog's copy of the config once, at construction.
    IdHTTP1.setReadTimeout(m_config.readTimeoutMs);
}

TFormUpdate::~TFormUpdate() = default;

QWidget *TFormUpdate::messageParent()
{
    // FormCreate runs before exec(), so messages then go to the main window instead of a hidden
    // dialog; without a parent the dialog itself is used.
    return isVisible() || !parentWidget() ? static_cast<QWidget *>(this) : parentWidget();
}

void TFormUpdate::showError(const QString &message)
{
    Seam::error(messageParent(), Messages::errorText(message));
}

void TFormUpdate::IdHTTP1WorkBegin(qint64 expected)
{
    ProgressBar1->setMinimum(0);
    // One million is added as room for the later steps: 450000 each for Unpacked and
    // OldFilesRemoved, plus 100000 at the end. For an expected size of 5000000, the maximum is
    // 6000000, and those steps add up to exactly full.
    ProgressBar1->setMaximum(int(qMin<qint64>(expected + 1000000, std::numeric_limits<int>::max())));
    ProgressBar1->setValue(0);
}

void TFormUpdate::IdHTTP1Work(qint64 received)
{
    // Clamped so a transfer larger than announced keeps the bar full instead of exceeding it.
    ProgressBar1->setValue(int(qMin<qint64>(received, ProgressBar1->maximum())));
}

void TFormUpdate::addProgress(int amount)
{
    // Summed in 64 bits so a maximum near INT_MAX cannot overflow before the clamp.
    ProgressBar1->setValue(int(qMin<qint64>(qint64(ProgressBar1->value()) + amount, ProgressBar1->maximum())));
}

QString TFormUpdate::cannotUpdateText()
{
    return QStringLiteral("此版本的程序没有升级包的验证公钥，不能自动升级。请到软件官网下载新版本安装。");
}

void TFormUpdate::FormCreate()
{
    // Set first, so a failed key check or query still leaves the window shown with its message;
    // only "already newest" clears it.
    UpdateAvailable = true;
    Bool_UserAbort = false;
    // A build without the key could never verify a package: the window says so at once
    // and offers no "升级", instead of downloading a package only to refuse it.
    try {
        // Parsed only to validate; the result is dropped, and a StormError means the build cannot
        // verify packages.
        UpdateSignature::parsePublicKey(m_config.publicKey);
    } catch (const StormError &) {
        Memo_WhatNew->setPlainText(cannotUpdateText());
        Button_OK->setEnabled(false);
        return;
    }
    // The callbacks are installed only after the key check, so the version query itself already
    // moves the bar.
    IdHTTP1.onWorkBegin = [this](qint64 expected) { IdHTTP1WorkBegin(expected); };
    IdHTTP1.onWork = [this](qint64 received) { IdHTTP1Work(received); };
    try {
        // Runs before any request; a StormError from it or from the query and parse lands in the
        // catch below.
        UpdateLogic::checkServerBase(m_config.queryUrl);
        const QByteArray body = IdHTTP1.get(m_config.queryUrl, UpdateLogic::maxAnswerBytes);
        // Clears the query's progress so the bar starts empty for the download.
        ProgressBar1->setValue(0);
        const UpdateLogic::VersionAnswer answer = UpdateLogic::parseVersionAnswer(body);
        ini_DownZipURL = answer.packageUrl;
        if (UpdateLogic::isNewerVersion(answer.version)) {
            m_notes = answer.notes;
            // The notes are kept normalised in m_notes so they can be shown again after a
            // kept-open answer.
            m_notes.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            Memo_WhatNew->setPlainText(m_notes);
            Button_OK->setEnabled(true);
        } else {
            // CheckUpdate then never shows the dialog.
            UpdateAvailable = false;
            Seam::information(messageParent(), QStringLiteral("已经是最新版本了"));
        }
    } catch (const StormError &e) {
        // Nothing is known about the versions: the window must not say it is up to date.
        Memo_WhatNew->setPlainText(QStringLiteral("没有取得更新信息：") + e.message());
        showError(e.message());
    }
}

void TFormUpdate::Button_CancleClick()
{
    // Set before cancelling, so the abort predicate given to install sees it at once.
    Bool_UserAbort = true;
    if (IdHTTP1.isConnected())
        IdHTTP1.cancel();
    reject();
}

void TFormUpdate::reject()
{
    // Repeats the cancel logic so the close box and Escape stop a transfer like "取消"; the second
    // pass from Button_CancleClick finds no connection.
    Bool_UserAbort = true;
    if (IdHTTP1.isConnected())
        IdHTTP1.cancel();
    QDialog::reject();
}

void TFormUpdate::WriteUpdateBat()
{
    // Settings come fresh from m_config, with the starter shared with the installation.
    UpdateSequence::writeAndStartCleanupScript(m_config.sequenceSettings());
}

QString TFormUpdate::keptOpenText()
{
    return QStringLiteral("没有安装升级：安装需要关闭程序，已按您的选择保留程序和未保存的数据，"
                          "程序的文件没有改动。处理好数据后可再次点击“升级”。");
}

void TFormUpdate::Button_OKClick()
{
    Seam::information(this, QStringLiteral("防护软件可能影响自动升级\r\n如不能正常升级，请关闭防护软件或直接到网站下载"));
    Button_OK->setEnabled(false);
    // Reset on each click so an earlier kept-open answer does not stop a new attempt.
    m_keptOpen = false;
    if (!install()) {
        // Errors were already shown by install() and leave "升级" disabled; only the kept-open case
        // offers it again.
        if (m_keptOpen) {
            // The program and its files are as they were (the unpacked package is gone).
            ProgressBar1->setValue(0);
            Memo_WhatNew->setPlainText(keptOpenText() + QStringLiteral("\n\n") + m_notes);
            Button_OK->setEnabled(true);
        }
        return;
    }
    // The new program has been started; let this one finish its drawing and end.
    addProgress(100000);
    // Two waits of settleMs, then two passes without sleeping to handle events that arrived during
    // the waits.
    settle(m_config.settleMs);
    settle(m_config.settleMs);
    settle(0);
    settle(0);
    accept();
    // The parent is the main window given to CheckUpdate.
    if (m_config.endApplication)
        m_config.endApplication(parentWidget());
}

void TFormUpdate::showStage(UpdateSequence::Stage stage, qint64 value)
{
    using UpdateSequence::Stage;
    switch (stage) {
    case Stage::DownloadBegin: IdHTTP1WorkBegin(value); break;
    case Stage::Download: IdHTTP1Work(value); break;
    case Stage::Unpacked:
    // Each of these two stages adds 450000, which, together with the final 100000, uses the room
    // reserved at DownloadBegin.
    case Stage::OldFilesRemoved: addProgress(450000); break;
    case Stage::ReadyToReplace:
        // The last moment at which the program can stay as it is: the main window asks
        // about its unsaved work now, not once the installation is done.
        if (!Bool_UserAbort && m_config.mayEndApplication && !m_config.mayEndApplication(parentWidget()))
            m_keptOpen = true;
        break;
    case Stage::Installed:
    case Stage::ScriptStarted: break;
    }
}

// The installation up to the clean-up script; false when it stopped or failed.
bool TFormUpdate::install()
{
    try {
        const auto outcome = UpdateSequence::install(
            m_config.sequenceSettings(), ini_DownZipURL, IdHTTP1,
            [this](UpdateSequence::Stage stage, qint64 value) { showStage(stage, value); },
            [this] { return Bool_UserAbort || m_keptOpen; });
        // Any other outcome is a stop on the abort predicate, which the caller tells apart by
        // m_keptOpen.
        return outcome == UpdateSequence::Outcome::Installed;
    } catch (const StormError &e) {
        showError(e.message());
        return false;
    }
}

// ---------------------------------------------------------------------------------------

QString packageManagerUpdateText()
{
    return QStringLiteral("本程序由系统的软件包管理器安装，更新也通过软件包管理器进行（例如 sudo apt update && sudo apt upgrade）。");
}

void CheckUpdate(QWidget *mainWindow, const UpdateConfig &config)
{
    // A static guard stops a second check, for instance from the menu while the dialog's own event
    // loop runs.
    static bool running = false;
    if (running)
        return;
    // Checked before the guard is set, so this message never blocks a later call.
    if (config.packageInstall) {
        Seam::information(mainWindow, packageManagerUpdateText());
        return;
    }
    running = true;
    try {
        auto *form = new TFormUpdate(config, mainWindow);
        form->FormCreate();
        if (form->UpdateAvailable)
            Seam::execDialog(form);
        delete form;
    } catch (...) {
        // The guard is cleared before rethrowing so a failed check does not disable the menu for
        // good.
        running = false;
        throw;
    }
    running = false;
}

void runOnlineUpdate(QWidget *mainWindow)
{
    // Uses the test override when one is set, otherwise the build's configuration.
    CheckUpdate(mainWindow, UpdateConfig::current());
}

void runOnlineUpdate(QWidget *mainWindow, const UpdateConfig &config)
{
    CheckUpdate(mainWindow, config);
}
