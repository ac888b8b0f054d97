#pragma once
// The print job a command line asks for: every value not given on the
// command line is taken from the start values (the window's start-up
// defaults, or the settings it remembered), the number's height is measured
// as the window measures it, and a number that would be cut at the label's
// edge is refused.

#include "command_line.h"
#include "mark_file.h"
#include "packing_list.h"
#include "print_job_record.h"
#include "saved_settings.h"

#include <QRectF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

struct JobSettings {
    PrintJobRecord job;
    int copies = 1;
    QString error;  // an argument error: the job is not to be printed
};

// What the job starts from before the command line: the window's start-up
// defaults, the settings it remembered, or a mark file.
struct JobStart {
    SavedSettings values;
    std::optional<double> x, y;          // a mark file's number place, as fractions of the label
    std::vector<MarkTextElement> texts;  // a mark file's text elements
    std::vector<BarcodeElement> barcodes;  // a mark file's barcode elements
    bool rangeGiven = false;             // the values' range was chosen (remembered, or a mark file's)
    // A mark file's label stock; the design's rectangle on its page picture
    // (fractions of the page; empty: the whole page) for any design.
    bool cutLines = false;
    bool keepProportions = false;
    bool designOnly = false;
    QRectF designRect;
    std::vector<int> reprint;
    int startAt = 1;
};
JobStart markStart(const Mark& mark);

// Needs the font database (a running application). With a packing list the
// run is the list's cartons within the range, which is the whole list unless
// the command line or the start values choose one.
JobSettings resolveJob(const CommandLine& line, const JobStart& start,
                       std::shared_ptr<const lk::PackingList> list = {});

// The installed family a face name stands for, in any letter case or by
// another of its names (or a name the program maps to an installed face);
// empty when there is none.
QString installedFace(const QString& face);
