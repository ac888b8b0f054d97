#pragma once
// The one piece of work the window runs at a time: an import or a print,
// from the click that starts it until its done message. While it runs, every
// control that starts work or changes what it works on is disabled, so no
// second import or print can start beside it.

namespace lk {
class DialogWindow;
}

class WorkOwner {
public:
    enum class Work { None, Import, Print };

    explicit WorkOwner(lk::DialogWindow& window) : window_(window) {}

    // Takes the window for this work: false (and nothing changes) when other
    // work runs. Disables the controls that start work.
    bool start(Work work);
    // The work's done message has arrived: the controls come back.
    void finish(Work work);
    Work running() const { return running_; }
    bool busy() const { return running_ != Work::None; }

private:
    lk::DialogWindow& window_;
    Work running_ = Work::None;
};
