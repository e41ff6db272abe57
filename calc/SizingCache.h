#pragma once
// What the sizing reads from the catalogue and the user pipes file, kept between
// calculations: the catalogue cannot change while it is open, and the user pipes file is
// read again only when it has changed on disk.
#include "hydraulics/PipeCatalogue.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>

class CatalogueDb;

class SizingCache {
public:
    // Forgets everything (the catalogue was opened again).
    void reset();

    // LoadPipeMaterial, read once per name while the user pipes file stays the same.
    PipeMaterial material(CatalogueDb &db, const QString &userPipesFile, const QString &name);

    // FindRiser over the table Table_G held in memory: the first row of the type, in the
    // order of "ORDER BY flow", whose flow reaches the flow written with two decimals.
    Riser riser(CatalogueDb &db, const QString &pipeType, double flowLs);

private:
    struct RiserRow {
        QString text;
        double flow = 0;
    };
    struct FileStamp {
        bool exists = false;
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const FileStamp &o) const
        {
            return exists == o.exists && size == o.size && modified == o.modified;
        }
    };
    static FileStamp stampOf(const QString &path);

    QHash<QString, PipeMaterial> m_materials;
    QString m_materialsFile;
    FileStamp m_materialsStamp;
    bool m_risersLoaded = false;
    QHash<QString, QVector<RiserRow>> m_risers; // by pipe type, sorted by flow (stable)
};
