#pragma once
// Levels along the chain: the invert level (管内底标高), burial depth (埋深) and cover (覆土)
// at both ends of every segment, from the ground levels at the manholes, the level or
// depth at the first manhole, the minimum cover and the way segments join at a manhole.
//
// The chain's manholes are numbered like its segments: segment r (from 1) runs from manhole r
// to manhole r+1, so a chain of n segments has n+1 manholes. Levels are optional: a chain
// without them is calculated and saved as before.
//
// Section height h of a segment: the calculation diameter D_内径mm / 1000 (the nominal
// D_管径mm when that is 0) for a pipe, the water depth D_沟深度_m for a ditch. The crown
// (管顶, the top of the section) lies h above the invert. Burial depth = ground − invert,
// cover = ground − crown. Fall over a segment = slope‰ × length / 1000.
//
// Water depth y of a segment at its design flow D_设计流量_ls: the part-full depth that
// Manning's formula gives for that flow in the sized section, found from the ratio of the
// design flow to the capacity D_排水能力_ls at the section height (roughness and slope cancel
// out of the ratio). A pipe is a circle of the calculation diameter, a ditch its rectangle
// or trapezoid (a covered ditch by the calculation's own rule for covered ditches). A flow
// at or above the capacity fills the section (y = h); no flow gives y = 0.
//
// Joining at manhole k (between segment k−1 and segment k):
// - 管顶平接 (crown to crown): the downstream segment's crown equals the upstream segment's
//   crown, so a larger section starts lower by the growth of its height;
// - 水面平接 (water to water): the water surfaces (invert + y) at the design flows meet;
// under both rules never above the upstream segment's downstream invert.
// Then the segment is lowered as a whole (a drop, 跌水, at its upstream manhole) until the
// cover at both of its ends is at least the minimum. An open ditch has no cover: its top is
// the ground, and its water surface stays at least the freeboard (明渠超高, 0.2 m) below the
// ground at both ends. The first segment starts where the inputs put it; a cover below the
// minimum there is reported as a note, not changed.
//
// Manholes and their ground levels belong to the segments: manhole 1 is the start of the
// chain, manhole r+1 the downstream end of segment r. Inserting a segment before row r adds
// its downstream manhole (r+1) without a ground level, deleting segment r removes its
// downstream manhole, and moving a segment carries its downstream manhole with it (see
// ShiftLevelsFor*).
//
// Physical ranges of the inputs: levels (ground, start invert) −500 … 9000 m, the start depth
// and the minimum cover 0 … 100 m; a segment's length 0 … 100000 m. Values outside are
// refused, naming the field and manhole (or segment).
#include "detail/DetailCalcData.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

enum class ManholeJoin {
    CrownToCrown, // "管顶平接"
    WaterToWater, // "水面平接"
};

// The level inputs of one chain, as the user wrote them (texts, checked when computing).
struct ChainLevelInputs {
    enum class Start {
        Invert, // startValue is the invert level at manhole 1 (起点管内底标高)
        Depth,  // startValue is the burial depth at manhole 1 (起点埋深)
    };
    QStringList groundLevels; // 地面标高 at manholes 1 .. n+1; a blank text is a missing level
    Start startKind = Start::Depth;
    QString startValue;
    QString minCover = QStringLiteral("0.7"); // 最小覆土, m
    ManholeJoin join = ManholeJoin::CrownToCrown;
    QString unknownJoin; // a joining rule read from a file that names neither rule; refused when computing
    // 明渠护面: the lining of the chain's open ditches (DetailLinings), whose maximum velocity
    // the findings check; empty: not named (the highest limit, concrete, is checked).
    QString lining;

    bool operator==(const ChainLevelInputs &other) const = default;
};

// The levels of one segment, in metres.
struct SegmentLevels {
    double height = 0;      // section height h
    double fall = 0;        // slope‰ × length / 1000
    double groundUp = 0;    // ground level at the upstream manhole
    double groundDown = 0;  // ground level at the downstream manhole
    double invertUp = 0;    // 管内底标高 at the upstream end
    double invertDown = 0;  // invertUp − fall
    double depthUp = 0;     // 埋深: groundUp − invertUp
    double depthDown = 0;   // groundDown − invertDown
    double coverUp = 0;     // 覆土: groundUp − (invertUp + h)
    double coverDown = 0;   // groundDown − (invertDown + h)
    double step = 0;        // at the upstream manhole: the upstream segment's downstream invert − invertUp (0 for the first)
    double drop = 0;        // the share of `step` that the minimum cover asks for beyond the joining rule (跌水)
    double water = 0;       // water depth y at the design flow
    bool open = false;      // an open ditch (its top is the ground; freeboard instead of cover)

