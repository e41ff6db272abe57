// The data file of the detailed calculation, any version: it loads or is refused with
// StormError. A loaded file, saved as version 1.30, loads again to the same table, and
// saving that gives the same lines (numbers settle after one save).
#include "fuzz/targets/FuzzSupport.h"
#include "fuzz/targets/FuzzTargets.h"

#include "detail/DetailDataFile.h"
#include "common/StormError.h"
#include "common/TextFile.h"

int stormFuzzDetailData(const uint8_t *data, size_t size)
{
    const TextFile::Content content = TextFile::decode(FuzzSupport::bytes(data, size));
    DetailFileLoad load;
    try {
        load = ParseDetailData(content.lines);
    } catch (const StormError &e) {
        stormFuzzCheck(!e.message().isEmpty(), "a refused data file without a message");
        return 0;
    }
    if (!load.isDetailFile || !load.content.settings) {
        stormFuzzCheck(load.content.segments.isEmpty(), "an unknown file gave segments");
        return 0;
    }

    const QStringList saved = DetailDataFileLines(*load.content.settings, load.content.segments);
    DetailFileLoad again;
    try {
        again = ParseDetailData(saved);
    } catch (const StormError &) {
        stormFuzzCheck(false, "a saved data file cannot be loaded again");
    }
    stormFuzzCheck(again.isDetailFile && again.content.version == QStringLiteral("1.30") && again.content.settings,
                   "a saved data file is no version 1.30 file");
    stormFuzzCheck(again.content.segments.size() == load.content.segments.size(),
                   "a saved data file loads with another number of segments");
    for (qsizetype i = 0; i < again.content.segments.size(); ++i) {
        stormFuzzCheck(again.content.segments[i].D_管道材质 == load.content.segments[i].D_管道材质
                           && again.content.segments[i].D_管径前缀 == load.content.segments[i].D_管径前缀,
                       "a saved data file loads with other texts");
    }
    stormFuzzCheck(again.content.settings->province == load.content.settings->province
                       && again.content.settings->city == load.content.settings->city
                       && again.content.settings->pipeMaterial == load.content.settings->pipeMaterial
                       && again.content.settings->calcByInner == load.content.settings->calcByInner,
                   "a saved data file loads with other settings");
    stormFuzzCheck(DetailDataFileLines(*again.content.settings, again.content.segments) == saved,
                   "saving a loaded data file twice gives different files");
    return 0;
}
