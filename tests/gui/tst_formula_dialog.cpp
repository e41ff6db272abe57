// The formula dialog and the main window's formula commands: the dialog's controls, live
// labels, validation balloons and attachment list; adding, modifying and deleting through
// the real main window over a small catalogue, with the reload and the reselection; and
// the share against a real HTTP server on 127.0.0.1.
#include "editing/FormulaEdit.h"
#include "editing/ShareUpload.h"
#include "editing/gui/FormulaCommands.h"
#include "editing/gui/UnitAddModifyFormula.h"
#include "common/TextFile.h"
#include "tests/common/LocalHttpServer.h"
#include "tests/gui/MainWindowFixture.h"

#include <QListWidget>
#include <QMutex>
#include <QTcpServer>

// Widget tests build a bare dialog in m_dialog. Command tests call start() from MainWindowFixture
// and go through FormulaCommands with host().
class TestFormulaDialog : public QObject, private MainWindowFixture {
    Q_OBJECT

private slots:
    // The catalogues, the temporary folders and the server are set up once. setUpFolders in init
    // gives each test fresh folders.
    void initTestCase();
    void init() { setUpFolders(); }
    void cleanup();

    void dialogControls();
    void shareGroupSetsHeight();
    void liveLabelsFollowTheLists_data();
    void liveLabelsFollowTheLists();
    void validationBalloons();
    void attachments();
    void openingEmptiesShareFields();

    void addWithoutShareSelectsNewFormula();
    void addWithShareSavesFirstThenUploads();
    void failedShareKeepsFormula();
    void modifyType4402RoundTrip();
    void modifyCatalogueFormulaListsAtEnd();
    void modifyOrDeleteWithoutFormula_data();
    void modifyOrDeleteWithoutFormula();
    void cancelWritesNothing();
    void deleteCatalogueFormula();
    void deleteUserFormula();

private:
    QTemporaryDir m_temp; // the system's temporary folder for the shares
    // Holds the attachment files created by the attachments tests.
    QTemporaryDir m_files;
    LocalHttpServer m_server;
    // The bare dialog of the widget-only tests. It is destroyed in cleanup before the fixture is
    // torn down.
    std::unique_ptr<TFormAddModifyFormula> m_dialog;

    FormulaCommandHost host() const;
    QString userFile() const { return w->UserFormulaFile; }
    QStringList userLines() const;
    void fill(TFormAddModifyFormula *d, const QStringList &texts); // province, city, a1, c, b, n
    QString selected(const QComboBox *box) const { return box->currentIndex() >= 0 ? box->currentText() : QString(); }
};

void TestFormulaDialog::initTestCase()
{
    setUpCatalogues();
    QVERIFY(m_temp.isValid() && m_files.isValid());
    // On Unix, QDir::tempPath reads TMPDIR, so share folders land in m_temp, where the tests check
    // that none are left.
    qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
    // Listens on a local port. Its base URL becomes the upload address in host().
    QVERIFY(m_server.listen());
}

void TestFormulaDialog::cleanup()
{
    m_dialog.reset();
    // Requests are cleared between tests, so request counts such as the one in
    // modifyType4402RoundTrip refer to one test only.
    m_server.clearRequests();
    tearDown();
}

// The main window's wiring of the commands, sharing to the test server.
FormulaCommandHost TestFormulaDialog::host() const
{
    // The main window's own wiring, with only uploadUrl replaced so that shares go to m_server.
    FormulaCommandHost h = w->formulaHost();
    h.uploadUrl = ShareUpload::uploadUrlFor(m_server.baseUrl().toString());
    return h;
}

QStringList TestFormulaDialog::userLines() const
{
    // A missing user file reads as no lines, so a test expecting nothing written can also check
    // QFileInfo::exists.
    const std::optional<TextFile::Content> content = TextFile::readIfExists(userFile());
    return content ? content->lines : QStringList();
}

void TestFormulaDialog::fill(TFormAddModifyFormula *d, const QStringList &texts)
{
    QLineEdit *edits[] = {d->EditProvince, d->EditCity, d->Edit_a1_1, d->Edit_c_1, d->Edit_b_1, d->Edit_n_1};
    // texts.value(i) is empty for a missing entry, so a short list clears the remaining fields.
    for (int i = 0; i < 6; ++i)
        edits[i]->setText(texts.value(i));
}

