// Crash-safe writes, proven by stopping the writer. Every file the program rewrites is
// written by a child process (this program, started with "--write") that has the library
// stormcrashstop preloaded: once armed, right before the save, it counts every C library
// call that changes a file and stops the process on the spot at the k-th one, as a crash or
// a kill would. For k = 1, 2, ... until the save completes, the file on disk must be either
// the old or the new content, byte for byte, and after the next start (the reader the
// program runs at start-up) no temporary file may be left beside it.
//
// The same library in its failing mode stands for a full disk (ENOSPC from the k-th call
// on) and for a folder that cannot be written (EROFS, EACCES: chmod cannot show that to a
// test running as root): the save must end with the message "无法写入文件：<path>（...）",
// the file must stay as it was and the edits must still be in memory.
#include "calc/IdfTable.h"
#include "catalogue/UserFormulaFile.h"
#include "detail/DetailDataFile.h"
#include "detail/ExcelExport.h"
#include "hydraulics/PipeCatalogue.h"
#include "common/AtomicFile.h"
#include "book/FormulaPicture.h"
#include "common/IniFile.h"
#include "book/Settings.h"
#include "common/StormError.h"
#include "common/TextFile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <dlfcn.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int stoppedExitCode = 86; // what stormcrashstop exits with when it stops the writer

// The file each kind of write replaces, in its folder. (The PDF books are written the same
// way, through AtomicFile.)
QString fileNameOf(const QString &kind)
{
    if (kind == u"userformulas")
        return QStringLiteral("自定义暴雨强度公式.txt");
    if (kind == u"userpipes")
        return QStringLiteral("自定义管道.ini");
    if (kind == u"options")
        return QStringLiteral("options.ini");
    if (kind == u"datafile")
        return QStringLiteral("室外详算数据20240101.txt");
    if (kind == u"picture")
        return QStringLiteral("公式.png");
    if (kind == u"curves")
        return QStringLiteral("北京-北京 强度表.csv");
    return QStringLiteral("北京-北京 室外详算结果.xlsx");
}

QByteArray gbkLines(const QStringList &lines)
{
    return *TextFile::encode(lines, TextFile::Encoding::Gbk);
}

// The content the file has before the write (empty: the write creates it).
QByteArray oldContentOf(const QString &kind)
{
    if (kind == u"userformulas")
        return gbkLines({QStringLiteral("// 自定义暴雨强度公式"), QStringLiteral("50001|江苏省|南京市|4369|2000|0.5||10|0.7"),
                         QStringLiteral("0|1203")});
    if (kind == u"userpipes")
        return gbkLines({QStringLiteral("[PVC-U排水管]"), QStringLiteral("Diamter=dn110|dn160"),
                         QStringLiteral("InnerDiamter=104.6|152"), QStringLiteral("Prefix=dn"),
                         QStringLiteral("CrudeRadio=0.009"), QStringLiteral("PipeType=塑料管")});
    if (kind == u"options")
        return gbkLines({QStringLiteral("[LASTDATA]"), QStringLiteral("重现期=3"), QStringLiteral("[OPTIONS]"),
                         QStringLiteral("显示适用范围图示=1")});
    if (kind == u"datafile")
        return gbkLines({QStringLiteral("室外详细计算文件，版本号1.30，old")});
    return QByteArray(3000, 'o'); // any old bytes: the workbook is replaced whole
}

TFormulaObject newFormula()
{
    TFormulaObject f;
    f.Formula_Type = 4369;
    f.a1 = QStringLiteral("1500");
    f.c = QStringLiteral("0.6");
    f.b = QStringLiteral("12");
    f.n = QStringLiteral("0.75");
    return f;
}

DetailBookPlan bookPlan()
{
    DetailBookPlan plan;
    plan.heading.province = QStringLiteral("北京");
    plan.heading.city = QStringLiteral("北京");
    plan.heading.returnPeriod = 3;
    plan.rows = {QStringList(20, QStringLiteral("表头")), QStringList(20, QStringLiteral("1.5"))};
    return plan;
}

