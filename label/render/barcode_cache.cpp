#include "barcode_cache.h"

#include <algorithm>

namespace {

// Whether a kept encoding answers what is needed: a refusal is the same
// whatever the need, and so is every symbol but one made for its size.
bool serves(const BarcodeEncoding& kept, BarcodeNeed need) {
    return !kept.ok() || kept.symbol->drawable || need == BarcodeNeed::Size;
}

}  // namespace

std::size_t BarcodeCache::entrySize(const Key& key, const BarcodeEncoding& e) {
    // The key twice (the table and the order), the error text, the node.
    return 64 + 4 * static_cast<std::size_t>(key.data.capacity()) + 2 * static_cast<std::size_t>(e.error.capacity()) +
           (e.symbol ? e.symbol->bytes() + 32 : 0);
}

void BarcodeCache::keep(const Key& key, const BarcodeEncoding& encoding) {
    underWay_.remove(key);
    if (const auto it = entries_.find(key); it != entries_.end()) {
        // The modules in place of a symbol made for its size.
        if (!serves(it.value(), BarcodeNeed::Modules) && serves(encoding, BarcodeNeed::Modules)) {
            bytes_ -= entrySize(key, it.value());
            bytes_ += entrySize(key, encoding);
            it.value() = encoding;
        }
        return;
    }
    const std::size_t size = entrySize(key, encoding);
    while (bytes_ + size > kBarcodeCacheBudget && !order_.empty()) {
        // The oldest half goes: a run asks for its cartons in order, so
        // those are the ones least likely to be asked for again.
        const std::size_t drop = std::max<std::size_t>(1, order_.size() / 2);
        for (std::size_t i = 0; i < drop; ++i) {
            const auto it = entries_.constFind(order_.front());
            if (it != entries_.constEnd()) {
                bytes_ -= entrySize(it.key(), it.value());
                entries_.erase(it);
            }
            order_.pop_front();
        }
    }
    entries_.insert(key, encoding);
    order_.push_back(key);
    bytes_ += size;
}

BarcodeEncoding BarcodeCache::encoding(BarcodeSymbology symbology, const QString& data, BarcodeNeed need) {
    const Key key{symbology, data};
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            const auto it = entries_.constFind(key);
            if (it != entries_.constEnd() && serves(it.value(), need)) return it.value();
            if (!underWay_.contains(key)) break;
            encoded_.wait(lock);
        }
        underWay_.insert(key);
    }
    // Encoded outside the lock, so that threads encode side by side.
    BarcodeEncoding fresh;
    try {
        fresh = encodeBarcode(symbology, data, need);
    } catch (...) {
        {
            const std::lock_guard lock(mutex_);
            underWay_.remove(key);
        }
        encoded_.notify_all();
        throw;
    }
    {
        const std::lock_guard lock(mutex_);
        keep(key, fresh);
    }
    encoded_.notify_all();
    return fresh;
}

BarcodeEncoding cachedBarcode(const std::shared_ptr<BarcodeCache>& cache, BarcodeSymbology symbology,
                              const QString& data, BarcodeNeed need) {
    return cache ? cache->encoding(symbology, data, need) : encodeBarcode(symbology, data, need);
}
