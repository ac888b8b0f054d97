// Time and peak memory of a picture import against the floor: decoding the
// same JPEG photograph and encoding one 4200 by 5940 page as a JPEG. Then the
// peak memory of importing a 10000 by 10000 PNG of 16 bits per channel,
// against Qt's own reader holding it whole at 16 bits.
//
//   import_bench [repetitions]      runs every case and prints the figures
//
// Each measurement runs in a process of its own (this program started again
// with a mode argument), so that its peak resident memory (ru_maxrss, the
// kernel's VmHWM) is its own and not the generator's or an earlier case's.
// The pictures are made at run time in a temporary folder.

#include "bench_support.h"
#include "image_import_worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <png.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A 16-bit RGBA PNG of w by h pixels with smooth gradients and noise, written
// row by row so that the generator never holds the picture.
bool writeDeepPng(const QString& path, int w, int h) {
    std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, w, h, 16, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(w) * 8);
    std::uint32_t seed = 777;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = static_cast<int>(seed >> 22) - 512;
            const int v[4] = {std::clamp(x * 65535 / w + noise, 0, 65535), std::clamp(y * 65535 / h + noise, 0, 65535),
                              std::clamp((x + y) * 32767 / (w + h) + 16000 + noise, 0, 65535), 65535};
            for (int c = 0; c < 4; ++c) {
                row[8 * x + 2 * c] = static_cast<png_byte>(v[c] >> 8);
                row[8 * x + 2 * c + 1] = static_cast<png_byte>(v[c] & 0xFF);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Child modes print "<seconds> <peak kB>" on one line.
int runMode(const std::string& mode, const QString& arg, int w, int h) {
    if (mode == "generate") {
        QImageWriter writer(arg, "jpeg");
        writer.setQuality(90);
        return writer.write(photographLike(w, h)) ? 0 : 1;
    }
    if (mode == "generate-png16") return writeDeepPng(arg, w, h) ? 0 : 1;
    QElapsedTimer t;
    if (mode == "idle") {
        t.start();
    } else if (mode == "floor") {
        t.start();
        QImageReader reader(arg);
        reader.setAllocationLimit(0);
        QImage photo = reader.read();
        if (photo.isNull()) return 1;
        // One page of the import's shape, its picture copied in without
        // scaling, then encoded; building it is not timed.
        const qint64 decodeNs = t.nsecsElapsed();
        QImage page(4200, 5940, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter p(&page);
            p.drawImage(0, 1569, photo, 0, 0, 4200, std::min(2800, photo.height()));
        }
        photo = QImage();
        t.restart();
        QImageWriter writer(QDir(QFileInfo(arg).path()).filePath(QStringLiteral("floor.jpg")), "jpeg");
        if (!writer.write(page)) return 1;
        std::printf("%.4f %ld\n", (decodeNs + t.nsecsElapsed()) / 1e9, peakKb());
        return 0;
    } else if (mode == "qt-whole") {
        // How a picture import read a PNG with Qt's reader: the whole picture
        // at its own depth, made opaque at 8 bits, scaled to its place on the page.
        t.start();
        QImageReader reader(arg);
        reader.setAllocationLimit(0);
        QImage picture = reader.read();
        if (picture.isNull()) return 1;
        picture.convertTo(QImage::Format_ARGB32);
        const QImage placed = picture.scaled(4200, 4200, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        picture = QImage();
        QImage page(4200, 5940, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter(&page).drawImage(0, 870, placed);
    } else if (mode == "import") {
        // The worker's import exactly as the import command starts it, without a window.
        QDir::setCurrent(QFileInfo(arg).path());
        t.start();
        const QString page = ImportPicturePage(arg).pagePicturePath;
        if (QImageReader(page).size() != QSize(4200, 5940)) return 1;
    } else {
        return 2;
    }
    std::printf("%.4f %ld\n", t.nsecsElapsed() / 1e9, peakKb());
    return 0;
}

struct Figure {
    double seconds = 0;
    long peakKb = 0;
};

// Runs this program in a mode and reads its figures.
bool spawnMode(const char* self, const char* mode, const QString& arg, int w, int h, Figure* out) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string a = arg.toStdString(), ws = std::to_string(w), hs = std::to_string(h);
    char* argv[] = {const_cast<char*>(self), const_cast<char*>(mode), const_cast<char*>(a.c_str()),
                    const_cast<char*>(ws.c_str()), const_cast<char*>(hs.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    if (out) return std::sscanf(text.c_str(), "%lf %ld", &out->seconds, &out->peakKb) == 2;
    return true;
}

// Median time and largest peak of several runs.
bool measure(const char* self, const char* mode, const QString& file, int reps, Figure* out) {
    std::vector<double> times;
    long peak = 0;
    for (int i = 0; i < reps; ++i) {
        Figure f;
        if (!spawnMode(self, mode, file, 0, 0, &f)) return false;
        times.push_back(f.seconds);
        peak = std::max(peak, f.peakKb);
    }
    std::sort(times.begin(), times.end());
    out->seconds = times[times.size() / 2];
    out->peakKb = peak;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    if (argc >= 5) return runMode(argv[1], QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));

    const int reps = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string selfPath = QCoreApplication::applicationFilePath().toStdString();
    const char* self = selfPath.c_str();
    QTemporaryDir dir;

    Figure idle;
    if (!measure(self, "idle", dir.path(), 1, &idle)) return 1;
    std::printf("Process without work: %.1f MB resident\n\n", idle.peakKb / 1024.0);
    std::printf("%-12s %10s %10s %8s %12s %12s\n", "photograph", "import s", "floor s", "ratio", "import MB", "floor MB");

    // A camera photograph, and a 108-megapixel phone photograph that is only
    // taken because the decoder reduces it while decoding.
    const QSize sizes[] = {{6000, 4000}, {12000, 9000}};
    for (const QSize s : sizes) {
        const QString file = dir.filePath(QStringLiteral("photo_%1x%2.jpg").arg(s.width()).arg(s.height()));
        if (!spawnMode(self, "generate", file, s.width(), s.height(), nullptr)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(file));
            return 1;
        }
        Figure imp, floor;
        if (!measure(self, "floor", file, reps, &floor) || !measure(self, "import", file, reps, &imp)) {
            std::fprintf(stderr, "a measurement failed for %dx%d\n", s.width(), s.height());
            return 1;
        }
        std::printf("%5dx%-6d %10.3f %10.3f %7.2fx %12.1f %12.1f\n", s.width(), s.height(), imp.seconds,
                    floor.seconds, imp.seconds / floor.seconds, imp.peakKb / 1024.0, floor.peakKb / 1024.0);
    }
    std::printf("\nimport: the picture import worker (decode, page, JPEG save of temp.jpg);\n"
                "floor: full decode of the photograph + encoding one 4200x5940 JPEG page.\n"
                "Times are the median of %d runs; memory is the peak resident set of the run.\n",
                reps);

    // A scan of 100 megapixels at 16 bits per channel.
    const QString deep = dir.filePath(QStringLiteral("scan_10000x10000_16bit.png"));
    if (!spawnMode(self, "generate-png16", deep, 10000, 10000, nullptr)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(deep));
        return 1;
    }
    Figure imp, whole;
    if (!measure(self, "import", deep, 1, &imp) || !measure(self, "qt-whole", deep, 1, &whole)) {
        std::fprintf(stderr, "a measurement failed for the 16-bit PNG\n");
        return 1;
    }
    std::printf("\n%-22s %10s %12s\n", "10000x10000 16-bit PNG", "s", "peak MB");
    std::printf("%-22s %10.3f %12.1f\n", "import", imp.seconds, imp.peakKb / 1024.0);
    std::printf("%-22s %10.3f %12.1f\n", "Qt's reader, whole", whole.seconds, whole.peakKb / 1024.0);
    std::printf("\nimport: the picture import worker, which reads PNGs row by row at 8 bits;\n"
                "Qt's reader, whole: the picture decoded at 16 bits, made opaque at 8, placed on a page.\n");
    return 0;
}
