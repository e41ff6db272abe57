#pragma once
// The data file of the outdoor detailed calculation: the segment table with the main-window
// inputs it depends on, as GBK text with CR LF line ends.
//
// Writing always gives version 1.30: a header line, eight key=value lines (province, city,
// default return period, t1, default material, inner-diameter option, default slope,
// segment count) and one line "j=<28 fields joined by |>" per segment. Reading accepts
// 1.30, 1.20 (24 fields, no branch), and the column-wise 1.10 and 1.00 (no additional
// flow); older versions are converted step by step to 1.30 before reading.
//
// A chain with levels is written as version 1.40: the lines of 1.30 with "版本号1.40",
// followed by the level lines of ChainLevelLines (DetailLevels.h). A chain without levels
// is still written as 1.30.
//
// A table whose segments carry manhole names (a network) is written as version 1.50: the
// lines of 1.40 (with levels) or 1.30 (without), the header naming both "版本号1.50" and the
// older layout it holds ("兼容版本号1.40" or "兼容版本号1.30"), followed by the network lines:
//   管网计算方法=流量叠加 | 面积叠加
//   管径不小于上游=-1 | 0
//   井段1=起点井|终点井   … one line per segment
//   检查井数=M
//   检查井1=井号|地面标高|X|Y   … one line per manhole, an empty field for a value not given
// A program that knows only 1.30 or 1.40 finds the layout it reads in the header and the
// segment lines where it looks for them; it passes over the network lines.
#include "detail/DetailCalcData.h"
#include "detail/DetailLevels.h"
#include "detail/NetworkTables.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

// The main-window inputs saved with the table and restored on loading. When saving, the
// texts are the fields' texts as they stand. When loading, the numbers come back as the
// window shows them: return period and t1 with 2 decimals, slope with 3.
struct DetailFileSettings {
    QString province;      // "省": CurProvince (restore only if the province list has it)
    QString city;          // "市": CurCity (restore only if the city list has it)
    QString repeatYear;    // "重现期": EditRepeatYear, years
    QString stormTime;     // "地面集水时间t1": EditStormTime, min
    QString pipeMaterial;  // "默认管道材质": cbb_Pipe's item (select only if the list has it)
    bool calcByInner = false; // "按内径计算": chk_CalcByInner
    QString defaultSlope;  // "默认坡度": EditHengGuanPoDu, ‰

    bool operator==(const DetailFileSettings &other) const = default;
};

// What a data file holds. The caller empties its table, restores `settings` (when
// present), takes `segments` as its new list, redisplays, sets the recalculation flag,
// recalculates and shows DetailFileMessages::loaded().
struct DetailFileContent {
    QString version;                            // "1.50", "1.40", "1.30", "1.20", "1.10", "1.00"; empty when unknown
    std::optional<DetailFileSettings> settings; // absent for a file of an unknown version
    DetailCalcList segments;                    // empty for a file of an unknown version
    std::optional<ChainLevelInputs> levels;     // the level lines of a 1.40 or 1.50 file, when it has them
    std::optional<NetworkInputs> network;       // the network lines of a 1.50 file (the names go into `segments`)
};

// The outcome of LoadDetailData.
struct DetailFileLoad {
    // False: line 1 does not name a detailed-calculation file. Show
    // DetailFileMessages::notDetailFile() titled "错误" and keep the table as it is.
    bool isDetailFile = false;
    DetailFileContent content;
};

// The segment text of a record: the 28 fields in file order, numbers in general form
// ("1E-6" below 0.00001), texts as they are. A text that could not be read back as it is
// (it holds "|" or begins with a double quote) is written as a quoted field.
QString DetailDataToText(const TDetailCalcData &d);

// Reads a segment text of 28 fields (or of 24, the version 1.20 layout, when
// `fieldCount` is 24: the branch fields then stay 0). Throws StormError naming the field
// that is no number or the count of fields found.
TDetailCalcData DetailDataFromText(const QString &text, int fieldCount = 28);

