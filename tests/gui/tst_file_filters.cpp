// The chosen name of a save dialog completed with the extension of the chosen file type.
#include "common/gui/FileFilters.h"

#include <QtTest>

// Table-driven checks of FileFilters::completeName against one three-type filter.
class TestFileFilters : public QObject {
    Q_OBJECT
private slots:
    void completeName_data();
    void completeName();
};

void TestFileFilters::completeName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("completed");
    const QString pdf = QStringLiteral("PDF文件 (*.pdf)");
    const QString svg = QStringLiteral("SVG图形 (*.svg)");
    const QString dxf = QStringLiteral("DXF图形 (*.dxf)");
    // A name that already ends in an extension of any listed type is kept, in any letter case,
    // whichever type is chosen.
    QTest::newRow("own extension kept") << "/d/图.pdf" << svg << "/d/图.pdf";
    QTest::newRow("another type's extension kept") << "/d/图.dxf" << pdf << "/d/图.dxf";
    QTest::newRow("upper case kept") << "/d/图.SVG" << pdf << "/d/图.SVG";
    QTest::newRow("none: the chosen type's") << "/d/图" << dxf << "/d/图.dxf";
    QTest::newRow("none, svg chosen") << "/d/图" << svg << "/d/图.svg";
    // ".v1" is no listed type's extension, so the chosen type's extension is appended after it.
    QTest::newRow("an unknown extension gets one") << "/d/图.v1" << svg << "/d/图.v1.svg";
    // With no type chosen, the first type of the filter supplies the extension, which here is pdf.
    QTest::newRow("nothing chosen: the first type's") << "/d/图" << QString() << "/d/图.pdf";
    QTest::newRow("chosen with blanks around") << "/d/图" << QStringLiteral(" ") + dxf << "/d/图.dxf";
    // Only the last path component is looked at, so the dot in the folder name does not count.
    QTest::newRow("a folder's dot is no extension") << "/d/v1.dxf/图" << svg << "/d/v1.dxf/图.svg";
}

void TestFileFilters::completeName()
{
    QFETCH(QString, name);
    QFETCH(QString, selected);
    QFETCH(QString, completed);
    // The order of the types matters for the "nothing chosen" row, which takes the first one.
    const QString filter = QStringLiteral("PDF文件 (*.pdf);;SVG图形 (*.svg);;DXF图形 (*.dxf)");
    QCOMPARE(FileFilters::completeName(name, filter, selected), completed);
}

// Only strings are involved, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestFileFilters)
#include "tst_file_filters.moc"
