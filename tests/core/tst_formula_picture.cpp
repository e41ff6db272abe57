// The formula picture: its layout arithmetic, the drawing of the worked-example formula,
// and the BMP, JPG and PNG files read back by an independent image reader (Python's PIL).
#include "catalogue/FormulaText.h"
#include "book/FormulaPicture.h"
#include "common/StormError.h"

#include <QFile>
#include <QFontMetrics>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace FormulaPicture;

namespace {

// The worked example: a style-one q formula in L/s·ha with lg.
FormulaText::Captions workedExample()
{
    // The type value is taken as it stands; BuildFormulaText turns the object's a1, c, a1c, b and
    // n strings into the five captions that workedExampleDrawing checks one by one, and an a1c of
    // "0" leaves no trace in the numerator text.
    TFormulaObject f;
    f.Formula_Type = 0x1111;
    f.a1 = QStringLiteral("2011");
    f.c = QStringLiteral("0.811");
    f.a1c = QStringLiteral("0");
    f.b = QStringLiteral("8");
    f.n = QStringLiteral("0.711");
    return FormulaText::BuildFormulaText(f);
}

// Captions are filled positionally, so the argument order must follow the order of Captions'
// members; this lets a test choose texts whose widths the formula builder would not produce.
FormulaText::Captions captions(const QString &q, const QString &top, const QString &d, const QString &x,
                               const QString &u)
{
    return FormulaText::Captions{q, top, d, x, u};
}

// What an independent reader says of a picture file.
struct ReaderView {
    // The defaults (empty format, zero size, channels of -1) stay when the reader fails, so every
    // comparison against a real picture then fails instead of passing by chance.
    QString format;
    int width = 0;
    int height = 0;
    QString mode;
    int r = -1, g = -1, b = -1; // the pixel asked for
};

// Runs python3 with an inline PIL script that opens the file, forces a full decode with load(),
// converts to RGB only for the pixel lookup, and prints format, width, height, the file's own mode
// and the three channels on one line; the file is thus judged by a decoder other than Qt's.
ReaderView readWithPil(const QString &file, const QPoint &pixel)
{
    static const char *script = "import sys\n"
                                "from PIL import Image\n"
                                "im = Image.open(sys.argv[1])\n"
                                "im.load()\n"
                                "px = im.convert('RGB').getpixel((int(sys.argv[2]), int(sys.argv[3])))\n"
                                "print(im.format, im.size[0], im.size[1], im.mode, px[0], px[1], px[2])\n";
    QProcess python;
    // The path and the pixel go as argv entries after "-c", so the script reads them as
    // sys.argv[1] to [3] and Chinese file names reach Python without shell quoting.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(script), file, QString::number(pixel.x()),
                  QString::number(pixel.y())});
    ReaderView view;
    // Waits up to 60 seconds; a timeout, an absent interpreter or a Python exception all log
    // stderr and return the default view.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("python3 with PIL (Debian package python3-pil) failed: %s",
                 python.readAllStandardError().constData());
        return view;
    }
    // simplified() drops the trailing newline and collapses whitespace runs, so a normal print
    // splits into exactly seven parts; any other count returns the default view.
    const QStringList parts = QString::fromUtf8(python.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    if (parts.size() != 7)
        return view;
    view.format = parts[0];
    view.width = parts[1].toInt();
    view.height = parts[2].toInt();
    view.mode = parts[3];
    view.r = parts[4].toInt();
    view.g = parts[5].toInt();
    view.b = parts[6].toInt();
    return view;
}

