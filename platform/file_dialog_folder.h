#pragma once
// Where a file dialog opens. A program started from the desktop's menu runs
// in a hidden folder of its own ($XDG_DATA_HOME/larkspan), which a person
// never means to open files from or save them to. Every dialog that asks for
// a file of the user's (the design, and later mark files and packing lists)
// opens where this says.

#include <QString>

namespace lk {

// The program's own data folder, where a start from the menu runs
// ($XDG_DATA_HOME/larkspan, by default ~/.local/share/larkspan).
QString programDataFolder();

// The folder to open: `lastFolder` (where the last file of that kind was)
// while it is an existing folder outside the program's data folder; else the
// user's documents folder when it exists; else the home folder.
QString fileDialogFolder(const QString& lastFolder);

}  // namespace lk
