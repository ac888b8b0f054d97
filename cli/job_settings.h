#pragma once
// The print job a command line asks for: every value not given on the
// command line is taken from the start values (the window's start-up
// defaults, or the settings it remembered), and the number's height is
// measured as the window measures it.

#include "command_line.h"
#include "print_job.h"

#include <QString>

// The values a job starts from, as the window keeps them.
struct StartValues {
    CartonNumberFormat format;
    double offsetXmm = 0;
    double offsetYmm = 0;
    QString fontFace;  // empty: the desktop's own face
    int fontSize = 50;
    lk::ColorRef fontColor = 0;
    int textDirection = 0;
    int firstNumber = 1;
    int lastNumber = 10;
    int labelsPerSheet = 1;
    int numberLeft = 235;  // the number rectangle's top-left corner, in preview pixels
    int numberTop = 332;
};

struct JobSettings {
    PrintJobRecord job;
    int copies = 1;
    QString error;  // an argument error: the job is not to be printed
};

// Needs the font database (a running application).
JobSettings resolveJob(const CommandLine& line, const StartValues& start);

// The installed family a face name stands for (or a name the program maps
// to an installed face); empty when there is none.
QString installedFace(const QString& face);
