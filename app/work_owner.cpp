#include "work_owner.h"

#include "dialog_window.h"
#include "larkspan_dlg.h"

namespace {

// The controls that start work, or open what changes a job, in the order
// they go: no second import, print, preview mode or settings dialog beside
// the running work.
constexpr int kWorkControls[] = {ctl::kImportFile, ctl::kPrint, ctl::kPreview, ctl::kMoreSettings};

}  // namespace

bool WorkOwner::start(Work work) {
    if (busy() || work == Work::None) return false;
    running_ = work;
    for (int id : kWorkControls) window_.enableControl(id, false);
    return true;
}

void WorkOwner::finish(Work work) {
    if (running_ != work) return;
    running_ = Work::None;
    for (int id : kWorkControls) window_.enableControl(id, true);
}
