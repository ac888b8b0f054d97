#pragma once
// The symbols of a run between the check before printing and the drawing,
// in a memory that does not grow with the run. A job holds one
// (PrintJobRecord::barcodeCache), shared by the job's copies, so the check
// and the print worker see the same one.
//
// The check encodes each carton's symbols in the run's order and hands them
// forward (checked()); the drawing takes each one as it comes to its carton
// (encoding()) and keeps the last ones it used, for a carton asked for
// again (a label printer's text drawn ahead, then its label) and for a
// symbol every carton shares. What the check hands forward is held in a
// window for each of the drawing's lanes (a long PDF job is drawn in runs
// of sheets on several threads, each a lane):
//   - beside the drawing (handOver()), the check waits while its lane's
//     window is full, until the drawing has taken from it: each symbol is
//     encoded once, by the check, and the drawing finds it waiting;
//   - before the drawing (the window's print checks the whole run first),
//     the first lane's window is filled and the check goes on without
//     keeping more: the drawing finds the first cartons' symbols, and
//     encodes the later ones itself.
// A symbol the drawing asks for that is not held (the drawing ahead of the
// check, or a symbol let go) is encoded then, and the check, reaching it,
// takes it from the drawing's instead of encoding it again. Encoding is
// deterministic, so whoever encodes a symbol, it is the same.
// Safe to use from several threads (the check's, the drawing's); a symbol
// asked for while another thread encodes it is waited for, not encoded twice.
//
// An encoding made for its size alone (BarcodeNeed::Size: a label printer's
// QR code) serves only those who need no more; one who needs the modules
// gets them encoded, and they then serve everyone.

#include "barcode_symbol.h"

#include <QHash>
#include <QSet>

#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// What each lane's window may hold, and what the drawing keeps of the
// symbols it used, in bytes: a few thousand symbols each, however long the run.
constexpr std::size_t kBarcodeLaneBudget = std::size_t(1) << 20;
constexpr std::size_t kBarcodeKeptBudget = std::size_t(4) << 20;

class BarcodeCache {
public:
    // The drawing's symbol of `data`: the one the check handed forward, or
    // one the drawing used lately, else encoded now.
    BarcodeEncoding encoding(BarcodeSymbology symbology, const QString& data, BarcodeNeed need = BarcodeNeed::Modules);
    // The check's: the drawing's when it got there first, else encoded now
    // and handed forward to the drawing of `lane` (counting from 0).
    BarcodeEncoding checked(BarcodeSymbology symbology, const QString& data, BarcodeNeed need, int lane);

    // The drawing runs beside the check in `lanes` lanes: the check waits
    // for room in its lane's window.
    void handOver(int lanes);
    // The drawing is over (or never started): nothing is held for it any
    // more, and the check waits for nothing.
    void drawingEnded();

    // What is held, in bytes, as entrySize() counts it.
    std::size_t bytesHeld();

private:
    struct Key {
        BarcodeSymbology symbology;
        QString data;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) noexcept {
        return qHashMulti(seed, static_cast<int>(key.symbology), key.data);
    }
    struct Ahead {
        BarcodeEncoding encoding;
        int lane = 0;
    };
    struct Used {
        Key key;
        BarcodeEncoding encoding;
    };
    static std::size_t entrySize(const Key& key, const BarcodeEncoding& e);
    // What is held for `key` that serves `need`, under the lock; from the
    // check's window it moves to the drawing's when `take`.
    std::optional<BarcodeEncoding> held(const Key& key, BarcodeNeed need, bool take);
    void letGoAhead(QHash<Key, Ahead>::iterator it);
    // Keeps an encoding the drawing used, as the latest; the oldest go past the budget.
    void keepUsed(const Key& key, const BarcodeEncoding& encoding);
    // Encodes outside the lock (held as `lock`), with `key` marked under way.
    BarcodeEncoding encodeUnlocked(std::unique_lock<std::mutex>& lock, const Key& key, BarcodeNeed need);

    std::mutex mutex_;
    std::condition_variable changed_;  // an encoding under way ended, or a window has room
    QHash<Key, Ahead> ahead_;          // handed forward by the check, not yet taken
    std::vector<std::size_t> laneBytes_{0};
    std::list<Used> used_;  // the drawing's, the latest last
    QHash<Key, std::list<Used>::iterator> usedAt_;
    std::size_t usedBytes_ = 0;
    QSet<Key> underWay_;  // being encoded by some thread
    bool handOver_ = false;
    bool ended_ = false;
};

// The encoding from `cache`, or encoded afresh without one.
BarcodeEncoding cachedBarcode(const std::shared_ptr<BarcodeCache>& cache, BarcodeSymbology symbology,
                              const QString& data, BarcodeNeed need = BarcodeNeed::Modules);
