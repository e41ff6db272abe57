#include "tests/common/DxfReader.h"

#include "tests/common/TestPaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtGlobal>

namespace TestDxf {

QJsonObject read(const QString &path)
{
    QProcess python;
    // Debian's ezdxf belongs to the system's python, not to one that comes first on PATH.
    python.start(QStringLiteral("/usr/bin/python3"), {TestPaths::testData(QStringLiteral("dxf/read_dxf.py")), path});
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        qWarning("ezdxf could not read the drawing: %s", python.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

QList<QJsonObject> entities(const QJsonObject &dxf, const QString &layer, const QString &type)
{
    QList<QJsonObject> out;
    for (const QJsonValue &v : dxf.value(QStringLiteral("entities")).toArray()) {
        const QJsonObject e = v.toObject();
        if (e.value(QStringLiteral("layer")).toString() == layer && e.value(QStringLiteral("type")).toString() == type)
            out << e;
    }
    return out;
}

} // namespace TestDxf
