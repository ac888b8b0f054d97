#pragma once
// Qt's own texts (the file, colour and print dialogs, the message-box
// buttons) in Simplified Chinese, whatever the system's language: every text
// of the program itself is Chinese, and its dialogs must not be the only
// English on the screen.

#include <QString>

class QTranslator;

namespace lk {

// Loads Qt's Simplified Chinese translation (qtbase_zh_CN.qm) from the folder,
// by default Qt's own translations folder, and installs it in the running
// application. Returns the installed translator, owned by the application,
// or nullptr when the file is missing or unreadable: Qt's texts then stay
// English and nothing else changes.
QTranslator* installQtTranslations(const QString& folder = QString());

}  // namespace lk