// --- the writer process -------------------------------------------------------------------

using ArmFunction = void (*)(long, int, int);
using DisarmFunction = long (*)();

// Makes one write of the kind at `path`, calling beforeSave right before the save itself.
// On a failed save *kept tells whether the edits are still in memory; the error goes on.
void writeKind(const QString &kind, const QString &path, const std::function<void()> &beforeSave, bool *kept)
{
    if (kind == u"userformulas") {
        UserFormulaLines lines;
        lines.load(path);
        const int id = lines.addFormula(QStringLiteral("江苏省"), QStringLiteral("南京市"), newFormula());
        beforeSave();
        try {
            lines.save(path);
        } catch (const StormError &) {
            *kept = lines.lines().constLast().startsWith(QString::number(id) + QLatin1Char('|'));
            throw;
        }
    } else if (kind == u"userpipes") {
        IniFile ini(path);
        ini.writeString(QStringLiteral("铸铁管"), QStringLiteral("Diamter"), QStringLiteral("DN100|DN150"));
        ini.writeString(QStringLiteral("PVC-U排水管"), QStringLiteral("Prefix"), QStringLiteral("de"));
        beforeSave();
        try {
            ini.save();
        } catch (const StormError &) {
            *kept = ini.isModified() && ini.readString(QStringLiteral("PVC-U排水管"), QStringLiteral("Prefix")) == u"de";
            throw;
        }
    } else if (kind == u"options") {
        StoredOptions options = Settings::loadOptions(path);
        options.repeatYear = QStringLiteral("10");
        options.city = QStringLiteral("南京市");
        beforeSave();
        // The settings are written as the main window closes; a failure is only reported
        // as false, and the window has nothing left to keep the edits in.
        if (!Settings::saveOptions(path, options))
            throw StormError(QStringLiteral("saveOptions: false"));
    } else if (kind == u"datafile") {
        DetailFileSettings settings;
        settings.province = QStringLiteral("北京");
        settings.city = QStringLiteral("北京");
        settings.repeatYear = QStringLiteral("3");
        settings.stormTime = QStringLiteral("10");
        settings.defaultSlope = QStringLiteral("3");
        DetailCalcList list{NewDetailCalcData(), NewDetailCalcData()};
        beforeSave();
        SaveDetailData(path, settings, list);
    } else if (kind == u"picture") {
        QImage image(64, 32, QImage::Format_RGB32);
        image.fill(Qt::white);
        beforeSave();
        FormulaPicture::savePicture(image, path, FormulaPicture::Format::Png);
    } else if (kind == u"curves") {
        const QByteArray bytes = QStringLiteral("\uFEFF重现期,5分钟\r\n1,200\r\n").toUtf8();
        beforeSave();
        IdfTable::writeFile(path, bytes);
    } else {
        const DetailBookPlan plan = bookPlan();
        (void)DetailBookTemplate();
        beforeSave();
        WriteDetailBook(path, plan);
    }
}

// Runs one write. Prints "DONE <calls>" when the save completed, or "ERROR <message>" and
// "KEPT" or "LOST" (the edits in memory after the failure) when it failed.
int runWriter(const QString &kind, const QString &folder, long at, bool fail, int error)
{
    const auto arm = reinterpret_cast<ArmFunction>(dlsym(RTLD_DEFAULT, "storm_crash_stop_arm"));
    const auto disarm = reinterpret_cast<DisarmFunction>(dlsym(RTLD_DEFAULT, "storm_crash_stop_disarm"));
    if (!arm || !disarm) {
        std::fprintf(stderr, "stormcrashstop is not preloaded\n");
        return 2;
    }
    const QString path = folder + QLatin1Char('/') + fileNameOf(kind);
    bool kept = true;
    QString message;
    long calls = 0;
    try {
        writeKind(kind, path, [&] { arm(at, fail, error); }, &kept);
        calls = disarm();
    } catch (const StormError &e) {
        disarm();
        message = e.message();
    }
    if (message.isEmpty())
        std::printf("DONE %ld\n", calls);
    else
        std::printf("ERROR %s\n%s\n", message.toUtf8().constData(), kept ? "KEPT" : "LOST");
    std::fflush(stdout);
    return 0;
}

