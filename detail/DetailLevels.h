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
// Joining at manhole k (between segment k−1 and segment k):
// - 管顶平接 (crown to crown): the downstream segment's crown equals the upstream segment's
//   crown, so a larger section starts lower by the growth of its height; never above the
//   upstream segment's downstream invert.
// - 水面平接 (water to water): the water surfaces meet. Pipes are sized full and ditches by
//   their effective water depth, so the water depth is the section height here.
// Then the segment is lowered as a whole (a drop, 跌水, at its upstream manhole) until the
// cover at both of its ends is at least the minimum. An open ditch needs no cover; its top
// only stays at or below the ground. The first segment starts where the inputs put it;
// a cover below the minimum there is reported as a note, not changed.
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

    double crownUp() const { return invertUp + height; }
    double crownDown() const { return invertDown + height; }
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

// The levels of the chain. Refuses (ok false, no segment filled) ground levels missing or
// not numbers, a count of ground levels other than n+1, an unknown joining rule, a start value or minimum cover that
// is no number or negative, a first invert above the ground at manhole 1 or a first crown
// above it, and a segment without a section height (not yet calculated).
ChainLevels ComputeChainLevels(const DetailCalcList &list, const ChainLevelInputs &inputs);

// ---- the level lines of a data file or a levels file ------------------------------------
// 地面标高=<the ground levels joined by |>
// 起点管内底标高=<level>   or   起点埋深=<depth>
// 最小覆土=<m>
// 衔接方式=管顶平接 | 水面平接

// The four lines.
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
