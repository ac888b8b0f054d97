#pragma once
// What a print job's worker leaves for the print-done handler: written by
// the worker just before it posts WM_PRINT_DONE and read by the handler once
// the message has arrived, as the page picture's path is for an import.

#include <QString>

struct PrintOutcomeRecord {
    QString pdfFile;  // the PDF file the labels were saved to; empty when they went to a printer
};

extern PrintOutcomeRecord PrintOutcome;
