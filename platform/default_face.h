#pragma once
// The default face of the carton number, chosen in one place for the window
// and larkspan-print, so that both print with the same face on the same
// desktop.

#include <QProcessEnvironment>
#include <QString>

namespace lk {

// The face the desktop draws its own texts with (its general font family, as
// the desktop names it), resolved to the installed family that actually draws
// it; when that face cannot draw Chinese, the installed Chinese face the
// program maps its own dialog faces to. Needs the font database.
QString defaultNumberFace(const QString& generalFamily);

// The desktop's general font family as Qt's desktop platform (xcb) takes it
// from the desktop's settings, for a program running without it (Qt's
// offscreen platform has a general font of its own). The desktop is told by
// the environment as Qt tells it: QT_QPA_PLATFORMTHEME, else
// XDG_CURRENT_DESKTOP (DESKTOP_SESSION, KDE_FULL_SESSION,
// GNOME_DESKTOP_SESSION_ID).
//  - KDE Plasma (with KDE_SESSION_VERSION 4 or later): the font of [General]
//    in kdeglobals, the user's before the system's.
//  - A GTK desktop (GNOME, Cinnamon, Unity, MATE, Xfce, LXDE): gtk-font-name
//    of GTK 3's settings.ini, the user's before the system's, else GTK's
//    "Sans". A settings daemon of the running session (XSETTINGS) that
//    overrides settings.ini is only reachable through the display, and is
//    not read.
//  - Any other: Qt's "Sans Serif".
QString desktopGeneralFamily(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

}  // namespace lk