// The size rule, measured here independently of the drawing code: the side texts at size
// 20 (27 pixels), the numerator and denominator at size 20, the exponent at size 16 (21).
QSize sizeByTheRule(const FormulaText::Captions &c)
{
    const QFontMetrics large(pictureFont(27));
    const QFontMetrics small(pictureFont(21));
    const int wTop = large.horizontalAdvance(c.numerator);
    const int wBottom = large.horizontalAdvance(c.denominator) + small.horizontalAdvance(c.exponent);
    // W is the wider of the numerator and the denominator with its exponent; on a tie the
    // denominator side is taken, which is the same width.
    const int W = wTop <= wBottom ? wBottom : wTop;
    // The space joined to the quantity and to the unit is measured with the text, so the gaps
    // beside the bar come from the font's space width.
    const int wL = large.horizontalAdvance(c.quantity + QStringLiteral(" "));
    const int wR = large.horizontalAdvance(QStringLiteral(" ") + c.unit);
    // The 8 pixels are a 4-pixel margin on each side; the height is two large text lines plus 8,
    // so a line height of 39 gives 86.
    return QSize(wL + W + wR + 8, large.height() * 2 + 8);
}

} // namespace

class TestFormulaPicture : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void measuresUseTheTwoFontSizes();
    void workedExampleDrawing();
    void exponentWiderThanNumerator();
    void savedFilesOpenInAReader_data();
    void savedFilesOpenInAReader();
    void bmpIs24Bits();
    void formatFromExtension_data();
    void formatFromExtension();
    void unknownExtensionSavesNothing();
    void unwritableFolderFails();
    void overwritesAnExistingFile();
    void dialogFileTypes();
    void extensionOfFilter_data();
    void extensionOfFilter();
    void changeFileExt_data();
    void changeFileExt();
    void proposedFileName_data();
    void proposedFileName();
};

// Widths and the one height h are chosen by hand and fed straight into Measures, so the layout
// arithmetic is checked without any font.
void TestFormulaPicture::layout_data()
{
    QTest::addColumn<int>("wTop");
    QTest::addColumn<int>("w1");
    QTest::addColumn<int>("w2");
    QTest::addColumn<int>("wL");
    QTest::addColumn<int>("wR");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("W");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("top");
    QTest::addColumn<QPoint>("bottom1");
    QTest::addColumn<QPoint>("bottom2");
    QTest::addColumn<QPoint>("right");

    // H = 2h + 8; top y = (H div 2 - h) div 2; bottom y = (H div 2 + h) div 2 + 2.
    QTest::newRow("numerator wider: denominator centred")
        << 200 << 60 << 40 << 30 << 90 << 39 << 200 << QSize(30 + 200 + 90 + 8, 86) << QPoint(34, 2)
        << QPoint(30 + 4 + 50, 43) << QPoint(84 + 60, 43) << QPoint(234, 23);
    // Here W = 180 because 60 + 120 beats 50, and the numerator starts at 34 + (180 - 50) / 2 =
    // 99; in the row above W = wTop = 200 and the denominator starts at 34 + (200 - 100) / 2 = 84,
    // its exponent at 84 + 60 = 144, the right text at 30 + 200 + 4 = 234.
    QTest::newRow("exponent wider than numerator: W is denominator + exponent")
        << 50 << 60 << 120 << 30 << 90 << 39 << 180 << QSize(30 + 180 + 90 + 8, 86)
        << QPoint(30 + 4 + 65, 2) << QPoint(34, 43) << QPoint(94, 43) << QPoint(214, 23);
    // With wTop = w1 + w2 = 100 both start at 24; h = 30 gives H = 68, top y = (34 - 30) / 2 = 2,
    // bottom y = (34 + 30) / 2 + 2 = 34 and side y = (68 - 30) / 2 = 19.
    QTest::newRow("equal widths count as the denominator")
        << 100 << 70 << 30 << 20 << 20 << 30 << 100 << QSize(148, 68) << QPoint(24, 2) << QPoint(24, 34)
        << QPoint(94, 34) << QPoint(124, 19);
    // wTop = 101 against 100 shifts the denominator by 1 / 2 = 0, so it starts at 24 like the
    // numerator; h = 31 makes H = 70, bottom y = 66 / 2 + 2 = 35 and side y = 39 / 2 = 19.
    QTest::newRow("odd difference rounds toward zero")
        << 101 << 70 << 30 << 20 << 20 << 31 << 101 << QSize(149, 70) << QPoint(24, 2) << QPoint(24, 35)
        << QPoint(94, 35) << QPoint(125, 19);
    // w2 = 0 leaves a plain quotient: W = 40, the denominator starts at 34 + (40 - 25) / 2 = 41
    // and the empty exponent at 41 + 25 = 66.
    QTest::newRow("quotient shape without exponent")
        << 40 << 25 << 0 << 30 << 40 << 39 << 40 << QSize(118, 86) << QPoint(34, 2) << QPoint(41, 43)
        << QPoint(66, 43) << QPoint(74, 23);
}

