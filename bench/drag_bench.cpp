// How long one mouse move of a drag takes to redraw the preview, with a page
// picture of 2100 by 2970 and of 4200 by 5940 pixels, dragging the number
// alone, a text element of a label with ten elements, and a QR code beside
// them. Prints the median and the 95th percentile over many moves.

#include "larkspan_dlg.h"
#include "window_handle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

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

// Drags element `element` (0: the number) of the label.
void measure(CLarkspanDlg& dlg, int w, int h, int element, const char* what) {
    dlg.m_image.attach(designPicture(w, h));
    dlg.invalidateAll();
    dlg.updateNow();

    lk::WindowMessage m;
    m.id = lk::msg::kLeftButtonDown;
    const lk::Rect grab = dlg.ElementRect(element);
    m.point = QPoint(grab.left + 1, grab.top + 1);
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
    std::sort(ms.begin(), ms.end());
    std::printf("drag redraw, %s, %d x %d picture: median %.3f ms, p95 %.3f ms, slowest %.3f ms (%zu moves)\n", what,
                w, h, ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back(), ms.size());
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CLarkspanDlg dlg;
    dlg.create();
    dlg.updateNow();
    measure(dlg, 2100, 2970, 0, "the number");
    measure(dlg, 4200, 5940, 0, "the number");
    // Nine texts beside the number, one line each, spread over the label.
    for (int i = 0; i < 9; ++i) {
        const int e = dlg.AddTextElement();
        dlg.SetTextTemplate(e, QStringLiteral("PO: {n} 第 %1 行").arg(i + 1));
        dlg.m_texts[static_cast<std::size_t>(e - 1)].yRatio = 0.05 + 0.1 * i;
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
    return 0;
}
