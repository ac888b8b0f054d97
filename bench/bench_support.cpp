#include "bench_support.h"

#include "child_process.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcessEnvironment>

#include <algorithm>
#include <cmath>
#include <cstdint>

void usePrivateRuntimeFolder(const QString& work) {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
    const QString runtime = work + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
}

bool writeOnePageDocx(const QString& work) {
    lk::ChildProcessOptions o;
    o.program = QStringLiteral("soffice");
    o.arguments = {QStringLiteral("-env:UserInstallation=file://") + work + QStringLiteral("/maker"),
                   QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("docx:MS Word 2007 XML"),
                   QStringLiteral("--outdir"), work, QStringLiteral(LARKSPAN_TEST_DOCUMENTS) + QStringLiteral("/portrait_a4.fodt")};
    QStringList env = QProcessEnvironment::systemEnvironment().toStringList();
    env << QStringLiteral("HOME=") + work << QStringLiteral("XDG_CACHE_HOME=") + work;
    o.environment = env;
    const bool ok = lk::runChildProcess(o).ok();
    QDir(work + QStringLiteral("/maker")).removeRecursively();
    return ok && QFile::exists(work + QStringLiteral("/portrait_a4.docx"));
}

QImage photographLike(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    std::uint32_t seed = 12345;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        const double fy = static_cast<double>(y) / h;
        for (int x = 0; x < w; ++x) {
            const double fx = static_cast<double>(x) / w;
            seed = seed * 1664525u + 1013904223u;
            const int noise = static_cast<int>((seed >> 24) % 25) - 12;
            const double wave = std::sin(fx * 37.0 + fy * 11.0) * std::cos(fy * 23.0 - fx * 5.0);
            const int r = static_cast<int>(120 + 90 * fx + 30 * wave) + noise;
            const int g = static_cast<int>(80 + 100 * fy + 40 * wave) + noise;
            const int b = static_cast<int>(150 - 60 * fx * fy + 50 * wave) + noise;
            line[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
        }
    }
    // Some hard edges, as objects in a scene have.
    QPainter p(&img);
    for (int i = 0; i < 40; ++i) {
        const QColor c = QColor::fromHsv((i * 47) % 360, 160, 200);
        p.setBrush(c);
        p.setPen(QPen(c.darker(), w / 600.0));
        p.drawEllipse(QRectF((i * 0.137 - std::floor(i * 0.137)) * w, (i * 0.291 - std::floor(i * 0.291)) * h,
                             w * 0.08, h * 0.1));
    }
    return img;
}

double median(std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

double medianMs(int runs, const std::function<void()>& f) {
    std::vector<double> ms;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        t.start();
        f();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return median(ms);
}
