#pragma once
// The paper a mark prints on, as a clerk names it: A4, A5, A6, or width x
// height in millimetres or inches ("100x150mm", "4x6in"), from a small label
// (20 mm) to a large sheet (1000 mm). The same text in mark files
// ("paper") and on the command line (--paper).
//
// A label with no design is a white label of its paper's shape, drawn on a
// canvas of kBlankLabelDpi: the same transforms, edge checks and sheets as
// a design's page picture, at a resolution fine enough for the fractions of
// its elements.

#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

struct LabelPaper {
    QSizeF mm{210, 297};              // width by height
    QString text = QStringLiteral("A4");  // as a mark file writes it
    QString media = QStringLiteral("iso_a4_210x297mm");  // the print system's name for it

    bool operator==(const LabelPaper&) const = default;
};

// The paper a text names, in any letter case; nothing for anything else.
std::optional<LabelPaper> paperFromText(const QString& text);

// The paper as a clerk names it: A4, A5, A6 by name, a label stock by its
// size ("100 × 150 mm").
QString paperDisplayName(const LabelPaper& paper);

// What paperFromText takes, for messages.
QString paperTextRule();

constexpr int kBlankLabelDpi = 300;

// The canvas of a blank label of the paper, in pixels at kBlankLabelDpi.
QSize blankLabelCanvas(QSizeF paperMm);
