/*
 * Worker threads claim label numbers in order under one mutex and draw each label outside the lock
 * with a drawer of their own. They park each result in a ring of slots indexed by k modulo the
 * window. take hands the results to the writer in order and wakes workers waiting for room.
 */
#include "zpl_ink_ahead.h"

#include <algorithm>
#include <system_error>
#include <utility>

ZplInkAhead::ZplInkAhead(long long labels, int threads, MakeDrawer make, int window)
    : labels_(labels), make_(std::move(make)), slots_(static_cast<std::size_t>(std::max(1, window))) {
    for (int i = 0; i < threads; ++i) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break;  // fewer threads, or none: the writer draws what none drew
        }
    }
}

ZplInkAhead::~ZplInkAhead() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    room_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void ZplInkAhead::work() {
    Drawer draw;
    try {
        draw = make_();
    } catch (...) {
        // No drawer (no memory for its fonts): the labels this thread takes
        // up go empty, and the writer draws them.
    }
    const auto window = static_cast<long long>(slots_.size());
    for (;;) {
        long long k = 0;
        {
            std::unique_lock lock(mutex_);
            // Label k is claimed only while k < taken_ + window, so the writer has already taken k
            // − window, the slot's last occupant: with a window of 32 and taken_ at 5, labels up
            // to 36 may be claimed, and label 36 goes in slot 4.
            room_.wait(lock, [&] { return stop_ || next_ >= labels_ || next_ < taken_ + window; });
            if (stop_ || next_ >= labels_) return;
            k = next_++;
        }
        ZplDrawnLabel label;
        try {
            // A drawer that throws gives an empty label, which the writer then draws itself.
            if (draw) label = draw(k);
        } catch (...) {
            label = ZplDrawnLabel();
        }
        {
            const std::lock_guard lock(mutex_);
            Slot& slot = slots_[static_cast<std::size_t>(k % window)];
            slot.k = k;
            slot.ready = true;
            slot.label = std::move(label);
        }
        drawn_.notify_all();
    }
}

ZplDrawnLabel ZplInkAhead::take(long long k) {
    // With no threads nothing is ever drawn, so waiting here would never end.
    if (threads_.empty()) return {};
    ZplDrawnLabel label;
    {
        std::unique_lock lock(mutex_);
        Slot& slot = slots_[static_cast<std::size_t>(k % static_cast<long long>(slots_.size()))];
        drawn_.wait(lock, [&] { return slot.ready && slot.k == k; });
        label = std::move(slot.label);
        slot.ready = false;
        taken_ = k + 1;
    }
    room_.notify_all();
    return label;
}