// --- the test -----------------------------------------------------------------------------

struct WriterRun {
    int exitCode = -1;
    bool stopped = false;
    QString output;
};

WriterRun runChild(const QString &kind, const QString &folder, long at, const char *mode, int error)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(STORM_CRASH_STOP_LIBRARY));
    // In the sanitizer build the preloaded library comes before the sanitizer's runtime.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("verify_asan_link_order=0"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--write"), kind, folder, QString::number(at), QString::fromLatin1(mode),
                 QString::number(error)});
    WriterRun run;
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
        return run;
    }
    run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    run.stopped = run.exitCode == stoppedExitCode;
    run.output = QString::fromUtf8(child.readAllStandardOutput());
    if (run.exitCode != 0 && !run.stopped)
        qWarning("writer failed: %s", child.readAllStandardError().constData());
    return run;
}

QByteArray contentOf(const QString &path, bool *exists)
{
    QFile file(path);
    *exists = file.open(QIODevice::ReadOnly);
    return *exists ? file.readAll() : QByteArray();
}

// What the program does with the file when it next starts (or, for the files it does not
// read at start, when it next writes them).
void nextStart(const QString &kind, const QString &path)
{
    if (kind == u"userformulas") {
        UserFormulaLines lines;
        lines.load(path);
    } else if (kind == u"userpipes") {
        (void)IniFile(path);
    } else if (kind == u"options") {
        (void)Settings::loadOptions(path);
    } else if (kind == u"datafile") {
        try {
            (void)LoadDetailData(path);
        } catch (const StormError &) {
            // The old content of this test is a cut-short file; only the clean-up counts.
        }
    } else if (kind == u"picture") {
        // Pictures and exports are not read at start; their next write takes away what the
        // last left.
        FormulaPicture::savePicture(QImage(8, 8, QImage::Format_RGB32), path, FormulaPicture::Format::Png);
    } else if (kind == u"curves") {
        IdfTable::writeFile(path, "again");
    } else {
        // The workbook is not read at start; its next export takes away what the last left.
        WriteDetailBook(path, bookPlan());
    }
}

} // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT

private slots:
    void stopAtEveryWritePoint_data();
    void stopAtEveryWritePoint();
    void failingDiskKeepsFileAndEdits_data();
    void failingDiskKeepsFileAndEdits();
    void plantedTemporaryNamesAreNotFollowed_data();
    void plantedTemporaryNamesAreNotFollowed();
};

namespace {

void addKinds(bool withFresh)
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("existing");
    for (const char *kind : {"userformulas", "userpipes", "options", "datafile", "workbook", "picture", "curves"}) {
        QTest::newRow(kind) << QString::fromLatin1(kind) << true;
        if (withFresh)
            QTest::newRow(qPrintable(QStringLiteral("%1 (new file)").arg(QLatin1String(kind)))) << QString::fromLatin1(kind) << false;
    }
}

} // namespace

void TestCrashSafety::stopAtEveryWritePoint_data()
{
    addKinds(true);
}

