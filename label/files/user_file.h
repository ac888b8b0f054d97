#pragma once
// Whether a file a user or a mark names can be read as a file of data: it
// exists, it is a regular file (a pipe or a device would block or never
// end), and it does not lie in the system's own folders /proc, /sys or /dev,
// whose "regular" files are the system's state (a process's environment, a
// kernel setting), not anything a label or a packing list is made from.
// Links are followed, so a link into those folders is refused as well.

#include <QString>

namespace lk {

enum class UserFileProblem { None, Missing, NotRegular, SystemFolder };

UserFileProblem userFileProblem(const QString& path);

// The problem as a message says it after the file's name: "不存在",
// "不是普通文件", "在系统文件夹 /proc 中"; empty for None.
QString userFileProblemText(const QString& path, UserFileProblem problem);

}  // namespace lk
