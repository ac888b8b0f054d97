#include "libreoffice_environment.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QSaveFile>

QStringList libreOfficeEnvironment(const QString& folder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), folder + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), folder + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    env.insert(QStringLiteral("TMPDIR"), folder + QStringLiteral("/tmp"));
    // Without a runtime folder, the desktop libraries LibreOffice loads keep
    // their sockets and settings under the cache folder above as well.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    return env.toStringList();
}

bool writeLibreOfficeProfile(const QString& profile) {
    // The settings LibreOffice keeps in a profile's user layer. Writer's
    // link update mode 0 is "never"; Calc's 1 is "never". Calc's recalculation
    // mode 0 is "always": a workbook's saved results are not trusted.
    static const char kSettings[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
        "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
        "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\">"
        "<prop oor:name=\"DisableMacrosExecution\" oor:op=\"fuse\"><value>true</value></prop></item>\n"
        "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\">"
        "<prop oor:name=\"MacroSecurityLevel\" oor:op=\"fuse\"><value>3</value></prop></item>\n"
        "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\">"
        "<prop oor:name=\"BlockUntrustedRefererLinks\" oor:op=\"fuse\"><value>true</value></prop></item>\n"
        "<item oor:path=\"/org.openoffice.Office.Writer/Content/Update\">"
        "<prop oor:name=\"Link\" oor:op=\"fuse\"><value>0</value></prop></item>\n"
        "<item oor:path=\"/org.openoffice.Office.Calc/Content/Update\">"
        "<prop oor:name=\"Link\" oor:op=\"fuse\"><value>1</value></prop></item>\n"
        "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\">"
        "<prop oor:name=\"OOXMLRecalcMode\" oor:op=\"fuse\"><value>0</value></prop></item>\n"
        "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\">"
        "<prop oor:name=\"ODFRecalcMode\" oor:op=\"fuse\"><value>0</value></prop></item>\n"
        "</oor:items>\n";
    const QString user = profile + QStringLiteral("/user");
    if (!QDir().mkpath(user)) return false;
    QSaveFile f(user + QStringLiteral("/registrymodifications.xcu"));
    return f.open(QIODevice::WriteOnly) && f.write(kSettings, sizeof kSettings - 1) == qint64(sizeof kSettings - 1) &&
           f.commit();
}