// The lines of a version 1.30 file.
QStringList DetailDataFileLines(const DetailFileSettings &settings, const DetailCalcList &list);

// The lines of a version 1.40 file: those of 1.30 with "版本号1.40", then the level lines.
QStringList DetailDataFileLines(const DetailFileSettings &settings, const DetailCalcList &list,
                                const ChainLevelInputs &levels);

// The lines of the file SaveDetailData writes: 1.50 when the segments carry manhole names
// (hasManholeNames; `network` gives the manhole table and the settings, the defaults of
// NetworkInputs when absent), else 1.40 with levels, else 1.30 — byte for byte the file of
// a program that knows no networks. Throws StormError naming the segment or the manhole
// whose name holds a control character.
QStringList DetailDataFileLines(const DetailFileSettings &settings, const DetailCalcList &list,
                                const std::optional<ChainLevelInputs> &levels,
                                const std::optional<NetworkInputs> &network);

// The network lines of a 1.50 file (those after the 1.30 or 1.40 lines).
QStringList NetworkDataLines(const DetailCalcList &list, const NetworkInputs &network);

// Writes the file of DetailDataFileLines above (1.50, 1.40 or 1.30).
void SaveDetailData(const QString &path, const DetailFileSettings &settings, const DetailCalcList &list,
                    const std::optional<ChainLevelInputs> &levels,
                    const std::optional<NetworkInputs> &network = std::nullopt);

// "另存为1.30格式": writes the 1.30 file, which has no place for levels nor for a network.
// Returns the notice naming what was left out (DetailFileMessages::levelsLeftOut(), then
// DetailFileMessages::networkLeftOut() for a table with manhole names), empty when nothing was.
QString SaveDetailDataAs130(const QString &path, const DetailFileSettings &settings, const DetailCalcList &list,
                            const std::optional<ChainLevelInputs> &levels);

// Writes the version 1.30 file (1.50 for a table with manhole names, the network settings
// their defaults) (GBK, CR LF, atomically). Throws StormError with
// DetailFileMessages::nothingToSave() for an empty list (the window checks first and shows
// it as a notice), or naming the file when it cannot be written.
void SaveDetailData(const QString &path, const DetailFileSettings &settings, const DetailCalcList &list);

// Reads any version from lines (the first line included). Throws StormError naming the
// line for a cut-short file, a missing key, a value that is no number or a wrong count of
// fields or list items. Never touches anything outside its result.
DetailFileLoad ParseDetailData(const QStringList &lines);

// Reads the file (byte-order mark aware, GBK without one) and parses it. Throws StormError
// when the file cannot be read or is damaged as above; the caller's table is then unchanged.
DetailFileLoad LoadDetailData(const QString &path);

// "室外详算数据" + yyyymmdd + ".txt", the name proposed in the save dialog.
QString ProposedDetailFileName(const QDate &date);
// The chosen name with its extension replaced by (or extended with) ".txt".
QString ForceTxtExtension(const QString &path);

namespace DetailFileMessages {
QString nothingToSave();     // "没有数据可以保存！" (提示)
QString loadQuestion();      // "载入数据会使现有的数据丢失，继续吗？" (询问)
QString notDetailFile();     // "该文件不是室外详细计算数据文件！！" (错误)
QString loaded();            // "计算数据载入成功！" (提示)
QString levelsLeftOut();     // what a 1.30 file leaves out of a chain with levels (提示)
QString networkLeftOut();    // what a 1.30 file leaves out of a network (提示)
// A file naming a city the catalogue gives per zone, no zone chosen (提示): "数据文件“…”没有
// 载入：广东-广州的暴雨强度公式按分区给出，没有选择分区。"
QString notLoadedWithoutZone(const QString &path, const QString &province, const QString &city);
} // namespace DetailFileMessages
