// larkspan-print on packing lists and documents from strangers: a list that
// would lose cartons or print wrong labels is refused naming its row; a
// document or a workbook with linked content prints without it, reading no
// other file and reaching no network; and however a run ends, interrupted or
// killed outright, nothing but its own output stays behind: no file in the
// work folder, nothing in its temporary folder, no helper process.

#include "document_fixtures.h"
#include "print_command_runner.h"
#include "print_command_support.h"
#include "print_support.h"
#include "spreadsheet_table.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class UntrustedInputTest : public ::testing::Test, protected PrintCommandWork {
protected:
    void SetUp() override { makeWork(); }
    void TearDown() override {
        EXPECT_EQ(runner->leftInTempFolder(), QStringList());
        EXPECT_EQ(runner->processesUsingTempFolder(), 0);
    }
    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(runner->workFile(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QStringList workFiles() const {
        return QDir(runner->work()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // A LibreOffice that never finishes a conversion, in a folder of its
    // own put first on PATH: its two processes carry `marker`.
    void useStuckLibreOffice(const char* marker) {
        const QString bin = base.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        QFile fake(bin + QStringLiteral("/soffice"));
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
        fake.write(QByteArray("#!/bin/sh\nsleep ") + marker + " &\nsleep " + marker + "\n");
        fake.close();
        fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The spreadsheet part a LibreOffice must have to be asked at all.
        QFile(bin + QStringLiteral("/libsclo.so")).open(QIODevice::WriteOnly);
        runner->setEnvironment("PATH", QFile::encodeName(bin) + ":/usr/bin:/bin");
    }
};

bool haveCalc() { return lk::hasSpreadsheetConverter(QString()); }

QByteArray gb18030(const QString& text) { return QStringEncoder("GB18030").encode(text); }

// Lists that must not print: the run ends with status 3 and one line naming
// the row, and leaves the work folder and its temporary folder as they were.
TEST_F(UntrustedInputTest, HostileListsAreRefusedNamingTheRowAndLeaveNothing) {
    QByteArray unclosed = "CTN NO.,PO\n1,PO-1\n2,\"PO-2\n";
    for (int n = 3; n <= 20; ++n) unclosed += QByteArray::number(n) + ",PO-" + QByteArray::number(n) + "\n";
    QByteArray manyRows = "CTN NO.\n";
    for (int n = 1; n <= 100000; ++n) manyRows += QByteArray::number(n) + "\n";

    struct Case {
        const char* name;
        QString file;
        QByteArray bytes;  // empty: made below
        QString says;
    };
    const std::vector<Case> cases = {
        {"twenty cartons behind a quote never closed", QStringLiteral("unclosed.csv"), unclosed,
         QStringLiteral("装箱单第 3 行：引号没有结束")},
        {"rows taken into a quoted cell", QStringLiteral("late.csv"),
         "CTN NO.,PO,STYLE\n1,\"PO-1,S\n2,PO-2,S\n3,PO-3,S\"\n4,PO-4,S\n",
         QStringLiteral("装箱单第 2 行：引号到后面几行才结束，中间有像箱号行的内容（可能少了一个引号）")},
        {"carton 0", QStringLiteral("zero.csv"), "CTN NO.,PO\n0,A\n1,B\n",
         QStringLiteral("装箱单第 2 行：箱号 0 不是有效箱号（应为 1 到 999999）")},
        {"a range from 0", QStringLiteral("zero-range.csv"), "CTN NO.,PO\n0-5,A\n",
         QStringLiteral("装箱单第 2 行：箱号 0 不是有效箱号（应为 1 到 999999）")},
        {"rows of another encoding", QStringLiteral("mixed.csv"),
         gb18030(QStringLiteral("箱号,品名\r\n1,夹克\r\n")) + QStringLiteral("2,风衣\r\n").toUtf8(),
         QStringLiteral("装箱单第 3 行：编码是 UTF-8，与第 1 行（GB18030）不同：请把整个文件另存为同一种编码")},
        {"a bidirectional override", QStringLiteral("bidi.csv"), "CTN NO.,PO\n1,PO: \u202e12345\n",
         QStringLiteral("装箱单第 2 行：“PO”一栏有标签不能印的字符 \\u202e（控制字符或格式字符）")},
        {"terminal escapes in a carton cell", QStringLiteral("escape.csv"), "CTN NO.\n\x1b]0;owned\x07\n",
         QStringLiteral("装箱单第 2 行：箱号“\\x1b]0;owned\\x07”不是箱号或箱号范围")},
        {"no carton column", QStringLiteral("columns.csv"), "STYLE,COLOR,QTY\nA,red,12\n",
         QStringLiteral("装箱单中没有箱号列。读到的表头：STYLE, COLOR, QTY；箱号列应名为 箱号、C/NO.、CTN NO. 等")},
        {"too many rows", QStringLiteral("rows.csv"), manyRows, QStringLiteral("装箱单过大：超过 100000 行")},
        {"a workbook whose rows share one long text", QStringLiteral("shared.xlsx"), {},
         QStringLiteral("装箱单过大：转换后的表格超过 64 MB")},
    };
    const QStringList before = workFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool workbook = c.file.endsWith(QStringLiteral(".xlsx"));
        if (workbook && !haveCalc()) continue;
        // 10,000 rows of a 10,000-character text: a small file, 100 MB as CSV.
        writeFile(c.file, workbook ? packingListXlsx(10000, QString(10000, QLatin1Char('x'))) : c.bytes);
        const PrintCommandResult r =
            runner->run({QStringLiteral("design.png"), QStringLiteral("--data"), c.file, QStringLiteral("--output"),
                         QStringLiteral("run.pdf")});
        EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
        EXPECT_EQ(r.err.toStdString(),
                  (QStringLiteral("larkspan-print: 装箱单“") + c.file + QStringLiteral("”：") + c.says).toStdString() + "\n");
        EXPECT_TRUE(r.out.isEmpty());
        QFile::remove(runner->workFile(c.file));
        EXPECT_EQ(workFiles(), before);
        EXPECT_EQ(runner->leftInTempFolder(), QStringList());
    }
}

TEST_F(UntrustedInputTest, ListsAsOtherProgramsWriteThemPrintEveryCarton) {
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        // Excel's "Unicode 文本": UTF-16 with its byte order mark, tabs.
        {"Unicode text", QByteArrayLiteral("\xFF\xFE") +
                             QByteArray(utf16.encode(QStringLiteral("C/NOS.\t毛重\r\n1-3\t10,8\r\n4\t9,6\r\n")))},
        {"semicolons", "CTN#;G.W.\r\n1-3;10,8\r\n4;9,6\r\n"},
        {"a GB18030 list of cases", gb18030(QStringLiteral("CASE NO.,品名\r\n1~3,夹克\r\n4,风衣\r\n"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(QStringLiteral("list.csv"), c.bytes);
        const PrintCommandResult r =
            runner->run({QStringLiteral("design.png"), QStringLiteral("--data"), QStringLiteral("list.csv"),
                         QStringLiteral("--output"), QStringLiteral("run.pdf")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("已打印 4 张，4 个标签"))) << r.out.toStdString();
    }
}

// A listener on the loopback device that counts who called.
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            return;
        port_ = ntohs(a.sin_port);
    }
    ~Listener() {
        if (fd_ >= 0) ::close(fd_);
    }
    int port() const { return port_; }
    // Connections made so far (taken and closed).
    int calls() {
        int n = 0;
        for (int c; (c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ++n) ::close(c);
        return n;
    }
    // Calls it once itself: the listener hears what it is meant to hear.
    bool answersACall() const {
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port_));
        const bool connected = ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(c);
        return connected;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

int redPixels(const QImage& page) {
    int n = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb c = page.pixel(x, y);
            if (qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60) ++n;
        }
    return n;
}

TEST_F(UntrustedInputTest, LinkedContentIsNeitherReadNorFetched) {
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    Listener listener;
    ASSERT_GT(listener.port(), 0);
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(listener.port());
    // A picture elsewhere on the machine that a linked picture names: red, 50 by 50.
    const QString secret = base.filePath(QStringLiteral("elsewhere/secret.png"));
    QDir().mkpath(QFileInfo(secret).path());
    QImage red(50, 50, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(secret));

    writeFile(QStringLiteral("file-link.docx"), docxWithLinkedPicture(QStringLiteral("file://") + secret));
    writeFile(QStringLiteral("web-link.docx"), docxWithLinkedPicture(url + QStringLiteral("picture.png")));
    writeFile(QStringLiteral("list.xlsx"), packingListXlsx(3, QStringLiteral("PO-1"), url + QStringLiteral("logo.png")));
    struct Case {
        const char* name;
        QStringList args;
        bool needsCalc;
        QString printed;
    };
    const Case cases[] = {
        {"a document linking a file", {"file-link.docx", "--from", "1", "--to", "1"}, false,
         QStringLiteral("已打印 1 张，1 个标签")},
        {"a document linking a web page", {"web-link.docx", "--from", "1", "--to", "1"}, false,
         QStringLiteral("已打印 1 张，1 个标签")},
        {"a workbook linking a web page", {"design.png", "--data", "list.xlsx"}, true,
         QStringLiteral("已打印 3 张，3 个标签")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsCalc && !haveCalc()) continue;
        const PrintCommandResult r = runner->run(c.args + QStringList{QStringLiteral("--output"), QStringLiteral("run.pdf")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(c.printed)) << r.out.toStdString();
        // Printed without the linked picture.
        for (const QImage& page : pdfPages(runner->workFile(QStringLiteral("run.pdf")), 30)) EXPECT_EQ(redPixels(page), 0);
        EXPECT_EQ(listener.calls(), 0);
        QFile::remove(runner->workFile(QStringLiteral("run.pdf")));
    }
    ASSERT_TRUE(listener.answersACall());
    EXPECT_EQ(listener.calls(), 1);
}

// Ctrl+C and SIGTERM while LibreOffice converts a workbook: the run's
// clean-up and the conversion's own remove the same folder at once; again
// and again, nothing is left.
TEST_F(UntrustedInputTest, AnInterruptedConversionLeavesNothingTimeAfterTime) {
    useStuckLibreOffice("600.5151");
    writeFile(QStringLiteral("list.xlsx"), packingListXlsx(3, QStringLiteral("PO-1")));
    const QStringList before = workFiles();
    for (int i = 0; i < 10; ++i) {
        const int sig = i % 2 ? SIGTERM : SIGINT;
        SCOPED_TRACE(i);
        const pid_t pid = runner->start({QStringLiteral("design.png"), QStringLiteral("--data"), QStringLiteral("list.xlsx"),
                                         QStringLiteral("--output"), QStringLiteral("run.pdf")});
        ASSERT_GT(pid, 0);
        const bool converting = waitFor([] { return PrintCommandRunner::processesWith("600.5151") >= 2; }, 30000);
        ::kill(pid, sig);
        const PrintCommandResult r = runner->finish(pid, 30000);
        ASSERT_TRUE(converting) << r.err.toStdString();
        EXPECT_EQ(r.signal, sig) << "exit code " << r.exitCode;
        EXPECT_TRUE(r.err.contains(QStringLiteral("已中断"))) << r.err.toStdString();
        EXPECT_EQ(runner->leftInTempFolder(), QStringList());
        EXPECT_EQ(PrintCommandRunner::processesWith("600.5151"), 0);
        EXPECT_EQ(workFiles(), before);
    }
}

// SIGKILL cannot be caught: LibreOffice ends with the run anyway, and the
// next run removes the folder the killed one left, but no folder it did
// not make and none of a run that still goes on.
TEST_F(UntrustedInputTest, ARunKilledOutrightLeavesNoHelperAndTheNextRunClearsItsFolder) {
    useStuckLibreOffice("600.5252");
    writeFile(QStringLiteral("list.xlsx"), packingListXlsx(3, QStringLiteral("PO-1")));
    const QString foreign = runner->temp() + QStringLiteral("/larkspan-print-notmine");
    QDir().mkpath(foreign);
    const pid_t stuck = runner->start({QStringLiteral("design.png"), QStringLiteral("--data"), QStringLiteral("list.xlsx"),
                                       QStringLiteral("--output"), QStringLiteral("stuck.pdf")});
    const pid_t killed = runner->start({QStringLiteral("design.png"), QStringLiteral("--data"), QStringLiteral("list.xlsx"),
                                        QStringLiteral("--output"), QStringLiteral("killed.pdf")});
    ASSERT_GT(stuck, 0);
    ASSERT_GT(killed, 0);
    ASSERT_TRUE(waitFor([] { return PrintCommandRunner::processesWith("600.5252") >= 4; }, 30000));
    ::kill(killed, SIGKILL);
    runner->finish(killed, 30000);
    // The killed run's LibreOffice goes; the other run's stays.
    EXPECT_TRUE(waitFor([] { return PrintCommandRunner::processesWith("600.5252") == 2; }, 10000));
    ASSERT_EQ(runner->leftInTempFolder().size(), 3);

    const PrintCommandResult next = runner->run({QStringLiteral("design.png"), QStringLiteral("--from"), QStringLiteral("1"),
                                                 QStringLiteral("--to"), QStringLiteral("1"), QStringLiteral("--output"),
                                                 QStringLiteral("next.pdf")});
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    // The folder of the run that still goes on, and the one it did not make.
    EXPECT_EQ(runner->leftInTempFolder().size(), 2);
    EXPECT_TRUE(QFileInfo::exists(foreign));

    ::kill(stuck, SIGTERM);
    const PrintCommandResult ended = runner->finish(stuck, 30000);
    EXPECT_EQ(ended.signal, SIGTERM);
    EXPECT_EQ(PrintCommandRunner::processesWith("600.5252"), 0);
    EXPECT_EQ(runner->leftInTempFolder(), QStringList{QStringLiteral("larkspan-print-notmine")});
    QDir(foreign).removeRecursively();
}

// AddressSanitizer reserves terabytes of address space at start: under a
// limit on it the program cannot even start, and the tests of running out
// of memory are skipped in such a build.
#if defined(__SANITIZE_ADDRESS__)
#define LK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LK_ADDRESS_SANITIZER 1
#endif
#endif

// Memory running out while the design is drawn, for a ZPL file and a PDF
// file: under a limit on the address space (ulimit -v), stepped down from
// where the run fits to the first limit where it does not, every run writes
// what a run without a limit writes, and the last one ends with status 4
// and "内存不足" leaving no file; none dies of a signal, hangs, or writes a
// design drawn blank (as runs just above that limit did: a PDF file without
// its picture, a ZPL graphic left white, or a wait for a thread that never
// started). Where memory runs out depends on the machine's libraries, so
// the way down is walked rather than one limit named.
TEST_F(UntrustedInputTest, RunningOutOfMemoryEndsTheRunAndLeavesNothing) {
#ifdef LK_ADDRESS_SANITIZER
    GTEST_SKIP() << "built with AddressSanitizer, which reserves more address space than any limit leaves";
#endif
    // An A4 design of 600 dpi: 139 MB once loaded.
    QImage picture(4960, 7016, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 0; y + 20 < picture.height(); y += 40)
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y + (x / 7) % 20, qRgb(0, 0, x % 256));
    ASSERT_TRUE(picture.save(runner->workFile(QStringLiteral("big.png"))));
    const QString script = base.filePath(QStringLiteral("limited.sh"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nulimit -v \"$LK_LIMIT_KB\" || exit 99\nexec '" +
                QFile::encodeName(QStringLiteral(LARKSPAN_PRINT_BINARY)) + "' \"$@\"\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    runner->setProgram(script);
    struct Case {
        const char* name;
        QString output;
        QStringList options;
    };
    const Case cases[] = {
        {"ZPL", QStringLiteral("run.zpl"),
         {QStringLiteral("--language"), QStringLiteral("zpl"), QStringLiteral("--dpi"), QStringLiteral("600")}},
        {"PDF", QStringLiteral("run.pdf"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList args = QStringList{QStringLiteral("big.png"), QStringLiteral("--from"), QStringLiteral("1"),
                                             QStringLiteral("--to"), QStringLiteral("3"), QStringLiteral("--output"),
                                             c.output} +
                                 c.options;
        // The design's dots kept by one run would spare the next its drawing.
        const auto clearCache = [&] {
            QDir(runner->cache()).removeRecursively();
            QDir().mkpath(runner->cache());
        };
        clearCache();
        runner->setEnvironment("LK_LIMIT_KB", "unlimited");
        const PrintCommandResult whole = runner->run(args);
        ASSERT_EQ(whole.exitCode, 0) << whole.err.toStdString();
        QFile wholeFile(runner->workFile(c.output));
        ASSERT_TRUE(wholeFile.open(QIODevice::ReadOnly));
        const QByteArray written = wholeFile.readAll();
        wholeFile.close();
        ASSERT_TRUE(QFile::remove(runner->workFile(c.output)));
        const QStringList before = workFiles();
        bool ranOut = false;
        for (int limitKb = 800000; limitKb >= 150000 && !ranOut; limitKb -= 25000) {
            SCOPED_TRACE(limitKb);
            clearCache();
            runner->setEnvironment("LK_LIMIT_KB", QByteArray::number(limitKb));
            const PrintCommandResult r = runner->run(args, 120000);
            ASSERT_FALSE(r.timedOut);
            ASSERT_EQ(r.signal, 0) << r.err.toStdString();
            if (r.exitCode != 0) {
                ranOut = true;
                EXPECT_EQ(r.exitCode, 4);
                EXPECT_EQ(r.err, QStringLiteral("larkspan-print: 内存不足，没有打印\n"));
                EXPECT_TRUE(r.out.isEmpty());
                EXPECT_EQ(workFiles(), before);
                EXPECT_EQ(runner->leftInTempFolder(), QStringList());
                break;
            }
            QFile f(runner->workFile(c.output));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            // A PDF file holds the time it was made; its size does not change.
            if (c.output.endsWith(QStringLiteral(".zpl"))) EXPECT_TRUE(bytes == written);
            else EXPECT_EQ(bytes.size(), written.size());
            f.close();
            QFile::remove(runner->workFile(c.output));
        }
        EXPECT_TRUE(ranOut);
    }
}

}  // namespace
