// larkspan-print keeps the dots a ZPL run draws of its picture design in the
// user's cache folder (the runner's own here), and a later run of the same
// design draws from them: the file is the same, cold, warm or without the
// cache; a damaged entry is ignored and written anew; a design changed in
// place is another entry; the folder keeps a few entries and removes no file
// it did not make. Whoever else could write the cache decides nothing: an
// entry's graphic data goes out only when it is that graphic's, and an entry
// or folder that is not the user's alone is passed over (said with
// --verbose). A label larger than label printers take is refused.

#include "design_dots_cache.h"
#include "print_command_runner.h"
#include "print_command_support.h"
#include "zpl_graphic.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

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

// The permission bits of a file or folder, its links not followed.
int modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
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
    // The job's run with more arguments, its file in `*file`.
    PrintCommandResult zplRun(const QStringList& more, QByteArray* file = nullptr) {
        const QString out = runner->workFile(QStringLiteral("run.zpl"));
        QFile::remove(out);
        const PrintCommandResult r =
            runner->run(QStringList{QStringLiteral("zpl.larkspan"), QStringLiteral("--output"), out} + more);
        if (file) *file = readAll(out);
        return r;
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
    // the same graphic: here the graphic's other form, which this build
    // would not have chosen, shows it was not made anew.
    ASSERT_FALSE(dots->graphicData.isEmpty());
    EXPECT_TRUE(expected.contains("," + dots->graphicData + "\n"));
    ZplDesignDots otherForm = *dots;
    otherForm.graphicData = dots->graphicData.startsWith(":Z64:") ? lk::zplAsciiHex(dots->graphic) : lk::zplZ64(dots->graphic);
    ASSERT_NE(otherForm.graphicData, dots->graphicData);
    cache.keep(key, otherForm);
    EXPECT_TRUE(zpl().contains("," + otherForm.graphicData + "\n"));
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

// Anyone who can write an entry can make its checksum right: the kept
// graphic data goes into the job only when it is exactly that graphic's, in
// either of its forms. Anything else (commands after it, other dots, a bad
// CRC) is passed over, and the run sends the data it makes itself.
TEST_F(DesignDotsTest, AKeptGraphicsDataGoesOutOnlyWhenItIsExactlyThatGraphics) {
    const QByteArray expected = zpl();
    ASSERT_EQ(entries().size(), 1);
    const QString path = entries().front();
    DesignDotsCache cache(QFileInfo(path).path());
    const QByteArray key = QByteArray::fromHex(QFileInfo(path).completeBaseName().mid(7).toLatin1());
    const std::optional<ZplDesignDots> dots = cache.find(key, kLabelDots);
    ASSERT_TRUE(dots);
    const lk::ZplBitmap& g = dots->graphic;
    const QByteArray hex = lk::zplAsciiHex(g), z64 = lk::zplZ64(g);
    lk::ZplBitmap otherDots = g;
    otherDots.bits[otherDots.bits.size() / 2] = static_cast<char>(otherDots.bits[otherDots.bits.size() / 2] ^ 0x10);
    const QByteArray base64 = z64.mid(5, z64.size() - 10);
    const QByteArray foreignBase64 = base64.left(8) + "^XZ~JR" + base64.mid(8);
    const auto crc = [](const QByteArray& text) {
        return QByteArray::number(lk::zplCrc16(text), 16).toUpper().rightJustified(4, '0');
    };
    const struct {
        const char* what;
        QByteArray data;
    } tampered[] = {
        {"the planted job", "FFFF^XZ^XA^FO10,10^GB700,1100,700^FS^XZ~JR^XA"},
        {"hex with commands after it", hex + "^XZ^XA^JUF^XZ"},
        {"hex of other dots", lk::zplAsciiHex(otherDots)},
        {"hex cut short", hex.left(hex.size() - 1)},
        {"Z64 with commands after it", z64 + "~JR"},
        {"Z64 of other dots, its CRC right", lk::zplZ64(otherDots)},
        {"Z64 with a wrong CRC", z64.left(z64.size() - 4) + (z64.endsWith("0000") ? "0001" : "0000")},
        {"Z64 with commands in its base64, its CRC right", ":Z64:" + foreignBase64 + ':' + crc(foreignBase64)},
        {"Z64 in lower-case CRC digits", z64.left(z64.size() - 4) + z64.right(4).toLower()},
    };
    for (const auto& t : tampered) {
        SCOPED_TRACE(t.what);
        if (t.data == z64 || t.data == hex) continue;  // a CRC of digits alone: nothing to change
        ZplDesignDots planted = *dots;
        planted.graphicData = t.data;
        cache.keep(key, planted);  // the checksum made right
        ASSERT_EQ(cache.find(key, kLabelDots)->graphicData, t.data);
        const QByteArray job = zpl();
        EXPECT_EQ(job, expected);
        EXPECT_FALSE(job.contains("~JR"));
        EXPECT_FALSE(job.contains("^JUF"));
    }
}

// The cache decides what the run sends, so it is used only when no one else
// could have written it: an entry or a folder that is not the user's alone,
// or taken through a link, is passed over, and --verbose says so once. Each
// case plants an entry of white dots, which would print no design at all.
TEST_F(DesignDotsTest, AnEntryOrFolderSomeoneElseCouldWriteIsPassedOver) {
    const bool root = ::geteuid() == 0;
    const QByteArray expected = zpl();
    ASSERT_EQ(entries().size(), 1);
    const QString path = entries().front();
    const QString folder = QFileInfo(path).path();
    const QByteArray key = QByteArray::fromHex(QFileInfo(path).completeBaseName().mid(7).toLatin1());
    const std::optional<ZplDesignDots> dots = DesignDotsCache(folder).find(key, kLabelDots);
    ASSERT_TRUE(dots);
    // The program makes its folder the user's alone.
    EXPECT_EQ(modeOf(folder), 0700);
    ZplDesignDots white = *dots;
    white.pixels.fill('\xFF');
    white.graphicData.clear();
    const QString elsewhere = base.filePath(QStringLiteral("elsewhere"));
    const QByteArray folderPath = QFile::encodeName(folder), entryPath = QFile::encodeName(path);

    const struct {
        const char* what;
        bool needsRoot;
        std::function<void()> plant;
        QString says;  // after the path; empty: the entry is used
    } cases[] = {
        {"an entry of the user's own", false, [] {}, QString()},
        {"a folder others could read, narrowed and used", false,
         [&] { ::chmod(folderPath.constData(), 0755); }, QString()},
        {"a link to an entry", false,
         [&] {
             QDir().mkpath(elsewhere);
             QFile::rename(path, elsewhere + QStringLiteral("/entry"));
             QFile::link(elsewhere + QStringLiteral("/entry"), path);
         },
         QStringLiteral("是符号链接")},
        {"an entry others can write", false, [&] { ::chmod(entryPath.constData(), 0666); },
         QStringLiteral("其他用户可以写入这个文件")},
        {"an entry of another user", true, [&] { EXPECT_EQ(::chown(entryPath.constData(), 65534, 65534), 0); },
         QStringLiteral("文件不属于当前用户")},
        {"a folder anyone can write", false, [&] { ::chmod(folderPath.constData(), 0777); },
         QStringLiteral("其他用户可以写入这个文件夹")},
        {"a folder its group can write", false, [&] { ::chmod(folderPath.constData(), 0770); },
         QStringLiteral("其他用户可以写入这个文件夹")},
        {"a folder of another user", true, [&] { EXPECT_EQ(::chown(folderPath.constData(), 65534, 65534), 0); },
         QStringLiteral("文件夹不属于当前用户")},
        {"a link to a folder", false,
         [&] {
             QDir().rename(folder, elsewhere);
             QFile::link(elsewhere, folder);
         },
         QStringLiteral("不是文件夹，或是符号链接")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && !root) continue;
        QFile::remove(folder);  // a link left by the case before
        QDir(folder).removeRecursively();
        QDir(elsewhere).removeRecursively();
        DesignDotsCache(folder).keep(key, white);
        ASSERT_EQ(entries().size(), 1);
        c.plant();
        const bool used = c.says.isEmpty();
        QByteArray job;
        const PrintCommandResult r = zplRun({QStringLiteral("--verbose")}, &job);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(job == expected, !used);
        if (used) {
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
            EXPECT_EQ(modeOf(folder), 0700);
            continue;
        }
        const bool folderCase = c.says.contains(QStringLiteral("文件夹"));
        EXPECT_EQ(r.err, QStringLiteral("larkspan-print: 没有使用设计点阵缓存“%1”：%2\n")
                             .arg(folderCase ? folder : path, c.says));
        // Said only when asked.
        EXPECT_EQ(zplRun({}).err, QString());
    }
    QFile::remove(folder);
    QDir(folder).removeRecursively();
}

TEST(DesignDotsCacheBounds, DotsThatCouldNeverBeKeptAreNotCollected) {
    // Three bytes a dot as they are collected, within the cache's bound.
    EXPECT_TRUE(DesignDotsCache::fits(QSize(2400, 8000)));        // 300 × 1000 mm at 203 dpi
    EXPECT_FALSE(DesignDotsCache::fits(QSize(7200, 24000)));      // 300 × 1000 mm at 600 dpi
    EXPECT_FALSE(DesignDotsCache::fits(QSize(23622, 23622)));     // 1000 × 1000 mm at 600 dpi
    EXPECT_FALSE(DesignDotsCache::fits(QSize()));
}

// Label printers take labels up to 300 mm wide and 1000 mm long: one as
// large as that prints, one a millimetre larger either way is refused
// naming the limit (a paper longer than 1000 mm is no paper at all), and
// nothing is written.
TEST_F(DesignDotsTest, ALabelLargerThanLabelPrintersTakeIsRefusedNamingTheLimit) {
    const struct {
        const char* paper;
        QString says;  // empty: it prints
    } cases[] = {
        {"300x100mm", QString()},
        {"301x100mm", QStringLiteral("标签 301 × 100 mm 过大，无法用 ZPL 打印：标签打印机的标签最宽 300 mm、最长 1000 mm")},
        {"100x1000mm", QString()},
        {"100x1001mm", QStringLiteral("边长 20 到 1000 毫米")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper);
        QByteArray job;
        const PrintCommandResult r = zplRun({QStringLiteral("--paper"), QString::fromLatin1(c.paper)}, &job);
        if (c.says.isEmpty()) {
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            EXPECT_TRUE(job.contains("~DGR:LKDESIGN.GRF")) << job.left(40).toStdString();
            continue;
        }
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.firstErrorLine().endsWith(c.says)) << r.err.toStdString();
        EXPECT_TRUE(job.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(runner->workFile(QStringLiteral("run.zpl"))));
    }
}

// A relative XDG_CACHE_HOME is no cache home, as XDG says: the run keeps
// its dots in the home folder's, not in a folder of the one it started in.
TEST_F(DesignDotsTest, ARelativeCacheHomeIsIgnored) {
    const QString home = base.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    runner->setEnvironment("HOME", QFile::encodeName(home));
    runner->setEnvironment("XDG_CACHE_HOME", "relative-cache");
    const PrintCommandResult r = zplRun({});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(runner->workFile(QStringLiteral("relative-cache"))));
    EXPECT_EQ(QDir(home + QStringLiteral("/.cache/larkspan-print/design-dots"))
                  .entryList({QStringLiteral("design-*.dots")}, QDir::Files)
                  .size(),
              1);
}

}  // namespace
