// How long one mouse move of a drag takes to redraw the preview, with a page
// picture of 2100 by 2970 and of 4200 by 5940 pixels, dragging the number
// alone, a text element of a label with ten elements, and a QR code beside
// them; then, on a blank 100 x 150 mm label of thirty elements (texts,
// boxes, lines, ellipses, a logo, barcodes), moving a text and resizing a
// box, a text and the number by a corner. Prints the median and the 95th
// percentile over many moves. With an argument, only the lines whose
// description contains it are measured (for a profiler's run of one case).

#include "larkspan_dlg.h"
#include "window_handle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QBuffer>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The lines measured: those whose description contains this; empty: all.
QString only;

QImage designPicture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    QRandomGenerator rng(7);
    for (int i = 0; i < 400; ++i)
        p.fillRect(QRect(rng.bounded(w), rng.bounded(h), rng.bounded(w / 4), rng.bounded(h / 8)),
                   QColor::fromRgb(rng.generate()));
    return img;
}

void report(std::vector<double>& ms, const char* what, const QString& on) {
    std::sort(ms.begin(), ms.end());
    std::printf("drag redraw, %s, %s: median %.3f ms, p95 %.3f ms, slowest %.3f ms (%zu moves)\n", what,
                on.toUtf8().constData(), ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back(), ms.size());
}

// Presses at `grab` (preview pixels), moves about the preview and releases.
void drag(CLarkspanDlg& dlg, QPoint grab, const char* what, const QString& on) {
    if (!QString::fromUtf8(what).contains(only)) return;
    lk::WindowMessage m;
    m.id = lk::msg::kLeftButtonDown;
    m.point = grab;
    dlg.sendMessage(m);
    std::vector<double> ms;
    QElapsedTimer t;
    for (int i = 0; i < 400; ++i) {
        m.id = lk::msg::kMouseMove;
        m.point = QPoint(50 + (i * 7) % 380, 50 + (i * 13) % 560);
        t.start();
        dlg.sendMessage(m);
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    m.id = lk::msg::kLeftButtonUp;
    dlg.sendMessage(m);
    dlg.updateNow();
    report(ms, what, on);
}

// The top-left corner of element `element` in the preview.
QPoint cornerOf(CLarkspanDlg& dlg, int element) {
    const lk::Rect r = dlg.ElementRect(element);
    return dlg.LabelToPreview().map(QPoint(r.left, r.top));
}

// Drags element `element` by a point just inside its top-left corner.
void measure(CLarkspanDlg& dlg, int w, int h, int element, const char* what) {
    dlg.m_image.attach(designPicture(w, h));
    dlg.invalidateAll();
    dlg.updateNow();
    drag(dlg, cornerOf(dlg, element) + QPoint(1, 1), what, QStringLiteral("%1 x %2 picture").arg(w).arg(h));
}

// Selects element `element` and drags its bottom-right corner handle.
void measureResize(CLarkspanDlg& dlg, int element, const char* what) {
    dlg.SelectElement(element);
    dlg.updateNow();
    const lk::Rect r = dlg.ElementRect(element);
    drag(dlg, dlg.LabelToPreview().map(QPoint(r.right, r.bottom)), what, QStringLiteral("blank 100 x 150 mm label"));
}

QImage logo() {
    QImage img(200, 100, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setBrush(QColor(200, 30, 30));
    p.drawEllipse(QRect(10, 10, 180, 80));
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1) only = QString::fromLocal8Bit(argv[1]);
    CLarkspanDlg dlg;
    dlg.create();
    dlg.updateNow();
    measure(dlg, 2100, 2970, 0, "the number");
    measure(dlg, 4200, 5940, 0, "the number");
    // Nine texts beside the number, one line each, spread over the label.
    for (int i = 0; i < 9; ++i) {
        const int e = dlg.AddTextElement();
        dlg.SetTextTemplate(e, QStringLiteral("PO: {n} 第 %1 行").arg(i + 1));
        dlg.ElementAs<TextElement>(e)->yRatio = 0.05 + 0.1 * i;
    }
    measure(dlg, 2100, 2970, 5, "a text of ten elements");
    measure(dlg, 4200, 5940, 5, "a text of ten elements");
    // A QR code of the carton's data over them, 120 preview pixels square.
    BarcodeElement qr;
    qr.symbology = BarcodeSymbology::Qr;
    qr.data = QStringLiteral("PO {n} C/NO. {n}/{N}");
    qr.xRatio = 0.6;
    qr.yRatio = 0.7;
    qr.widthRatio = 120.0 / dlg.m_previewWidth;
    qr.heightRatio = 120.0 / dlg.m_previewHeight;
    const int code = dlg.AddBarcodeElement(qr);
    measure(dlg, 2100, 2970, code, "a QR code of eleven elements");
    measure(dlg, 4200, 5940, code, "a QR code of eleven elements");

    // A blank label of thirty elements: the number, twelve texts, five
    // boxes, five lines, three ellipses, a logo, a QR code and two Code 128s.
    dlg.NewBlankMark(*paperFromText(QStringLiteral("100x150mm")));
    for (int i = 0; i < 12; ++i)
        dlg.SetTextTemplate(dlg.AddTextElement(), QStringLiteral("PO: {n}/{N} 第 %1 行").arg(i + 1));
    for (int i = 0; i < 5; ++i) dlg.AddDrawnElement(ElementKind::Box);
    for (int i = 0; i < 5; ++i) dlg.AddDrawnElement(ElementKind::Line);
    for (int i = 0; i < 3; ++i) dlg.AddDrawnElement(ElementKind::Ellipse);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        logo().save(&buffer, "PNG");
    }
    QString why;
    dlg.AddPictureElement(*LabelPicture::decode(png, &why));
    dlg.AddBarcodeElement(qr);
    BarcodeElement code128;
    code128.data = QStringLiteral("{n}");
    code128.widthRatio = 0.4;
    code128.heightRatio = 0.06;
    for (int i = 0; i < 2; ++i) {
        code128.yRatio = 0.8 + 0.08 * i;
        dlg.AddBarcodeElement(code128);
    }
    std::printf("blank label: %d elements\n", dlg.ElementCount());
    dlg.updateNow();
    drag(dlg, cornerOf(dlg, 5) + QPoint(1, 1), "moving a text of thirty elements", QStringLiteral("blank 100 x 150 mm label"));
    measureResize(dlg, 14, "resizing a box of thirty elements");
    measureResize(dlg, 6, "resizing a text of thirty elements");
    measureResize(dlg, 0, "resizing the number of thirty elements");
    return 0;
}