void TestFormulaPicture::layout()
{
    QFETCH(int, wTop);
    QFETCH(int, w1);
    QFETCH(int, w2);
    QFETCH(int, wL);
    QFETCH(int, wR);
    QFETCH(int, h);
    Measures m;
    m.wTop = wTop;
    m.w1 = w1;
    m.w2 = w2;
    m.wL = wL;
    m.wR = wR;
    // All four heights get the same h, the case the expected sizes assume; the checks below then
    // fix the left text at the 4-pixel margin, centred on the full height, and the bar at wL + 4
    // for W pixels on row H / 2.
    m.hTop = m.hBottom1 = m.hL = m.hR = h;
    const Layout l = layoutPicture(m);
    QTEST(l.W, "W");
    QTEST(l.size, "size");
    QCOMPARE(l.left, QPoint(4, (l.size.height() - h) / 2));
    QTEST(l.top, "top");
    QTEST(l.bottom1, "bottom1");
    QTEST(l.bottom2, "bottom2");
    QTEST(l.right, "right");
    QCOMPARE(l.barX1, wL + 4);
    QCOMPARE(l.barX2, wL + l.W + 4);
    QCOMPARE(l.barY, l.size.height() / 2);
}

// Compares measure() with widths taken here from the texts the worked example must produce:
// numerator, denominator, quantity and unit in the 27-pixel font and only the exponent in the
// 21-pixel one, each side text with its joining space.
void TestFormulaPicture::measuresUseTheTwoFontSizes()
{
    const FormulaText::Captions c = workedExample();
    const Measures m = measure(c);
    const QFontMetrics large(pictureFont(27));
    const QFontMetrics small(pictureFont(21));
    QCOMPARE(m.wTop, large.horizontalAdvance(QStringLiteral("2011(1+0.811lgP)")));
    QCOMPARE(m.w1, large.horizontalAdvance(QStringLiteral("(t+8)")));
    QCOMPARE(m.w2, small.horizontalAdvance(QStringLiteral("0.711")));
    QCOMPARE(m.wL, large.horizontalAdvance(QStringLiteral("q= ")));
    QCOMPARE(m.wR, large.horizontalAdvance(QStringLiteral(" (L/s.ha)")));
    // Only hTop is tied to the large font's height; the pixelSize checks make pictureFont's
    // argument a size in pixels.
    QCOMPARE(m.hTop, large.height());
    QCOMPARE(pictureFont(27).pixelSize(), 27);
    QCOMPARE(pictureFont(21).pixelSize(), 21);
}

