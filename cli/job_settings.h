#pragma once
// The print job a command line asks for. The command line starts from a
// mark: a mark file's, or one made of a design and the start values (the
// window's start-up defaults, or the settings it remembered). Its options go
// over that mark (the number options over its number elements), and the
// label core assembles the job and decides whether it prints, as it does
// for the window; only the words of a refusal that an option can mend name
// the option.

#include "command_line.h"
#include "job_refusal.h"
#include "mark.h"
#include "packing_list.h"
#include "print_job_record.h"
#include "saved_settings.h"

#include <QString>

#include <memory>
#include <optional>

struct JobSettings {
    PrintJobRecord job;
    int copies = 1;
    QString error;            // why the job is not to be printed; empty: it prints
    bool commandLine = false; // the error is a mistake of the command line (the usage follows it)
    std::optional<JobRefusal> refusal;  // the core's refusal, when that was the reason
};

// The mark of a design and the start values: the number element where the
// values put it, their format, calibration, labels per sheet and range
// (given when `rangeGiven`: remembered settings; else the command line or a
// packing list gives it).
Mark startMark(const QString& design, const SavedSettings& values, bool rangeGiven);

// Needs the font database (a running application). With a packing list and
// no range in the mark or on the command line, the run is the whole list.
JobSettings resolveJob(const CommandLine& line, Mark mark, std::shared_ptr<const lk::PackingList> list = {});

// The installed family a face name stands for, in any letter case or by
// another of its names (or a name the program maps to an installed face);
// empty when there is none.
QString installedFace(const QString& face);
