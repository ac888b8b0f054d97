#pragma once
// Test holds in the window's print worker: points where a test can keep
// the worker waiting, to see what the window does while a print runs, or to
// end the program in the middle of one. Nothing holds unless a test asks:
// without a hold and without LARKSPAN_TEST_PRINT_HOLD the worker passes
// straight on.
//
// In-process tests set a hold function. For the real program, the
// environment variable LARKSPAN_TEST_PRINT_HOLD names a file: at each point
// the worker waits for as long as that file exists.

#include <functional>

enum class PrintHoldPoint {
    BeforePrinterDialog,  // the picture is loaded; the print dialog is about to be asked for
    BetweenSheets,        // a sheet is drawn and another follows (a PDF file is half written)
    AfterHandOver,        // a printer's job is in the print system's hands, not yet looked at for a cancel
};

// Runs on the worker's thread at each point; an empty function removes it.
void setPrintHold(std::function<void(PrintHoldPoint)> hold);

// Called by the print worker at each point.
void holdPrintWorker(PrintHoldPoint point);
