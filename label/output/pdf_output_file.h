#pragma once
// The PDF file (or ZPL file) a job writes. The sheets go into a hidden file
// beside the target, ".name.larkspan-XXXXXX.pdf" (".zpl" for a ZPL file),
// which takes the target's name only once the file is complete: a job that
// fails or is interrupted never leaves a file that looks like a result, and
// a file of that name from before stays as it was. A file it replaces keeps
// its permissions; a new one gets those of any new file of the user. A
// target that is a device or a pipe is written to directly: nothing is ever
// renamed over it or removed. A link is followed to the file it names, and
// only to a PDF file: a link to any other file, or to none, is refused, so
// that a name the user gave cannot replace a file the user did not name.
//
// While the hidden file is being written its maker holds a lock on it, which
// the system lets go of however the maker ends. A run killed outright cannot
// remove its hidden file; the next one made in that folder removes it: every
// hidden file of that name pattern of the user's that no living run holds
// (and that has not just been made).

#include <QString>

class PdfOutputFile {
public:
    PdfOutputFile() = default;
    ~PdfOutputFile();
    PdfOutputFile(const PdfOutputFile&) = delete;
    PdfOutputFile& operator=(const PdfOutputFile&) = delete;

    // Makes the hidden file; false (with the reason in error()) when the
    // target's folder cannot take it or the target is refused.
    bool create(const QString& target);
    // Whether create() refused the target itself (a link to a file that is
    // not a PDF file) rather than failing to write beside it.
    bool targetRefused() const { return refused_; }
    // The file the sheets are written to.
    QString path() const { return path_; }
    // Whether that is the target itself (a device or a pipe).
    bool isDirect() const { return direct_; }
    // Gives the complete file the target's name, with the permissions of a
    // newly made file; false (with the reason in error()) when it cannot.
    bool commit();
    // Removes the hidden file; a device or a pipe is left as it is.
    void discard();
    QString error() const { return error_; }

private:
    void unlock();

    QString target_;
    QString path_;
    QString error_;
    bool direct_ = false;  // the target is a device or a pipe, written to as it is
    bool refused_ = false;
    int lock_ = -1;  // held on the hidden file while it is the run's
};
