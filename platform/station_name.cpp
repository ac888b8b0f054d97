/*
 * Builds "user@host" from the effective user's passwd name and the host name; with no passwd entry
 * it is "@host".
 */
#include "station_name.h"

#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace lk {

QString stationName() {
    QString user;
    if (const passwd* pw = ::getpwuid(::geteuid())) user = QString::fromLocal8Bit(pw->pw_name);
    return user + QLatin1Char('@') + QSysInfo::machineHostName();
}

}  // namespace lk
