#include "barcode_cache.h"

#include <algorithm>
#include <iterator>
#include <optional>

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

void BarcodeCache::letGoAhead(QHash<Key, Ahead>::iterator it) {
    auto& lane = laneBytes_[static_cast<std::size_t>(it->lane)];
    lane -= std::min(lane, entrySize(it.key(), it->encoding));
    ahead_.erase(it);
    // A check waiting for room in that lane may go on.
    changed_.notify_all();
}

void BarcodeCache::keepUsed(const Key& key, const BarcodeEncoding& encoding) {
    if (const auto at = usedAt_.constFind(key); at != usedAt_.constEnd()) {
        const auto it = at.value();
        usedBytes_ -= entrySize(key, it->encoding);
        it->encoding = encoding;
        used_.splice(used_.end(), used_, it);
    } else {
        used_.push_back({key, encoding});
        usedAt_.insert(key, std::prev(used_.end()));
    }
    usedBytes_ += entrySize(key, encoding);
    // The oldest go; the drawing moves on through the run and seldom comes back.
    while (usedBytes_ > kBarcodeKeptBudget && used_.size() > 1) {
        const Used& oldest = used_.front();
        usedBytes_ -= entrySize(oldest.key, oldest.encoding);
        usedAt_.remove(oldest.key);
        used_.pop_front();
    }
}

std::optional<BarcodeEncoding> BarcodeCache::held(const Key& key, BarcodeNeed need, bool take) {
    if (const auto at = usedAt_.constFind(key); at != usedAt_.constEnd() && serves(at.value()->encoding, need)) {
        if (take) used_.splice(used_.end(), used_, at.value());
        return at.value()->encoding;
    }
    const auto it = ahead_.find(key);
    if (it == ahead_.end() || !serves(it->encoding, need)) return std::nullopt;
    BarcodeEncoding found = it->encoding;
    if (take) {
        letGoAhead(it);
        keepUsed(key, found);
    }
    return found;
}

BarcodeEncoding BarcodeCache::encodeUnlocked(std::unique_lock<std::mutex>& lock, const Key& key, BarcodeNeed need) {
    underWay_.insert(key);
    lock.unlock();
    BarcodeEncoding fresh;
    try {
        fresh = encodeBarcode(key.symbology, key.data, need);
    } catch (...) {
        lock.lock();
        underWay_.remove(key);
        changed_.notify_all();
        throw;
    }
    lock.lock();
    underWay_.remove(key);
    // Those waiting look again once this thread has kept it and let go of the lock.
    changed_.notify_all();
    return fresh;
}

BarcodeEncoding BarcodeCache::encoding(BarcodeSymbology symbology, const QString& data, BarcodeNeed need) {
    const Key key{symbology, data};
    std::unique_lock lock(mutex_);
    for (;;) {
        if (std::optional<BarcodeEncoding> found = held(key, need, true)) return *found;
        if (!underWay_.contains(key)) break;
        changed_.wait(lock);
    }
    // A symbol handed forward for its size alone gives way to its modules.
    if (const auto it = ahead_.find(key); it != ahead_.end()) letGoAhead(it);
    const BarcodeEncoding fresh = encodeUnlocked(lock, key, need);
    keepUsed(key, fresh);
    return fresh;
}

BarcodeEncoding BarcodeCache::checked(BarcodeSymbology symbology, const QString& data, BarcodeNeed need, int lane) {
    const Key key{symbology, data};
    const auto at = static_cast<std::size_t>(lane);
    std::unique_lock lock(mutex_);
    for (;;) {
        if (std::optional<BarcodeEncoding> found = held(key, need, false)) return *found;
        // Beside the drawing the check goes no further ahead than its
        // lane's window holds: it waits for the drawing to take from it.
        const bool full = handOver_ && !ended_ && at < laneBytes_.size() && laneBytes_[at] >= kBarcodeLaneBudget;
        if (!underWay_.contains(key) && !full) break;
        changed_.wait(lock);
    }
    const BarcodeEncoding fresh = encodeUnlocked(lock, key, need);
    const std::size_t size = entrySize(key, fresh);
    // Before the drawing, only the first lane's window is filled: the
    // drawing starts there, and the check does not wait for it.
    const bool keep = !ended_ && at < laneBytes_.size() &&
                      (handOver_ || (at == 0 && laneBytes_[0] + size <= kBarcodeLaneBudget));
    if (keep) {
        if (const auto it = ahead_.find(key); it != ahead_.end()) letGoAhead(it);
        ahead_.insert(key, Ahead{fresh, lane});
        laneBytes_[at] += size;
    }
    return fresh;
}

void BarcodeCache::handOver(int lanes) {
    const std::lock_guard lock(mutex_);
    handOver_ = true;
    ended_ = false;
    ahead_.clear();
    laneBytes_.assign(static_cast<std::size_t>(std::max(lanes, 1)), 0);
}

void BarcodeCache::drawingEnded() {
    {
        const std::lock_guard lock(mutex_);
        ended_ = true;
        ahead_.clear();
        std::fill(laneBytes_.begin(), laneBytes_.end(), 0);
    }
    changed_.notify_all();
}

std::size_t BarcodeCache::bytesHeld() {
    const std::lock_guard lock(mutex_);
    std::size_t bytes = usedBytes_;
    for (std::size_t lane : laneBytes_) bytes += lane;
    return bytes;
}

BarcodeEncoding cachedBarcode(const std::shared_ptr<BarcodeCache>& cache, BarcodeSymbology symbology,
                              const QString& data, BarcodeNeed need) {
    return cache ? cache->encoding(symbology, data, need) : encodeBarcode(symbology, data, need);
}
