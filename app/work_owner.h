#pragma once
// The one piece of work the window runs at a time: an import, a packing
// list read from a spreadsheet, or a print, from the click that starts it
// until its done message. While it runs, every
// control that starts work or changes what it works on is disabled, so no
// second import or print can start beside it.

namespace lk {
class DialogWindow;
}

#include <vector>

class WorkOwner {
public:
    enum class Work { None, Import, PackingList, Print };

    explicit WorkOwner(lk::DialogWindow& window) : window_(window) {}

    // Takes the window for this work: false (and nothing changes) when other
    // work runs. Disables the work's controls: for an import or a packing
    // list those that start work (导入文件, 打印, 整页预览, 预览, 更多设置); for a
    // print every control that changes the labels as well, in the order the
    // busy print shows them.
    bool start(Work work);
    // The work's done message has arrived: the controls it disabled come
    // back, those that were disabled before it stay as they were. A handler
    // that sets every control's state itself ends the work with LeaveAsSet.
    enum class Controls { GiveBack, LeaveAsSet };
    void finish(Work work, Controls controls = Controls::GiveBack);
    Work running() const { return running_; }
    bool busy() const { return running_ != Work::None; }

private:
    lk::DialogWindow& window_;
    Work running_ = Work::None;
    std::vector<int> disabled_;  // what start() disabled
};