void TestFormulaDialog::dialogControls()
{
    m_dialog = std::make_unique<TFormAddModifyFormula>();
    TFormAddModifyFormula *d = m_dialog.get();
    const char *names[] = {"Label2", "EditProvince", "Label3", "EditCity", "Label4", "ComboBoxType_DanWei", "Label10",
                           "ComboBoxType_YangShi", "Label16", "ComboBoxType_DuiShu", "PanelExpression_1", "Label_qi_1",
                           "Edit_a1_1", "Label_LeftBracket_1", "Edit_c_1", "Label_LGLN_1", "Label_RightBracket_1",
                           "Bevel1", "Label17", "Edit_b_1", "Label7", "Edit_n_1", "ButtonOK", "ButtonCancle",
                           "CheckBoxShare", "GroupBox_Share", "Label1", "EditMemo", "Label8", "EditFormulaSourth",
                           "Label9", "ListBoxAboutFiles", "ButtonAdd", "ButtonDel"};
    // QVERIFY2 reports the missing name, so a renamed or removed control shows up by name.
    for (const char *name : names)
        QVERIFY2(d->findChild<QWidget *>(QLatin1String(name)), name);
    QCOMPARE(d->objectName(), QStringLiteral("FormAddModifyFormula"));
    QCOMPARE(d->Label2->text(), QStringLiteral("省/直辖市："));
    QCOMPARE(d->Label3->text(), QStringLiteral("市/地："));
    QCOMPARE(d->Label4->text(), QStringLiteral("公式类型："));
    QCOMPARE(d->Label10->text(), QStringLiteral("公式样式："));
    QCOMPARE(d->Label16->text(), QStringLiteral("对数："));
    QCOMPARE(items(d->ComboBoxType_DanWei),
             QStringList({"暴雨强度 q (L/s·ha)", "暴雨强度 i (mm/min)", "暴雨强度 i (mm/h)"}));
    QCOMPARE(items(d->ComboBoxType_YangShi), QStringList({"样式一", "样式二"}));
    QCOMPARE(items(d->ComboBoxType_DuiShu), QStringList({"   lg", "   ln"}));
    QCOMPARE(d->Label17->text(), QStringLiteral("(t+"));
    QCOMPARE(d->Label7->text(), QStringLiteral(")"));
    QCOMPARE(d->Edit_b_1->placeholderText(), QStringLiteral("b"));
    QCOMPARE(d->Edit_n_1->placeholderText(), QStringLiteral("n"));
    QCOMPARE(d->ButtonOK->text(), QStringLiteral("确定"));
    QCOMPARE(d->ButtonCancle->text(), QStringLiteral("取消"));
    QCOMPARE(d->CheckBoxShare->text(), QStringLiteral("分享新公式"));
    QCOMPARE(d->CheckBoxShare->toolTip(), QStringLiteral("分享帮助更多的网友"));
    QCOMPARE(d->Label1->text(), QStringLiteral("留言："));
    QCOMPARE(d->Label8->text(), QStringLiteral("出处："));
    QCOMPARE(d->EditFormulaSourth->placeholderText(), QStringLiteral("请提供公式出自哪里，可以添加附件"));
    QCOMPARE(d->Label9->text(), QStringLiteral("附件："));
    QCOMPARE(d->ListBoxAboutFiles->toolTip(), QStringLiteral("公式有关的图片、文件等"));
    QCOMPARE(d->ButtonAdd->text(), QStringLiteral("+"));
    QCOMPARE(d->ButtonAdd->toolTip(), QStringLiteral("添加公式相关的文件，如图片、WORD、PDF等"));
    QCOMPARE(d->ButtonDel->text(), QStringLiteral("-"));
    QCOMPARE(d->ButtonDel->toolTip(), QStringLiteral("删除列表中选中的文件"));
    QCOMPARE(d->font().pointSize(), 9);
}

void TestFormulaDialog::shareGroupSetsHeight()
{
    m_dialog = std::make_unique<TFormAddModifyFormula>();
    TFormAddModifyFormula *d = m_dialog.get();
    // Checking the box shows the share group and grows the dialog to 391.
    d->CheckBoxShare->setChecked(true);
    QCOMPARE(d->size(), QSize(294, 391));
    QVERIFY(!d->GroupBox_Share->isHidden());
    // The click unchecks the box, so the group hides and the height falls to 250.
    d->CheckBoxShare->click();
    QCOMPARE(d->size(), QSize(294, 250));
    QVERIFY(d->GroupBox_Share->isHidden());
    // In each state the height is the bottom of the lowest visible widget plus 8: the OK button
    // without sharing, the group with it.
    QCOMPARE(d->ButtonOK->y() + d->ButtonOK->height() + 8, 250);
    QCOMPARE(d->GroupBox_Share->y() + d->GroupBox_Share->height() + 8, 391);
}