void TestFormulaPicture::workedExampleDrawing()
{
    const FormulaText::Captions c = workedExample();
    QCOMPARE(c.quantity, QStringLiteral("q="));
    QCOMPARE(c.numerator, QStringLiteral("2011(1+0.811lgP)"));
    QCOMPARE(c.denominator, QStringLiteral("(t+8)"));
    QCOMPARE(c.exponent, QStringLiteral("0.711"));
    QCOMPARE(c.unit, QStringLiteral("(L/s.ha)"));

    // The image is checked against the independently computed rule, against layoutPicture, and for
    // 24 bits per pixel, the depth the BMP test later expects on disk.
    const QImage image = drawPicture(c);
    const Layout l = layoutPicture(measure(c));
    QCOMPARE(image.size(), sizeByTheRule(c));
    QCOMPARE(image.size(), l.size);
    QCOMPARE(image.depth(), 24);

    // White all round, black bar of two rows from barX1 up to barX2.
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
    QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1), QColor(Qt::white));
    // Samples the bar's first, middle and last columns on rows barY - 1 and barY; the white pixels
    // at barX1 - 1 and barX2 then bound it to barX1 up to but not including barX2.
    for (int x : {l.barX1, (l.barX1 + l.barX2) / 2, l.barX2 - 1}) {
        QCOMPARE(image.pixelColor(x, l.barY - 1), QColor(Qt::black));
        QCOMPARE(image.pixelColor(x, l.barY), QColor(Qt::black));
    }
    QCOMPARE(image.pixelColor(l.barX1 - 1, l.barY), QColor(Qt::white));
    QCOMPARE(image.pixelColor(l.barX2, l.barY), QColor(Qt::white));

    // Ink of every text stands where the layout puts it.
    auto inkIn = [&image](const QRect &r) {
        // Scans every pixel of the rectangle, bottom and right edges included, and counts one as
        // ink when its gray level is below 128, so pale anti-aliased edges are not ink.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    const Measures m = measure(c);
    // Each text's box starts at its layout point and is its measured width wide; the numerator's
    // box stops two rows above barY and the denominator boxes start one row below it, so bar
    // pixels never count as text.
    QVERIFY(inkIn(QRect(l.left, QSize(m.wL, m.hL))));
    QVERIFY(inkIn(QRect(l.top, QSize(m.wTop, l.barY - 1 - l.top.y()))));
    QVERIFY(inkIn(QRect(QPoint(l.bottom1.x(), l.barY + 1), QSize(m.w1, image.height() - l.barY - 1))));
    QVERIFY(inkIn(QRect(QPoint(l.bottom2.x(), l.barY + 1), QSize(m.w2, image.height() - l.barY - 1))));
    QVERIFY(inkIn(QRect(l.right, QSize(m.wR, m.hR))));
    // Nothing left of the left text's start and nothing right of the right text's end.
    QVERIFY(!inkIn(QRect(0, 0, 3, image.height())));
    QVERIFY(!inkIn(QRect(l.right.x() + m.wR, 0, image.width() - l.right.x() - m.wR, image.height())));
}

void TestFormulaPicture::exponentWiderThanNumerator()
{
    // A short numerator over a denominator whose exponent is long: the bar is as wide as
    // the denominator with its exponent, and the numerator is centred over it.
    const FormulaText::Captions c = captions(QStringLiteral("i="), QStringLiteral("12"), QStringLiteral("(t+8)"),
                                             QStringLiteral("0.71234567"), QStringLiteral("(mm/min)"));
    const Measures m = measure(c);
    // The widths come from the real font, so this precondition is verified rather than assumed: a
    // font making the numerator wider would stop the test here instead of checking the other case.
    QVERIFY(m.w1 + m.w2 > m.wTop);
    const Layout l = layoutPicture(m);
    QCOMPARE(l.W, m.w1 + m.w2);
    QCOMPARE(l.barX2 - l.barX1, m.w1 + m.w2);
    QCOMPARE(l.bottom1.x(), l.barX1);
    // The numerator is offset by half the spare width, rounded toward zero by integer division.
    QCOMPARE(l.top.x(), l.barX1 + (m.w1 + m.w2 - m.wTop) / 2);
    QCOMPARE(drawPicture(c).size(), sizeByTheRule(c));
}

// Chinese file names test path handling in DrawFormulaPicture and in Python alike; the upper-case
// row shows that the format choice ignores case; lossless marks formats whose pixels must come
// back exactly.
void TestFormulaPicture::savedFilesOpenInAReader_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("lossless");
    QTest::newRow("png") << "公式.png" << "PNG" << true;
    QTest::newRow("jpg") << "公式.jpg" << "JPEG" << false;
    QTest::newRow("bmp") << "公式.bmp" << "BMP" << true;
    QTest::newRow("upper-case extension") << "公式.PNG" << "PNG" << true;
}

