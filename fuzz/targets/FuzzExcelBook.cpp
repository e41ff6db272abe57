// Filling the workbook template with the texts of the segment grid, any texts: the book is
// a zip whose every XML part is well-formed, and every number cell holds a finite number.
// An input starting with byte 1 instead damages the template itself (pairs of a two-byte
// offset and a byte to XOR in): the build then gives a book or a StormError, never a crash.
//
// Input layout otherwise: UTF-8 lines; the first is the heading "province\tcity\tmaterial\t
// return period\tformula", every further line a grid row of tab-separated cells.
#include "fuzz/targets/FuzzSupport.h"
#include "fuzz/targets/FuzzTargets.h"

#include "detail/DetailRows.h"
#include "detail/ExcelExport.h"
#include "common/ZipArchive.h"
#include "common/StormError.h"

#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const QByteArray &bookTemplate()
{
    static const QByteArray bytes = DetailBookTemplate();
    return bytes;
}

void checkBook(const QByteArray &book)
{
    QList<ZipArchive::Entry> parts;
    try {
        parts = ZipArchive::unpack(book);
    } catch (const StormError &) {
        stormFuzzCheck(false, "the workbook is no readable zip");
    }
    static const QRegularExpression valuePattern(QStringLiteral("<v>([^<]*)</v>"));
    // The last part of each name that passed, byte for byte: most parts of every book are
    // the template's own and need reading once.
    static QHash<QString, QByteArray> passed;
    for (const ZipArchive::Entry &part : parts) {
        if (!part.name.endsWith(QLatin1String(".xml")) && !part.name.endsWith(QLatin1String(".rels")))
            continue;
        const auto known = passed.constFind(part.name);
        if (known != passed.cend() && *known == part.data)
            continue;
        QXmlStreamReader xml(part.data);
        while (!xml.atEnd())
            xml.readNext();
        stormFuzzCheck(!xml.hasError(), "a part of the workbook is no well-formed XML");
        if (part.name == QLatin1String("xl/worksheets/sheet1.xml")) {
            const QString sheet = QString::fromUtf8(part.data);
            for (auto it = valuePattern.globalMatch(sheet); it.hasNext();) {
                const QByteArray number = it.next().captured(1).toLatin1();
                char *end = nullptr;
                const double value = std::strtod(number.constData(), &end);
                stormFuzzCheck(!number.isEmpty() && end == number.constData() + number.size() && std::isfinite(value),
                               "a number cell of the workbook holds no finite number");
            }
        }
        passed.insert(part.name, part.data);
    }
}

} // namespace

int stormFuzzExcelBook(const uint8_t *data, size_t size)
{
    if (size > 0 && data[0] == 1) {
        QByteArray damaged = bookTemplate();
        FuzzSupport::Reader reader(data + 1, size - 1);
        while (reader.remaining() >= 3 && !damaged.isEmpty()) {
            const int offset = (reader.byte() << 8 | reader.byte()) % int(damaged.size());
            damaged[offset] = char(damaged[offset] ^ reader.byte());
        }
        DetailBookPlan plan;
        plan.rows = {QStringList(20, QStringLiteral("h")), QStringList(20, QStringLiteral("1"))};
        try {
            (void)BuildDetailBook(plan, damaged);
        } catch (const StormError &) {
        }
        return 0;
    }

    const QStringList lines = FuzzSupport::text(data, size).split(QLatin1Char('\n'));
    const QStringList head = lines.value(0).split(QLatin1Char('\t'));
    DetailBookHeading heading;
    heading.province = head.value(0);
    heading.city = head.value(1);
    heading.material = head.value(2);
    heading.returnPeriod = head.value(3).toDouble();
    heading.formulaDisplay = head.value(4);

    DetailGridTexts grid;
    grid.setRowCount(int(std::clamp<qsizetype>(lines.size() - 1, 1, 200)));
    for (qsizetype r = 1; r < lines.size() && r <= 200; ++r) {
        const QStringList cells = lines.at(r).split(QLatin1Char('\t'));
        for (qsizetype c = 0; c < cells.size() && c < 24; ++c)
            grid.setCell(int(r - 1), int(c), cells.at(c));
    }
    const DetailBookPlan plan = PlanDetailBook(grid, heading);
    if (!plan.notice.isEmpty()) {
        stormFuzzCheck(plan.notice == DetailBookMessages::noResults() || plan.notice == DetailBookMessages::notCalculated(),
                       "an export refused with an unknown notice");
        return 0;
    }
    QByteArray book;
    try {
        book = BuildDetailBook(plan, bookTemplate());
    } catch (const StormError &) {
        stormFuzzCheck(false, "the undamaged template gave no workbook");
    }
    checkBook(book);
    return 0;
}