void TestFormulaDialog::liveLabelsFollowTheLists_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("log");
    QTest::addColumn<QStringList>("texts"); // qi, left, right, a1 hint, c hint, lgln
    // For q the hovers copy the placeholders. For both i units the earlier hovers are left alone,
    // which is why the test sets "old a1" and "old c" first.
    QTest::addColumn<QStringList>("hovers");
    QTest::newRow("style one q lg") << 0 << 0 << 0 << QStringList{"q=", "(1+", ")", "167A1", "C", "lgP"}
                                    << QStringList{"167A1", "C"};
    QTest::newRow("style one i ln") << 1 << 0 << 1 << QStringList{"i=", "(1+", ")", "A1", "C", "lnP"}
                                    << QStringList{"old a1", "old c"};
    // Style two drops the right bracket and puts " + " in place of "(1+". With q, the c field
    // reads "167A1C".
    QTest::newRow("style two q") << 0 << 1 << 0 << QStringList{"q=", " + ", "", "167A1", "167A1C", "lgP"}
                                 << QStringList{"167A1", "167A1C"};
    QTest::newRow("style two i mm/h") << 2 << 1 << 1 << QStringList{"i=", " + ", "", "A1", "C", "lnP"}
                                      << QStringList{"old a1", "old c"};
}

void TestFormulaDialog::liveLabelsFollowTheLists()
{
    QFETCH(int, unit);
    QFETCH(int, style);
    QFETCH(int, log);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, hovers);
    m_dialog = std::make_unique<TFormAddModifyFormula>();
    TFormAddModifyFormula *d = m_dialog.get();
    d->ComboBoxType_YangShi->setCurrentIndex(style);
    d->ComboBoxType_DuiShu->setCurrentIndex(log);
    d->ComboBoxType_DanWei->setCurrentIndex(unit == 0 ? 1 : 0); // so that the last step is a change
    d->Edit_a1_1->setToolTip(QStringLiteral("old a1"));
    d->Edit_c_1->setToolTip(QStringLiteral("old c"));
    // The change to the real unit is the step whose update is checked.
    d->ComboBoxType_DanWei->setCurrentIndex(unit);
    QCOMPARE(QStringList({d->Label_qi_1->text(), d->Label_LeftBracket_1->text(), d->Label_RightBracket_1->text(),
                          d->Edit_a1_1->placeholderText(), d->Edit_c_1->placeholderText(), d->Label_LGLN_1->text()}),
             texts);
    QCOMPARE(QStringList({d->Edit_a1_1->toolTip(), d->Edit_c_1->toolTip()}), hovers);
}

void TestFormulaDialog::validationBalloons()
{
    m_dialog = std::make_unique<TFormAddModifyFormula>();
    TFormAddModifyFormula *d = m_dialog.get();
    d->prepareAdd();
    d->ComboBoxType_YangShi->setCurrentIndex(1); // style two, q: Edit_c_1 is "167A1C"
    // Balloon and focus checks need a shown, exposed window.
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d));

    const QStringList values{"江苏", "南京", "2000", "1500", "6", "0.7"};
    const QStringList labels{"[省/直辖市]", "[市/地]", "[167A1]", "[167A1C]", "[b]", "[n]"};
    QLineEdit *edits[] = {d->EditProvince, d->EditCity, d->Edit_a1_1, d->Edit_c_1, d->Edit_b_1, d->Edit_n_1};
    // Each pass gives the previous field a valid value and blanks field i, so the balloon must go
    // to the first invalid field. On pass 2, for example, province and city are filled and
    // Edit_a1_1 gets "[167A1]".
    for (int i = 0; i < 6; ++i) {
        Seam::clearRecords();
        if (i > 0)
            edits[i - 1]->setText(values.at(i - 1));
        edits[i]->setText(QStringLiteral("   ")); // blanks only count as empty
        d->ButtonOK->click();
        // A failed check keeps the dialog open and leaves the result Rejected.
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QVERIFY(d->isVisible());
        QCOMPARE(Seam::balloons().size(), 1);
        const Seam::Balloon balloon = Seam::lastBalloon();
        QCOMPARE(balloon.widget.data(), static_cast<QWidget *>(edits[i]));
        QCOMPARE(balloon.text, QStringLiteral("出错：") + labels.at(i) + QStringLiteral("数值有误，请检查！"));
        QVERIFY(balloon.title.isEmpty());
        QCOMPARE(balloon.icon, Seam::Icon::Error);
        QCOMPARE(balloon.timeoutMs, 1500);
        QCOMPARE(d->focusWidget(), static_cast<QWidget *>(edits[i]));
    }
    Seam::clearRecords();
    // The loop left fields 0 to 4 filled and n blank, so filling n is all that OK needs.
    d->Edit_n_1->setText(QStringLiteral("(0.6+0.05LGP)")); // any text, an expression too
    d->ButtonOK->click();
    QVERIFY(Seam::balloons().isEmpty());
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QVERIFY(!d->isVisible());
}

