#pragma once
// The design the printing benchmarks print: 2100 by 2970 pixels with detail
// everywhere, as a scanned or drawn design has.

#include <QString>

// Draws the design and saves it as a JPEG file at path.
void writeDetailedDesign(const QString& path);
