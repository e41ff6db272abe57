#pragma once
// options.ini in DataDir, read and written through one owner. The file holds three parts,
// each belonging to one place of the program, under the section and key names it has always
// had:
//   inputs      - the last mode and the inputs of the main window, the chosen province, city
//                 and formula, the material and two menu options (StoredOptions: section
//                 "LASTDATA" and the keys 显示适用范围图示, 计算书滚动至末尾 of "OPTIONS"),
//                 written when the main window goes away and read once at start-up;
//   windowPlace - the main window's size and place (WindowPlacement::Stored: "OPTIONS"
//                 窗口左, 窗口上, 窗口宽, 窗口高, 窗口最大化), written with the inputs;
//   titleBlock  - the calculation book's title block (BookDocument::TitleBlock: section
//                 "BOOK"), written whenever the user edits it, read by printing, the PDF
//                 export and stormcalc-cli;
//   swmmEngine  - the SWMM engine the user chose for the model check ("OPTIONS"
//                 SWMM计算程序), written when the user chooses one.
// The file is read once, when the owner is made; each part is read from that copy and a
// write changes only the lines of its own part. save() replaces the file atomically in the
// encoding it was read with (a new file is GBK without a byte-order mark, CR LF line ends):
// the other parts, keys this version does not know and comments go back byte for byte.
#include "common/IniFile.h"

#include <QString>

struct StoredOptions;
namespace WindowPlacement {
struct Stored;
}
namespace BookDocument {
struct TitleBlock;
}

class OptionsFile {
public:
    // Reads the file; a missing, unreadable or damaged file reads as one without keys (every
    // part then has its absent-values).
    explicit OptionsFile(const QString &path);

    const QString &path() const { return m_ini.path(); }

    // The inputs: every key with its absent-value, a damaged key giving its own.
    StoredOptions inputs() const;
    // Writes every key of the inputs in the order the program has always written them
    // ("LASTDATA" first in a new file, "计算类型序号" last and only for a mode 1..4).
    void setInputs(const StoredOptions &inputs);

    // The window's last place; not valid unless all four numbers are there and the size is
    // positive.
    WindowPlacement::Stored windowPlace() const;
    // Writes the five keys of a valid place; an invalid one changes nothing.
    void setWindowPlace(const WindowPlacement::Stored &place);

    // Whether the user has been asked for the title block (the section holds the project).
    bool hasTitleBlock() const;
    // The stored project, designer, checker and reviewer; the date is today's unless one is
    // stored.
    BookDocument::TitleBlock titleBlock() const;
    // Writes project, designer, checker and reviewer, trimmed, and the date unless it is
    // empty or today's (a book printed tomorrow then carries tomorrow's date).
    void setTitleBlock(const BookDocument::TitleBlock &title);

    // The SWMM engine's path as the user chose it, trimmed; empty when none was chosen.
    QString swmmEngine() const;
    // Writes the path (trimmed); an empty one removes the key.
    void setSwmmEngine(const QString &path);

    // Replaces the file atomically with the document. Throws StormError naming the file when
    // it cannot be written; the file on disk then stays as it was.
    void save();

private:
    IniFile m_ini;
};
