#pragma once
// The profile drawing (纵断面图) of a chain with levels: the ground line, the crown and the
// invert of every segment, the manholes with their numbers, and under the drawing the usual
// table band with ground levels, invert levels, burial depths, sections, slopes and
// lengths.
//
// One geometry record, in millimetres on an A3 landscape sheet with y growing downwards,
// feeds both outputs: PaintProfile draws it onto a painter (a PDF, the window), ProfileSvg
// writes it as SVG text. Colours: ground green, crown red, invert blue, the rest black.
//
// Scales are the usual ones: horizontally 1:500, 1:1000, 1:2000, 1:5000, 1:10000, …,
// vertically 1:50, 1:100, 1:200, 1:500, …: the largest of each series at which the chain
// fits the drawing. The top line of an open ditch is the ground (it is dug from the ground,
// nothing covers it); a pipe or covered ditch shows its crown.
#include "detail/DetailCalcData.h"
#include "detail/DetailLevels.h"

#include <QColor>
#include <QLineF>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QFont;
class QPainter;

struct ProfileText {
    enum class Anchor { Start, Middle, End };
    QPointF at;          // the start of the baseline (for Anchor::Start)
    QString text;
    double size = 3;     // letter height, mm
    Anchor anchor = Anchor::Start;
    bool vertical = false; // read from bottom to top (rotated by −90°)
};

struct ProfileGeometry {
    QSizeF page;                 // 420 × 297
    QRectF plot;                 // the drawing above the band
    QRectF band;                 // the table band
    QPolygonF ground;            // through the ground level of every manhole
    QPolygonF crown;             // two points per segment: upstream and downstream end
    QPolygonF invert;            // the same for the invert
    QList<QRectF> manholes;      // from the ground down to the lowest invert there
    QList<QLineF> lines;         // the frame and the band's lines
    QList<ProfileText> texts;
    // Page coordinates of a chainage (m from manhole 1) and of a level (m).
    double left = 0, perMetreX = 1; // x = left + chainage × perMetreX
    double top = 0, topLevel = 0, perMetreY = 1; // y = top + (topLevel − level) × perMetreY
    double horizontalScale = 0; // the denominator of 1:n
    double verticalScale = 0;
    double x(double chainage) const { return left + chainage * perMetreX; }
    double y(double level) const { return top + (topLevel - level) * perMetreY; }
};

// A row of the band under the profile: its title and height on the sheet, mm.
struct ProfileBandRow {
    QString title;
    double height = 0;
};
// The band's rows from the top (ground, invert, depth, section, slope, length, manhole).
const QList<ProfileBandRow> &ProfileBandRows();
// A segment's section as the band and the plan write it: "DN300", a ditch's "0.40×0.25".
QString ProfileSectionText(const TDetailCalcData &segment);

QColor ProfileGroundColour();
QColor ProfileCrownColour();
QColor ProfileInvertColour();

// The geometry of a chain whose levels were computed (levels.ok, one entry per segment).
// Manholes are labelled 1, 2, … in a chain, by their names in a network.
ProfileGeometry BuildProfileGeometry(const DetailCalcList &list, const ChainLevels &levels);

// The geometry along one path of a network (list indices from a manhole to the outfall,
// PathToOutfall); `levels` holds one entry per segment of `list` (NetworkLevels).
ProfileGeometry BuildPathProfileGeometry(const DetailCalcList &list, const ChainLevels &levels, const QList<int> &path);

// The denominator of the usual scale for a drawing that needs at least 1:`needed`: the first
// of 1, 2, 5 × 10^k not below `needed` nor below `least` (itself one of them).
double UsualScale(double needed, double least);

// Text as XML character data or attribute value: &, <, >, " and ' escaped, and every
// character XML cannot hold (control characters other than tab and line ends, lone
// surrogates, U+FFFE and U+FFFF) replaced by U+FFFD.
QString XmlEscaped(const QString &text);

// Draws the geometry with its texts in `font` (its family; the size is the geometry's); the
// painter's units must be millimetres of the sheet.
void PaintProfile(QPainter &painter, const ProfileGeometry &geometry, const QFont &font);

// The geometry as an SVG document (units mm, viewBox 0 0 420 297), well-formed whatever the
// texts hold (XmlEscaped). The three lines are the
// polylines with ids "ground", "crown" and "invert"; manholes are rects of class "manhole".
QString ProfileSvg(const ProfileGeometry &geometry);
