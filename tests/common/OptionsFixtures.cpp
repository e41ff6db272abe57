/*
 * Test fixtures for options.ini: a GBK encoder for file text, two full input sets that differ in
 * every field, and a field-by-field comparison built on QCOMPARE.
 */
#include "tests/common/OptionsFixtures.h"

#include <QStringEncoder>
#include <QTest>

namespace OptionsFixtures {

QByteArray gbk(const QString &text)
{
    // Gives the bytes a GBK-encoded file would hold for that text.
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

StoredOptions sampleInputs()
{
    StoredOptions o;
    o.calcType = 3;
    o.showMainOnly = true;
    o.calcByInner = false;
    // Numbers are kept as the exact strings the file spells, such as "4.0", so a round trip that
    // reformats them fails the comparison.
    o.repeatYear = QStringLiteral("10");
    o.stormTime = QStringLiteral("15");
    o.flowK = QStringLiteral("1.5");
    o.flowArea = QStringLiteral("1200");
    o.runoffCoefficient = QStringLiteral("0.9");
    o.hengGuanPoDu = QStringLiteral("4.0");
    o.xuanDiaoGuanPoDu = QStringLiteral("6");
    o.pipeNum = QStringLiteral("2");
    o.gouKuan = QStringLiteral("0.6");
    o.gouCuCaoXiShu = QStringLiteral("0.017");
    o.pipeIndex = 9;
    o.province = QStringLiteral("江苏");
    o.city = QStringLiteral("南京");
    o.formulaIndex = 2;
    o.showAreaDefine = false;
    o.scrollBookToBottom = true;
    return o;
}

StoredOptions otherInputs()
{
    // Each of the 19 fields differs from sampleInputs(), so a save or load that loses or ignores
    // any single key shows up in compareInputs().
    StoredOptions o;
    o.calcType = 2;
    o.showMainOnly = false;
    o.calcByInner = true;
    o.repeatYear = QStringLiteral("5");
    o.stormTime = QStringLiteral("20");
    o.flowK = QStringLiteral("1.2");
    o.flowArea = QStringLiteral("800");
    o.runoffCoefficient = QStringLiteral("0.85");
    o.hengGuanPoDu = QStringLiteral("3.5");
    o.xuanDiaoGuanPoDu = QStringLiteral("5");
    o.pipeNum = QStringLiteral("3");
    o.gouKuan = QStringLiteral("0.5");
    o.gouCuCaoXiShu = QStringLiteral("0.014");
    o.pipeIndex = 4;
    o.province = QStringLiteral("浙江");
    o.city = QStringLiteral("杭州");
    o.formulaIndex = 1;
    o.showAreaDefine = true;
    o.scrollBookToBottom = false;
    return o;
}

void compareInputs(const StoredOptions &a, const StoredOptions &b)
{
    // QCOMPARE returns from this function at the first differing key, so keys after it in this
    // order go unchecked.
    QCOMPARE(a.calcType, b.calcType);
    QCOMPARE(a.showMainOnly, b.showMainOnly);
    QCOMPARE(a.calcByInner, b.calcByInner);
    QCOMPARE(a.repeatYear, b.repeatYear);
    QCOMPARE(a.stormTime, b.stormTime);
    QCOMPARE(a.flowK, b.flowK);
    QCOMPARE(a.flowArea, b.flowArea);
    QCOMPARE(a.runoffCoefficient, b.runoffCoefficient);
    QCOMPARE(a.hengGuanPoDu, b.hengGuanPoDu);
    QCOMPARE(a.xuanDiaoGuanPoDu, b.xuanDiaoGuanPoDu);
    QCOMPARE(a.pipeNum, b.pipeNum);
    QCOMPARE(a.gouKuan, b.gouKuan);
    QCOMPARE(a.gouCuCaoXiShu, b.gouCuCaoXiShu);
    QCOMPARE(a.pipeIndex, b.pipeIndex);
    QCOMPARE(a.province, b.province);
    QCOMPARE(a.city, b.city);
    QCOMPARE(a.formulaIndex, b.formulaIndex);
    QCOMPARE(a.showAreaDefine, b.showAreaDefine);
    QCOMPARE(a.scrollBookToBottom, b.scrollBookToBottom);
}

} // namespace OptionsFixtures
