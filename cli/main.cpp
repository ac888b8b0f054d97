// larkspan-print: prints a run of labels from the command line, without a
// display, through the same label drawing as the window.

#include "print_run.h"

int main(int argc, char** argv) { return runLarkspanPrint(argc, argv); }
