#pragma once
// The profile drawing (纵断面图) of a chain with levels: the ground line, the crown and the
// invert of every segment, the manholes with their numbers, and under the drawing the usual
// table band with ground levels, invert levels, burial depths, sections, slopes and
// lengths.
//
// One geometry record, in millimetres on an A3 landscape sheet with y growing downwards,
// feeds both outputs: PaintProfile draws it onto a painter (a PDF, the window), ProfileSvg
// writes it as SVG text. Colours: ground green, crown red, invert blue, the rest black.
#include "detail/DetailCalcData.h"
#include "detail/DetailLevels.h"

#include <QColor>
#include <QLineF>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QSizeF>
#include <QString>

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
    double x(double chainage) const { return left + chainage * perMetreX; }
    double y(double level) const { return top + (topLevel - level) * perMetreY; }
};

QColor ProfileGroundColour();
QColor ProfileCrownColour();
QColor ProfileInvertColour();

// The geometry of a chain whose levels were computed (levels.ok, one entry per segment).
ProfileGeometry BuildProfileGeometry(const DetailCalcList &list, const ChainLevels &levels);

// Draws the geometry; the painter's units must be millimetres of the sheet.
void PaintProfile(QPainter &painter, const ProfileGeometry &geometry);

// The geometry as an SVG document (units mm, viewBox 0 0 420 297). The three lines are the
// polylines with ids "ground", "crown" and "invert"; manholes are rects of class "manhole".
QString ProfileSvg(const ProfileGeometry &geometry);
