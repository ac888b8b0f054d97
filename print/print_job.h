#pragma once
// The window's print job: the last print command's settings, written on the
// user-interface thread only, before the worker starts (the worker gets its
// own copy).

#include "print_job_record.h"

extern PrintJobRecord PrintJob;
