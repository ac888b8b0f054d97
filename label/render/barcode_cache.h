#pragma once
// Encodings kept for the length of a run: the check before printing encodes
// every carton's symbols, and the print then draws them without encoding
// them again. A job holds its cache (PrintJobRecord::barcodeCache), shared
// by the job's copies, so the check and the print worker see the same one.
// A symbol is a bit a module, so a run of 100,000 cartons with two symbols
// each keeps a few tens of megabytes; past the budget the oldest half is
// let go and later cartons are encoded again, which gives the same symbols.
// Safe to use from several threads (the check's threads, the drawing); a
// symbol asked for by one thread while another encodes it is waited for, not
// encoded twice.
//
// An encoding made for its size alone (BarcodeNeed::Size: a label printer's
// QR code) serves only those who need no more; one who needs the modules
// gets them encoded, and they then serve everyone.

#include "barcode_symbol.h"

#include <QHash>

#include <QSet>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

// What a cache may hold, in bytes.
constexpr std::size_t kBarcodeCacheBudget = std::size_t(96) << 20;

class BarcodeCache {
public:
    // The encoding of `data`, from the cache when it was encoded before for
    // what `need` asks.
    BarcodeEncoding encoding(BarcodeSymbology symbology, const QString& data, BarcodeNeed need = BarcodeNeed::Modules);

private:
    struct Key {
        BarcodeSymbology symbology;
        QString data;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) noexcept {
        return qHashMulti(seed, static_cast<int>(key.symbology), key.data);
    }
    static std::size_t entrySize(const Key& key, const BarcodeEncoding& e);
    // Keeps the encoding (under the lock) and wakes those waiting for it.
    void keep(const Key& key, const BarcodeEncoding& encoding);

    std::mutex mutex_;
    std::condition_variable encoded_;  // an encoding under way has ended
    QHash<Key, BarcodeEncoding> entries_;
    QSet<Key> underWay_;  // being encoded by some thread
    std::deque<Key> order_;
    std::size_t bytes_ = 0;
};

// The encoding from `cache`, or encoded afresh without one.
BarcodeEncoding cachedBarcode(const std::shared_ptr<BarcodeCache>& cache, BarcodeSymbology symbology,
                              const QString& data, BarcodeNeed need = BarcodeNeed::Modules);