    double crownUp() const { return invertUp + height; }
    double crownDown() const { return invertDown + height; }
    double waterUp() const { return invertUp + water; }     // water surface at the upstream end
    double waterDown() const { return invertDown + water; } // and at the downstream end
    double freeboardUp() const { return groundUp - waterUp(); }     // 超高 of an open ditch
    double freeboardDown() const { return groundDown - waterDown(); }
};

struct ChainLevels {
    bool ok = false;       // false: `message` names the manhole or segment, `segments` is empty
    QString message;       // "出错：…" text without the prefix
    QStringList notes;     // covers below the minimum that the inputs fix (first segment)
    QList<SegmentLevels> segments;
};

// "管顶平接" / "水面平接".
QString ManholeJoinText(ManholeJoin join);
// The join named by a text (blank: 管顶平接); nullopt for any other text.
std::optional<ManholeJoin> ManholeJoinFromText(const QString &text);

// "检查井k" (k from 1).
QString ManholeName(int k);

// The physical ranges of the level inputs, m.
constexpr double kLowestLevel = -500;
constexpr double kHighestLevel = 9000;
constexpr double kGreatestDepth = 100; // start depth and minimum cover: 0 … 100
constexpr double kLongestSegment = 100000; // a segment's length, for levels and the drawing
// The freeboard of an open ditch (明渠超高): its water surface at least this far below the ground.
constexpr double kOpenDitchFreeboard = 0.2;

// The section height h of a sized segment (m); 0 when it has not been sized.
double SectionHeight(const TDetailCalcData &segment);
// The water depth y at the segment's design flow (see above); nullopt when the segment has no
// capacity to compare the design flow with (not calculated).
std::optional<double> WaterDepthAtDesignFlow(const TDetailCalcData &segment);

// The level inputs after a change of the segment list (see above); inputs without ground
// levels stay as they are. `segmentsBefore` is the list's size before the change.
void ShiftLevelsForInsert(ChainLevelInputs &inputs, int segmentsBefore, int row);
void ShiftLevelsForAppend(ChainLevelInputs &inputs, int segmentsBefore);
void ShiftLevelsForRemove(ChainLevelInputs &inputs, int segmentsBefore, int row);
// Segments of rows `row` and `row + 1` swapped.
void ShiftLevelsForSwap(ChainLevelInputs &inputs, int segmentsBefore, int row);

// The levels of the chain. Refuses (ok false, no segment filled) ground levels missing or
// not numbers, a count of ground levels other than n+1, an unknown joining rule, a start value or minimum cover that
// is no number or outside its range, a first invert above the ground at manhole 1 or a first crown
// above it, a segment without a section height (not yet calculated), and under 水面平接 a
// segment whose water depth is not known.
ChainLevels ComputeChainLevels(const DetailCalcList &list, const ChainLevelInputs &inputs);

// ---- the level lines of a data file or a levels file ------------------------------------
// 地面标高=<the ground levels joined by |>
// 起点管内底标高=<level>   or   起点埋深=<depth>
// 最小覆土=<m>
// 衔接方式=管顶平接 | 水面平接
// 明渠护面=<lining>            (only when a lining is named)

// The four lines, and the lining line when a lining is named.
QStringList ChainLevelLines(const ChainLevelInputs &inputs);
// The inputs read from key=value lines (the first line of each name counts, names ignore
// case, other lines are ignored). nullopt when no ground levels line is there. A joining
// rule that is neither is kept in unknownJoin (and written back as it is).
std::optional<ChainLevelInputs> ParseChainLevelLines(const QStringList &lines);
// A levels file: byte-order mark aware; without one plain UTF-8 when the bytes are valid
// UTF-8, else GBK. Throws StormError when it cannot
// be read or holds no ground levels line.
ChainLevelInputs LoadChainLevels(const QString &path);

// The table printed after the segment grid: a header line and one line per segment,
// fields separated by tabs; levels with 3 decimals, depths, covers and drops with 2.
QStringList ChainLevelsTable(const ChainLevels &levels);
