// larkspan-print keeps the dots a ZPL run draws of its picture design in the
// user's cache folder (the runner's own here), and a later run of the same
// design draws from them: the file is the same, cold, warm or without the
// cache; a damaged entry is ignored and written anew; a design changed in
// place is another entry; the folder keeps a few entries and removes no file
// it did not make.

#include "design_dots_cache.h"
#include "print_command_runner.h"
#include "print_command_support.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A 50 × 30 mm label at 203 dpi: 400 by 240 dots.
constexpr QSize kLabelDots(400, 240);

const char kMark[] = R"({
  "larkspan": 2, "paper": "50x30mm", "printer": {"language": "zpl", "dpi": 203},
  "design": {"file": "design.bmp"},
  "cartons": {"from": 1, "to": 3},
  "format": {"prefix": "C/NO. ", "digits": 1, "suffix": "", "total": true},
  "elements": [
    {"type": "box", "x": 0.05, "y": 0.05, "width": 0.9, "height": 0.9, "line": 0.8},
    {"type": "text", "text": "中国制造", "x": 0.1, "y": 0.1, "size": 20, "face": "DejaVu Sans"},
    {"type": "number", "x": 0.1, "y": 0.6, "size": 30, "face": "DejaVu Sans"}
  ]
})";

// A design of the page's own proportions with grey ink, a black block at
// `block`, and with `colour` a red one (its dots are then kept in colour,
// else in grey).
QImage designPicture(QPoint block, bool colour = true) {
    QImage picture(210, 297, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.fillRect(20, 150, 170, 60, QColor(90, 90, 90));
    if (colour) p.fillRect(30, 230, 60, 40, QColor(200, 30, 30));
    p.fillRect(QRect(block, QSize(40, 40)), Qt::black);
    return picture;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

class DesignDotsTest : public ::testing::Test, protected PrintCommandWork {
protected:
    void SetUp() override {
        makeWork();
        ASSERT_TRUE(writeAll(runner->workFile(QStringLiteral("zpl.larkspan")), kMark));
        writeDesign(QPoint(150, 20));
    }
    void TearDown() override { EXPECT_EQ(runner->leftInTempFolder(), QStringList()); }

    void writeDesign(QPoint block, bool colour = true) {
        ASSERT_TRUE(designPicture(block, colour).save(runner->workFile(QStringLiteral("design.bmp")), "BMP"));
    }

    // The job's file, written with the cache in `cacheHome` (the runner's
    // own by default).
    QByteArray zpl(const QString& cacheHome = QString()) {
        if (!cacheHome.isEmpty()) runner->setEnvironment("XDG_CACHE_HOME", QFile::encodeName(cacheHome));
        const QString out = runner->workFile(QStringLiteral("run.zpl"));
        QFile::remove(out);
        const PrintCommandResult r = runner->run({QStringLiteral("zpl.larkspan"), QStringLiteral("--output"), out});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        if (!cacheHome.isEmpty()) runner->setEnvironment("XDG_CACHE_HOME", QFile::encodeName(runner->cache()));
        return readAll(out);
    }
    // The same job with no cache to be had: its folder would be under a file.
    QByteArray zplWithoutCache() {
        const QString blocked = base.filePath(QStringLiteral("not-a-folder"));
        writeAll(blocked, "x");
        return zpl(blocked);
    }

    // Every file of the cache folder, hidden ones too.
    QStringList cacheFiles() const {
        QStringList files;
        QDirIterator it(runner->cache(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) files << it.next();
        files.sort();
        return files;
    }
    QStringList entries() const { return cacheFiles().filter(QRegularExpression(QStringLiteral("/design-[0-9a-f]{64}\\.dots$"))); }
};

TEST_F(DesignDotsTest, AWarmRunDrawsTheKeptDotsIntoTheSameFileAsAColdRunAndARunWithoutTheCache) {
    // A grey design's dots are kept one byte a dot, a coloured one's three.
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "colour" : "grey");
        QDir(runner->cache()).removeRecursively();
        writeDesign(QPoint(150, 20), colour);
        const QByteArray without = zplWithoutCache();
        ASSERT_TRUE(without.contains("~DGR:LKDESIGN.GRF"));
        EXPECT_TRUE(cacheFiles().isEmpty());

        EXPECT_EQ(zpl(), without);  // cold
        const QStringList kept = entries();
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(cacheFiles(), kept);  // no hidden file left beside it
        // The header, the dots, and the stored graphic with its data.
        const qint64 dotBytes = qint64(kLabelDots.width()) * kLabelDots.height() * (colour ? 3 : 1);
        EXPECT_GT(QFileInfo(kept.front()).size(), 68 + dotBytes + 16);
        const QByteArray entry = readAll(kept.front());
        EXPECT_EQ(zpl(), without);  // warm
        EXPECT_EQ(entries(), kept);
        EXPECT_EQ(readAll(kept.front()), entry);
    }

    // The warm run takes the design from the entry, not from the design
    // file: white dots kept under the entry's key print no design at all.
    const QByteArray expected = zpl();
    ASSERT_EQ(entries().size(), 1);
    const QString path = entries().front();
    DesignDotsCache cache(QFileInfo(path).path());
    const QByteArray key = QByteArray::fromHex(QFileInfo(path).completeBaseName().mid(7).toLatin1());
    const std::optional<ZplDesignDots> dots = cache.find(key, kLabelDots);
    ASSERT_TRUE(dots);
    // The graphic's data kept with the dots is sent again as it is, for
    // the same graphic: here data marked as kept shows it was not made anew.
    ASSERT_FALSE(dots->graphicData.isEmpty());
    EXPECT_TRUE(expected.contains("," + dots->graphicData + "\n"));
    ZplDesignDots marked = *dots;
    marked.graphicData = "KEPT" + dots->graphicData;
    cache.keep(key, marked);
    EXPECT_TRUE(zpl().contains(",KEPT" + dots->graphicData + "\n"));
    ZplDesignDots white = *dots;
    white.pixels.fill('\xFF');
    cache.keep(key, white);
    const QByteArray fromWhite = zpl();
    EXPECT_NE(fromWhite, expected);
    EXPECT_LT(fromWhite.size(), expected.size());
}

// A kept graphic that the run's no longer matches (the fixed elements came
// out otherwise, in a face that changed) is not sent; the run's own is, and
// is kept in its place for the runs after it.
TEST_F(DesignDotsTest, AKeptGraphicThatNoLongerMatchesIsReplacedByTheRunsOwn) {
    const QByteArray expected = zpl();
    ASSERT_EQ(entries().size(), 1);
    const QString path = entries().front();
    DesignDotsCache cache(QFileInfo(path).path());
    const QByteArray key = QByteArray::fromHex(QFileInfo(path).completeBaseName().mid(7).toLatin1());
    const std::optional<ZplDesignDots> dots = cache.find(key, kLabelDots);
    ASSERT_TRUE(dots);
    ASSERT_FALSE(dots->graphic.bits.isEmpty());
    ZplDesignDots stale = *dots;
    stale.graphic.bits[0] = static_cast<char>(stale.graphic.bits[0] ^ 1);
    stale.graphicData = "STALE" + dots->graphicData;
    cache.keep(key, stale);

    EXPECT_EQ(zpl(), expected);
    const std::optional<ZplDesignDots> refreshed = cache.find(key, kLabelDots);
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(refreshed->graphicData, dots->graphicData);
    EXPECT_EQ(refreshed->graphic.bits, dots->graphic.bits);
    EXPECT_EQ(refreshed->pixels, dots->pixels);
}

TEST_F(DesignDotsTest, ADamagedEntryIsIgnoredAndWrittenAnew) {
    const QByteArray expected = zpl();
    ASSERT_EQ(entries().size(), 1);
    const QString path = entries().front();
    const QByteArray good = readAll(path);
    ASSERT_GT(good.size(), 100);
    const struct {
        const char* what;
        QByteArray bytes;
    } damages[] = {
        {"not a file", QByteArray()},
        {"cut short", good.left(good.size() - 1)},
        {"only its header", good.left(68)},
        {"empty", QByteArray()},
        {"one byte longer", good + 'x'},
        {"a dot changed", QByteArray(good).replace(68 + 500, 1, QByteArray(1, char(good[68 + 500] ^ 0x40)))},
        {"its graphic's data changed", QByteArray(good).replace(good.size() - 5, 1, QByteArray(1, char(good[good.size() - 5] ^ 0x01)))},
        {"another magic", QByteArray(good).replace(0, 1, "X")},
        {"another format", QByteArray(good).replace(8, 1, QByteArray(1, char(good[8] + 1)))},
        {"another key", QByteArray(good).replace(12, 1, QByteArray(1, char(good[12] ^ 1)))},
        {"another size", QByteArray(good).replace(44, 1, QByteArray(1, char(good[44] ^ 1)))},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        const bool folder = std::string(d.what) == "not a file";
        QFile::remove(path);
        if (folder) ASSERT_TRUE(QDir().mkdir(path));
        else ASSERT_TRUE(writeAll(path, d.bytes));
        EXPECT_EQ(zpl(), expected);
        if (folder) {
            // A folder in its place is not the program's to remove.
            EXPECT_TRUE(QDir().rmdir(path));
            continue;
        }
        EXPECT_EQ(readAll(path), good);
    }
    EXPECT_EQ(entries().size(), 1);
}

TEST_F(DesignDotsTest, ADesignChangedInPlaceIsAnotherEntry) {
    const QString design = runner->workFile(QStringLiteral("design.bmp"));
    const QByteArray first = zpl();
    const QDateTime date = QFileInfo(design).lastModified();
    const qint64 size = QFileInfo(design).size();

    // The same name, size and date; other dots.
    writeDesign(QPoint(20, 20));
    {
        QFile f(design);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(date, QFileDevice::FileModificationTime));
    }
    ASSERT_EQ(QFileInfo(design).size(), size);
    ASSERT_EQ(QFileInfo(design).lastModified(), date);
    const QByteArray changed = zpl();
    EXPECT_NE(changed, first);
    EXPECT_EQ(changed, zplWithoutCache());
    EXPECT_EQ(entries().size(), 2);
}

