#pragma once
// The one connection of a running program to its catalogue. It is opened once and shared
// (std::shared_ptr) by every calculation session: the main window's, the printer's, each
// tool window's and each command's. Sessions only read through it. When the program
// replaces its catalogue (the formula editor's reopen, an online update), the connection
// is reopened explicitly and every session over it drops what it had cached.
#include "catalogue/CatalogueDb.h"

#include <QString>

struct OpenCatalogueResult {
    enum class Status { Ok, MissingFile, ConnectFailed, WrongVersion };
    Status status = Status::Ok;
    QString message; // MissingFile: "程序文件损坏，请重新下载新程序文件！"; ConnectFailed: "出错：" + message
};

class CatalogueConnection {
public:
    CatalogueConnection();
    ~CatalogueConnection();
    CatalogueConnection(const CatalogueConnection &) = delete;
    CatalogueConnection &operator=(const CatalogueConnection &) = delete;

    // Connects to the file (closing what was open), checks the version and reads the update
    // date and the formula count (Catalogue::openCatalogue). The same call reopens it.
    OpenCatalogueResult open(const QString &catalogueFile);
    void close();
    bool isOpen() const;

    CatalogueDb &db() { return m_db; }
    QString file() const { return m_file; }
    QString formulaCount() const { return m_formulaCount; }
    QString updateDate() const { return m_updateDate; }

    // Rises with every open and close: a session compares it with the one it cached under.
    quint64 generation() const { return m_generation; }
    // How many times a catalogue file was opened through this connection, and through
    // every connection of the process.
    int openCount() const { return m_opens; }
    static int processOpenCount();

private:
    CatalogueDb m_db;
    QString m_file;
    QString m_formulaCount;
    QString m_updateDate;
    quint64 m_generation = 0;
    int m_opens = 0;
};