void TestFormulaPicture::savedFilesOpenInAReader()
{
    QFETCH(QString, fileName);
    QFETCH(QString, format);
    QFETCH(bool, lossless);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(fileName);
    const FormulaText::Captions c = workedExample();
    QVERIFY(DrawFormulaPicture(path, c));

    const Layout l = layoutPicture(measure(c));
    // The sample pixel is the middle of the bar on row barY, which a correct file keeps black.
    const ReaderView view = readWithPil(path, QPoint((l.barX1 + l.barX2) / 2, l.barY));
    QCOMPARE(view.format, format);
    QCOMPARE(QSize(view.width, view.height), sizeByTheRule(c));
    // Mode RGB means the file holds neither an alpha channel nor a palette.
    QCOMPARE(view.mode, QStringLiteral("RGB"));
    // PNG and BMP must give exact black and, once Qt's reading is converted to RGB888, an image
    // equal pixel for pixel to drawPicture's; JPEG compression only allows a dark pixel with each
    // channel under 80.
    if (lossless) {
        QCOMPARE(view.r, 0);
        QCOMPARE(view.g, 0);
        QCOMPARE(view.b, 0);
        // The whole picture comes back as drawn.
        QImage back(path);
        QCOMPARE(back.convertToFormat(QImage::Format_RGB888), drawPicture(c));
    } else {
        QVERIFY2(view.r < 80 && view.g < 80 && view.b < 80, qPrintable(QString::number(view.r)));
    }
}

// Reads the raw header: "BM" is the BMP signature and bytes 28 and 29 are the little-endian
// bits-per-pixel field of the info header after the 14-byte file header, so 24 means no alpha
// channel is stored.
void TestFormulaPicture::bmpIs24Bits()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.bmp"));
    QVERIFY(DrawFormulaPicture(path, workedExample()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray header = f.read(30);
    QCOMPARE(header.left(2), QByteArray("BM"));
    QCOMPARE(quint8(header[28]) | (quint8(header[29]) << 8), 24);
}

// Only the suffix of the last path component counts, matched without case, and only bmp, jpg and
// png; "jpeg", no suffix and a dot in a folder name all give false.
void TestFormulaPicture::formatFromExtension_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("known");
    QTest::addColumn<int>("format");
    QTest::newRow("bmp") << "/a/b.bmp" << true << int(Format::Bmp);
    QTest::newRow("BMP") << "/a/b.BMP" << true << int(Format::Bmp);
    QTest::newRow("Jpg") << "b.Jpg" << true << int(Format::Jpg);
    QTest::newRow("png") << "b.png" << true << int(Format::Png);
    QTest::newRow("jpeg is not jpg") << "b.jpeg" << false << 0;
    QTest::newRow("gif") << "b.gif" << false << 0;
    QTest::newRow("no extension") << "b" << false << 0;
    QTest::newRow("dot in folder only") << "/x.png/b" << false << 0;
}

void TestFormulaPicture::formatFromExtension()
{
    QFETCH(QString, fileName);
    QFETCH(bool, known);
    // The out value is preset and compared only for known names, so unknown names are judged by
    // the return value alone.
    Format format = Format::Bmp;
    QCOMPARE(formatOfFileName(fileName, &format), known);
    if (known)
        QTEST(int(format), "format");
}

void TestFormulaPicture::unknownExtensionSavesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.gif"));
    // An unsupported extension throws StormError before anything is written, so no file appears.
    QVERIFY_THROWS_EXCEPTION(StormError, DrawFormulaPicture(path, workedExample()));
    QVERIFY(!QFile::exists(path));
}

void TestFormulaPicture::unwritableFolderFails()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/a.png"));
    // Writing below a folder that does not exist must throw, and the message must hold the full
    // path; QFAIL catches the case where nothing is thrown.
    try {
        DrawFormulaPicture(path, workedExample());
        QFAIL("a file in a missing folder was written");
    } catch (const StormError &e) {
        QVERIFY2(e.message().contains(path), qPrintable(e.message()));
    }
    QVERIFY(!QFile::exists(path));
}

void TestFormulaPicture::overwritesAnExistingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.png"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The three bytes "old" are no image, so reading back an image of the rule's size shows the
    // file was replaced.
    f.write("old");
    f.close();
    QVERIFY(DrawFormulaPicture(path, workedExample()));
    QCOMPARE(QImage(path).size(), sizeByTheRule(workedExample()));
}

