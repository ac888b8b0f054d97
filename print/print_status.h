#pragma once
// The window's line that says what 打印 will print with the settings as
// they are: how many labels, which cartons, how many on a sheet, on which
// paper. Read by the clerk before a roll of stickers is spent.

#include "print_job_record.h"

#include <QString>

// "将打印 120 个标签（1–120），每版 1 个，100 × 150 mm"; with a reprint list
// "补打 2 个：17, 45，每版 1 个，100 × 150 mm"; for a label printer in ZPL
// "将打印 96 个标签（1–96），100 × 150 mm，ZPL 203 dpi → ZD421", with the
// printer the mark was last printed on. Without a paper the print
// dialog's paper is used, and the line says so. A run with no label, or a
// reprint list that cannot be read, is said briefly (打印 names the fault).
QString printStatusText(const PrintJobRecord& job);

// The line when there is nothing to print at all (no design, no blank label).
QString nothingToPrintStatusText();
