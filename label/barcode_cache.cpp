#include "barcode_cache.h"

std::size_t BarcodeCache::entrySize(const Key& key, const BarcodeEncoding& e) {
    // The key twice (the table and the order), the error text, the node.
    return 64 + 4 * static_cast<std::size_t>(key.data.capacity()) + 2 * static_cast<std::size_t>(e.error.capacity()) +
           (e.symbol ? e.symbol->bytes() + 32 : 0);
}

void BarcodeCache::keep(const Key& key, const BarcodeEncoding& encoding) {
    std::lock_guard lock(mutex_);
    if (entries_.contains(key)) return;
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

BarcodeEncoding BarcodeCache::encoding(BarcodeSymbology symbology, const QString& data) {
    const Key key{symbology, data};
    {
        std::lock_guard lock(mutex_);
        const auto it = entries_.constFind(key);
        if (it != entries_.constEnd()) return it.value();
    }
    // Encoded outside the lock, so that threads encode side by side.
    BarcodeEncoding fresh = encodeBarcode(symbology, data);
    keep(key, fresh);
    return fresh;
}

BarcodeEncoding cachedBarcode(const std::shared_ptr<BarcodeCache>& cache, BarcodeSymbology symbology,
                              const QString& data) {
    return cache ? cache->encoding(symbology, data) : encodeBarcode(symbology, data);
}
