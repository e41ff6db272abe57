// The folders form a one-way stack. Each row of the table names a folder and the folders its
// sources may include ("folder/File.h"); an include of any other folder runs the wrong way
// and is reported as file:line.
//
//   logic    common -> catalogue -> hydraulics -> calc -> detail -> editing, update -> book
//   windows  common/gui -> hydraulics/gui, detail/gui, editing/gui, update/gui -> shell/gui -> app
//
// The table is not written here: CMakeLists.txt writes it into StormLayers.h from the link
// lists of the folders' libraries (storm_library(...) in each folder's CMakeLists.txt) and of
// the two programs. A folder may include itself and the folders its library reaches through
// them, so a link added in CMake is what allows an include, and a folder without a library
// has no row.
#include "StormLayers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Table = QMap<QString, QStringList>;

// The table of the build.
Table stack()
{
    Table t;
    for (const StormLayers::Row &row : StormLayers::rows) {
        QStringList allowed;
        for (const char *folder : row.allowed)
            allowed << QString::fromUtf8(folder);
        t[QString::fromUtf8(row.folder)] = allowed;
    }
    return t;
}

// The wrong-way includes of the sources (*.cpp, *.h, *.inc) directly in `folder` under
// `root`, as "folder/File.cpp:12 includes other/File.h". Includes of a folder the table
// does not know (generated headers, the system's) are not the stack's business.
QStringList wrongWay(const QString &root, const QString &folder, const Table &table)
{
    static const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*"([^"]+)/[^/"]+")"));
    QStringList found;
    const QStringList allowed = table.value(folder);
    QDir dir(root + QLatin1Char('/') + folder);
    const QStringList files =
        dir.entryList({QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.inc")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) {
            found << folder + QLatin1Char('/') + name + QStringLiteral(": cannot be read");
            continue;
        }
        int line = 0;
        while (!f.atEnd()) {
            ++line;
            const QString text = QString::fromUtf8(f.readLine());
            const QRegularExpressionMatch m = include.match(text);
            if (!m.hasMatch())
                continue;
            const QString target = m.captured(1);
            if (!table.contains(target) || allowed.contains(target))
                continue;
            found << QStringLiteral("%1/%2:%3 includes %4/…").arg(folder, name).arg(line).arg(target);
        }
    }
    return found;
}

// Every folder of the tree that holds sources, relative to the root (tests, tools and the
// build's own folders aside).
QStringList sourceFolders(const QString &root)
{
    QStringList folders;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    const QDir top(root);
    while (it.hasNext()) {
        const QString rel = top.relativeFilePath(QFileInfo(it.next()).path());
        const QString first = rel.section(QLatin1Char('/'), 0, 0);
        if (first.startsWith(QLatin1String("build")) || first == QLatin1String("tests") || first == QLatin1String("bench")
            || first == QLatin1String("fuzz") || first == QLatin1String("resources") || first == QLatin1String(".")
            || first.startsWith(QLatin1Char('.')))
            continue;
        if (!folders.contains(rel))
            folders << rel;
    }
    folders.sort();
    return folders;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestLayering : public QObject {
    Q_OBJECT
private slots:
    void noIncludeRunsTheWrongWay_data();
    void noIncludeRunsTheWrongWay();
    void everySourceFolderHasARow();
    void tableRunsOneWay();
    void wrongWayIncludesAreNamed_data();
    void wrongWayIncludesAreNamed();
};

void TestLayering::noIncludeRunsTheWrongWay_data()
{
    QTest::addColumn<QString>("folder");
    const Table table = stack();
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key();
}

void TestLayering::noIncludeRunsTheWrongWay()
{
    QFETCH(QString, folder);
    const QString root = QStringLiteral(STORM_SOURCE_DIR);
    QVERIFY2(QDir(root + QLatin1Char('/') + folder).exists(), qPrintable(folder));
    const QStringList found = wrongWay(root, folder, stack());
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
}

void TestLayering::everySourceFolderHasARow()
{
    const QStringList folders = sourceFolders(QStringLiteral(STORM_SOURCE_DIR));
    QVERIFY(folders.contains(QStringLiteral("common")));
    QStringList missing;
    for (const QString &f : folders)
        if (!stack().contains(f))
            missing << f;
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("folders without a row: ") + missing.join(QLatin1String(", "))));
}

// The links themselves run one way: no two folders may include each other, and no logic
// folder (nor the command-line program) reaches a window folder.
void TestLayering::tableRunsOneWay()
{
    const Table table = stack();
    QVERIFY(table.contains(QStringLiteral("common")));
    QStringList wrong;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const QString &folder = it.key();
        const bool window = folder.endsWith(QLatin1String("/gui")) || folder == QLatin1String("app");
        for (const QString &other : it.value()) {
            if (other != folder && table.value(other).contains(folder))
                wrong << folder + QStringLiteral(" and ") + other + QStringLiteral(" link each other");
            if (!window && other.endsWith(QLatin1String("/gui")))
                wrong << folder + QStringLiteral(" links the windows of ") + other;
        }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

void TestLayering::wrongWayIncludesAreNamed_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("base uses a feature")
        << "common/Paths.cpp" << QByteArray("#include \"common/Paths.h\"\n\n#include \"hydraulics/PipeCatalogue.h\"\n")
        << QStringList{QStringLiteral("common/Paths.cpp:3 includes hydraulics/…")};
    QTest::newRow("calc uses detail")
        << "calc/IdfTable.cpp" << QByteArray("#include \"calc/IdfTable.h\"\n#include \"detail/ZipArchive.h\"\n")
        << QStringList{QStringLiteral("calc/IdfTable.cpp:2 includes detail/…")};
    QTest::newRow("editing uses update")
        << "editing/ShareUpload.cpp" << QByteArray("#  include \"update/MakerSettings.h\"\n")
        << QStringList{QStringLiteral("editing/ShareUpload.cpp:1 includes update/…")};
    QTest::newRow("feature window uses the main window")
        << "detail/gui/DetailPanel.cpp"
        << QByteArray("#include \"detail/DetailRows.h\"\n#include \"shell/gui/Seam.h\"\n#include \"book/Settings.h\"\n")
        << QStringList{QStringLiteral("detail/gui/DetailPanel.cpp:2 includes shell/gui/…"),
                       QStringLiteral("detail/gui/DetailPanel.cpp:3 includes book/…")};
    QTest::newRow("logic uses a window")
        << "detail/DetailRows.h" << QByteArray("#pragma once\n#include \"common/gui/Seam.h\"\n")
        << QStringList{QStringLiteral("detail/DetailRows.h:2 includes common/gui/…")};
    QTest::newRow("command line uses a window")
        << "cli/cmd_book.cpp" << QByteArray("#include \"shell/gui/UnitStormCalc.h\"\n")
        << QStringList{QStringLiteral("cli/cmd_book.cpp:1 includes shell/gui/…")};
    QTest::newRow("the right way")
        << "shell/gui/StormCalcMenus.cpp"
        << QByteArray("#include \"common/gui/Seam.h\"\n#include \"detail/gui/DetailPanel.h\"\n#include <QMenu>\n"
                      "#include \"StormMakerSettings.h\"\n")
        << QStringList{};
}

void TestLayering::wrongWayIncludesAreNamed()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, expected);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    writeFile(root.filePath(file), text);
    QCOMPARE(wrongWay(root.path(), QFileInfo(file).path(), stack()), expected);
}

QTEST_GUILESS_MAIN(TestLayering)
#include "tst_layering.moc"
