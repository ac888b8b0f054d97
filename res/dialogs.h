#pragma once
// The program's dialog templates and string resources.

#include "dialog_template.h"

namespace res {

constexpr int kAboutDialog = 100;
constexpr int kMainDialog = 102;
constexpr int kMoreSettingsDialog = 103;
constexpr int kLabelContentDialog = 104;
constexpr int kBarcodeDialog = 105;
constexpr int kPaperDialog = 106;
constexpr int kPrintLogDialog = 107;
constexpr int kAppIcon = 131;
constexpr int kLogoBitmap = 134;

const lk::DialogTemplate& mainDialog();
const lk::DialogTemplate& aboutDialog();
const lk::DialogTemplate& moreSettingsDialog();
const lk::DialogTemplate& labelContentDialog();
const lk::DialogTemplate& barcodeDialog();
const lk::DialogTemplate& paperDialog();
const lk::DialogTemplate& printLogDialog();

// String 101: the About entry of the window menu.
const char* aboutMenuText();

}  // namespace res