void TestFormulaDialog::attachments()
{
    m_dialog = std::make_unique<TFormAddModifyFormula>();
    TFormAddModifyFormula *d = m_dialog.get();
    const QString a = m_files.filePath(QStringLiteral("one/公式.jpg"));
    const QString b = m_files.filePath(QStringLiteral("two/公式.jpg"));
    // Two folders holding files of the same name, so the list shows "公式.jpg" twice while
    // attachmentPaths keeps the full paths apart.
    QVERIFY(QDir().mkpath(QFileInfo(a).path()) && QDir().mkpath(QFileInfo(b).path()));
    for (const QString &path : {a, b}) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    // Two names in one answer, separated by a newline, stand for a multiple selection.
    Seam::setNextFileName(a + '\n' + b);
    d->ButtonAdd->click();
    Seam::setNextFileName(b); // already held: not added again
    d->ButtonAdd->click();
    Seam::setNextFileName(QString()); // cancelled
    d->ButtonAdd->click();
    QCOMPARE(Seam::fileRequests().size(), 3);
    // The first request is an open dialog, not a save dialog, with its caption and filter as
    // checked.
    QCOMPARE(Seam::fileRequests().first().save, false);
    QCOMPARE(Seam::fileRequests().first().caption, QStringLiteral("选择附件"));
    QVERIFY(Seam::fileRequests().first().filter.startsWith(QStringLiteral("暴雨强度公式相关文件(*.*)")));
    QCOMPARE(d->ListBoxAboutFiles->count(), 2);
    QCOMPARE(d->ListBoxAboutFiles->item(0)->text(), QStringLiteral("公式.jpg"));
    QCOMPARE(d->attachmentPaths(), QStringList({a, b}));

    // Nothing selected: nothing asked, nothing removed.
    d->ListBoxAboutFiles->clearSelection();
    d->ListBoxAboutFiles->setCurrentRow(-1);
    d->ButtonDel->click();
    // With no current row, delete asks nothing and removes nothing.
    QVERIFY(Seam::messages().isEmpty());
    QCOMPARE(d->ListBoxAboutFiles->count(), 2);

    d->ListBoxAboutFiles->setCurrentRow(1);
    Seam::setNextAnswer(QMessageBox::Cancel);
    d->ButtonDel->click();
    QCOMPARE(d->ListBoxAboutFiles->count(), 2);
    const Seam::Message ask = Seam::lastMessage();
    QCOMPARE(ask.title, QStringLiteral("确认"));
    // The question names the file by its file name alone.
    QCOMPARE(ask.text, QStringLiteral("确认删除\"公式.jpg\"吗？"));
    QCOMPARE(ask.icon, Seam::Icon::Question);
    QCOMPARE(ask.buttons, QMessageBox::Ok | QMessageBox::Cancel);

    d->ListBoxAboutFiles->setCurrentRow(0);
    Seam::setNextAnswer(QMessageBox::Ok);
    d->ButtonDel->click();
    // Row 0 is a, so only b stays.
    QCOMPARE(d->attachmentPaths(), QStringList({b}));
    QVERIFY(QFile::exists(a)); // the file itself stays
}

