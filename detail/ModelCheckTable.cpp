/*
 * Sorts the model check's findings onto the segment table. Each finding's text goes into `lines`.
 * It is then placed on a segment's capacity cell, or on the number cells of segments next to its
 * manhole, or, failing both, into the model list. segmentTexts reads back the distinct texts
 * placed on one segment.
 */
#include "detail/ModelCheckTable.h"

#include "detail/DetailFindings.h"

namespace ModelCheck {

QStringList TableFindings::segmentTexts(int segment) const
{
    QStringList out;
    // A text placed twice on one segment is listed once, at its first place, so the check's order
    // is kept.
    for (const TableFinding &c : cells)
        if (c.segment == segment && !out.contains(c.text))
            out << c.text;
    return out;
}

TableFindings PlaceOnTable(const QList<Finding> &findings, const SwmmExport::Network &network)
{
    TableFindings out;
    const SwmmExport::Ids ids = SwmmExport::IdsOf(network);
    const int links = static_cast<int>(network.links.size());
    for (const Finding &f : findings) {
        out.lines << f.text;
        bool placed = false;
        // A segment finding whose index lies outside the network's links stays unplaced and ends
        // in the model list.
        if (f.kind == Finding::Kind::Segment && f.index >= 0 && f.index < links) {
            out.cells << TableFinding{f.index, DetailFindings::kCapacityColumn, f.text};
            placed = true;
        } else if (f.kind == Finding::Kind::Manhole && f.index >= 0) {
            // The segment leaving the manhole; the outfall's: the segments reaching it.
            for (int k = 0; k < links && k < ids.linkUp.size(); ++k) {
                if (ids.linkUp.at(k) == f.index) {
                    out.cells << TableFinding{k, kNumberColumn, f.text};
                    placed = true;
                }
            }
            // Only a manhole that no segment leaves falls back to the segments reaching it; a
            // manhole index that matches neither leaves `placed` false, so its text goes to the
            // model.
            if (!placed) {
                for (int k = 0; k < links && k < ids.linkDown.size(); ++k) {
                    if (ids.linkDown.at(k) == f.index) {
                        out.cells << TableFinding{k, kNumberColumn, f.text};
                        placed = true;
                    }
                }
            }
        }
        if (!placed)
            out.model << f.text;
    }
    return out;
}

} // namespace ModelCheck
