#include "default_face.h"

#include "font_description.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTextStream>

namespace lk {

QString defaultNumberFace(const QString& generalFamily) {
    const QString face = QFontInfo(QFont(generalFamily)).family();
    // The program's texts are Chinese, and so are the marks its users print.
    // A desktop face that cannot draw Chinese (a session started without a
    // Chinese locale) gives way to the Chinese face the program draws its own
    // texts with; a Chinese desktop keeps its own face.
    if (QFontDatabase::writingSystems(face).contains(QFontDatabase::SimplifiedChinese)) return face;
    const QString chinese = mapFaceName(QStringLiteral("微软雅黑"));
    return QFontDatabase::hasFamily(chinese) ? chinese : face;
}

namespace {

// The value of `key` in `section` of an INI-style settings file, exactly as
// written (no list or quote handling: font names stand as they are).
QString iniValue(const QString& path, const QString& section, const QString& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
    QTextStream in(&file);
    bool inSection = false;
    QString line;
    while (in.readLineInto(&line)) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line == QLatin1Char('[') + section + QLatin1Char(']');
            continue;
        }
        if (!inSection) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed() == key) return line.mid(eq + 1).trimmed();
    }
    return QString();
}

// The user's configuration folder, then the system's, as the XDG folders say.
QStringList configFolders(const QProcessEnvironment& env) {
    QString home = env.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (home.isEmpty()) home = env.value(QStringLiteral("HOME"), QDir::homePath()) + QStringLiteral("/.config");
    QStringList folders{home};
    QString system = env.value(QStringLiteral("XDG_CONFIG_DIRS"));
    if (system.isEmpty()) system = QStringLiteral("/etc/xdg");
    folders += system.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return folders;
}

// The desktop's name as Qt's Unix platforms tell it, upper case.
QString desktopName(const QProcessEnvironment& env) {
    const QString current = env.value(QStringLiteral("XDG_CURRENT_DESKTOP"));
    if (!current.isEmpty()) return current.toUpper();
    if (!env.value(QStringLiteral("KDE_FULL_SESSION")).isEmpty()) return QStringLiteral("KDE");
    if (!env.value(QStringLiteral("GNOME_DESKTOP_SESSION_ID")).isEmpty()) return QStringLiteral("GNOME");
    const QString session = env.value(QStringLiteral("DESKTOP_SESSION"));
    if (session == QLatin1String("gnome")) return QStringLiteral("GNOME");
    if (session == QLatin1String("xfce")) return QStringLiteral("XFCE");
    if (session == QLatin1String("kde")) return QStringLiteral("KDE");
    return QString();
}

const QString kQtDefault = QStringLiteral("Sans Serif");

QString kdeFamily(const QProcessEnvironment& env) {
    const int version = env.value(QStringLiteral("KDE_SESSION_VERSION")).toInt();
    QStringList files;
    if (version >= 5) {
        for (const QString& folder : configFolders(env)) files << folder + QStringLiteral("/kdeglobals");
    } else {
        QString kdeHome = env.value(QStringLiteral("KDEHOME"));
        const QString home = env.value(QStringLiteral("HOME"), QDir::homePath());
        if (kdeHome.isEmpty()) kdeHome = QDir(home + QStringLiteral("/.kde4")).exists() ? home + QStringLiteral("/.kde4")
                                                                                       : home + QStringLiteral("/.kde");
        files << kdeHome + QStringLiteral("/share/config/kdeglobals");
    }
    for (const QString& file : files) {
        // "Noto Sans,10,-1,5,50,0,0,0,0,0": the family comes first.
        const QString font = iniValue(file, QStringLiteral("General"), QStringLiteral("font"));
        if (!font.isEmpty()) return font.section(QLatin1Char(','), 0, 0).trimmed();
    }
    return kQtDefault;
}

QString gtkFamily(const QProcessEnvironment& env) {
    QStringList files;
    for (const QString& folder : configFolders(env)) files << folder + QStringLiteral("/gtk-3.0/settings.ini");
    files << QStringLiteral("/etc/gtk-3.0/settings.ini");
    QString name = QStringLiteral("Sans 10");  // GTK's own default
    for (const QString& file : files) {
        const QString value = iniValue(file, QStringLiteral("Settings"), QStringLiteral("gtk-font-name"));
        if (!value.isEmpty()) {
            name = value;
            break;
        }
    }
    // Qt takes everything before the last space ("Cantarell 11", "Noto Sans
    // CJK SC 10") as the family.
    const qsizetype space = name.lastIndexOf(QLatin1Char(' '));
    return space > 0 ? name.left(space) : name;
}

}  // namespace

QString desktopGeneralFamily(const QProcessEnvironment& env) {
    // The themes in the order Qt tries them: the one asked for, then those of
    // the desktop; Qt's plain Unix theme last.
    QStringList themes;
    const QString asked = env.value(QStringLiteral("QT_QPA_PLATFORMTHEME")).toLower();
    if (!asked.isEmpty()) themes << asked;
    static const QStringList gtkDesktops = {QStringLiteral("GNOME"), QStringLiteral("X-CINNAMON"),
                                            QStringLiteral("UNITY"), QStringLiteral("MATE"),
                                            QStringLiteral("XFCE"),  QStringLiteral("LXDE")};
    const QString desktop = desktopName(env);
    for (const QString& name : desktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (desktop == QLatin1String("KDE")) themes << QStringLiteral("kde");
        else if (gtkDesktops.contains(name)) themes << QStringLiteral("gtk3");
    }
    // Qt loads a theme plugin (GTK 3's) for any of the names before it makes
    // one of its own (KDE's); its GNOME and plain themes say "Sans Serif".
    if (themes.contains(QLatin1String("gtk3"))) return gtkFamily(env);
    if (themes.contains(QLatin1String("kde")) && env.value(QStringLiteral("KDE_SESSION_VERSION")).toInt() >= 4)
        return kdeFamily(env);
    return kQtDefault;
}

}  // namespace lk