void TestFormulaDialog::openingEmptiesShareFields()
{
    m_dialog = std::make_unique<TFormAddModifyFormula>();
    TFormAddModifyFormula *d = m_dialog.get();
    d->EditMemo->setText(QStringLiteral("旧留言"));
    d->EditFormulaSourth->setText(QStringLiteral("旧出处"));
    d->addAttachment(m_files.filePath(QStringLiteral("x.pdf")));
    d->CheckBoxShare->setChecked(false);
    d->ComboBoxType_DuiShu->setCurrentIndex(1);
    d->show();
    // show() empties the memo, the source and the attachment list, and checks the share box again,
    // which gives the 391 height.
    QVERIFY(d->EditMemo->text().isEmpty());
    QVERIFY(d->EditFormulaSourth->text().isEmpty());
    QCOMPARE(d->ListBoxAboutFiles->count(), 0);
    QVERIFY(d->CheckBoxShare->isChecked());
    QCOMPARE(d->size(), QSize(294, 391));
    QCOMPARE(d->ComboBoxType_DuiShu->currentIndex(), 1); // the lists keep their choices
}

void TestFormulaDialog::addWithoutShareSelectsNewFormula()
{
    start();
    const FormulaCommandHost h = host();
    // Mode 1 gives the add dialog (title 添加). Other tests use mode 2 for modify (title 修改).
    TFormAddModifyFormula *d = FormulaCommands::prepareDialog(h, 1);
    QVERIFY(d);
    QCOMPARE(d->parent(), static_cast<QObject *>(w.get()));
    QCOMPARE(d->windowTitle(), QStringLiteral("添加"));
    QVERIFY(d->EditProvince->isEnabled());
    d->show();
    // The blanks around the province do not reach the saved line.
    fill(d, {" 新疆 ", "乌鲁木齐", "500", "1.2", "6", "0.8"});
    // Only the log list differs from the other add tests. The type field in the saved line reads
    // 8465 where theirs reads 4369.
    d->ComboBoxType_DuiShu->setCurrentIndex(1);
    d->CheckBoxShare->setChecked(false);
    d->ButtonOK->click();
    // OK only accepts the dialog. Nothing is written until saveFromDialog.
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QVERIFY(FormulaCommands::saveFromDialog(h, d, 1));

    // The new formula gets id 50001, and the field between c and b is saved empty.
    QCOMPARE(userLines(), QStringList({"50001|新疆|乌鲁木齐|8465|500|1.2||6|0.8"}));
    // The main window's lists are reloaded with the new province and city, and the new formula is
    // selected.
    QVERIFY(items(child<TypeAheadComboBox>(w, "cbb_Province")).contains(QStringLiteral("新疆")));
    QCOMPARE(selected(child<TypeAheadComboBox>(w, "cbb_Province")), QStringLiteral("新疆"));
    QCOMPARE(selected(child<TypeAheadComboBox>(w, "cbb_City")), QStringLiteral("乌鲁木齐"));
    QCOMPARE(selected(child<QComboBox>(w, "ComboBoxFormulaInCity")), QStringLiteral("公式一 自定义"));
    QCOMPARE(w->engine().currentFormula()->id, QStringLiteral("50001"));
    // Sharing was unchecked, so the server got no request.
    QVERIFY(m_server.requests().isEmpty());
    // The same dialog serves the next command.
    QCOMPARE(FormulaCommands::formulaDialog(h), d);
}

