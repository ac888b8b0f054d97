#pragma once
// What a refused job is told: which check refused it, where and for which
// carton, and the message the window shows. A value of its own, so that the
// checks of every output (job_refusal.h, zpl_refusal.h) can give one without
// depending on one another.

#include <QString>

struct JobRefusal {
    enum class Kind {
        Nothing,          // a blank label with no element: white paper
        TooMuch,          // more elements than a mark may hold, a template too long
        Unprintable,      // a text or barcode data with characters that do not print as they read
        Range,            // the first number above the last
        NoCartons,        // a packing list with no carton in the range
        StartAt,          // the first label beyond the labels per sheet
        Reprint,          // a reprint list that is not cartons of the run
        TotalBelowLast,   // a total below the last number ("251/250")
        NumberPastEdge,   // a number element's widest number past the label's edge
        Template,         // a text's template that does not parse or names a field the job lacks
        Barcode,          // a barcode that cannot be made for a carton
        ElementPastEdge,  // any other element past the label's edge
        Printer,          // what the job's printer cannot print (ZPL: a colour, several labels a sheet)
    };
    Kind kind = Kind::Range;
    int element = -1;  // the element's place in the job's list, counting from 0; -1: none
    int carton = 0;    // the carton concerned; 0: whatever the carton
    QString message;   // for the user, in the window's words
};
