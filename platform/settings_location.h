#pragma once
// Where the program's remembered settings live for this user: the file Qt
// uses for organisation "Velmora" and application "Larkspan" in the user's
// configuration folder (~/.config/Velmora/Larkspan.conf).

#include <QString>

QString savedSettingsPath();
