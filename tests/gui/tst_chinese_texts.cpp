// What reaches the user is Chinese: Qt's own texts (file dialogs, edit menus, standard
// buttons) through the translations the program installs at start-up, a caption on every
// file dialog, and faults of the platform said in Chinese with the segment they concern.
#include "catalogue/FormulaText.h"
#include "shell/gui/FormulaPictureCommands.h"
#include "common/gui/Translations.h"
#include "tests/gui/DetailTestHost.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

class TestChineseTexts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { h.start(); }
    void cleanup() { h.stop(); }

    void qtTextsAreChinese();
    void fileDialogOfTheProgramIsChinese();
    void fileDialogListIsChinese();
    void pictureDialogHasItsCaption();
    void segmentFaultInChinese();

private:
    DetailTestHost h;
    static QStringList actionTexts(const QMenu *menu);
    static QStringList buttonTexts(const QWidget *window);
};

void TestChineseTexts::initTestCase()
{
    QVERIFY(h.open());
    // As the program's start-up does it.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QVERIFY2(InstallChineseTranslations(), "qtbase_zh_CN.qm (qt6-translations-l10n) is not installed");
    QVERIFY(InstalledTranslationFile().endsWith(QStringLiteral("qtbase_zh_CN.qm")));
}

QStringList TestChineseTexts::actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *a : menu->actions()) {
        if (!a->isSeparator())
            texts << a->text().section(QLatin1Char('\t'), 0, 0); // without the shortcut
    }
    return texts;
}

QStringList TestChineseTexts::buttonTexts(const QWidget *window)
{
    QStringList texts;
    for (const QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (!b->text().isEmpty())
            texts << b->text();
    }
    return texts;
}

void TestChineseTexts::qtTextsAreChinese()
{
    // The context menu of every edit field.
    QLineEdit edit(QStringLiteral("12.5"));
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    const QStringList items = actionTexts(menu.get());
    QVERIFY2(items.contains(QStringLiteral("复制(&C)")), qPrintable(items.join(QLatin1Char('|'))));
    QVERIFY2(items.contains(QStringLiteral("粘贴(&P)")), qPrintable(items.join(QLatin1Char('|'))));
    QVERIFY2(items.contains(QStringLiteral("全选")), qPrintable(items.join(QLatin1Char('|'))));
    // Standard buttons.
    QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Open);
    QCOMPARE(box.button(QDialogButtonBox::Save)->text(), QStringLiteral("保存"));
    QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    QCOMPARE(box.button(QDialogButtonBox::Open)->text(), QStringLiteral("打开"));
    // The print preview.
    QPrinter printer;
    QPrintPreviewDialog preview(&printer);
    QCOMPARE(preview.windowTitle(), QStringLiteral("打印预览"));
}

