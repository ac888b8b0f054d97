#include "user_file.h"

#include <QFileInfo>

namespace lk {

namespace {

// The system folder the path lies in once its links are followed; empty: none.
QString systemFolderOf(const QString& path) {
    const QString real = QFileInfo(path).canonicalFilePath();
    for (const char* folder : {"/proc", "/sys", "/dev"}) {
        const QString name = QLatin1String(folder);
        if (real == name || real.startsWith(name + QLatin1Char('/'))) return name;
    }
    return QString();
}

}  // namespace

UserFileProblem userFileProblem(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return UserFileProblem::Missing;
    if (!systemFolderOf(path).isEmpty()) return UserFileProblem::SystemFolder;
    if (!info.isFile()) return UserFileProblem::NotRegular;
    return UserFileProblem::None;
}

QString userFileProblemText(const QString& path, UserFileProblem problem) {
    switch (problem) {
        case UserFileProblem::None: break;
        case UserFileProblem::Missing: return QStringLiteral("不存在");
        case UserFileProblem::NotRegular: return QStringLiteral("不是普通文件");
        case UserFileProblem::SystemFolder: return QStringLiteral("在系统文件夹 %1 中，不是普通文件").arg(systemFolderOf(path));
    }
    return QString();
}

}  // namespace lk
