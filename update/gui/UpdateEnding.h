#pragma once
// What the online update asks of the main window when an installation must end the program.
// The question about unsaved work comes before anything of the current version is removed,
// so that "取消" there still leaves a working program; once the installation is done the
// window closes without asking a second time. A main window without such work need not
// implement it: it is then simply closed.
class QWidget;

class UpdateEnding {
public:
    virtual ~UpdateEnding() = default;
    // Asks about unsaved work (save, drop, or keep working); true when the program may end.
    virtual bool mayEndForUpdate() = 0;
    // Closes the window after the installation, without asking again.
    virtual void endForUpdate() = 0;
};

// The main window's answer (true for any window that does not implement UpdateEnding, and
// for none).
bool mayEndForUpdate(QWidget *mainWindow);
