#pragma once
// The online update window "自动升级" and its entry point runOnlineUpdate().
//
// runOnlineUpdate() asks the maker's server for the latest version. When it is newer than
// ours, the window shows the notes and offers "升级": that downloads the package into the
// folder update of the program folder, checks its Ed25519 signature, unpacks it, replaces
// the current version's files by those the package lists in update.ini, starts the new
// program, writes the clean-up script and ends this program. Every failure shows "出错："
// with the reason; nothing from a package whose signature fails is ever unpacked.
#include "update/UpdateDownload.h"
#include "update/UpdateSequence.h"
#include "update/gui/UpdateEnding.h"

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QGroupBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// Everything the update needs from outside. The program uses UpdateConfig::current(),
// which is fromBuild() unless a test has set its own (a local server, the test key, a
// program folder of its own).
struct UpdateConfig {
    QUrl queryUrl;             // the version query
    QUrl serverBase;           // the maker's server: packages must come from its scheme, host, port
    QByteArray publicKey;      // PEM or base64 of the raw 32 bytes; empty refuses every install
    QString programDir;        // ends with a separator
    QString runningExecutable; // the running program's file, deleted by the clean-up script
    qint64 runningPid = 0;     // the running program's process (waited for by update.sh)
    int readTimeoutMs = UpdateDownload::defaultReadTimeoutMs;
    int settleMs = 300;        // each of the two waits before the program ends
    // A system install (Paths::isPackageInstall): its files belong to the package manager,
    // which brings the updates; the update command then only says so.
    bool packageInstall = false;

    // Starts the new program and the clean-up script (through the dialog seam, which
    // records instead of starting in its test mode); none: nothing is started.
    std::shared_ptr<UpdateSequence::ProcessStarter> starter;
    // Asked once the package is verified and unpacked, before anything of the current
    // version is removed: may the program end? The main window asks about a changed
    // segment table (mayEndForUpdate); false keeps the program open and installs nothing.
    std::function<bool(QWidget *mainWindow)> mayEndApplication = mayEndForUpdate;
    // Ends the application after a completed installation (the main window closes in the
    // ordinary way, so the settings are saved, without asking a second time).
    std::function<void(QWidget *mainWindow)> endApplication;

    // The build's settings (common/MakerServer), Paths::programDir(), this process, the starter
    // of the dialog seam and an end that closes the main window and quits.
    static UpdateConfig fromBuild();
    static UpdateConfig current();
    static void setCurrent(const UpdateConfig &config);
    static void resetCurrent();

    // The part the installation itself needs.
    UpdateSequence::Settings sequenceSettings() const;
};

// Starts processes through the dialog seam (Seam::openUrl, Seam::startProcess).
class SeamProcessStarter : public UpdateSequence::ProcessStarter {
public:
    void openFile(const QString &path) override;
    void startDetached(const QString &program, const QStringList &arguments, const QString &workingDir) override;
};

class TFormUpdate : public QDialog {
public:
    explicit TFormUpdate(const UpdateConfig &config, QWidget *parent = nullptr);
    ~TFormUpdate() override;

    QGroupBox *GroupBox1 = nullptr;
    QPlainTextEdit *Memo_WhatNew = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *Button_OK = nullptr;
    QPushButton *Button_Cancle = nullptr;

    QString ini_DownZipURL; // the package address from the server's answer
    bool Bool_UserAbort = false;
    bool UpdateAvailable = false;

    // The version check: asks the server and fills the window, or tells that there is
    // nothing newer (UpdateAvailable cleared) or what went wrong (UpdateAvailable stays set).
    // A build that cannot verify packages asks nothing and says cannotUpdateText().
    void FormCreate();
    // The installation (UpdateSequence::install); the window shows its progress.
    void Button_OKClick();
    // Breaks off a running transfer and closes the window.
    void Button_CancleClick();
    // The progress of a transfer.
    void IdHTTP1WorkBegin(qint64 expected);
    void IdHTTP1Work(qint64 received);
    // Writes and starts the clean-up script (update.bat on Windows, update.sh elsewhere).
    void WriteUpdateBat();

    // The close box and Escape cancel like "取消".
    void reject() override;

    // What the window says when the user kept the program open at the question before the
    // installation (nothing was installed; "升级" can be clicked again).
    static QString keptOpenText();
    // What the window says at once in a build without the key that verifies packages
    // ("升级" stays disabled, nothing is asked of the server).
    static QString cannotUpdateText();

private:
    QWidget *messageParent();
    void addProgress(int amount);
    void showError(const QString &message);
    void showStage(UpdateSequence::Stage stage, qint64 value);
    bool install();

    UpdateConfig m_config;
    UpdateDownload IdHTTP1;
    QString m_notes;          // the notes of the version on offer
    bool m_keptOpen = false;  // the main window may not end: the installation stops
};

// Menu "检查更新...": the version check, then the window when there is something to show.
// Nothing happens while an earlier call still runs. A system install only shows
// packageManagerUpdateText() and asks nothing.
void CheckUpdate(QWidget *mainWindow, const UpdateConfig &config);
QString packageManagerUpdateText();
void runOnlineUpdate(QWidget *mainWindow);
void runOnlineUpdate(QWidget *mainWindow, const UpdateConfig &config);