void TestCrashSafety::stopAtEveryWritePoint()
{
    QFETCH(QString, kind);
    QFETCH(bool, existing);
    const QByteArray oldContent = existing ? oldContentOf(kind) : QByteArray();
    const QString name = fileNameOf(kind);

    // The new content: the same write, never stopped.
    QByteArray newContent;
    {
        QTemporaryDir dir;
        if (existing) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(oldContent);
        }
        const WriterRun run = runChild(kind, dir.path(), 1000000, "stop", 0);
        QVERIFY2(run.exitCode == 0 && run.output.startsWith(QLatin1String("DONE")), qPrintable(run.output));
        bool exists = false;
        newContent = contentOf(dir.filePath(name), &exists);
        QVERIFY(exists);
        QVERIFY(newContent != oldContent);
    }

    int stops = 0;
    for (long at = 1;; ++at) {
        QVERIFY2(at < 500, "the write never completed");
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (existing) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(oldContent);
        }
        const WriterRun run = runChild(kind, dir.path(), at, "stop", 0);
        QVERIFY2(run.stopped || run.exitCode == 0, qPrintable(QStringLiteral("writer ended with %1").arg(run.exitCode)));

        bool exists = false;
        const QByteArray now = contentOf(path, &exists);
        if (!run.stopped) {
            QVERIFY2(run.output.startsWith(QLatin1String("DONE")), qPrintable(run.output));
            QVERIFY(exists);
            QVERIFY(now == newContent);
            QVERIFY2(stops > 0, "no write point was seen");
            qInfo("%s: stopped at each of %d write points, then completed", QTest::currentDataTag(), stops);
            break;
        }
        ++stops;
        if (existing || exists)
            QVERIFY2(exists && (now == oldContent || now == newContent),
                     qPrintable(QStringLiteral("stopped at call %1: the file is neither the old nor the new content").arg(at)));

        // The next start reads the file (or, for the workbook, writes it again): the old or
        // the new content, never a broken one, and nothing else left in the folder.
        nextStart(kind, path);
        if (exists && kind != u"workbook" && kind != u"picture" && kind != u"curves") {
            bool still = false;
            const QByteArray after = contentOf(path, &still);
            QVERIFY2(still && (after == oldContent || after == newContent),
                     qPrintable(QStringLiteral("stopped at call %1: after the next start the file is broken").arg(at)));
        }
        const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QVERIFY2(left.isEmpty() || left == QStringList{name},
                 qPrintable(QStringLiteral("stopped at call %1: after the next start the folder holds %2")
                                .arg(at)
                                .arg(left.join(QStringLiteral(", ")))));
    }
}

void TestCrashSafety::failingDiskKeepsFileAndEdits_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    QTest::addColumn<long>("at");
    const QList<std::pair<const char *, int>> errors = {{"full disk", ENOSPC}, {"read-only folder", EROFS},
                                                        {"no permission", EACCES}};
    for (const char *kind : {"userformulas", "userpipes", "options", "datafile", "workbook", "picture", "curves"}) {
        for (const auto &[what, error] : errors) {
            for (long at : {1L, 2L, 3L}) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2 from call %3").arg(QLatin1String(kind), QLatin1String(what)).arg(at)))
                    << QString::fromLatin1(kind) << error << at;
            }
        }
    }
}

void TestCrashSafety::failingDiskKeepsFileAndEdits()
{
    QFETCH(QString, kind);
    QFETCH(int, error);
    QFETCH(long, at);
    QTemporaryDir dir;
    const QString path = dir.filePath(fileNameOf(kind));
    const QByteArray oldContent = oldContentOf(kind);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(oldContent);
    }
    const WriterRun run = runChild(kind, dir.path(), at, "fail", error);
    QCOMPARE(run.exitCode, 0);
    if (run.output.startsWith(QLatin1String("DONE"))) {
        // Fewer calls than `at`: nothing failed, nothing to check here.
        QVERIFY(at > 1);
        return;
    }
    const QStringList lines = run.output.split(QLatin1Char('\n'));
    if (kind == u"options")
        QCOMPARE(lines.value(0), QStringLiteral("ERROR saveOptions: false"));
    else if (kind == u"picture" || kind == u"curves")
        // The export windows' own texts: "无法创建文件 "<path>"。…" or "无法写入文件 "<path>"。…".
        QVERIFY2(lines.value(0).startsWith(QStringLiteral("ERROR 无法创建文件 \"%1\"。").arg(path))
                     || lines.value(0).startsWith(QStringLiteral("ERROR 无法写入文件 \"%1\"。").arg(path)),
                 qPrintable(run.output));
    else {
        QVERIFY2(lines.value(0).startsWith(QStringLiteral("ERROR 无法写入文件：") + QDir::toNativeSeparators(path)),
                 qPrintable(run.output));
        // The cause in Chinese, never the system's English or "Unknown error".
        const QString cause = error == ENOSPC ? QStringLiteral("磁盘已满")
                              : error == EROFS ? QStringLiteral("磁盘是只读的")
                                               : QStringLiteral("没有权限");
        QVERIFY2(lines.value(0).endsWith(QStringLiteral("（%1）").arg(cause)), qPrintable(run.output));
    }
    QCOMPARE(lines.value(1), QStringLiteral("KEPT"));
    bool exists = false;
    QCOMPARE(contentOf(path, &exists), oldContent);
    QVERIFY(exists);
    nextStart(kind, path);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{fileNameOf(kind)});
}

