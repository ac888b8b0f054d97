#include "barcode_cache.h"

#include <QHash>

#include <deque>
#include <mutex>

namespace {

struct Key {
    BarcodeSymbology symbology;
    QString data;
    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& key, size_t seed = 0) { return qHashMulti(seed, static_cast<int>(key.symbology), key.data); }

class Cache {
public:
    BarcodeEncoding find(const Key& key) {
        std::lock_guard lock(mutex_);
        const auto it = entries_.constFind(key);
        if (it == entries_.constEnd()) return {};
        return it.value();
    }
    void keep(const Key& key, const BarcodeEncoding& encoding) {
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

private:
    static std::size_t entrySize(const Key& key, const BarcodeEncoding& e) {
        // The key twice (the table and the order), the error text, the node.
        return 64 + 4 * static_cast<std::size_t>(key.data.capacity()) +
               2 * static_cast<std::size_t>(e.error.capacity()) + (e.symbol ? e.symbol->bytes() + 32 : 0);
    }

    std::mutex mutex_;
    QHash<Key, BarcodeEncoding> entries_;
    std::deque<Key> order_;
    std::size_t bytes_ = 0;
};

Cache& cache() {
    static Cache c;
    return c;
}

}  // namespace

BarcodeEncoding cachedBarcode(BarcodeSymbology symbology, const QString& data) {
    const Key key{symbology, data};
    BarcodeEncoding known = cache().find(key);
    if (known.ok() || !known.error.isEmpty()) return known;
    BarcodeEncoding fresh = encodeBarcode(symbology, data);
    cache().keep(key, fresh);
    return fresh;
}
