#pragma once
// The printer a mark is made for, part of its label stock: the language a
// job goes to it in, and its resolution.
//
// The language is a PDF, which the print system's driver turns into the
// printer's own language (the default), or ZPL II, the commands of a
// thermal label printer, sent to it as they are (zpl_output.h), or TSPL,
// those of TSC's label printers and of most sold in China (tspl_output.h).
//
// With a resolution, barcodes are laid on the printer's dots: every module
// a whole number of dots and every bar starting on a dot (barcode_dots.h),
// in a PDF as in ZPL, so that a thermal head neither widens nor narrows a
// bar by a dot. ZPL needs the resolution; a PDF does without one, and its
// barcodes then fill their boxes as they always did.

#include <QString>

enum class PrinterLanguage { Pdf, Zpl, Tspl };

struct LabelPrinter {
    PrinterLanguage language = PrinterLanguage::Pdf;
    int dpi = 0;  // 203, 300 or 600; 0: none given
    // TSPL (tspl_output.h): the gap between labels, 0 for continuous paper;
    // whether what every label shares is stored in the printer's memory
    // once (else sent with every label, for a printer without file memory).
    double gapMm = 3;
    bool storeDesign = true;

    bool isDefault() const { return language == PrinterLanguage::Pdf && dpi == 0; }
    bool operator==(const LabelPrinter&) const = default;
};

// Where the window last printed a mark, proposed by its print dialog the
// next time: a print queue by its name, or a file; neither: the print
// system's default printer.
struct LastPrinter {
    QString queue;
    bool toFile = false;

    bool isDefault() const { return queue.isEmpty() && !toFile; }
    bool operator==(const LastPrinter&) const = default;
};

// The resolutions of label printers: 203, 300 and 600 dots per inch.
constexpr bool isPrinterDpi(int dpi) { return dpi == 203 || dpi == 300 || dpi == 600; }
