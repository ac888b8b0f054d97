#pragma once
// The print job a command line asks for: every value not given on the
// command line is taken from the start values (the window's start-up
// defaults, or the settings it remembered), the number's height is measured
// as the window measures it, and a number that would be cut at the label's
// edge is refused.

#include "command_line.h"
#include "print_job_record.h"
#include "saved_settings.h"

#include <QString>

struct JobSettings {
    PrintJobRecord job;
    int copies = 1;
    QString error;  // an argument error: the job is not to be printed
};

// Needs the font database (a running application).
JobSettings resolveJob(const CommandLine& line, const SavedSettings& start);

// The installed family a face name stands for, in any letter case or by
// another of its names (or a name the program maps to an installed face);
// empty when there is none.
QString installedFace(const QString& face);
