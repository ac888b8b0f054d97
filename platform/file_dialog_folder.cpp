/*
 * Picks the folder a file dialog opens in: the last folder, else documents, else home. Any
 * candidate that is missing, relative, or is the program's data folder or lies inside it is
 * skipped.
 */
#include "file_dialog_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace lk {

namespace {

// An existing folder that is neither the program's data folder nor inside it.
bool usable(const QString& folder) {
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) return false;
    const QFileInfo info(folder);
    if (!info.isDir()) return false;
    const QString path = info.canonicalFilePath();
    const QString data = QFileInfo(programDataFolder()).canonicalFilePath();
    if (data.isEmpty()) return true;
    // Both paths are canonical, so links cannot hide the data folder; the added slash keeps a
    // sibling such as larkspan2 from matching.
    return path != data && !path.startsWith(data + QLatin1Char('/'));
}

}  // namespace

QString programDataFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("larkspan"));
}

QString fileDialogFolder(const QString& lastFolder) {
    if (usable(lastFolder)) return QDir::cleanPath(lastFolder);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (usable(documents)) return QDir::cleanPath(documents);
    return QDir::homePath();
}

}  // namespace lk