TEST_F(DesignDotsTest, TheFolderKeepsTheNewestEntriesAndRemovesNoFileItDidNotMake) {
    zpl();
    ASSERT_EQ(entries().size(), 1);
    const QString folder = QFileInfo(entries().front()).path();
    const QString oldest = entries().front();
    // Files that only look like the cache's own.
    const QStringList foreign{folder + QStringLiteral("/notes.txt"), folder + QStringLiteral("/design-1234.dots"),
                              folder + QStringLiteral("/.design-") + QString(64, QLatin1Char('a')) + QStringLiteral(".tmp")};
    for (const QString& f : foreign) ASSERT_TRUE(writeAll(f, "kept"));
    for (int i = 1; i <= DesignDotsCache::kMaxEntries; ++i) {
        writeDesign(QPoint(20 + 5 * i, 100));
        zpl();
        // The entries made so far a second older, so that their dates order them.
        for (const QString& e : entries()) {
            QFile f(e);
            if (f.open(QIODevice::ReadWrite))
                f.setFileTime(QFileInfo(e).lastModified().addSecs(-1), QFileDevice::FileModificationTime);
        }
    }
    const QStringList kept = entries();
    EXPECT_EQ(kept.size(), DesignDotsCache::kMaxEntries);
    EXPECT_FALSE(kept.contains(oldest));
    for (const QString& f : foreign) EXPECT_EQ(readAll(f), "kept") << f.toStdString();
}

}  // namespace
