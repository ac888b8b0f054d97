/*
 * Defines the single outcome record the print worker fills and the done handler reads.
 */
#include "print_outcome.h"

PrintOutcomeRecord PrintOutcome;
