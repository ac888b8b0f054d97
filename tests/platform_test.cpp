// The platform layer: fonts, fast page streams, dialog units, the client image with its erase
// and paint order, posted messages, timers, pictures and picture files.

#include "child_process.h"
#include "cups_library.h"
#include "decimal_text.h"
#include "default_face.h"
#include "dialogs.h"
#include "fast_deflate.h"
#include "font_description.h"
#include "message_map.h"
#include "pdf_reader.h"
#include "picture.h"
#include "picture_fixtures.h"
#include "picture_file.h"
#include "private_folder.h"
#include "single_instance.h"
#include "test_support.h"
#include "worker_thread.h"
#include "xvfb_session.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <png.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(DecimalText, ConvertsAsListTextsAreRead) {
    const struct { const char* text; int value; } cases[] = {
        {"0", 0}, {"1", 1}, {"1000", 1000}, {"  42", 42}, {"\t7x", 7}, {"-15", -15}, {"+8", 8},
        {"12abc", 12}, {"", 0}, {"abc", 0}, {"-", 0}, {"99999999999", 2147483647},
    };
    for (const auto& c : cases) EXPECT_EQ(decimalToInt(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_EQ(intToDecimal(1000), QStringLiteral("1000"));
    EXPECT_EQ(intToDecimal(-3), QStringLiteral("-3"));
    EXPECT_EQ(intToDecimal(7), QStringLiteral("7"));
}

TEST(FontDescription, CellHeightIsTheRequestedHeight) {
    const QString faces[] = {QStringLiteral("DejaVu Sans"), QStringLiteral("WenQuanYi Micro Hei"),
                             QStringLiteral("Liberation Serif"), QStringLiteral("No Such Face 123")};
    for (const QString& face : faces) {
        for (int size : {10, 22, 50, 131, 300}) {
            lk::FontDescription d{size, 700, 0, face, true};
            const QFontMetrics fm(lk::makeFont(d));
            EXPECT_NEAR(fm.ascent() + fm.descent(), size, 1) << face.toStdString() << " " << size;
            const QSize e = lk::textExtent(d, QStringLiteral("123"));
            EXPECT_EQ(e.width(), fm.horizontalAdvance(QStringLiteral("123")));
            EXPECT_EQ(e.height(), fm.ascent() + fm.descent());
        }
    }
}

TEST(FontDescription, ForeignFacesMapToAnInstalledChineseFace) {
    for (const char* face : {"微软雅黑", "MS Shell Dlg"}) {
        const QString mapped = lk::mapFaceName(QString::fromUtf8(face));
        EXPECT_TRUE(QFontDatabase::hasFamily(mapped)) << mapped.toStdString();
        const QFontMetrics fm(QFont(mapped, 12));
        for (QChar ch : QStringLiteral("导入文件打印预览")) EXPECT_TRUE(fm.inFont(ch)) << mapped.toStdString();
    }
    EXPECT_EQ(lk::mapFaceName(QStringLiteral("DejaVu Sans")), QStringLiteral("DejaVu Sans"));
}

// Draws "88" at a reference point and returns the bounding box of its ink.
QRect inkOfText(int escapement, QPoint ref, QSize* extent) {
    QImage img(400, 400, QImage::Format_RGB32);
    img.fill(Qt::white);
    lk::FontDescription d{60, 700, escapement, QStringLiteral("DejaVu Sans"), true};
    *extent = lk::textExtent(d, QStringLiteral("88"));
    QPainter p(&img);
    p.setPen(Qt::black);
    lk::drawText(p, d, ref, QStringLiteral("88"));
    p.end();
    return inkBounds(img, img.rect(), isDark);
}

TEST(FontDescription, TextHangsFromTheTopLeftOfItsCellAndTurnsDownwards) {
    QSize e;
    const QRect upright = inkOfText(0, QPoint(100, 50), &e);
    EXPECT_TRUE(QRect(100, 50, e.width(), e.height()).contains(upright)) << upright.x() << "," << upright.y();
    EXPECT_GT(upright.height(), e.height() / 2);  // digits fill most of the cell

    const QRect turned = inkOfText(2700, QPoint(200, 50), &e);
    // Cell left of and below the reference: columns 200 - cy .. 200, rows 50 .. 50 + cx.
    EXPECT_TRUE(QRect(200 - e.height(), 50, e.height(), e.width()).contains(turned))
        << turned.x() << "," << turned.y() << " " << turned.width() << "x" << turned.height();
    EXPECT_GT(turned.width(), e.height() / 2);
    EXPECT_GT(turned.height(), turned.width());  // reads downwards: taller than wide
}

TEST(FontDescription, LargeTextOnARasterIsThePaintersOwnPixelForPixel) {
    // Above the glyph cache's sizes a line is drawn glyph group by glyph
    // group; the pixels must be those of the painter filling the whole line:
    // kerned pairs, digits close together, Chinese in a fallback face, bold
    // and plain, quarter pixels, scaled and turned.
    const QString texts[] = {QStringLiteral("C/NO. 999/1000"), QStringLiteral("AVAWAV ff 1111 //\\"),
                             QStringLiteral("收货人：上海某某服饰有限公司 3号仓"), QStringLiteral("(00) 0 6901234 000000017 2")};
    struct Case {
        int cell;
        int weight;
        int escapement;
        double scale;
        double offset;
    };
    const Case cases[] = {{80, 700, 0, 1, 0},    {97, 400, 0, 1, 0.25}, {120, 700, 0, 1.5, 0.5},
                          {90, 700, 2700, 1, 0.7}, {160, 400, 2700, 1.25, 0}};
    for (const char* face : {"DejaVu Sans", "WenQuanYi Micro Hei"}) {
        for (const Case& c : cases) {
            const lk::FontDescription d{c.cell, c.weight, c.escapement, QString::fromUtf8(face), true};
            const lk::PreparedFont f = lk::prepareFont(d);
            for (const QString& text : texts) {
                const int side = static_cast<int>(c.cell * c.scale * (text.size() + 2));
                QImage ours(side, side, QImage::Format_RGB32), painters(side, side, QImage::Format_RGB32);
                ours.fill(Qt::white);
                painters.fill(Qt::white);
                const QPointF ref(10 + c.offset + (c.escapement ? c.cell * 1.5 : 0), 10 + c.offset / 2);
                const auto start = [&c](QPainter& p) {
                    p.setRenderHint(QPainter::Antialiasing);
                    p.setRenderHint(QPainter::TextAntialiasing);
                    p.scale(c.scale, c.scale);
                    p.setPen(Qt::black);
                };
                {
                    QPainter p(&ours);
                    start(p);
                    lk::drawText(p, d, ref, text);
                }
                {
                    QPainter p(&painters);
                    start(p);
                    p.translate(ref);
                    if (c.escapement) p.rotate(90);
                    p.setFont(f.font);
                    p.drawText(QPointF(0, f.ascent), text);
                }
                EXPECT_EQ(ours, painters) << face << " cell " << c.cell << " weight " << c.weight << " turned "
                                          << c.escapement << " scale " << c.scale << " " << text.toStdString();
            }
        }
    }
}

// The level class a zlib stream records in its second byte (0 the fastest
// level, 2 the default), after qCompress's four bytes of length.
int levelClass(const QByteArray& compressed) { return (static_cast<uchar>(compressed.at(5)) >> 6) & 3; }

TEST(FastDeflate, OnlyStreamsStartedInTheScopeOnItsThreadAreFastAndAllReadBack) {
    const QByteArray page = QByteArrayLiteral("0 0 0 SCN\n1 w 2 J 2 j []0  d\nq\n3.99407281 0 0 3.99717832 0 0 cm\n"
                                              "0 -63 Td <0001> Tj\n52.6250000 0 Td <0002> Tj\nQ\n")
                                .repeated(40);
    // Qt reaches zlib through the dynamic linker, as its PDF engine does.
    QByteArray before = qCompress(page), inside, besideOnAnotherThread, after;
    {
        lk::FastDeflate fast;
        inside = qCompress(page);
        std::thread([&] { besideOnAnotherThread = qCompress(page); }).join();
    }
    after = qCompress(page);
    EXPECT_EQ(levelClass(inside), 0);
    for (const QByteArray& c : {before, besideOnAnotherThread, after}) EXPECT_EQ(levelClass(c), 2);
    for (const QByteArray& c : {before, inside, besideOnAnotherThread, after}) EXPECT_EQ(qUncompress(c), page);
}

// A window with its own binding table that records what reaches it.
class RecordingWindow : public lk::DialogWindow {
public:
    RecordingWindow() : lk::DialogWindow(res::aboutDialog()) {}
    std::vector<QString> log;
    QRegion erasedClip;
    long OnUser(std::uintptr_t w, std::intptr_t l) {
        log.push_back(QStringLiteral("user %1 %2").arg(w).arg(l));
        return 0;
    }
    bool OnErase(QPainter& p) {
        log.push_back(QStringLiteral("erase"));
        erasedClip = p.clipRegion();
        p.fillRect(clientRect(), Qt::green);
        return true;
    }
    void OnPaint() { log.push_back(QStringLiteral("paint")); }
    void OnTimer(unsigned id) { log.push_back(QStringLiteral("timer %1").arg(id)); }

protected:
    bool routeMessage(lk::WindowMessage& m) override {
        static const lk::MessageBinding<RecordingWindow> map[] = {
            {lk::msg::kUser + 3, 0, 0, &RecordingWindow::OnUser},
            {lk::msg::kEraseBackground, 0, 0, &RecordingWindow::OnErase},
            {lk::msg::kPaint, 0, 0, &RecordingWindow::OnPaint},
            {lk::msg::kTimer, 0, 0, &RecordingWindow::OnTimer},
        };
        return lk::routeMessage<RecordingWindow>(*this, map, m);
    }
};

// libcups and the PDF reader module are loaded on first use, once for the
// whole program; a library that cannot be loaded, or is not the one
// expected, is named with the reason in the user's words.
TEST(LoadedLibraries, TheRealOnesLoadOnceAndOthersAreNamedWithTheReason) {
    QString error;
    const lk::CupsLibrary* cups = lk::cupsLibrary(&error);
    ASSERT_NE(cups, nullptr) << error.toStdString();
    EXPECT_EQ(lk::cupsLibrary(), cups);
    const lk::PdfReaderCalls* reader = lk::pdfReader(&error);
    ASSERT_NE(reader, nullptr) << error.toStdString();
    EXPECT_EQ(lk::pdfReader(), reader);

    struct Case {
        const char* file;
        const char* cups;    // what the print system's loader says after its file
        const char* reader;  // what the PDF reader's loader says after its file
    };
    const Case cases[] = {
        {"/nonexistent/libcups.so.2", "/nonexistent/libcups.so.2: cannot open", "/nonexistent/libcups.so.2: cannot open"},
        // A library, but neither libcups nor the module.
        {"libz.so.1", "缺少函数 cupsAddOption", "缺少入口 larkspan_pdf_reader_calls"},
    };
    for (const Case& c : cases) {
        const QString file = QString::fromUtf8(c.file);
        error.clear();
        EXPECT_EQ(lk::loadCupsLibrary(c.file, &error), nullptr) << c.file;
        EXPECT_TRUE(error.startsWith(QStringLiteral("无法加载打印系统库 ") + file + QStringLiteral("：")))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.cups))) << error.toStdString();
        error.clear();
        EXPECT_EQ(lk::loadPdfReader(file, &error), nullptr) << c.file;
        EXPECT_TRUE(error.startsWith(QStringLiteral("无法加载 PDF 读取模块 ") + file + QStringLiteral("：")))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reader))) << error.toStdString();
    }
}

