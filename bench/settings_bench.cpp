// What remembering costs: writing and reading the settings file, and the
// main window's set-up with and without restoring (the restored start also
// loads a 2100 by 2970 page picture from the cache). Prints medians.

#include "bench_support.h"
#include "larkspan_dlg.h"
#include "saved_settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>


int main(int argc, char** argv) {
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    usePrivateRuntimeFolder(home.path());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QDir::setCurrent(home.path());

    SavedSettings s;
    s.remember = true;
    s.format = {QStringLiteral("C/NO. "), 3, QString(), true, 0};
    s.offsetXmm = 1.5;
    const double write = medianMs(200, [&] { writeSavedSettings(s); });
    bool allRead = true;
    const double read = medianMs(200, [&] {
        SavedSettings r;
        allRead = readSavedSettings(r) == SavedSettingsStatus::Found && r == s && allRead;
    });
    std::printf("settings file: write %.3f ms, read %.3f ms (median of 200)%s\n", write, read,
                allRead ? "" : " -- NOT READ BACK");

    const auto setUp = [] {
        CLarkspanDlg dlg;
        dlg.create();
    };
    s.remember = false;
    writeSavedSettings(s);
    const double plain = medianMs(20, setUp);

    QImage page(2100, 2970, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter(&page).fillRect(QRect(100, 100, 800, 400), Qt::blue);
    QDir().mkpath(QStringLiteral("temp"));
    page.save(QStringLiteral("temp/temp.jpg"));
    s.remember = true;
    writeSavedSettings(s);
    const double restored = medianMs(20, setUp);
    std::printf("window set-up: %.1f ms by default, %.1f ms restoring with a 2100 x 2970 design (median of 20)\n",
                plain, restored);
    return 0;
}
