#pragma once
// The environment a LibreOffice conversion runs in: every folder it writes
// to lies in the conversion's own folder, so it never touches the user's
// profile, cache or temporary folder; and the private profile's settings,
// so that a document from a stranger runs nothing and reads nothing but
// itself.

#include <QString>
#include <QStringList>

// "NAME=value" entries: the caller's environment with HOME, the cache, the
// configuration and the temporary folder under `folder`.
QStringList libreOfficeEnvironment(const QString& folder);

// Writes the settings of the private profile in `profile` (the folder that
// -env:UserInstallation names) before LibreOffice first starts in it:
// macros never run (not even signed ones), linked pictures of documents
// from outside the trusted locations (there are none) are not loaded, and
// links (to other files, to data on the web) are never updated; and
// spreadsheets' formulas are recalculated on loading. A document
// that needs linked content is converted without it. False when the file
// cannot be written.
bool writeLibreOfficeProfile(const QString& profile);
