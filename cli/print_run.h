#pragma once
// larkspan-print from its arguments to its exit status: the command line
// checked, the design turned into the page picture, the sheets printed
// through the print worker's own functions to a PDF file or a CUPS queue,
// and one line saying what was printed and where it went.

int runLarkspanPrint(int argc, char** argv);