TEST(DialogWindow, InvalidationErasesTheInvalidAreaThenPaintsAndDrawingOutsidePaintingStays) {
    RecordingWindow w;
    w.create();
    settle();
    w.log.clear();
    {
        lk::ClientSurface s(w);
        s->fillRect(QRect(0, 0, 50, 50), Qt::red);
    }
    EXPECT_EQ(w.clientImage().pixel(10, 10), QColor(Qt::red).rgb());
    w.invalidate(QRect(40, 40, 20, 20));
    EXPECT_TRUE(w.log.empty());  // painting waits for the queue
    settle();
    ASSERT_EQ(w.log.size(), 2u);
    EXPECT_EQ(w.log[0], QStringLiteral("erase"));
    EXPECT_EQ(w.log[1], QStringLiteral("paint"));
    EXPECT_EQ(w.erasedClip.boundingRect(), QRect(40, 40, 20, 20));
    EXPECT_EQ(w.clientImage().pixel(10, 10), QColor(Qt::red).rgb());   // untouched
    EXPECT_EQ(w.clientImage().pixel(45, 45), QColor(Qt::green).rgb()); // erased

    // Without erase only the paint runs; two invalidations make one paint.
    w.log.clear();
    w.invalidate(QRect(0, 0, 5, 5), false);
    w.invalidate(QRect(5, 5, 5, 5), false);
    settle();
    EXPECT_EQ(w.log, std::vector<QString>{QStringLiteral("paint")});
}

