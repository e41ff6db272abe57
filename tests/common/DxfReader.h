#pragma once
// Reads a DXF file with an independent reader, ezdxf of Debian's python3-ezdxf
// (tests/data/dxf/read_dxf.py): the version, code page, layers, text styles and every
// model-space entity as JSON. Empty (with a warning naming ezdxf's complaint) when it cannot.
#include <QJsonObject>
#include <QList>
#include <QString>

namespace TestDxf {

QJsonObject read(const QString &path);

// The entities of one layer and type ("LINE", "TEXT", …), in the file's order.
QList<QJsonObject> entities(const QJsonObject &dxf, const QString &layer, const QString &type);

} // namespace TestDxf
