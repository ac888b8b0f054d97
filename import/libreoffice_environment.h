#pragma once
// The environment a LibreOffice conversion runs in: every folder it writes
// to lies in the conversion's own folder, so it never touches the user's
// profile, cache or temporary folder.

#include <QString>
#include <QStringList>

// "NAME=value" entries: the caller's environment with HOME, the cache, the
// configuration and the temporary folder under `folder`.
QStringList libreOfficeEnvironment(const QString& folder);