void TestChineseTexts::fileDialogOfTheProgramIsChinese()
{
    // Qt's own file dialog (the one the program shows where the system has none of its own).
    QFileDialog dialog(h.main.get(), QStringLiteral("保存数据"), QString(), QStringLiteral("数据文件 (*.txt)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("保存数据"));
    const QStringList buttons = buttonTexts(&dialog);
    QVERIFY2(buttons.contains(QStringLiteral("保存(&S)")) || buttons.contains(QStringLiteral("保存")),
             qPrintable(buttons.join(QLatin1Char('|'))));
    QVERIFY2(buttons.contains(QStringLiteral("取消")), qPrintable(buttons.join(QLatin1Char('|'))));
    QCOMPARE(dialog.labelText(QFileDialog::LookIn), QStringLiteral("查找范围："));
    QCOMPARE(dialog.labelText(QFileDialog::FileType), QStringLiteral("文件类型："));
    dialog.reject();
}

// The list of Qt's own file dialog: the type of a folder, the sizes and the dates in Chinese
// (Qt writes them in the system locale's English otherwise: "Folder", "5 bytes", "5 Mar 2024").
void TestChineseTexts::fileDialogListIsChinese()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("子文件夹")));
    QFile file(dir.filePath(QStringLiteral("数据.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("12345"), qint64(5));
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7)), QFileDevice::FileModificationTime));
    file.close();

    QFileDialog dialog(h.main.get(), QStringLiteral("打开数据"), dir.path(), QStringLiteral("数据文件 (*.txt)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    UseChineseFileDialogTexts(dialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    QVERIFY(view);
    QAbstractItemModel *model = view->model();
    QTRY_COMPARE(model->rowCount(view->rootIndex()), 2);
    QMap<QString, QStringList> rows;
    for (int r = 0; r < 2; ++r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << model->index(r, c, view->rootIndex()).data().toString();
        rows.insert(cells.takeFirst(), cells);
    }
    QStringList headers;
    for (int c = 0; c < 4; ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"名称", "体积", "类型", "修改日期"}));
    QCOMPARE(rows.value(QStringLiteral("子文件夹")).value(1), QStringLiteral("文件夹"));
    QCOMPARE(rows.value(QStringLiteral("数据.txt")).value(0), QStringLiteral("5 字节"));
    QCOMPARE(rows.value(QStringLiteral("数据.txt")).value(2), QStringLiteral("2024/3/5 14:07"));
    dialog.reject();
    // The few texts Qt's catalogue lacks, beside those it has.
    QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", "Folder"), QStringLiteral("文件夹"));
    QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", "Drive"), QStringLiteral("驱动器"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
}

void TestChineseTexts::pictureDialogHasItsCaption()
{
    QMainWindow window;
    const FormulaText::Captions captions{QStringLiteral("q="), QStringLiteral("2011(1+0.811lgP)"), QStringLiteral("(t+8)"),
                                         QStringLiteral("0.711"), QStringLiteral("(L/s.ha)")};
    Seam::setNextFileName(QString()); // the user cancels
    FormulaPictureCommands::BMP1Click(&window, captions, QStringLiteral("广东"), QStringLiteral("广州"),
                                      QStringLiteral("公式一"), 3);
    QCOMPARE(Seam::fileRequests().size(), 1);
    QCOMPARE(Seam::fileRequests().first().caption, QStringLiteral("保存公式图片"));
    // The other file dialogs of the detailed table carry theirs.
    h.fill({DetailTestHost::pipe(10, 0.1)});
    Seam::setNextFileName(QString());
    h.panel->btn_XiangSuan2->click();
    Seam::setNextAnswer(QMessageBox::Ok); // replace the table
    Seam::setNextFileName(QString());
    h.panel->btn_XiangSuan3->click();
    const QList<Seam::FileRequest> asked = Seam::fileRequests();
    QCOMPARE(asked.size(), 3);
    for (const Seam::FileRequest &r : asked)
        QVERIFY2(!r.caption.trimmed().isEmpty(), qPrintable(r.dir));
}

void TestChineseTexts::segmentFaultInChinese()
{
    // The second segment has no area and nothing upstream: its average coefficient is 0/0.
    h.fill({DetailTestHost::pipe(100, 0), DetailTestHost::pipe(50, 0), DetailTestHost::pipe(80, 0.5)});
    h.panel->btn_XiangSuan4->click();
    const Seam::Message m = Seam::lastMessage();
    QCOMPARE(m.icon, Seam::Icon::Error);
    // Said with the fields the average divides by, not as a fault of the arithmetic.
    QCOMPARE(m.text, QStringLiteral("管段\"2-3\"出错：[本段汇水面积]、转输面积和[支管汇水面积]之和为0，"
                                    "算不出平均径流系数，请检查汇水面积"));
    for (const Seam::Message &any : Seam::messages())
        QVERIFY2(!any.text.contains(QStringLiteral("floating point"), Qt::CaseInsensitive), qPrintable(any.text));
}

QTEST_MAIN(TestChineseTexts)
#include "tst_chinese_texts.moc"