void TestFormulaPicture::dialogFileTypes()
{
    // Filters come in tag order 1 bmp, 2 jpg, 3 png and are joined with ";;" as Qt file dialogs
    // expect; tag 0, outside that range, falls back to the bitmap filter.
    QCOMPARE(saveDialogFilters(), (QStringList{QStringLiteral("位图文件 (*.bmp)"), QStringLiteral("JPG文件 (*.jpg)"),
                                               QStringLiteral("PNG文件 (*.png)")}));
    QCOMPARE(saveDialogFilter(), QStringLiteral("位图文件 (*.bmp);;JPG文件 (*.jpg);;PNG文件 (*.png)"));
    QCOMPARE(filterForTag(1), QStringLiteral("位图文件 (*.bmp)"));
    QCOMPARE(filterForTag(2), QStringLiteral("JPG文件 (*.jpg)"));
    QCOMPARE(filterForTag(3), QStringLiteral("PNG文件 (*.png)"));
    QCOMPARE(filterForTag(0), QStringLiteral("位图文件 (*.bmp)"));
}

void TestFormulaPicture::extensionOfFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("extension");
    // The extension comes from the "*.ext" mask, with or without a caption before it, and keeps
    // its leading dot.
    QTest::newRow("bmp") << "位图文件 (*.bmp)" << ".bmp";
    QTest::newRow("jpg") << "JPG文件 (*.jpg)" << ".jpg";
    QTest::newRow("png") << "PNG文件 (*.png)" << ".png";
    QTest::newRow("bare mask") << "*.png" << ".png";
}

void TestFormulaPicture::extensionOfFilter()
{
    QFETCH(QString, filter);
    QTEST(FormulaPicture::extensionOfFilter(filter), "extension");
}

void TestFormulaPicture::changeFileExt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("result");
    // The extension runs from the last dot of the file name: the "number in name" row shows a
    // decimal point in a formula-derived name taken as one, cutting "0.811lgP)" to "0.bmp"; a dot
    // only in a folder appends, and the same extension leaves the name unchanged.
    QTest::newRow("typed png, type bmp") << "/d/公式.png" << ".bmp" << "/d/公式.bmp";
    QTest::newRow("no extension") << "/d/暴雨强度公式(广东-广州-公式一)" << ".png" << "/d/暴雨强度公式(广东-广州-公式一).png";
    QTest::newRow("several dots") << "/d/a.b.jpg" << ".png" << "/d/a.b.png";
    QTest::newRow("dot in folder only") << "/d.x/a" << ".jpg" << "/d.x/a.jpg";
    QTest::newRow("same extension") << "a.jpg" << ".jpg" << "a.jpg";
    QTest::newRow("number in name") << "/d/q=2011(1+0.811lgP)" << ".bmp" << "/d/q=2011(1+0.bmp";
}

void TestFormulaPicture::changeFileExt()
{
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QTEST(FormulaPicture::changeFileExt(name, extension), "result");
}

void TestFormulaPicture::proposedFileName_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("name");
    // The proposed name joins province, city and formula name in one pattern and adds the
    // extension of the tag's filter.
    QTest::newRow("1 bmp") << 1 << "暴雨强度公式(广东-广州-公式一).bmp";
    QTest::newRow("2 jpg") << 2 << "暴雨强度公式(广东-广州-公式一).jpg";
    QTest::newRow("3 png") << 3 << "暴雨强度公式(广东-广州-公式一).png";
}

void TestFormulaPicture::proposedFileName()
{
    QFETCH(int, tag);
    QTEST(FormulaPicture::proposedFileName(QStringLiteral("广东"), QStringLiteral("广州"), QStringLiteral("公式一"), tag),
          "name");
}

// QTEST_MAIN creates an application object with GUI support, which fonts and QPainter drawing
// need.
QTEST_MAIN(TestFormulaPicture)
#include "tst_formula_picture.moc"