TEST(DialogWindow, PostedMessagesArriveInOrderAndPostingToAnEndedWindowIsHarmless) {
    auto w = std::make_unique<RecordingWindow>();
    w->create();
    settle();
    w->log.clear();
    lk::WindowRef handle = w->handle();
    std::thread worker([handle] {
        for (int i = 0; i < 5; ++i) handle->post(lk::msg::kUser + 3, i, -i);
    });
    worker.join();
    settle();
    ASSERT_EQ(w->log.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(w->log[i], QStringLiteral("user %1 %2").arg(i).arg(-i));

    handle->post(lk::msg::kUser + 3, 9, 9);  // queued, then the window ends
    w.reset();
    EXPECT_FALSE(handle->alive());
    EXPECT_FALSE(handle->post(lk::msg::kUser + 3, 1, 1));
    settle();
    bool ran = true;
    std::atomic<bool> done{false};
    std::thread late([&] {
        ran = handle->runOnWindowThread([](lk::DialogWindow&) {});
        done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done.load(); }));
    late.join();
    EXPECT_FALSE(ran);
}

TEST(DialogWindow, TimersReportTheirIdAndKillingAStoppedTimerIsHarmless) {
    RecordingWindow w;
    w.create();
    settle();
    w.killTimer(3);  // never started
    w.log.clear();
    w.setTimer(3, 5);
    ASSERT_TRUE(waitFor([&] { return !w.log.empty(); }, 2000));
    EXPECT_EQ(w.log.front(), QStringLiteral("timer 3"));
    w.killTimer(3);
    EXPECT_FALSE(w.timerRunning(3));
    settle();
    w.log.clear();
    settle(30);
    EXPECT_TRUE(w.log.empty());
}

TEST(DialogWindow, DialogUnitsKeepEveryControlClearOfThePreview) {
    CLarkspanDlg d;
    const QRect r = d.unitsToPixels(279, 387, 1, 1);
    EXPECT_GT(r.left(), 471);
    EXPECT_GT(r.top(), 666);
    d.create();
    for (const lk::ControlTemplate& c : res::mainDialog().controls) {
        if (c.id == -1) continue;
        const QRect g = d.control(c.id)->geometry();
        EXPECT_TRUE(g.left() > 471 || g.top() > 666) << c.id;
    }
}

// A dialog with one narrow drop-down list, in the face given.
class NarrowListWindow : public lk::DialogWindow {
public:
    explicit NarrowListWindow(const lk::DialogTemplate& t) : lk::DialogWindow(t) {}

protected:
    bool routeMessage(lk::WindowMessage&) override { return false; }
};

TEST(DialogWindow, ANarrowListGrowsUntilFourDigitsShowInFullWhateverTheFace) {
    static constexpr lk::ControlTemplate kControls[] = {
        {7, lk::ControlKind::DropDownList, "", 10, 10, 28, 30, lk::kTabStop},
        {8, lk::ControlKind::DropDownList, "", 10, 40, 90, 30, lk::kTabStop},
    };
    for (const char* face : {"MS Shell Dlg", "WenQuanYi Micro Hei", "Liberation Sans", "DejaVu Sans"}) {
        const lk::DialogTemplate t{900, "lists", 120, 80, face, 9, 0, kControls};
        NarrowListWindow w(t);
        w.create();
        const QComboBox* narrow = w.comboBox(7);
        EXPECT_TRUE(listShowsInFull(*narrow, QStringLiteral("1000"))) << face;
        EXPECT_GE(narrow->width(), w.unitsToPixels(10, 10, 28, 30).width()) << face;
        EXPECT_EQ(narrow->x(), w.unitsToPixels(10, 10, 28, 30).x()) << face;
        // No wider than it needs: one pixel less would cut a digit.
        QComboBox probe;
        probe.setFont(narrow->font());
        probe.setGeometry(0, 0, narrow->width() - 1, narrow->height());
        if (narrow->width() > w.unitsToPixels(10, 10, 28, 30).width()) {
            EXPECT_FALSE(listShowsInFull(probe, QStringLiteral("8888"))) << face;
        }
        EXPECT_EQ(w.comboBox(8)->width(), w.unitsToPixels(10, 40, 90, 30).width()) << face;
    }
}

// A thread's scheduling policy and nice value.
struct Scheduling {
    int policy = -1, nice = 99;
};

TEST(Workers, RunAtTheOrdinaryPriorityAndSoDoTheProgramsTheyStart) {
    QTemporaryDir dir;
    const QString statFile = dir.filePath(QStringLiteral("stat"));
    std::atomic<bool> done{false};
    Scheduling worker;
    lk::ChildProcessResult helper;
    lk::startWorker([&] {
        sched_param param{};
        pthread_getschedparam(pthread_self(), &worker.policy, &param);
        worker.nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        lk::ChildProcessOptions o;
        o.program = QStringLiteral("sh");
        o.arguments = {QStringLiteral("-c"), QStringLiteral("cut -d' ' -f41,19 /proc/$$/stat > '%1'").arg(statFile)};
        helper = lk::runChildProcess(o);
        done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done.load(); }));
    EXPECT_EQ(worker.policy, SCHED_OTHER);
    EXPECT_LE(worker.nice, 5);

    ASSERT_TRUE(helper.ok());
    QFile f(statFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList fields = QString::fromLatin1(f.readAll()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ASSERT_EQ(fields.size(), 2);
    EXPECT_LE(fields[0].trimmed().toInt(), 5);                      // nice
    EXPECT_EQ(fields[1].trimmed().toInt(), static_cast<int>(SCHED_OTHER));  // policy
    EXPECT_TRUE(waitFor([] { return lk::runningWorkers() == 0; }));
}

TEST(Workers, HelpersWriteToTheLogOrToNothingAndNeverToTheFirstFileTheyOpen) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("helper.log"));
    const QString opened = dir.filePath(QStringLiteral("opened.txt"));
    const QString where = dir.filePath(QStringLiteral("where.txt"));
    // The helper prints, opens a file as LibreOffice opens its own, prints
    // again, and notes where its standard output and error go.
    const QString script = QStringLiteral(
        "echo hello; exec 3>\"$0\"; echo again; echo oops >&2;"
        "{ readlink /proc/$$/fd/1; readlink /proc/$$/fd/2; } | cat >\"$1\"");
    for (const QString& outputFile : {log, QString()}) {
        SCOPED_TRACE(outputFile.isEmpty() ? "discarded" : "with a log");
        lk::ChildProcessOptions o;
        o.program = QStringLiteral("sh");
        o.arguments = {QStringLiteral("-c"), script, opened, where};
        o.outputFile = outputFile;
        ASSERT_TRUE(lk::runChildProcess(o).ok());
        QFile file(opened), noted(where);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly) && noted.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray()) << "the helper's output went into the file it opened";
        const QString target = outputFile.isEmpty() ? QStringLiteral("/dev/null") : outputFile;
        EXPECT_EQ(noted.readAll().toStdString(), (target + QLatin1Char('\n') + target + QLatin1Char('\n')).toStdString())
            << "where the helper's standard output and error go";
        if (outputFile.isEmpty()) continue;
        QFile written(log);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), QByteArray("hello\nagain\noops\n"));
    }
}

