#include "work_owner.h"

#include "dialog_window.h"
#include "larkspan_dlg.h"

namespace {

// The controls that start work, or open what changes a job: no second
// import, print, preview mode or settings dialog beside the running work.
constexpr int kImportControls[] = {ctl::kImportFile, ctl::kPrint,        ctl::kPreview,
                                   ctl::kMoreSettings, ctl::kLabelContent, ctl::kSheetPreview};

// A print takes every control that changes its labels as well, from the
// click on: the worker reads the page picture before its dialog shows.
constexpr int kPrintControls[] = {
    ctl::kImportFile, ctl::kFontColor, ctl::kPreview,  ctl::kNextPage,  ctl::kPreviousPage, ctl::kPrint,
    ctl::kFontFace,   ctl::kFontSize,  ctl::kRangeFrom, ctl::kRangeTo, ctl::kDirection,   ctl::kMoreSettings,
    ctl::kLabelContent, ctl::kSheetPreview,
};

}  // namespace

bool WorkOwner::start(Work work) {
    if (busy() || work == Work::None) return false;
    running_ = work;
    disabled_.clear();
    const auto take = [this](int id) {
        if (!window_.isControlEnabled(id)) return;
        window_.enableControl(id, false);
        disabled_.push_back(id);
    };
    if (work == Work::Import || work == Work::PackingList)
        for (int id : kImportControls) take(id);
    else
        for (int id : kPrintControls) take(id);
    return true;
}

void WorkOwner::finish(Work work, Controls controls) {
    if (running_ != work) return;
    running_ = Work::None;
    if (controls == Controls::GiveBack)
        for (int id : disabled_) window_.enableControl(id, true);
    disabled_.clear();
}
