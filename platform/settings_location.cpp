#include "settings_location.h"

#include <QStandardPaths>

QString savedSettingsPath() {
    // Where Qt keeps the user's settings of this organisation and application
    // (QSettings::NativeFormat, QSettings::UserScope). Asking a QSettings
    // object for its file name would read the file on the way, and Qt reports
    // a fault of the file only to the object that reads it first.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Velmora/Larkspan.conf");
}

QString ledgerSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Velmora/LarkspanLedger.conf");
}