void TestFormulaDialog::addWithShareSavesFirstThenUploads()
{
    start();
    // The server looks at the user formulas file when the upload arrives.
    auto seen = std::make_shared<QByteArray>();
    // The mutex guards seen between the handler's write and the test's read.
    auto lock = std::make_shared<QMutex>();
    const QString path = userFile();
    // The handler reads the user file when the upload arrives. Its content shows whether the
    // formula was saved before the upload started.
    m_server.setHandler(ShareUpload::uploadPath().toUtf8(), [seen, lock, path](const LocalHttpServer::Request &) {
        QFile f(path);
        const QMutexLocker guard(lock.get());
        if (f.open(QIODevice::ReadOnly))
            *seen = f.readAll();
        // This text comes back as the information message checked further down.
        return LocalHttpServer::Response::text(QStringLiteral("分享成功，谢谢！").toUtf8());
    });

    const FormulaCommandHost h = host();
    TFormAddModifyFormula *d = FormulaCommands::prepareDialog(h, 1);
    d->show();
    fill(d, {"江苏", "南京", "3000", "0.6", "10", "0.7"});
    d->EditMemo->setText(QStringLiteral("请收录"));
    d->EditFormulaSourth->setText(QStringLiteral("南京市规划局"));
    QVERIFY(d->CheckBoxShare->isChecked());
    d->ButtonOK->click();
    QVERIFY(FormulaCommands::saveFromDialog(h, d, 1));

    const QString line = QStringLiteral("50001|江苏|南京|4369|3000|0.6||10|0.7");
    QCOMPARE(userLines(), QStringList({line}));
    {
        const QMutexLocker guard(lock.get());
        // The file held the saved line in GBK with CRLF when the upload arrived.
        QCOMPARE(*seen, gbk(line + QStringLiteral("\r\n")));
    }
    const QList<LocalHttpServer::Part> parts =
        LocalHttpServer::multipartParts(m_server.lastRequest(ShareUpload::uploadPath().toUtf8()));
    // The upload carries one multipart part, named file.
    QCOMPARE(parts.size(), 1);
    QCOMPARE(parts.first().name, QByteArray("file"));
    const Seam::Message answer = Seam::lastMessage();
    QCOMPARE(answer.title, QStringLiteral("信息"));
    QCOMPARE(answer.icon, Seam::Icon::Information);
    QCOMPARE(answer.text, QStringLiteral("分享成功，谢谢！"));
    // No share folder is left under m_temp after the upload.
    QVERIFY(QDir(m_temp.path()).entryList({ShareUpload::shareFolderPrefix() + u'*'}, QDir::AllEntries | QDir::Hidden).isEmpty());
    QCOMPARE(selected(child<QComboBox>(w, "ComboBoxFormulaInCity")), QStringLiteral("公式二 自定义"));
}