TEST(Workers, AHelperKeepsItsStatusSeesNoOtherFileAndCanBeLeftWithoutNetwork) {
    QTemporaryDir dir;
    auto run = [&](const QString& script, bool withoutNetwork = false) {
        lk::ChildProcessOptions o;
        o.program = QStringLiteral("sh");
        o.arguments = {QStringLiteral("-c"), script, dir.filePath(QStringLiteral("noted.txt"))};
        o.withoutNetwork = withoutNetwork;
        return lk::runChildProcess(o);
    };
    auto noted = [&] {
        QFile f(dir.filePath(QStringLiteral("noted.txt")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The guard between the caller and the helper passes on how it ended.
    const lk::ChildProcessResult exited = run(QStringLiteral("exit 7"));
    EXPECT_EQ(exited.outcome, lk::ChildProcessResult::Outcome::Exited);
    EXPECT_EQ(exited.exitCode, 7);
    EXPECT_EQ(run(QStringLiteral("kill -TERM $$")).outcome, lk::ChildProcessResult::Outcome::Signalled);
    lk::ChildProcessOptions missing;
    missing.program = dir.filePath(QStringLiteral("no-such-program"));
    EXPECT_EQ(lk::runChildProcess(missing).outcome, lk::ChildProcessResult::Outcome::NotStarted);

    // A file the caller holds open (not closed on exec) does not reach it.
    const int held = ::open(QFile::encodeName(dir.filePath(QStringLiteral("held.txt"))).constData(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(run(QStringLiteral("exec > \"$0\"; ls /proc/$$/fd")).ok());
    ::close(held);
    EXPECT_EQ(noted(), QByteArray("0\n1\n2\n"));

    // Without network: a namespace of its own (as root at least, and
    // wherever the system lets a user make one).
    ASSERT_TRUE(run(QStringLiteral("readlink /proc/self/ns/net > \"$0\""), true).ok());
    char ns[128] = {};
    ASSERT_GT(::readlink("/proc/self/ns/net", ns, sizeof ns - 1), 0);
    const QByteArray own = QByteArray(ns) + '\n';
    if (::geteuid() == 0) {
        EXPECT_NE(noted(), own);
    }
    ASSERT_TRUE(run(QStringLiteral("readlink /proc/self/ns/net > \"$0\"")).ok());
    EXPECT_EQ(noted(), own);
}

// Folders of runs killed outright are removed at the next start: only
// those the program made (with the owner file) for a run that has ended.
TEST(PrivateFolders, TheNextStartRemovesOnlyTheFoldersOfRunsThatEnded) {
    QTemporaryDir parent;
    const QDir d(parent.path());
    // A run that ended without removing its folder: the lock went with it.
    const pid_t pid = fork();
    if (pid == 0) {
        auto* left = new lk::PrivateFolder(QStringLiteral("larkspan-print-"), parent.path());
        QFile copy(left->filePath(QStringLiteral("list.csv")));
        copy.open(QIODevice::WriteOnly);
        copy.write("箱号\n1\n");
        copy.close();
        _exit(left->isValid() ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const QStringList dead = d.entryList({QStringLiteral("larkspan-print-*")}, QDir::Dirs);
    ASSERT_EQ(dead.size(), 1);

    lk::PrivateFolder live(QStringLiteral("larkspan-sheet-"), parent.path());
    ASSERT_TRUE(live.isValid());
    d.mkpath(QStringLiteral("larkspan-notmine"));  // no owner file
    d.mkpath(QStringLiteral("elsewhere/larkspan-word-abcdef"));
    QFile owner(d.filePath(QStringLiteral("elsewhere/larkspan-word-abcdef/.larkspan-owner")));
    ASSERT_TRUE(owner.open(QIODevice::WriteOnly));
    owner.close();
    // A link to a folder the program would remove is not followed.
    ASSERT_TRUE(QFile::link(d.filePath(QStringLiteral("elsewhere/larkspan-word-abcdef")),
                            d.filePath(QStringLiteral("larkspan-word-link"))));
    // An owner file that is a link is no owner file.
    d.mkpath(QStringLiteral("larkspan-word-linked"));
    ASSERT_TRUE(QFile::link(owner.fileName(), d.filePath(QStringLiteral("larkspan-word-linked/.larkspan-owner"))));

    EXPECT_EQ(lk::removeStalePrivateFolders(parent.path()), 1);
    const QStringList left = d.entryList({QStringLiteral("larkspan-*")}, QDir::AllEntries | QDir::System);
    EXPECT_FALSE(left.contains(dead.front()));
    for (const QString& kept : {QFileInfo(live.path()).fileName(), QStringLiteral("larkspan-notmine"),
                                QStringLiteral("larkspan-word-link"), QStringLiteral("larkspan-word-linked")})
        EXPECT_TRUE(left.contains(kept)) << kept.toStdString();
    EXPECT_TRUE(QFileInfo::exists(owner.fileName()));
    // Once its run ends, the live one goes with it.
    live.remove();
    EXPECT_FALSE(QFileInfo::exists(live.path()));
}

TEST(Picture, NonPicturesLoadEmptyAndFailedSavesReportFailure) {
    QTemporaryDir dir;
    const QString junk = dir.filePath(QStringLiteral("junk.jpg"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a picture at all");
    f.close();
    lk::Picture p;
    EXPECT_EQ(p.loadChecked(junk), lk::Picture::LoadResult::NotAPicture);
    EXPECT_TRUE(p.isNull());
    EXPECT_FALSE(p.load(dir.filePath(QStringLiteral("missing.png"))));

    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::blue);
    p.attach(img);
    EXPECT_FALSE(p.save(dir.filePath(QStringLiteral("no/such/folder/x.jpg"))));
    const QString ok = dir.filePath(QStringLiteral("x.png"));  // content decides, not the name
    EXPECT_TRUE(p.save(dir.filePath(QStringLiteral("x.jpg"))));
    QFile::rename(dir.filePath(QStringLiteral("x.jpg")), ok);
    lk::Picture back;
    EXPECT_TRUE(back.load(ok));
    EXPECT_EQ(back.width(), 8);
}

}  // namespace

namespace {

TEST(SingleInstance, BringingForwardKeepsAMinimisedWindowMinimised) {
    QWidget w;
    w.setWindowTitle(QStringLiteral("Larkspan single instance probe"));
    w.showMinimized();
    settle();
    EXPECT_TRUE(lk::bringWindowForward(QStringLiteral("Larkspan single instance probe")));
    EXPECT_TRUE(w.isMinimized());
    EXPECT_FALSE(lk::bringWindowForward(QStringLiteral("Larkspan single instance")));  // exact titles only
}

}  // namespace

namespace {

TEST(Messages, AWorkerWaitsWhileTheMainWindowShowsItsMessage) {
    ScriptedDialogs dialogs;
    lk::setUserDialogs(&dialogs);
    auto w = std::make_unique<RecordingWindow>();
    w->create();
    lk::setMainWindow(w->handle());
    std::atomic<bool> done{false};
    std::thread worker([&] {
        lk::showMainWindowMessage(QStringLiteral("缓存图像文件失败！"));
        done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done.load(); }));
    worker.join();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].hadOwner);
    EXPECT_EQ(dialogs.messages[0].caption, QStringLiteral("larkspan"));

    w.reset();  // the window has ended: the message is still shown, unowned
    done = false;
    std::thread late([&] {
        lk::showMainWindowMessage(QStringLiteral("late"));
        done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done.load(); }));
    late.join();
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_FALSE(dialogs.messages[1].hadOwner);
    lk::setMainWindow(nullptr);
    lk::setUserDialogs(nullptr);
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// Pictures as files hold them: every kind of PNG, files cut short, phone
// orientation, and things that are not files.

QByteArray encoded(const QImage& img, const char* format, bool progressive = false) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter w(&buffer, format);
    w.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(w.write(img)) << w.errorString().toStdString();
    return buffer.data();
}

// Colours no neighbour shares, some of them with alpha.
QImage colourful(QSize size, bool withAlpha) {
    QImage img(size, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgba((x * 37) % 256, (y * 53) % 256, (x * y) % 256, withAlpha ? (x * 29 + y) % 256 : 255));
    return img;
}

// An Adam7-interlaced RGB PNG, which Qt's writer cannot make.
QString writeInterlacedPng(const QString& path, const QImage& rgb) {
    std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    png_structp w = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(w);
    png_init_io(w, f);
    png_set_IHDR(w, info, rgb.width(), rgb.height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w, info);
    std::vector<std::vector<png_byte>> rows(rgb.height(), std::vector<png_byte>(rgb.width() * 3));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = rgb.pixel(x, y);
            rows[y][3 * x] = qRed(c);
            rows[y][3 * x + 1] = qGreen(c);
            rows[y][3 * x + 2] = qBlue(c);
        }
        pointers.push_back(rows[y].data());
    }
    png_write_image(w, pointers.data());
    png_write_end(w, info);
    png_destroy_write_struct(&w, &info);
    std::fclose(f);
    return path;
}

// The colours stored for every pixel, alpha aside, agree within one step.
void expectSameColours(const QImage& got, const QImage& want) {
    ASSERT_EQ(got.size(), want.size());
    int differing = 0;
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x) {
            const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
            differing += std::abs(qRed(a) - qRed(b)) > 1 || std::abs(qGreen(a) - qGreen(b)) > 1 ||
                         std::abs(qBlue(a) - qBlue(b)) > 1;
        }
    EXPECT_EQ(differing, 0);
}

TEST(PictureFiles, PngsOfEveryKindAreReadAtEightBitsWithTheirStoredColours) {
    QTemporaryDir dir;
    const QImage rgb = colourful({37, 23}, false);
    const QImage argb = colourful({37, 23}, true);
    QImage indexed = rgb.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    indexed.setColor(0, qRgba(200, 10, 10, 0));  // a transparent entry keeps its colour
    struct Case {
        const char* name;
        QImage image;
        bool alpha;
    };
    const Case cases[] = {
        {"rgb", rgb, false},
        {"rgba", argb, true},
        {"palette with a transparent entry", indexed, true},
        {"grey", rgb.convertToFormat(QImage::Format_Grayscale8), false},
        {"grey 16-bit", rgb.convertToFormat(QImage::Format_Grayscale16), false},
        {"rgba 16-bit", argb.convertToFormat(QImage::Format_RGBA64), true},
        {"rgb 16-bit", rgb.convertToFormat(QImage::Format_RGBX64), false},
        {"one bit", rgb.convertToFormat(QImage::Format_Mono), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeBytes(dir.filePath(QStringLiteral("p.png")), encoded(c.image, "png"));
        lk::Picture p;
        ASSERT_EQ(p.loadChecked(path), lk::Picture::LoadResult::Ok);
        EXPECT_EQ(p.image().hasAlphaChannel(), c.alpha);
        EXPECT_EQ(p.image().depth(), 32);
        // Qt's own reader, at full depth, then straight 8-bit colour.
        expectSameColours(p.image(), QImage(path).convertToFormat(QImage::Format_ARGB32));
    }
    const QString interlaced = writeInterlacedPng(dir.filePath(QStringLiteral("i.png")), rgb);
    lk::Picture p;
    ASSERT_EQ(p.loadChecked(interlaced), lk::Picture::LoadResult::Ok);
    expectSameColours(p.image(), rgb);
}

TEST(PictureFiles, FilesCutShortAreDamagedAndACameraTrailerIsNot) {
    QTemporaryDir dir;
    const QImage img = colourful({64, 48}, false);
    const QByteArray jpeg = encoded(img, "jpeg");
    const QByteArray progressive = encoded(img, "jpeg", true);
    const QByteArray png = encoded(img, "png");
    // Stray bytes between two segments, which decoders skip.
    const int afterApp0 = 4 + ((static_cast<unsigned char>(jpeg[4]) << 8) | static_cast<unsigned char>(jpeg[5]));
    const QByteArray padded = jpeg.left(afterApp0) + QByteArray(3, '\0') + jpeg.mid(afterApp0);
    const struct {
        const char* name;
        QByteArray bytes;
        lk::Picture::LoadResult result;
    } cases[] = {
        {"jpeg", jpeg, lk::Picture::LoadResult::Ok},
        {"jpeg cut in its data", jpeg.left(jpeg.size() * 6 / 10), lk::Picture::LoadResult::Damaged},
        {"jpeg without its end marker", jpeg.chopped(2), lk::Picture::LoadResult::Damaged},
        {"jpeg with a trailer after its end", jpeg + QByteArray("\xFF\xD8\xFF\xE1 motion photo \xFF", 20) + QByteArray(3000, 'x'),
         lk::Picture::LoadResult::Ok},
        {"jpeg with stray bytes between its segments", padded, lk::Picture::LoadResult::Ok},
        {"progressive jpeg", progressive, lk::Picture::LoadResult::Ok},
        {"progressive jpeg cut short", progressive.left(progressive.size() * 7 / 10), lk::Picture::LoadResult::Damaged},
        {"png cut in its data", png.left(png.size() * 6 / 10), lk::Picture::LoadResult::Damaged},
        {"png without its end chunk", png.chopped(12), lk::Picture::LoadResult::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeBytes(dir.filePath(QStringLiteral("cut.pic")), c.bytes);
        QSize size;
        // The header is whole: the size is known before anything is decoded.
        EXPECT_EQ(lk::Picture::probe(path, &size), lk::Picture::LoadResult::Ok);
        EXPECT_EQ(size, QSize(64, 48));
        lk::Picture p;
        EXPECT_EQ(p.loadChecked(path), c.result);
        EXPECT_EQ(p.isNull(), c.result != lk::Picture::LoadResult::Ok);
    }
}

TEST(PictureFiles, PhoneOrientationTurnsThePictureAndItsSizeBeforeAnythingElse) {
    QTemporaryDir dir;
    // Stored 80 by 60 with a blue top-left corner; tag 6: turn clockwise to view.
    QImage stored(80, 60, QImage::Format_RGB32);
    stored.fill(QColor(220, 0, 0));
    QPainter(&stored).fillRect(0, 0, 20, 20, QColor(0, 0, 220));
    const QString path = writeBytes(dir.filePath(QStringLiteral("phone.jpg")), withOrientation(encoded(stored, "jpeg"), 6));
    QSize size;
    ASSERT_EQ(lk::Picture::probe(path, &size), lk::Picture::LoadResult::Ok);
    EXPECT_EQ(size, QSize(60, 80));
    for (const QSize fit : {QSize(), QSize(30, 40)}) {
        SCOPED_TRACE(fit.width());
        lk::Picture p;
        ASSERT_EQ(p.loadChecked(path, fit), lk::Picture::LoadResult::Ok);
        const QSize shown = fit.isEmpty() ? QSize(60, 80) : fit;
        ASSERT_EQ(p.image().size(), shown);
        // The blue corner is now the top-right one.
        EXPECT_TRUE(isColor(p.image().pixel(shown.width() - 3, 2), QColor(0, 0, 220), 40));
        EXPECT_TRUE(isColor(p.image().pixel(2, 2), QColor(220, 0, 0), 40));
    }
}

TEST(PictureFiles, OnlyRegularFilesAreOpened) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QStringList paths{fifo, dir.path()};
    // A device node of the test's own (the zero device), never the
    // machine's: making it takes root, as CI runs the suite.
    const QString zero = dir.filePath(QStringLiteral("zero.png"));
    if (::mknod(QFile::encodeName(zero).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0) paths << zero;
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        // A reader that opened the FIFO would wait for a writer for ever.
        std::atomic<bool> done{false};
        lk::Picture::LoadResult probed = lk::Picture::LoadResult::Ok, loaded = lk::Picture::LoadResult::Ok;
        std::thread t([&] {
            QSize size;
            probed = lk::Picture::probe(path, &size);
            lk::Picture p;
            loaded = p.loadChecked(path);
            done = true;
        });
        const bool returned = waitFor([&] { return done.load(); }, 5000);
        if (!returned) {
            // Free the blocked reader so that the test can end.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
        t.join();
        EXPECT_TRUE(returned);
        EXPECT_EQ(probed, lk::Picture::LoadResult::NotAPicture);
        EXPECT_EQ(loaded, lk::Picture::LoadResult::NotAPicture);
    }
}

// --- The default face ---------------------------------------------------

// A desktop's font settings in a system configuration folder (XDG_CONFIG_DIRS),
// which both Qt's desktop platform and desktopGeneralFamily read.
struct DesktopSetup {
    const char* name;
    QStringList variables;  // NAME=value
    const char* file;       // under the folder; nullptr: none
    const char* content;
    const char* family;     // what desktopGeneralFamily says
};

const DesktopSetup kDesktops[] = {
    {"no desktop", {}, nullptr, nullptr, "Sans Serif"},
    {"Plasma with a Chinese face", {"XDG_CURRENT_DESKTOP=KDE", "KDE_SESSION_VERSION=5"}, "kdeglobals",
     "[General]\nfont=WenQuanYi Micro Hei Mono,10,-1,5,50,0,0,0,0,0\n", "WenQuanYi Micro Hei Mono"},
    {"Plasma with a Latin face", {"XDG_CURRENT_DESKTOP=KDE", "KDE_SESSION_VERSION=5"}, "kdeglobals",
     "[General]\nfont=Liberation Serif,10,-1,5,50,0,0,0,0,0\n", "Liberation Serif"},
    {"GNOME with a Chinese face", {"XDG_CURRENT_DESKTOP=ubuntu:GNOME"}, "gtk-3.0/settings.ini",
     "[Settings]\ngtk-font-name=WenQuanYi Micro Hei Mono 11\n", "WenQuanYi Micro Hei Mono"},
    {"Xfce without settings", {"XDG_CURRENT_DESKTOP=XFCE"}, nullptr, nullptr, "Sans"},
    {"GTK asked for on another desktop", {"QT_QPA_PLATFORMTHEME=gtk3", "XDG_CURRENT_DESKTOP=X-Generic"},
     "gtk-3.0/settings.ini", "[Settings]\ngtk-font-name=DejaVu Serif Bold 9\n", "DejaVu Serif Bold"},
};

// The environment of a desktop with its settings written into `folder`.
QProcessEnvironment desktopEnvironment(QProcessEnvironment env, const DesktopSetup& d, const QString& folder) {
    for (const char* v : {"QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "KDE_SESSION_VERSION", "KDE_FULL_SESSION",
                          "GNOME_DESKTOP_SESSION_ID", "DESKTOP_SESSION", "KDEHOME"})
        env.remove(QString::fromLatin1(v));
    for (const QString& v : d.variables) env.insert(v.section(u'=', 0, 0), v.section(u'=', 1));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), folder);
    if (d.file) {
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(d.file);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(d.content);
    }
    return env;
}

TEST(DefaultFace, TheDesktopsGeneralFamilyComesFromItsSettings) {
    for (const DesktopSetup& d : kDesktops) {
        SCOPED_TRACE(d.name);
        QTemporaryDir folder;
        const QProcessEnvironment env = desktopEnvironment(QProcessEnvironment::systemEnvironment(), d, folder.path());
        EXPECT_EQ(lk::desktopGeneralFamily(env), QString::fromLatin1(d.family));
    }
}

// Run by the test below in an X session: the face the window picks there.
TEST(DefaultFace, WindowsChoiceOnTheDesktopPlatform) {
    const QString out = qEnvironmentVariable("LARKSPAN_WINDOW_FACE_FILE");
    if (out.isEmpty()) GTEST_SKIP() << "run by TheWindowAndTheCommandLinePickTheSameFace";
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QString general = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    f.write((QGuiApplication::platformName() + QLatin1Char('\n') + lk::defaultNumberFace(general)).toUtf8());
}

// The window reads the general font from its desktop platform (xcb), and
// larkspan-print, on the offscreen platform, from the desktop's settings:
// the same desktop gives both the same default face.
TEST(DefaultFace, TheWindowAndTheCommandLinePickTheSameFace) {
    XvfbSession x;
    ASSERT_TRUE(x.ok());
    for (const DesktopSetup& d : kDesktops) {
        SCOPED_TRACE(d.name);
        QTemporaryDir folder;
        QProcessEnvironment env = desktopEnvironment(x.environment(), d, folder.path());
        const QString file = folder.filePath(QStringLiteral("window-face"));
        env.insert(QStringLiteral("LARKSPAN_WINDOW_FACE_FILE"), file);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess* child = x.startCommand(QCoreApplication::applicationFilePath(),
                                         {QStringLiteral("--gtest_filter=DefaultFace.WindowsChoiceOnTheDesktopPlatform")},
                                         QString(), env);
        ASSERT_TRUE(child->waitForFinished(60000));
        EXPECT_EQ(child->exitCode(), 0);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList window = QString::fromUtf8(f.readAll()).split(u'\n');
        ASSERT_EQ(window.size(), 2);
        EXPECT_EQ(window[0], QStringLiteral("xcb"));
        // What larkspan-print does, in this (offscreen) process.
        const QString commandLine = lk::defaultNumberFace(lk::desktopGeneralFamily(env));
        EXPECT_EQ(commandLine, window[1]);
    }
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// BMPs cut short, and files that shrink while they are read.

void putLe(QByteArray& b, int at, quint32 v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A BMP made by hand: its header of headerSize bytes (12: the old one with
// 16-bit sides), a two-colour table for 8-bit pixels, then the pixel bytes.
QByteArray handMadeBmp(int headerSize, int width, int height, int bits, int compression, const QByteArray& pixels) {
    const int table = bits == 8 ? 2 * (headerSize == 12 ? 3 : 4) : 0;
    QByteArray b(14 + headerSize + table, '\0');
    b[0] = 'B';
    b[1] = 'M';
    putLe(b, 2, static_cast<quint32>(b.size() + pixels.size()), 4);
    putLe(b, 10, static_cast<quint32>(b.size()), 4);
    putLe(b, 14, static_cast<quint32>(headerSize), 4);
    if (headerSize == 12) {
        putLe(b, 18, static_cast<quint32>(width), 2);
        putLe(b, 20, static_cast<quint32>(height), 2);
        putLe(b, 22, 1, 2);
        putLe(b, 24, static_cast<quint32>(bits), 2);
    } else {
        putLe(b, 18, static_cast<quint32>(width), 4);
        putLe(b, 22, static_cast<quint32>(height), 4);
        putLe(b, 26, 1, 2);
        putLe(b, 28, static_cast<quint32>(bits), 2);
        putLe(b, 30, static_cast<quint32>(compression), 4);
        if (bits == 8) putLe(b, 46, 2, 4);  // two colours
    }
    if (bits == 8) {
        const int entry = headerSize == 12 ? 3 : 4;
        const int at = 14 + headerSize;
        b[at + entry] = b[at + entry + 1] = b[at + entry + 2] = static_cast<char>(0xFF);  // colour 1: white
    }
    return b + pixels;
}

TEST(PictureFiles, BmpsThatLackPixelBytesAreDamaged) {
    QTemporaryDir dir;
    const QByteArray bmp = encoded(colourful({61, 40}, false), "bmp");  // 24 bits, rows padded
    const QByteArray indexed = encoded(colourful({61, 40}, false).convertToFormat(QImage::Format_Indexed8), "bmp");
    QByteArray farOffset = bmp;
    putLe(farOffset, 10, static_cast<quint32>(bmp.size() + 100), 4);
    QByteArray topDown = bmp;
    putLe(topDown, 22, static_cast<quint32>(-40), 4);
    // 2 by 2 in the old header: rows of 6 bytes padded to 8.
    const QByteArray old = handMadeBmp(12, 2, 2, 24, 0, QByteArray(16, '\x40'));
    // Two rows of four pixels, run-length coded: a run, end of row, a run, end of picture.
    const QByteArray runs = handMadeBmp(40, 4, 2, 8, 1, QByteArray("\x04\x01\x00\x00\x04\x00\x00\x01", 8));
    const struct {
        const char* name;
        QByteArray bytes;
        lk::Picture::LoadResult result;
    } cases[] = {
        {"whole", bmp, lk::Picture::LoadResult::Ok},
        {"cut in half", bmp.left(bmp.size() / 2), lk::Picture::LoadResult::Damaged},
        {"short of its last byte", bmp.chopped(1), lk::Picture::LoadResult::Damaged},
        {"pixel data past its end", farOffset, lk::Picture::LoadResult::Damaged},
        {"top-down, whole", topDown, lk::Picture::LoadResult::Ok},
        {"top-down, cut", topDown.chopped(200), lk::Picture::LoadResult::Damaged},
        {"8-bit with a colour table, whole", indexed, lk::Picture::LoadResult::Ok},
        {"8-bit with a colour table, cut", indexed.chopped(61), lk::Picture::LoadResult::Damaged},
        {"old header, whole", old, lk::Picture::LoadResult::Ok},
        {"old header, cut in its last row's padding", old.chopped(1), lk::Picture::LoadResult::Damaged},
        {"run-length coded, whole", runs, lk::Picture::LoadResult::Ok},
        {"run-length coded, without its end", runs.chopped(2), lk::Picture::LoadResult::Damaged},
        {"run-length coded, no pixels at all", runs.left(runs.size() - 8), lk::Picture::LoadResult::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeBytes(dir.filePath(QStringLiteral("p.bmp")), c.bytes);
        lk::Picture p;
        EXPECT_EQ(p.loadChecked(path), c.result);
        EXPECT_EQ(p.isNull(), c.result != lk::Picture::LoadResult::Ok);
    }
}

// A file another program shortens while it is read: once the reader first
// reaches its end, or before anything is read.
class ShrinkingFile : public lk::PictureFile {
public:
    ShrinkingFile(const QString& path, qint64 newSize, bool atOnce) : PictureFile(path), newSize_(newSize) {
        if (atOnce) shrink();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 n = PictureFile::readData(data, maxSize);
        if (!shrunk_ && ::lseek(handle(), 0, SEEK_CUR) >= openedSize()) shrink();
        return n;
    }

private:
    void shrink() {
        shrunk_ = true;
        EXPECT_EQ(::truncate(QFile::encodeName(fileName()).constData(), newSize_), 0);
    }
    qint64 newSize_;
    bool shrunk_ = false;
};

// Noise that compresses badly: the file is larger than the reads of the
// header, so its end is first reached by the checks or by the decoder.
QImage noise(QSize size) {
    QImage img(size, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            state = state * 1103515245u + 12345u;
            img.setPixel(x, y, state >> 8);
        }
    return img;
}

TEST(PictureFiles, AFileThatShrinksWhileItIsReadIsDamaged) {
    QTemporaryDir dir;
    const QImage img = noise({600, 400});
    const struct {
        const char* format;
        QByteArray bytes;
    } formats[] = {{"jpeg", encoded(img, "jpeg")}, {"png", encoded(img, "png")}, {"bmp", encoded(img, "bmp")}};
    for (const auto& f : formats) {
        ASSERT_GT(f.bytes.size(), 100'000) << f.format;
        for (bool atOnce : {false, true}) {
            SCOPED_TRACE(testing::Message() << f.format << (atOnce ? ", before reading" : ", once its end was read"));
            const QString path = writeBytes(dir.filePath(QStringLiteral("shrinking.pic")), f.bytes);
            // A little shorter: the decoders would fill the rest with grey or black.
            ShrinkingFile file(path, f.bytes.size() - 200, atOnce);
            ASSERT_TRUE(file.openForReading());
            lk::Picture p;
            EXPECT_EQ(p.loadChecked(file), lk::Picture::LoadResult::Damaged);
            EXPECT_TRUE(p.isNull());
        }
        // Unchanged, the same file loads.
        SCOPED_TRACE(f.format);
        lk::PictureFile file(writeBytes(dir.filePath(QStringLiteral("whole.pic")), f.bytes));
        ASSERT_TRUE(file.openForReading());
        lk::Picture p;
        EXPECT_EQ(p.loadChecked(file), lk::Picture::LoadResult::Ok);
        EXPECT_FALSE(file.shrunk());
    }
}

// What the code run writes to standard error (descriptor 2).
template <typename Run>
QByteArray standardErrorOf(Run run) {
    std::fflush(stderr);
    QTemporaryFile capture;
    EXPECT_TRUE(capture.open());
    const int saved = ::dup(2);
    ::dup2(capture.handle(), 2);
    run();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    capture.seek(0);
    return capture.readAll();
}

TEST(PictureFiles, DamagedPngsAreDamagedAndSayNothingOnStandardError) {
    QTemporaryDir dir;
    const QByteArray png = encoded(colourful({64, 48}, true), "png");
    QByteArray badHeaderCrc = png;
    badHeaderCrc[29] = static_cast<char>(badHeaderCrc[29] ^ 0x55);  // IHDR's CRC
    QByteArray badData = png;
    const int idat = png.indexOf("IDAT");
    for (int i = idat + 10; i < idat + 40; ++i) badData[i] = static_cast<char>(badData[i] ^ 0xA5);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cut in its data", png.left(png.size() / 2)},
        {"cut before its picture data", png.left(40)},
        {"a header whose check sum is wrong", badHeaderCrc},
        {"corrupt data", badData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeBytes(dir.filePath(QStringLiteral("bad.png")), c.bytes);
        lk::Picture::LoadResult probed = lk::Picture::LoadResult::Ok, loaded = lk::Picture::LoadResult::Ok;
        const QByteArray said = standardErrorOf([&] {
            QSize size;
            probed = lk::Picture::probe(path, &size);
            lk::Picture p;
            loaded = p.loadChecked(path);
        });
        EXPECT_EQ(loaded, lk::Picture::LoadResult::Damaged);
        EXPECT_EQ(said, QByteArray());
    }
}

TEST(PictureFiles, ANameThatIsNotUtf8IsToldApart) {
    QTemporaryDir dir;
    // "标签.png" in GBK, as a zip file made on Chinese Windows names it.
    const QByteArray name("\xb1\xea\xc7\xa9.png");
    const QByteArray raw = QFile::encodeName(dir.path()) + '/' + name;
    const QByteArray png = encoded(colourful({20, 10}, false), "png");
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, png.constData(), static_cast<size_t>(png.size())), png.size());
    ::close(fd);

    // The name as a file dialog or the command line hands it over.
    const QString path = QFile::decodeName(raw);
    lk::Picture p;
    const lk::Picture::LoadResult loaded = p.loadChecked(path);
    QSize size;
    const lk::Picture::LoadResult probed = lk::Picture::probe(path, &size);
    if (QFile::encodeName(path) == raw) {
        // Decoded without loss: the file opens by its name.
        EXPECT_EQ(loaded, lk::Picture::LoadResult::Ok);
        EXPECT_EQ(probed, lk::Picture::LoadResult::Ok);
    } else {
        EXPECT_EQ(loaded, lk::Picture::LoadResult::NameNotUtf8);
        EXPECT_EQ(probed, lk::Picture::LoadResult::NameNotUtf8);
    }
    // A missing file whose name is whole is just not a picture.
    EXPECT_EQ(p.loadChecked(dir.filePath(QStringLiteral("标签.png"))), lk::Picture::LoadResult::NotAPicture);
    ::unlink(raw.constData());  // QTemporaryDir cannot name it either
}

}  // namespace
