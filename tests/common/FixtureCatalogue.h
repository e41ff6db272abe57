#pragma once
// A small encrypted catalogue built for one test from CSV texts (the format of
// resources/catalogue/README.md), in a temporary folder that goes away with the object.
#include "catalogue/Catalogue.h"

#include <QHash>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class FixtureCatalogue {
public:
    // csv maps file names ("storm.csv") to CSV texts. A table whose file is not given stays
    // empty, except options.csv, which defaults to defaultOptionsCsv(). Throws StormError
    // when a text is malformed.
    explicit FixtureCatalogue(const QHash<QString, QString> &csv = {},
                              const QString &password = Catalogue::cataloguePassword());

    // Built from the CSV files of a folder (for example tests/data/catalogue_min); files
    // that are missing there are treated as above.
    static std::unique_ptr<FixtureCatalogue> fromFolder(const QString &folder,
                                                        const QString &password = Catalogue::cataloguePassword());

    // Version "2.32" and the update date "2024/01/01".
    static QString defaultOptionsCsv();

    // The catalogue file and the temporary folder that holds it.
    QString path() const { return m_path; }
    QString dir() const { return m_dir->path(); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};
