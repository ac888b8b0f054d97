#pragma once
// The settings the program remembers between runs when the user asks it to,
// kept in a Qt settings file (for the user, organisation "Velmora",
// application "Larkspan", under ~/.config). No widgets and no window here:
// every front end reads the same settings through this module.

#include "carton_number.h"
#include "color_ref.h"
#include "settings_location.h"

#include <QString>

// Everything that is remembered. A default-constructed value holds the main
// window's start-up defaults.
struct SavedSettings {
    // The "更多设置" dialog.
    CartonNumberFormat format;  // how the carton number is written
    double offsetXmm = 0;       // calibration: sheets move right by this many millimetres (-20 to 20)
    double offsetYmm = 0;       // calibration: sheets move down by this many millimetres (-20 to 20)
    bool remember = false;      // the settings are saved and restored at the next start

    // The number's font, colour and direction.
    QString fontFace;            // empty: the desktop's own face
    int fontSize = 50;           // cell height in preview pixels, an even number from 10 to 300
    lk::ColorRef fontColor = 0;  // 0x00BBGGRR
    int textDirection = 0;       // 0: upright ("文字竖排"), 1: turned ("文字横排")

    // The range and the layout of the sheets.
    int firstNumber = 1;     // 1 to 999999 (the lists hold 1 to 1000; more is typed)
    int lastNumber = 10;     // 1 to 999999
    int labelsPerSheet = 1;  // 1 or 2

    // The number rectangle's top-left corner in preview pixels, inside the
    // 470 by 665 preview area.
    int numberLeft = 235;
    int numberTop = 332;

    // The folders the last import and the last PDF file were in; empty when
    // there was none. An absolute path.
    QString importFolder;
    QString pdfFolder;

    bool operator==(const SavedSettings&) const = default;
};

enum class SavedSettingsStatus {
    NotFound,    // no settings file: nothing was read
    Found,       // the file was read
    Unreadable,  // the file is corrupt or cannot be read: nothing was taken from it
};

// Fills `settings` from the settings file at `path`. Each value the file
// lacks or holds out of its range (see SavedSettings) keeps the value
// `settings` came with, and so does everything when the file is not found or
// unreadable. A file that does not carry the switch is taken as corrupt:
// every file this module writes carries it. The face is not checked against
// the installed fonts.
SavedSettingsStatus readSavedSettings(const QString& path, SavedSettings& settings);

// Writes every value to the file at `path`, replacing the whole file at
// once: false when it could not be written, and then the earlier file is
// left as it was. A file that is corrupt is replaced.
bool writeSavedSettings(const QString& path, const SavedSettings& settings);

// Removes every saved value apart from the switch, which is saved off.
// False when the file could not be written.
bool clearSavedSettings(const QString& path);

// The user's messages for a settings file that cannot be read or written.
QString unreadableSettingsMessage(const QString& path);
QString unwritableSettingsMessage(const QString& path);

// The same for this user's settings file (savedSettingsPath(), from the
// platform), as the window and larkspan-print --settings use it.
inline SavedSettingsStatus readSavedSettings(SavedSettings& settings) {
    return readSavedSettings(savedSettingsPath(), settings);
}
inline bool writeSavedSettings(const SavedSettings& settings) {
    return writeSavedSettings(savedSettingsPath(), settings);
}
inline bool clearSavedSettings() { return clearSavedSettings(savedSettingsPath()); }
inline QString unreadableSettingsMessage() { return unreadableSettingsMessage(savedSettingsPath()); }
inline QString unwritableSettingsMessage() { return unwritableSettingsMessage(savedSettingsPath()); }
