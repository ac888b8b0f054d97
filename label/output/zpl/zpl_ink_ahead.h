#pragma once
// The texts of a ZPL run's labels drawn ahead, on threads of their own,
// while the labels before them are written in order. Drawing a label's
// texts is most of its cost and depends on nothing but the label; what the
// writer decides from label to label (what is stored, what recalled, which
// pieces two labels share) stays with the writer, so the output is the same
// whichever thread drew a text.

#include "zpl_ink.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// A text drawn ahead: its ink, and its columns when the writer will compare
// them with the label before's.
struct ZplDrawnText {
    ZplInk ink;
    std::optional<ZplColumns> columns;
};

// A label's texts drawn ahead, by element; an element not drawn ahead has none.
struct ZplDrawnLabel {
    std::vector<std::optional<ZplDrawnText>> texts;
};

class ZplInkAhead {
public:
    // Draws label k's texts.
    using Drawer = std::function<ZplDrawnLabel(long long k)>;
    // Makes a drawer on the thread that will use it, so that everything it
    // holds (the fonts above all) belongs to that thread.
    using MakeDrawer = std::function<Drawer()>;

    // Labels 0 to labels - 1, drawn by `threads` threads at most `window`
    // labels ahead of the one last taken.
    ZplInkAhead(long long labels, int threads, MakeDrawer make, int window = 32);
    // Stops the threads, whatever they were drawing, and waits for them.
    ~ZplInkAhead();
    ZplInkAhead(const ZplInkAhead&) = delete;
    ZplInkAhead& operator=(const ZplInkAhead&) = delete;

    // Label k's texts, waiting for them if need be; labels are taken in
    // order, each once. Empty when none could be drawn (the writer then
    // draws them itself).
    ZplDrawnLabel take(long long k);

private:
    struct Slot {
        long long k = -1;
        bool ready = false;
        ZplDrawnLabel label;
    };
    void work();

    const long long labels_;
    const MakeDrawer make_;
    std::mutex mutex_;
    std::condition_variable drawn_;  // a slot is ready
    std::condition_variable room_;   // a label was taken, or the run stops
    std::vector<Slot> slots_;
    long long next_ = 0;   // the next label a thread takes up
    long long taken_ = 0;  // the labels the writer has taken
    bool stop_ = false;
    std::vector<std::thread> threads_;
};