void TestFormulaDialog::failedShareKeepsFormula()
{
    start();
    FormulaCommandHost h = host();
    QTcpServer probe; // a port with no listener
    // Listening gives a free local port. Closing it leaves the port with no listener, so the
    // upload connection fails.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    QUrl url = h.uploadUrl;
    url.setPort(probe.serverPort());
    probe.close();
    h.uploadUrl = url;

    TFormAddModifyFormula *d = FormulaCommands::prepareDialog(h, 1);
    d->show();
    fill(d, {"甘肃", "兰州", "1200", "0.9", "8", "0.8"});
    d->ButtonOK->click();
    // saveFromDialog still reports success. The formula is saved and selected even though the
    // share failed.
    QVERIFY(FormulaCommands::saveFromDialog(h, d, 1));

    const Seam::Message error = Seam::lastMessage();
    QCOMPARE(error.title, QStringLiteral("错误"));
    QCOMPARE(error.icon, Seam::Icon::Error);
    QVERIFY2(error.text.startsWith(QStringLiteral("出错：")), qPrintable(error.text));
    QCOMPARE(userLines(), QStringList({"50001|甘肃|兰州|4369|1200|0.9||8|0.8"}));
    QCOMPARE(selected(child<TypeAheadComboBox>(w, "cbb_City")), QStringLiteral("兰州"));
    QCOMPARE(selected(child<QComboBox>(w, "ComboBoxFormulaInCity")), QStringLiteral("公式二 自定义"));
    // The share folder is removed after a failed upload as well.
    QVERIFY(QDir(m_temp.path()).entryList({ShareUpload::shareFolderPrefix() + u'*'}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

void TestFormulaDialog::modifyType4402RoundTrip()
{
    // Puts one user formula with type 4402 into Nanjing's list before the main window starts.
    TextFile::writeNew(m_programDir->filePath(QStringLiteral("自定义暴雨强度公式.txt")),
                       {QStringLiteral("50005|江苏|南京|4402|12.5|0.6||7|0.7")});
    start();
    selectCity(QStringLiteral("江苏"), QStringLiteral("南京"));
    w->engine().selectEntry(1);
    child<QComboBox>(w, "ComboBoxFormulaInCity")->setCurrentIndex(1);
    // Setting the index is followed by an explicit call to the change handler, so that formula
    // becomes current.
    w->cityChooser()->ComboBoxFormulaInCityChange();
    QCOMPARE(w->engine().currentFormula()->id, QStringLiteral("50005"));

    // The seam accepts the next dialog, so buttonAddClick runs the whole modify path without a
    // user.
    Seam::setNextDialogResult(QDialog::Accepted);
    FormulaCommandHost h = host();
    // The same dialog that buttonAddClick will open, so it can be checked afterwards.
    TFormAddModifyFormula *d = FormulaCommands::formulaDialog(h);
    d->ComboBoxType_YangShi->setCurrentIndex(1); // an earlier choice that the bits override
    // The commands open the dialog and the seam accepts it as the user would with OK; the
    // share goes to the test's server, which has no page for it (its 404 page is the answer).
    FormulaCommands::buttonAddClick(h, 2);

    // Exactly one dialog was shown, titled 修改.
    QCOMPARE(Seam::dialogs().size(), 1);
    QCOMPARE(Seam::dialogs().first().title, QStringLiteral("修改"));
    // In modify the province cannot be edited.
    QVERIFY(!d->EditProvince->isEnabled());
    QCOMPARE(d->EditProvince->text(), QStringLiteral("江苏"));
    QCOMPARE(d->EditCity->text(), QStringLiteral("南京"));
    // The type 4402 sets all three lists, and the style overrides the index set just before the
    // command.
    QCOMPARE(d->ComboBoxType_DanWei->currentText(), QStringLiteral("暴雨强度 i (mm/h)"));
    QCOMPARE(d->ComboBoxType_YangShi->currentText(), QStringLiteral("样式一"));
    QCOMPARE(d->ComboBoxType_DuiShu->currentText(), QStringLiteral("   lg"));
    QCOMPARE(d->Edit_c_1->text(), QStringLiteral("0.6"));
    // No field was edited, so the line is written back unchanged.
    QCOMPARE(userLines(), QStringList({"50005|江苏|南京|4402|12.5|0.6||7|0.7"}));
    QCOMPARE(selected(child<QComboBox>(w, "ComboBoxFormulaInCity")), QStringLiteral("公式二 自定义"));
    // An information message follows the share, whatever page the server returned.
    QCOMPARE(Seam::lastMessage().title, QStringLiteral("信息"));
    // Sharing was left checked, so one upload went out.
    QCOMPARE(m_server.requests(ShareUpload::uploadPath().toUtf8()).size(), 1);
}

void TestFormulaDialog::modifyCatalogueFormulaListsAtEnd()
{
    start();
    selectCity(QStringLiteral("北京市"), QStringLiteral("北京"));
    QCOMPARE(w->engine().currentFormula()->id, QStringLiteral("1"));
    const FormulaCommandHost h = host();
    TFormAddModifyFormula *d = FormulaCommands::prepareDialog(h, 2);
    QVERIFY(d);
    // The dialog opens with the catalogue formula's values, such as a1 2001.
    QCOMPARE(d->Edit_a1_1->text(), QStringLiteral("2001"));
    d->show();
    d->Edit_a1_1->setText(QStringLiteral("2100"));
    d->CheckBoxShare->setChecked(false);
    d->ButtonOK->click();
    QVERIFY(FormulaCommands::saveFromDialog(h, d, 2));

    // The edited formula goes into the user file, keeping the catalogue id 1 and the new a1 of
    // 2100.
    QCOMPARE(userLines(), QStringList({"1|北京市|北京|4369|2100|0.811||8|0.711"}));
    // The catalogue formula stays first, and the edited copy is listed last and selected.
    QCOMPARE(items(child<QComboBox>(w, "ComboBoxFormulaInCity")), QStringList({"公式一 北京分区公式", "公式二 自定义"}));
    QCOMPARE(selected(child<QComboBox>(w, "ComboBoxFormulaInCity")), QStringLiteral("公式二 自定义"));
    QCOMPARE(w->engine().currentFormula()->a1, QStringLiteral("2100"));
}

void TestFormulaDialog::modifyOrDeleteWithoutFormula_data()
{
    QTest::addColumn<bool>("deleting");
    QTest::newRow("modify") << false;
    QTest::newRow("delete") << true;
}

void TestFormulaDialog::modifyOrDeleteWithoutFormula()
{
    QFETCH(bool, deleting);
    start();
    // A bad return period stops the calculation before it takes a formula, so after the
    // city is loaded there is no current formula.
    child<QLineEdit>(w, "EditRepeatYear")->setText(QString());
    selectCity(QStringLiteral("江苏"), QStringLiteral("南通"));
    // With no current formula, neither command may open a dialog or touch the user file.
    QVERIFY(!w->engine().currentFormula());
    Seam::clearRecords();

    if (deleting)
        FormulaCommands::Menu_DelCurrentFormulaClick(host());
    else
        FormulaCommands::buttonAddClick(host(), 2);
    QVERIFY(Seam::dialogs().isEmpty());
    QCOMPARE(Seam::messages().size(), 1);
    QCOMPARE(Seam::lastMessage().title, QStringLiteral("提示"));
    QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Information);
    // One information message, whose text depends on whether deleting or modifying was asked.
    QCOMPARE(Seam::lastMessage().text, FormulaEdit::blockedText(FormulaEdit::Block::NoFormula, deleting));
    QVERIFY(!QFileInfo::exists(userFile()));
}

void TestFormulaDialog::cancelWritesNothing()
{
    start();
    // The add dialog is rejected, so nothing may be written.
    Seam::setNextDialogResult(QDialog::Rejected);
    FormulaCommands::buttonAddClick(host(), 1);
    QCOMPARE(Seam::dialogs().size(), 1);
    QCOMPARE(Seam::dialogs().first().title, QStringLiteral("添加"));
    QVERIFY(!QFileInfo::exists(userFile()));

    selectCity(QStringLiteral("北京市"), QStringLiteral("北京"));
    // The delete confirmation is cancelled, which also leaves the user file absent.
    Seam::setNextAnswer(QMessageBox::Cancel);
    FormulaCommands::Menu_DelCurrentFormulaClick(host());
    QVERIFY(!QFileInfo::exists(userFile()));
}

void TestFormulaDialog::deleteCatalogueFormula()
{
    start();
    selectCity(QStringLiteral("江苏"), QStringLiteral("南通"));
    Seam::clearRecords();
    Seam::setNextAnswer(QMessageBox::Ok);
    FormulaCommands::Menu_DelCurrentFormulaClick(host());

    // The first message is the confirmation. It names the province, city and formula and shows the
    // full expression with its unit.
    const Seam::Message ask = Seam::messages().first();
    QCOMPARE(ask.title, QStringLiteral("确认"));
    QCOMPARE(ask.icon, Seam::Icon::Question);
    QCOMPARE(ask.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(ask.text, QStringLiteral("即将删除\"江苏-南通 公式一 南通总公式\"\r\n"
                                      "q=2007.34(1+0.752lgP)/(t+17.9)^0.71 (L/s.ha)\r\n是否确定？"));
    QCOMPARE(userLines(), QStringList({"0|6"}));
    // The province's city list is rebuilt without 南通 and its first city is loaded.
    QCOMPARE(items(child<TypeAheadComboBox>(w, "cbb_City")).size(), 2);
    QVERIFY(!items(child<TypeAheadComboBox>(w, "cbb_City")).contains(QStringLiteral("南通")));
    QCOMPARE(selected(child<TypeAheadComboBox>(w, "cbb_Province")), QStringLiteral("江苏"));
    QCOMPARE(selected(child<TypeAheadComboBox>(w, "cbb_City")), items(child<TypeAheadComboBox>(w, "cbb_City")).first());
    QCOMPARE(w->engine().curCity(), items(child<TypeAheadComboBox>(w, "cbb_City")).first());
}

void TestFormulaDialog::deleteUserFormula()
{
    TextFile::writeNew(m_programDir->filePath(QStringLiteral("自定义暴雨强度公式.txt")),
                       {QStringLiteral("0|10"), QStringLiteral("50001|江苏|苏州|4369|2000|0.5||9|0.7")});
    start();
    selectCity(QStringLiteral("江苏"), QStringLiteral("苏州"));
    w->engine().selectEntry(1);
    child<QComboBox>(w, "ComboBoxFormulaInCity")->setCurrentIndex(1);
    w->cityChooser()->ComboBoxFormulaInCityChange();
    QCOMPARE(w->engine().currentFormula()->id, QStringLiteral("50001"));
    Seam::setNextAnswer(QMessageBox::Ok);
    FormulaCommands::Menu_DelCurrentFormulaClick(host());
    // Deleting a user formula removes only its own line. The 0|10 line stays.
    QCOMPARE(userLines(), QStringList({"0|10"}));
}

QTEST_MAIN(TestFormulaDialog)
#include "tst_formula_dialog.moc"
