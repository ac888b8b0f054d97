#pragma once
// A temporary folder of the program's own ("larkspan-print-3fK2aQ" in the
// temporary folder), removed with everything in it when it goes. While the
// folder's maker runs it holds a lock on a file in it (".larkspan-owner");
// the system lets go of the lock however the maker ends, SIGKILL and a
// crash too. A run killed outright cannot remove its folder, with the copy
// of a packing list or a document in it; the next start of the program
// does (removeStalePrivateFolders).

#include <QString>
#include <QTemporaryDir>

namespace lk {

class PrivateFolder {
public:
    // Makes <parent>/<prefix>XXXXXX (the prefix starts with "larkspan-")
    // and takes its lock; isValid() is false when either fails.
    explicit PrivateFolder(const QString& prefix, const QString& parent = QString());
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    bool isValid() const { return lock_ >= 0; }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }
    // Why the folder could not be made, in the user's words ("临时文件夹已满：…").
    QString errorString() const { return error_; }
    // Removes the folder now (also done when it goes).
    void remove();

private:
    QTemporaryDir dir_;
    int lock_ = -1;
    QString error_;
};

// Removes the folders of runs that ended without removing them: in `parent`
// (empty: the temporary folder), the folders whose names start with
// "larkspan-", that belong to this user, hold the owner file and whose lock
// no process holds. A folder the program did not make, or one whose maker
// still runs (in this or in another process), is left alone. Returns how
// many were removed.
int removeStalePrivateFolders(const QString& parent = QString());

}  // namespace lk