void TestCrashSafety::plantedTemporaryNamesAreNotFollowed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("planted"); // "link", "dangling link" or "hard link"
    for (const char *kind : {"userformulas", "userpipes", "options", "datafile", "workbook", "picture", "curves"}) {
        for (const char *planted : {"link", "dangling link", "hard link"}) {
            for (const bool existing : {true, false}) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2%3").arg(QLatin1String(kind), QLatin1String(planted),
                                                                         existing ? QString() : QStringLiteral(" (new file)"))))
                    << QString::fromLatin1(kind) << existing << QString::fromLatin1(planted);
            }
        }
    }
}

void TestCrashSafety::plantedTemporaryNamesAreNotFollowed()
{
    // In a folder others can write in, someone plants a link (or a second name of a file of
    // the user's) under every name a save's temporary file could be known to have: the one
    // derived from the file and this process, and the one the atomic writer names for it.
    // Every kind of save writes its own file and nothing else.
    QFETCH(QString, kind);
    QFETCH(bool, existing);
    QFETCH(QString, planted);
    QTemporaryDir shared;
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("论文.docx"));
    const QString absent = outside.filePath(QStringLiteral("never.txt"));
    {
        QFile f(victim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("the user's work");
    }
    const QString path = shared.filePath(fileNameOf(kind));
    const QByteArray oldContent = existing ? oldContentOf(kind) : QByteArray();
    if (existing) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(oldContent);
    }
    QStringList names{path + QStringLiteral(".stormcalc-%1.tmp").arg(QCoreApplication::applicationPid()),
                      AtomicFile::temporaryPathOf(path)};
    names.removeDuplicates();
    for (const QString &name : std::as_const(names)) {
        if (planted == u"link")
            QVERIFY(QFile::link(victim, name));
        else if (planted == u"dangling link")
            QVERIFY(QFile::link(absent, name));
        else
            QVERIFY(::link(QFile::encodeName(victim).constData(), QFile::encodeName(name).constData()) == 0);
    }

    bool kept = true;
    try {
        writeKind(kind, path, [] {}, &kept);
    } catch (const StormError &e) {
        QFAIL(qPrintable(e.message()));
    }

    QFile check(victim);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), QByteArray("the user's work"));
    QVERIFY(!QFileInfo::exists(absent) && !QFileInfo(absent).isSymLink());
    QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
    bool exists = false;
    const QByteArray now = contentOf(path, &exists);
    QVERIFY(exists && !now.isEmpty() && now != oldContent);
    for (const QString &name : std::as_const(names)) {
        if (planted != u"hard link")
            QVERIFY2(QFileInfo(name).isSymLink(), qPrintable(name)); // not ours to remove
    }
}

int main(int argc, char **argv)
{
    if (argc == 7 && std::strcmp(argv[1], "--write") == 0) {
        QCoreApplication app(argc, argv);
        return runWriter(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atol(argv[4]),
                         std::strcmp(argv[5], "fail") == 0, std::atoi(argv[6]));
    }
    QCoreApplication app(argc, argv);
    TestCrashSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crash_safety.moc"
