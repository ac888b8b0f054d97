#include "bench_design.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>

void writeDetailedDesign(const QString& path) {
    QImage img(2100, 2970, QImage::Format_RGB32);
    QPainter p(&img);
    QRadialGradient g(1050, 1485, 1800);
    g.setColorAt(0, QColor(250, 245, 230));
    g.setColorAt(1, QColor(180, 200, 230));
    p.fillRect(img.rect(), g);
    p.setPen(QPen(Qt::black, 6));
    for (int i = 0; i < 40; ++i) p.drawLine(0, i * 74, 2100, 2970 - i * 74);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(160);
    p.setFont(f);
    p.drawText(QRect(100, 300, 1900, 400), Qt::AlignCenter, QStringLiteral("SHIPPING MARK 唛头"));
    p.end();
    img.save(path, "JPEG");
}
