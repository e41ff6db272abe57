/*
 * Routes every message box, file dialog, balloon hint, URL open, process start and own-dialog exec
 * through one process-wide SeamState, so tests can queue answers and read back what was asked.
 * Most entry points follow the same order: a queued answer is taken first if one waits; otherwise
 * test mode returns a fixed result without any modal window; otherwise the real Qt window runs.
 * Afterwards a record is appended only if recording is armed. Queues are consumed from the front,
 * one item per call. The balloon is a single BalloonWidget, created on first use and reused by
 * every showBalloon; it is shown even in test mode.
 */
#include "common/gui/Seam.h"

#include "common/UserText.h"
#include "common/gui/FileFilters.h"
#include "common/gui/Translations.h"

#include <QAbstractButton>
#include <QCursor>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProcess>
#include <QQueue>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// A balloon: a rounded box with a small pointer at its top edge, an icon, an optional
// bold title and the text. It never takes the focus, so typing goes on in the field it
// points at.
class BalloonWidget : public QWidget {
public:
    // The flags make a frameless top-level tool-tip window that refuses focus, and
    // WA_ShowWithoutActivating keeps show() from activating it.
    BalloonWidget()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    {
        setObjectName(QStringLiteral("BalloonHint1"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        // Kept off so that closing the window does not destroy it: SeamState reuses this one
        // widget for every later balloon.
        setAttribute(Qt::WA_DeleteOnClose, false);
        timer.setSingleShot(true);
        // The single-shot timeout only hides the widget; the widget stays alive for the next
        // present().
        QObject::connect(&timer, &QTimer::timeout, this, [this] { hide(); });
    }

    // Stores the texts, sizes the box from font metrics, places it under the target, masks it to
    // its outline, shows it, then arms or stops the timer.
    void present(QWidget *at, const QString &title, const QString &text, Seam::Icon icon, int timeoutMs)
    {
        m_title = title;
        m_text = text;
        m_icon = icon;
        // The balloon takes the target field's font so it matches the field; without a target it
        // uses the application font.
        setFont(at ? at->font() : QApplication::font());

        const QFontMetrics fm(font());
        QFont bold = font();
        bold.setBold(true);
        const QFontMetrics fmBold(bold);
        // Text and title each take a single line with no wrapping, so a long text makes a wide
        // balloon.
        const int textW = qMax(fm.horizontalAdvance(m_text), m_title.isEmpty() ? 0 : fmBold.horizontalAdvance(m_title));
        const int lines = m_title.isEmpty() ? 1 : 2;
        // With a title and a font height of 16, lines=2 gives 2*16+2=34, which beats the 16-pixel
        // icon; without a title, 16 against 16 gives 16.
        const int contentH = qMax(iconSize, lines * fm.height() + (lines - 1) * 2);
        // For a textW of 100: w = 8+16+6+100+8 = 138, and with a title h = 10+8+34+8 = 60.
        const int w = pad + iconSize + gap + textW + pad;
        const int h = pointerH + pad + contentH + pad;
        resize(w, h);

        // Pointer at the middle of the lower edge of the field; kept on the screen.
        QPoint tip = at ? at->mapToGlobal(QPoint(at->width() / 2, at->height() - 2)) : QCursor::pos();
        // The left edge starts pointerX (24) pixels left of the tip, so by default the pointer
        // sits 24 pixels in from the left.
        int x = tip.x() - pointerX;
        const QScreen *screen = at ? at->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect avail = screen->availableGeometry();
            // qMax keeps the upper bound from falling below the lower one, so a balloon wider than
            // the screen starts at the screen's left edge.
            x = qBound(avail.left(), x, qMax(avail.left(), avail.right() - w));
        }
        // After any shift the pointer follows the tip, but stays at least radius+pointerW (13)
        // pixels from either side so its base lies on the straight top edge. For example, with the
        // tip 5 pixels right of x, the pointer is set to 13.
        m_pointerAt = qBound(radius + pointerW, tip.x() - x, w - radius - pointerW);
        // The pointer's apex sits at the tip's y, two pixels above the field's lower edge.
        move(x, tip.y());

        // The mask must come after resize() and after m_pointerAt is set, because outline() reads
        // both; outside the mask the window is not drawn.
        QPainterPath path = outline();
        setMask(QRegion(path.toFillPolygon().toPolygon()));
        show();
        raise();
        update();
        // A timeout of zero or less stops a timer left running by the previous balloon, so the new
        // one stays until it is hidden.
        if (timeoutMs > 0)
            timer.start(timeoutMs);
        else
            timer.stop();
    }

protected:
    // Fills and strokes the outline, draws the icon at the content's top-left, then draws either a
    // bold title and the text on the next line, or the text alone centred vertically.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath path = outline();
        p.fillPath(path, palette().toolTipBase());
        p.setPen(QPen(palette().color(QPalette::Shadow), 1));
        p.drawPath(path);

        const QRect content(pad, pointerH + pad, width() - 2 * pad, height() - pointerH - 2 * pad);
        const QIcon icon = standardIcon();
        if (!icon.isNull())
            icon.paint(&p, QRect(content.left(), content.top(), iconSize, iconSize));
        int textX = content.left() + iconSize + gap;
        int y = content.top();
        p.setPen(palette().color(QPalette::ToolTipText));
        const QFontMetrics fm(font());
        if (!m_title.isEmpty()) {
            QFont bold = font();
            bold.setBold(true);
            p.setFont(bold);
            p.drawText(QRect(textX, y, content.right() - textX + 1, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, m_title);
            // This two-pixel step is the same gap that present() counts between the two lines.
            y += fm.height() + 2;
            p.setFont(font());
        } else {
            // Without a title the content can be as tall as the icon, so the single line is
            // centred against it.
            y = content.top() + (content.height() - fm.height()) / 2;
        }
        p.drawText(QRect(textX, y, content.right() - textX + 1, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    // The half-pixel offsets put the 1-pixel pen on pixel centres. The triangle's base at
    // pointerH+1 overlaps the body's top edge, so the union has no line across the pointer's foot.
    QPainterPath outline() const
    {
        QPainterPath body;
        body.addRoundedRect(QRectF(0.5, pointerH + 0.5, width() - 1.0, height() - pointerH - 1.0), radius, radius);
        QPainterPath pointer;
        pointer.moveTo(m_pointerAt - pointerW, pointerH + 1);
        pointer.lineTo(m_pointerAt, 0.5);
        pointer.lineTo(m_pointerAt + pointerW, pointerH + 1);
        pointer.closeSubpath();
        return body.united(pointer);
    }

    // None yields a null icon, which paintEvent skips; the iconSize+gap space is still reserved in
    // the width and in textX.
    QIcon standardIcon() const
    {
        switch (m_icon) {
        case Seam::Icon::Information: return style()->standardIcon(QStyle::SP_MessageBoxInformation);
        case Seam::Icon::Warning: return style()->standardIcon(QStyle::SP_MessageBoxWarning);
        case Seam::Icon::Error: return style()->standardIcon(QStyle::SP_MessageBoxCritical);
        case Seam::Icon::Question: return style()->standardIcon(QStyle::SP_MessageBoxQuestion);
        case Seam::Icon::None: break;
        }
        return {};
    }

    static constexpr int pad = 8;
    static constexpr int gap = 6;
    static constexpr int iconSize = 16;
    static constexpr int pointerH = 10;
    static constexpr int pointerW = 8;
    static constexpr int pointerX = 24;
    static constexpr int radius = 5;

    QString m_title;
    QString m_text;
    Seam::Icon m_icon = Seam::Icon::None;
    int m_pointerAt = pointerX;
    QTimer timer;
};

// One instance serves the whole process. The queues hold answers waiting for the next call; the
// lists hold records, appended only while recording is on.
struct SeamState {
    bool testMode = false;
    // Records are kept only once a test has asked for them (test mode, a queued answer,
    // clearRecords or setRecording): the running program keeps none.
    bool recording = false;
    QQueue<QMessageBox::StandardButton> answers;
    QQueue<QString> fileNames;
    QQueue<int> dialogResults;
    QList<Seam::Message> messages;
    QList<QUrl> urls;
    QList<Seam::Balloon> balloons;
    QList<Seam::FileRequest> files;
    QList<Seam::DialogRecord> dialogs;
    QList<Seam::ProcessRecord> processes;
    // A QPointer, so a balloon widget that has been deleted reads as null and showBalloon creates
    // a new one.
    QPointer<BalloonWidget> balloon;
};

SeamState &state()
{
    // A function-local static, built on first use.
    static SeamState s;
    return s;
}

QMessageBox::Icon boxIcon(Seam::Icon icon)
{
    switch (icon) {
    case Seam::Icon::Information: return QMessageBox::Information;
    case Seam::Icon::Warning: return QMessageBox::Warning;
    case Seam::Icon::Error: return QMessageBox::Critical;
    case Seam::Icon::Question: return QMessageBox::Question;
    case Seam::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// The answer a box gives when nobody clicks: its default button, else OK, else the first.
QMessageBox::StandardButton defaultAnswer(QMessageBox::StandardButtons buttons, QMessageBox::StandardButton def)
{
    // With buttons Yes|No and no default, Ok is absent, so the loop walks bit by bit up from
    // FirstButton and returns Yes, whose bit is lower than No's.
    if (def != QMessageBox::NoButton)
        return def;
    if (buttons & QMessageBox::Ok)
        return QMessageBox::Ok;
    for (uint bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1) {
        if (buttons & bit)
            return QMessageBox::StandardButton(bit);
    }
    // An empty button set gives NoButton.
    return QMessageBox::NoButton;
}

// The file dialog as QFileDialog's static functions show it (the system's own where there is
// one), with Qt's own dialog speaking Chinese in its dates and sizes too
// (UseChineseFileDialogTexts). The names chosen; none when cancelled.
QStringList runFileDialog(QWidget *parent, QFileDialog::AcceptMode accept, QFileDialog::FileMode mode,
                          const QString &caption, const QString &dir, const QString &filter, QString *selectedFilter)
{
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(accept);
    dialog.setFileMode(mode);
    FileFilters::applyTo(dialog, filter);
    // A filter is preselected only when the caller passed a non-empty one.
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog.selectNameFilter(*selectedFilter);
    UseChineseFileDialogTexts(dialog);
    // On cancel, selectedFilter is left untouched and the list is empty.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles();
}

// A queued name wins in any mode. In test mode with nothing queued, the answer stays empty, which
// callers read as a cancel. Saving uses AnyFile so a new name can be typed; opening uses
// ExistingFile.
QString askFile(bool save, QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                QString *selectedFilter)
{
    SeamState &s = state();
    Seam::FileRequest request{save, caption, dir, filter, {}};
    if (!s.fileNames.isEmpty()) {
        request.answer = s.fileNames.dequeue();
    } else if (!s.testMode) {
        // value(0) turns the empty list of a cancelled dialog into an empty name.
        request.answer = runFileDialog(parent, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen,
                                       save ? QFileDialog::AnyFile : QFileDialog::ExistingFile, caption, dir, filter,
                                       selectedFilter)
                             .value(0);
    }
    // The record holds the answer whether it came from the queue or from the dialog.
    if (s.recording)
        s.files.append(request);
    return request.answer;
}

} // namespace

// Switching test mode off leaves recording armed.
void Seam::setTestMode(bool on)
{
    state().testMode = on;
    if (on)
        state().recording = true;
}
bool Seam::testMode() { return state().testMode; }
// Turning recording off stops new records but keeps the ones already made.
void Seam::setRecording(bool on) { state().recording = on; }
void Seam::setNextAnswer(QMessageBox::StandardButton answer)
{
    state().recording = true;
    state().answers.enqueue(answer);
}
void Seam::setNextFileName(const QString &fileName)
{
    state().recording = true;
    state().fileNames.enqueue(fileName);
}
void Seam::setNextDialogResult(int result)
{
    state().recording = true;
    state().dialogResults.enqueue(result);
}

// Queued answers are dropped as well, so a test that starts with this inherits no leftovers from
// an earlier one.
void Seam::clearRecords()
{
    SeamState &s = state();
    s.recording = true;
    s.answers.clear();
    s.fileNames.clear();
    s.dialogResults.clear();
    s.messages.clear();
    s.urls.clear();
    s.balloons.clear();
    s.files.clear();
    s.dialogs.clear();
    s.processes.clear();
}

// With no message recorded, this returns a default Message: icon None, answer NoButton.
Seam::Message Seam::lastMessage() { return state().messages.isEmpty() ? Message{} : state().messages.last(); }
QList<Seam::Message> Seam::messages() { return state().messages; }
QList<QUrl> Seam::openedUrls() { return state().urls; }
Seam::Balloon Seam::lastBalloon() { return state().balloons.isEmpty() ? Balloon{} : state().balloons.last(); }
QList<Seam::Balloon> Seam::balloons() { return state().balloons; }
QList<Seam::FileRequest> Seam::fileRequests() { return state().files; }
QList<Seam::DialogRecord> Seam::dialogs() { return state().dialogs; }
QList<Seam::ProcessRecord> Seam::startedProcesses() { return state().processes; }

QMessageBox::StandardButton Seam::message(QWidget *parent, Icon icon, const QString &title, const QString &text,
                                          QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton,
                                          const ButtonTexts &buttonTexts)
{
    SeamState &s = state();
    // Faults in the platform's English reach the user in Chinese.
    const QString shown = UserText::Chinese(text);
    Message record{icon, title, shown, buttons, QMessageBox::NoButton, buttonTexts};
    // A queued answer is used even outside test mode, and it is not checked against the buttons
    // offered.
    if (!s.answers.isEmpty()) {
        record.answer = s.answers.dequeue();
    } else if (s.testMode) {
        // For confirm() this yields Ok, its default button.
        record.answer = defaultAnswer(buttons, defaultButton);
    } else {
        // The text is left empty here and set only after the format has been fixed to plain text.
        QMessageBox box(boxIcon(icon), title, QString(), buttons, parent);
        // The texts come from everywhere - a server's answer, the network layer's errors,
        // names from the user's files - and are shown as they stand: read as markup they
        // could show clickable links or load pictures.
        box.setTextFormat(Qt::PlainText);
        box.setText(shown);
        // The buttons speak the program's language whatever translations are installed.
        const std::pair<QMessageBox::StandardButton, const char16_t *> names[] = {
            {QMessageBox::Ok, u"确定"}, {QMessageBox::Cancel, u"取消"}, {QMessageBox::Yes, u"是"},
            {QMessageBox::No, u"否"}, {QMessageBox::Close, u"关闭"}};
        // box.button returns null for buttons not in the set, so only the buttons present are
        // renamed.
        for (const auto &[button, name] : names) {
            if (QAbstractButton *b = box.button(button))
                b->setText(QString::fromUtf16(name));
        }
        // The closing question of a changed document.
        if (QAbstractButton *b = box.button(QMessageBox::Save))
            b->setText(QStringLiteral("保存"));
        if (QAbstractButton *b = box.button(QMessageBox::Discard))
            b->setText(QStringLiteral("不保存"));
        // Buttons that say what they do.
        for (const auto &[button, name] : buttonTexts) {
            if (QAbstractButton *b = box.button(button))
                b->setText(name);
        }
        if (defaultButton != QMessageBox::NoButton)
            box.setDefaultButton(defaultButton);
        record.answer = QMessageBox::StandardButton(box.exec());
    }
    // The record keeps the answer from whichever of the three paths supplied it.
    if (s.recording)
        s.messages.append(record);
    return record.answer;
}

void Seam::information(QWidget *parent, const QString &text, const QString &title)
{
    message(parent, Icon::Information, title, text);
}

void Seam::warning(QWidget *parent, const QString &text, const QString &title)
{
    message(parent, Icon::Warning, title, text);
}

void Seam::error(QWidget *parent, const QString &text, const QString &title)
{
    message(parent, Icon::Error, title, text);
}

// In test mode with nothing queued, this returns true, because Ok is both the default and the
// answer.
bool Seam::confirm(QWidget *parent, const QString &text, const QString &title, Icon icon)
{
    return message(parent, icon, title, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) == QMessageBox::Ok;
}

QString Seam::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                              QString *selectedFilter)
{
    return askFile(false, parent, caption, dir, filter, selectedFilter);
}

QString Seam::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                              QString *selectedFilter)
{
    return askFile(true, parent, caption, dir, filter, selectedFilter);
}

// A queued string is split on line breaks with empty parts dropped, so an empty queued name gives
// an empty list, read as a cancel. The recorded answer is joined the same way, so both paths
// record the same form.
QStringList Seam::getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter)
{
    SeamState &s = state();
    Seam::FileRequest request{false, caption, dir, filter, {}};
    QStringList names;
    if (!s.fileNames.isEmpty()) {
        request.answer = s.fileNames.dequeue();
        names = request.answer.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    } else if (!s.testMode) {
        names = runFileDialog(parent, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles, caption, dir, filter, nullptr);
        request.answer = names.join(QLatin1Char('\n'));
    }
    if (s.recording)
        s.files.append(request);
    return names;
}

// The balloon is recorded in any mode, and the widget really shows even in test mode. The
// objectName is copied now because the control may be gone when a test reads the record.
void Seam::showBalloon(QWidget *at, const QString &title, const QString &text, Icon icon, int timeoutMs)
{
    SeamState &s = state();
    if (s.recording)
        s.balloons.append(Balloon{at, at ? at->objectName() : QString(), title, text, icon, timeoutMs});
    // Covers both the first call and a widget that has been deleted since.
    if (!s.balloon)
        s.balloon = new BalloonWidget;
    s.balloon->present(at, title, text, icon, timeoutMs);
}

void Seam::hideBalloon()
{
    if (state().balloon)
        state().balloon->hide();
}

bool Seam::balloonVisible()
{
    return state().balloon && state().balloon->isVisible();
}

// The URL is recorded before the test-mode check; in test mode the call reports success without
// opening anything.
bool Seam::openUrl(const QUrl &url)
{
    if (state().recording)
        state().urls.append(url);
    if (state().testMode)
        return true;
    return QDesktopServices::openUrl(url);
}

bool Seam::startProcess(const QString &program, const QStringList &arguments, const QString &workingDir)
{
    if (state().recording)
        state().processes.append(ProcessRecord{program, arguments, workingDir});
    if (state().testMode)
        return true;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDir);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_WIN
    // CREATE_NO_WINDOW stops a console program from opening its own console window on Windows.
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments *args) { args->flags |= CREATE_NO_WINDOW; });
#endif
    // Returns whether the start succeeded. The local QProcess only launches the child and never
    // waits for it.
    return process.startDetached();
}

int Seam::execDialog(QDialog *dialog)
{
    SeamState &s = state();
    // The result starts as Rejected.
    DialogRecord record{dialog->objectName(), dialog->windowTitle(), QDialog::Rejected};
    // A queued result alone takes this non-modal path, even outside test mode.
    if (!s.dialogResults.isEmpty() || s.testMode) {
        record.result = s.dialogResults.isEmpty() ? int(QDialog::Rejected) : s.dialogResults.dequeue();
        // Shown without a modal loop, so a test can look at it; it stays until closed.
        dialog->show();
    } else {
        record.result = dialog->exec();
    }
    if (s.recording)
        s.dialogs.append(record);
    return record.result;
}
