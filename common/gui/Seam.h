#pragma once
// The one door through which the windows talk to the user outside their own controls:
// message boxes, file dialogs, balloon hints, the shell's "open" action and our own modal
// dialogs. Tests answer in advance (setNextAnswer, setNextFileName, setNextDialogResult)
// and read back what was asked (lastMessage, openedUrls, lastBalloon...), which is kept
// only once a test has armed the records. In test mode no
// modal window ever opens: a message box returns its answer at once, a file dialog returns
// the queued name (or nothing), and a dialog is shown without a modal loop.
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <utility>

class QDialog;
class QWidget;

class Seam {
public:
    enum class Icon { None, Information, Warning, Error, Question };

    // Texts of buttons that say what they do ("当前城市", "全部") in place of the standard
    // texts ("是", "否"); the answer is still the standard button chosen.
    using ButtonTexts = QList<std::pair<QMessageBox::StandardButton, QString>>;

    struct Message {
        Icon icon = Icon::None;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        QMessageBox::StandardButton answer = QMessageBox::NoButton;
        ButtonTexts buttonTexts; // the buttons' own texts, where they have them
    };

    struct Balloon {
        QPointer<QWidget> widget; // the control the balloon points at
        QString widgetName;       // its objectName, kept after the control is gone
        QString title;
        QString text;
        Icon icon = Icon::None;
        int timeoutMs = 0;
    };

    struct FileRequest {
        bool save = false;
        QString caption;
        QString dir;
        QString filter;
        QString answer;
    };

    struct ProcessRecord {
        QString program;
        QStringList arguments;
        QString workingDir;
    };

    struct DialogRecord {
        QString objectName;
        QString title;
        int result = 0;
    };

    // --- test control -------------------------------------------------------------
    // Nothing is recorded until a test arms the records: test mode, a queued answer,
    // clearRecords() or setRecording(true) do. The running program never arms them, so it
    // keeps no copy of what it showed or asked.
    static void setTestMode(bool on); // on also arms the records
    static bool testMode();
    static void setRecording(bool on);
    // Queued answers are used in order, one per call, in any mode.
    static void setNextAnswer(QMessageBox::StandardButton answer);
    static void setNextFileName(const QString &fileName);
    static void setNextDialogResult(int result);
    // Forgets every record and every queued answer, and arms the records.
    static void clearRecords();

    static Message lastMessage();
    static QList<Message> messages();
    static QList<QUrl> openedUrls();
    static Balloon lastBalloon();
    static QList<Balloon> balloons();
    static QList<FileRequest> fileRequests();
    static QList<DialogRecord> dialogs();
    static QList<ProcessRecord> startedProcesses();

    // --- message boxes --------------------------------------------------------------
    // Shows a modal box with the icon, title, text and buttons ("确定", "取消"...);
    // returns the button chosen. The text is plain text, never markup. buttonTexts gives
    // buttons their own texts.
    static QMessageBox::StandardButton message(QWidget *parent, Icon icon, const QString &title,
                                               const QString &text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                               QMessageBox::StandardButton defaultButton = QMessageBox::NoButton,
                                               const ButtonTexts &buttonTexts = {});
    // Notice: information icon, title "提示" unless given.
    static void information(QWidget *parent, const QString &text, const QString &title = QStringLiteral("提示"));
    static void warning(QWidget *parent, const QString &text, const QString &title = QStringLiteral("注意"));
    // Failure: error icon, title "错误" unless given.
    static void error(QWidget *parent, const QString &text, const QString &title = QStringLiteral("错误"));
    // Confirmation with OK and Cancel; true for OK.
    static bool confirm(QWidget *parent, const QString &text, const QString &title = QStringLiteral("确认"),
                        Icon icon = Icon::Question);

    // --- file dialogs (filters in Qt's form: "BMP图片 (*.bmp);;所有文件 (*.*)") ---------
    // An empty text means the user cancelled. A filter whose names already name their
    // patterns ("EXCEL表格文件（*.xlsx）(*.xlsx)") is listed without Qt's copy of them
    // (FileFilters::hidesDetails).
    static QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter, QString *selectedFilter = nullptr);
    static QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter, QString *selectedFilter = nullptr);
    // Several existing files; a queued answer holds the names separated by line breaks.
    static QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                        const QString &filter);

    // --- balloon hint -----------------------------------------------------------------
    // Shows the balloon pointing at the middle of the widget's lower edge, for timeoutMs
    // (0: until hidden). A new balloon replaces the one shown.
    static void showBalloon(QWidget *at, const QString &title, const QString &text, Icon icon, int timeoutMs);
    static void hideBalloon();
    static bool balloonVisible();

    // --- the shell's default "open" action (browser, associated program) --------------
    // The result is not checked by callers; in test mode nothing is started.
    static bool openUrl(const QUrl &url);

    // --- starting a program -----------------------------------------------------------
    // Starts the program detached (nobody waits for it), in `workingDir`, without a console
    // window and with no standard input or output. In test mode nothing is started.
    static bool startProcess(const QString &program, const QStringList &arguments, const QString &workingDir);

    // --- our own modal dialogs ------------------------------------------------------
    // exec() of the dialog; in test mode the dialog is shown without a modal loop and the
    // queued result (default QDialog::Rejected) is returned.
    static int execDialog(QDialog *dialog);
};
