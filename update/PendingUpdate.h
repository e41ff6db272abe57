#pragma once
// Finishes an update that could not move everything: pictures left in update\res of the
// program folder go into res, then the folder update goes with everything in it. Called
// once at start-up, before anything reads the pictures.
#include <QString>

namespace PendingUpdate {

// Copies every file under <programDir>/update/res into <programDir>/res (creating res and
// its sub-folders, replacing files of the same name) and deletes <programDir>/update.
// Nothing happens when update/res does not exist. Every failure is ignored: the program
// starts all the same. Symbolic links are neither followed nor copied.
void finish(const QString &programDir);

} // namespace PendingUpdate
