#pragma once
// The design's dots of ZPL runs (zpl_design_dots.h), kept between runs in
// a cache folder the caller names (larkspan-print: the user's), so that a
// run of a design seen before does not decode it again.
//
// An entry is found by a key that hashes all that decides its dots: the
// entry format, this build of the program and the Qt it runs on (a new
// build never reads an old entry), the design's kind and its whole content
// (not its name or date), and the design's placement on the label's dots
// (zplDesignPlacement). An entry is one file, "design-<key>.dots": a header
// (its magic, format, key, size, dot format, and a checksum of all after
// it), the dots, raw, and the stored graphic the run made over them with
// its data (zpl_design_dots.h). It is written to a hidden file and renamed into place;
// it is read strictly, and anything wrong with it (cut short, damaged, of
// another key or size) makes it a miss, which the run writes anew. The
// folder keeps a few entries (the most recently used; kMaxEntries, at most
// kMaxBytes together); only the files named as this cache names them are
// ever removed. No failure of the cache (no folder, a full disk, a home
// that cannot be written) is more than a miss: the run draws the design as
// it would without the cache.
//
// Whoever can write an entry decides what the run draws and, through the
// stored graphic's data, what it sends to the printer. So the folder is used
// only when it is a folder of the user's own that no one else can write in
// (the program makes it with mode 0700, and narrows one it finds to that),
// an entry only when it is a regular file of the user's that no one else
// can write, neither taken through a link; and the kept graphic's data is
// sent only when it is exactly that graphic's (zpl_design_dots.h). An entry
// larger than kMaxBytes is never kept.

#include "zpl_design_dots.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class DesignDotsCache {
public:
    static constexpr int kMaxEntries = 6;
    static constexpr qint64 kMaxBytes = qint64(160) << 20;

    // A cache in `folder`, made when it is first written; an empty folder
    // keeps nothing. A build without an identity (no build-id) keeps
    // nothing either: its entries could not be told from another build's.
    explicit DesignDotsCache(QString folder);
    bool usable() const { return !folder_.isEmpty() && !build_.isEmpty(); }

    // The key of the dots of a design of `kind` (a short name of how its
    // page picture is made) and content `design`, placed by `placement`.
    QByteArray key(QByteArrayView kind, QByteArrayView design, QByteArrayView placement) const;

    // The dots kept under `key`, of `labelDots`; none when there is no such
    // entry or it is not whole. A found entry is marked as used now.
    std::optional<ZplDesignDots> find(const QByteArray& key, QSize labelDots) const;
    // Keeps `dots` under `key`, replacing any entry of that key, then
    // removes the entries past the folder's bounds. Silent on failure.
    void keep(const QByteArray& key, const ZplDesignDots& dots) const;

    // Told of the hidden file an entry is written to, by its path: before
    // it is made (made true), and once it has been renamed into place or
    // removed (false); so that a run that is interrupted meanwhile can
    // remove it. Nobody is told by default.
    void setHiddenFileWatch(std::function<void(const std::string& path, bool made)> watch) {
        watch_ = std::move(watch);
    }

    // The path of the entry of `key` (for tests and the benchmark).
    QString entryPath(const QByteArray& key) const;

    // Whether the dots of a label of `labelDots` could ever be kept: when
    // not, they are not collected at all.
    static bool fits(QSize labelDots);

    // Why the folder or an entry was passed over, the first time one was
    // (for --verbose); empty when none was.
    QString passedOver() const { return passedOver_; }

private:
    // The folder, opened without following a link, when it is the user's
    // own and no one else can write in it; -1 when it is not (said in
    // passedOver) or when there is none.
    int openFolder() const;
    void prune(int folder) const;
    void passOver(const QString& what, const QString& why) const;

    QString folder_;
    QByteArray build_;
    std::function<void(const std::string&, bool)> watch_;
    mutable QString passedOver_;
};
