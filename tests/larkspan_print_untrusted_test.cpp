// larkspan-print on packing lists and documents from strangers: a list that
// would lose cartons or print wrong labels is refused naming its row; a
// document or a workbook with linked content prints without it, reading no
// other file and reaching no network; and however a run ends, interrupted or
// killed outright, nothing but its own output stays behind: no file in the
// work folder, nothing in its temporary folder, no helper process. What a
// stranger's mark or argument says is quoted short and bounded; a file a
// mark or the command line names is read only when it is a regular file
// outside the system's folders; a file replaced keeps its permissions.

#include "document_fixtures.h"
#include "print_command_runner.h"
#include "print_command_support.h"
#include "print_support.h"
#include "spreadsheet_table.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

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

// The permission bits of a file, its links not followed.
int modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A mark of one carton with `rest` (JSON members, each followed by a comma).
QByteArray markWith(const QByteArray& rest) {
    return R"({"larkspan": 2, "paper": "100x150mm", )" + rest + R"( "cartons": {"from": 1, "to": 3}})";
}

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
        QString file = QStringLiteral("list.csv");
    };
    const Case cases[] = {
        // Excel's "Unicode 文本": UTF-16 with its byte order mark, tabs.
        {"Unicode text", QByteArrayLiteral("\xFF\xFE") +
                             QByteArray(utf16.encode(QStringLiteral("C/NOS.\t毛重\r\n1-3\t10,8\r\n4\t9,6\r\n")))},
        {"semicolons", "CTN#;G.W.\r\n1-3;10,8\r\n4;9,6\r\n"},
        {"a GB18030 list of cases", gb18030(QStringLiteral("CASE NO.,品名\r\n1~3,夹克\r\n4,风衣\r\n"))},
        // Exported by another program under a workbook's name: read as CSV,
        // its Chinese as written, with or without LibreOffice.
        {"a UTF-8 CSV named .xls", QStringLiteral("CTN NO.,品名\r\n1-3,夹克\r\n4,风衣\r\n").toUtf8(), QStringLiteral("list.xls")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.file, c.bytes);
        const PrintCommandResult r =
            runner->run({QStringLiteral("design.png"), QStringLiteral("--data"), c.file,
                         QStringLiteral("--output"), QStringLiteral("run.pdf")});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("已打印 4 张，4 个标签"))) << r.out.toStdString();
    }
    // The fields of the list named .xls print as written.
    writeFile(QStringLiteral("fields.larkspan"),
              markWith(R"("data": {"file": "list.xls"}, "elements": [{"type": "text", "text": "品名 {品名}", "x": 0.1, "y": 0.1}],)"));
    const PrintCommandResult r = runner->run({QStringLiteral("fields.larkspan"), QStringLiteral("--output"), QStringLiteral("fields.pdf")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList pages = pdfTexts(runner->workFile(QStringLiteral("fields.pdf")));
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("品名 夹克"))) << pages[0].toStdString();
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

// A reprint list, a face or any value from a stranger comes back in a
// message quoted short, its control characters visible: no terminal escape
// reaches the terminal, and no argument or mark buries the message under
// its own megabytes. A list and a face longer than any real one are refused
// before anything is made of them.
TEST_F(UntrustedInputTest, ReprintListsAndFacesComeBackQuotedShortAndAreBounded) {
    const QByteArray escapes = "17, \x1b]0;owned\x07";
    const QString escapesShown = QStringLiteral("补打箱号中的“\\x1b]0;owned\\x07”不是箱号");
    // An argument may hold 128 KB; a mark file any size.
    const QString longArgument(120000, QLatin1Char('x'));
    const QByteArray hugeToken(5 << 20, 'x');
    const QString tooLong = QStringLiteral("补打箱号过长：最多 100000 个字符（不算逗号和空格）");
    struct Case {
        const char* name;
        QStringList arguments;
        QByteArray mark;  // written as run.larkspan when given
        int status;
        QString says;
    };
    const QStringList range{QStringLiteral("--from"), QStringLiteral("1"), QStringLiteral("--to"), QStringLiteral("30")};
    const std::vector<Case> cases = {
        {"--numbers with terminal escapes", range + QStringList{QStringLiteral("--numbers"), QString::fromLatin1(escapes)},
         {}, 2, escapesShown},
        {"a mark's numbers with terminal escapes", {}, markWith(R"("numbers": "17, \u001b]0;owned\u0007",)"), 3,
         QStringLiteral("唛头文件无效：“numbers”：") + escapesShown},
        {"--numbers of 120,000 characters", range + QStringList{QStringLiteral("--numbers"), longArgument}, {}, 2, tooLong},
        {"a mark's numbers of a five-megabyte token", {}, markWith(R"("numbers": ")" + hugeToken + R"(",)"), 3,
         QStringLiteral("唛头文件无效：“numbers”：") + tooLong},
        {"--face of 120,000 characters", range + QStringList{QStringLiteral("--face"), longArgument}, {}, 2,
         QStringLiteral("--face 的值“") + QString(80, QLatin1Char('x')) +
             QStringLiteral("…”无效：应为已安装的字体名称，最多 100 个字符")},
        {"a mark's face of 101 characters", {},
         markWith(R"("elements": [{"type": "number", "x": 0.1, "y": 0.5, "face": ")" + QByteArray(101, 'F') + R"("}],)"), 3,
         QStringLiteral("唛头文件无效：“elements[0].face”不是字体名称（最多 100 个字符）")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList arguments{QStringLiteral("design.png")};
        if (!c.mark.isEmpty()) {
            writeFile(QStringLiteral("run.larkspan"), c.mark);
            arguments = QStringList{QStringLiteral("run.larkspan")};
        }
        arguments << c.arguments << QStringLiteral("--output") << QStringLiteral("run.pdf");
        const PrintCommandResult r = runner->run(arguments);
        EXPECT_EQ(r.exitCode, c.status) << r.err.toStdString();
        EXPECT_EQ(r.firstErrorLine().toStdString(), (QStringLiteral("larkspan-print: ") + c.says).toStdString());
        EXPECT_LT(r.err.size(), 8000);
        EXPECT_FALSE(r.err.contains(QChar(0x1b)));
        EXPECT_FALSE(r.err.contains(QChar(0x07)));
        EXPECT_FALSE(QFileInfo::exists(runner->workFile(QStringLiteral("run.pdf"))));
    }
}

// A file named as the design, a mark's design, picture or packing list is
// read only when it is a regular file outside /proc, /sys and /dev (links
// followed); else the message names the file, or the mark's key, and why.
TEST_F(UntrustedInputTest, NamedFilesThatAreNoUsersFileAreRefusedSayingWhy) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(runner->workFile(QStringLiteral("pipe.png"))).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(runner->workFile(QStringLiteral("pipe.csv"))).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/environ"), runner->workFile(QStringLiteral("environ.png"))));
    struct Case {
        const char* name;
        QString design;
        QByteArray mark;  // written as run.larkspan, the design then
        QString says;
    };
    const QString work = runner->work();
    const std::vector<Case> cases = {
        {"a missing design", QStringLiteral("missing.png"), {}, QStringLiteral("设计文件“missing.png”不存在")},
        {"a pipe as the design", QStringLiteral("pipe.png"), {}, QStringLiteral("设计文件“pipe.png”不是普通文件")},
        {"a link into /proc as the design", QStringLiteral("environ.png"), {},
         QStringLiteral("设计文件“environ.png”在系统文件夹 /proc 中，不是普通文件")},
        {"a mark's missing design", {}, markWith(R"("design": {"file": "missing.png"},)"),
         QStringLiteral("设计文件“%1/missing.png”不存在").arg(work)},
        {"a mark's pipe as its design", {}, markWith(R"("design": {"file": "pipe.png"},)"),
         QStringLiteral("设计文件“%1/pipe.png”不是普通文件").arg(work)},
        {"a mark's picture in /dev", {},
         markWith(R"("elements": [{"type": "picture", "x": 0, "y": 0, "width": 0.2, "height": 0.2, "file": "/dev/zero"}],)"),
         QStringLiteral("唛头文件无效：“elements[0].file”：“/dev/zero”在系统文件夹 /dev 中，不是普通文件")},
        {"a mark's picture through a link into /proc", {},
         markWith(R"("elements": [{"type": "picture", "x": 0, "y": 0, "width": 0.2, "height": 0.2, "file": "environ.png"}],)"),
         QStringLiteral("唛头文件无效：“elements[0].file”：“%1/environ.png”在系统文件夹 /proc 中，不是普通文件").arg(work)},
        {"a mark's packing list that is a pipe", {}, markWith(R"("data": {"file": "pipe.csv"},)"),
         QStringLiteral("唛头文件无效：“data.file”：“%1/pipe.csv”不是普通文件").arg(work)},
    };
    const QStringList before = workFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString design = c.design;
        if (!c.mark.isEmpty()) {
            writeFile(QStringLiteral("run.larkspan"), c.mark);
            design = QStringLiteral("run.larkspan");
        }
        QStringList arguments{design, QStringLiteral("--output"), QStringLiteral("run.pdf")};
        if (c.mark.isEmpty()) arguments << QStringLiteral("--from") << QStringLiteral("1") << QStringLiteral("--to") << QStringLiteral("1");
        const PrintCommandResult r = runner->run(arguments, 60000);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
        EXPECT_EQ(r.firstErrorLine().toStdString(), (QStringLiteral("larkspan-print: ") + c.says).toStdString());
        QFile::remove(runner->workFile(QStringLiteral("run.larkspan")));
        EXPECT_EQ(workFiles(), before);
    }
}

// A file the run replaces keeps its permissions (a file the user made
// private stays private); a new one gets what a new file of the user gets.
// A link to no file is refused: it is neither replaced nor followed.
TEST_F(UntrustedInputTest, AReplacedOutputKeepsItsPermissionsAndADanglingLinkIsRefused) {
    const mode_t mask = ::umask(022);
    ::umask(mask);
    const struct {
        const char* name;
        int before;  // -1: no file
        int after;
    } cases[] = {{"a private file", 0600, 0600}, {"a file its group reads", 0640, 0640}, {"no file", -1, int(0666 & ~mask)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = runner->workFile(QStringLiteral("out.pdf"));
        QFile::remove(out);
        if (c.before >= 0) {
            writeFile(QStringLiteral("out.pdf"), "%PDF-1.4 the user's\n");
            ASSERT_EQ(::chmod(QFile::encodeName(out).constData(), mode_t(c.before)), 0);
        }
        const PrintCommandResult r = runner->run({QStringLiteral("design.png"), QStringLiteral("--from"), QStringLiteral("1"),
                                                  QStringLiteral("--to"), QStringLiteral("1"), QStringLiteral("--output"), out});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(modeOf(out), c.after);
    }

    ASSERT_TRUE(QFile::link(QStringLiteral("missing.pdf"), runner->workFile(QStringLiteral("dangling.pdf"))));
    const PrintCommandResult r = runner->run({QStringLiteral("design.png"), QStringLiteral("--from"), QStringLiteral("1"),
                                              QStringLiteral("--to"), QStringLiteral("1"), QStringLiteral("--output"),
                                              QStringLiteral("dangling.pdf")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.firstErrorLine(),
              QStringLiteral("larkspan-print: 输出文件“dangling.pdf”是指向不存在的文件的链接：missing.pdf"));
    EXPECT_EQ(QFileInfo(runner->workFile(QStringLiteral("dangling.pdf"))).symLinkTarget(), runner->workFile(QStringLiteral("missing.pdf")));
    EXPECT_FALSE(QFileInfo::exists(runner->workFile(QStringLiteral("missing.pdf"))));
}

// A run killed outright leaves its hidden partial output beside the target
// (named for its kind: .zpl for a ZPL run). The next run that writes into
// that folder removes it, but not the hidden file of a run that still goes
// on, nor any file that only looks like one.
TEST_F(UntrustedInputTest, TheNextRunRemovesTheHiddenOutputOfARunKilledOutright) {
    const auto hiddenOf = [this](const QString& target) {
        const QStringList found = QDir(runner->work()).entryList(
            {QStringLiteral(".") + QFileInfo(target).completeBaseName() + QStringLiteral(".larkspan-*")},
            QDir::Files | QDir::Hidden);
        return found.size() == 1 ? found.front() : QString();
    };
    const auto longRun = [this](const QString& target, bool zpl) {
        QStringList arguments{QStringLiteral("design.png"), QStringLiteral("--from"), QStringLiteral("1"),
                              QStringLiteral("--to"), QStringLiteral("999999"), QStringLiteral("--output"), target};
        if (zpl)
            arguments << QStringLiteral("--language") << QStringLiteral("zpl") << QStringLiteral("--dpi")
                      << QStringLiteral("203") << QStringLiteral("--paper") << QStringLiteral("100x150mm");
        return runner->start(arguments);
    };
    const pid_t killed = longRun(QStringLiteral("killed.zpl"), true);
    ASSERT_GT(killed, 0);
    ASSERT_TRUE(waitFor([&] {
        const QString h = hiddenOf(QStringLiteral("killed.zpl"));
        return !h.isEmpty() && QFileInfo(runner->workFile(h)).size() > 0;
    }, 120000));
    ::kill(killed, SIGKILL);
    runner->finish(killed, 30000);
    const QString leftover = hiddenOf(QStringLiteral("killed.zpl"));
    EXPECT_TRUE(leftover.endsWith(QStringLiteral(".zpl"))) << leftover.toStdString();
    // Written a while ago, as a leftover found by a later run is.
    const QByteArray leftoverPath = QFile::encodeName(runner->workFile(leftover));
    const utimbuf past{::time(nullptr) - 60, ::time(nullptr) - 60};
    ASSERT_EQ(::utime(leftoverPath.constData(), &past), 0);

    const pid_t going = longRun(QStringLiteral("going.pdf"), false);
    ASSERT_GT(going, 0);
    ASSERT_TRUE(waitFor([&] { return !hiddenOf(QStringLiteral("going.pdf")).isEmpty(); }, 60000));
    const QString held = hiddenOf(QStringLiteral("going.pdf"));
    ASSERT_EQ(::utime(QFile::encodeName(runner->workFile(held)).constData(), &past), 0);
    // The user's files of names alike.
    const QStringList usersOwn{QStringLiteral(".notes.larkspan-abcdef.txt"), QStringLiteral(".killed-abcdef.zpl"),
                               QStringLiteral(".plan.larkspan-abc.pdf")};
    for (const QString& name : usersOwn) writeFile(name, "the user's\n");

    const PrintCommandResult next = runner->run({QStringLiteral("design.png"), QStringLiteral("--from"), QStringLiteral("1"),
                                                 QStringLiteral("--to"), QStringLiteral("1"), QStringLiteral("--output"),
                                                 QStringLiteral("next.pdf")});
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(leftoverPath)));
    EXPECT_TRUE(QFileInfo::exists(runner->workFile(held)));
    for (const QString& name : usersOwn) EXPECT_TRUE(QFileInfo::exists(runner->workFile(name))) << name.toStdString();

    ::kill(going, SIGTERM);
    runner->finish(going, 30000);
    EXPECT_FALSE(QFileInfo::exists(runner->workFile(held)));
}

// What stops a run is said as what it is: a full or read-only temporary
// folder (tmpfs mounts of the test's own, when it may mount), a CUPS server
// that takes the connection and never answers (given up after 20 s), a
// resolution that is not one of the three.
TEST_F(UntrustedInputTest, CausesAreSaidAsTheyAreAndNoServerKeepsARunWaiting) {
    Listener silent;  // the system takes its connections; it never answers
    ASSERT_GT(silent.port(), 0);
    const QString full = base.filePath(QStringLiteral("full-tmp")), readOnly = base.filePath(QStringLiteral("ro-tmp"));
    QDir().mkpath(full);
    QDir().mkpath(readOnly);
    const bool mounted =
        ::mount("tmpfs", QFile::encodeName(full).constData(), "tmpfs", 0, "size=512k") == 0 &&
        ::mount("tmpfs", QFile::encodeName(readOnly).constData(), "tmpfs", MS_RDONLY, "size=64k") == 0;
    if (mounted) {
        QFile filler(full + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    struct Case {
        const char* name;
        bool needsMounts;
        QByteArray variable, value;  // the environment the run gets besides the runner's
        QStringList arguments;
        QByteArray mark;  // written as run.larkspan, the design then
        int status;
        QString says;
        int mostSeconds;
    };
    const QStringList one{QStringLiteral("design.png"), QStringLiteral("--from"), QStringLiteral("1"),
                          QStringLiteral("--to"), QStringLiteral("1")};
    const std::vector<Case> cases = {
        {"a full temporary folder", true, "TMPDIR", QFile::encodeName(full), one + QStringList{QStringLiteral("--output"), QStringLiteral("run.pdf")},
         {}, 3, QStringLiteral("临时文件夹已满：") + full, 60},
        {"a read-only temporary folder", true, "TMPDIR", QFile::encodeName(readOnly),
         one + QStringList{QStringLiteral("--output"), QStringLiteral("run.pdf")}, {}, 3,
         QStringLiteral("临时文件夹是只读的：") + readOnly, 60},
        {"--dpi 250", false, {}, {}, one + QStringList{QStringLiteral("--dpi"), QStringLiteral("250"), QStringLiteral("--output"), QStringLiteral("run.pdf")},
         {}, 2, QStringLiteral("--dpi 的值“250”无效：应为 203、300 或 600"), 60},
        {"a mark's dpi of 250", false, {}, {}, {QStringLiteral("--output"), QStringLiteral("run.pdf")},
         markWith(R"("printer": {"dpi": 250},)"), 3, QStringLiteral("唛头文件无效：“printer.dpi”应为 203、300 或 600"), 60},
        {"a mark's dpi of 300.5", false, {}, {}, {QStringLiteral("--output"), QStringLiteral("run.pdf")},
         markWith(R"("printer": {"dpi": 300.5},)"), 3, QStringLiteral("唛头文件无效：“printer.dpi”应为 203、300 或 600"), 60},
        {"a CUPS server that never answers", false, "CUPS_SERVER", "127.0.0.1:" + QByteArray::number(silent.port()),
         one + QStringList{QStringLiteral("--printer"), QStringLiteral("Zebra")}, {}, 4,
         QStringLiteral("CUPS 服务器没有响应（20 秒内没有回答）"), 40},
    };
    const QStringList before = workFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsMounts && !mounted) continue;
        runner->setEnvironment("TMPDIR", QFile::encodeName(runner->temp()));
        if (!c.variable.isEmpty()) runner->setEnvironment(c.variable, c.value);
        QStringList arguments = c.arguments;
        if (!c.mark.isEmpty()) {
            writeFile(QStringLiteral("run.larkspan"), c.mark);
            arguments.prepend(QStringLiteral("run.larkspan"));
        }
        QElapsedTimer clock;
        clock.start();
        const PrintCommandResult r = runner->run(arguments, 120000);
        EXPECT_LT(clock.elapsed(), c.mostSeconds * 1000);
        EXPECT_EQ(r.exitCode, c.status) << r.err.toStdString();
        EXPECT_EQ(r.firstErrorLine().toStdString(), (QStringLiteral("larkspan-print: ") + c.says).toStdString());
        QFile::remove(runner->workFile(QStringLiteral("run.larkspan")));
        EXPECT_EQ(workFiles(), before);
        // Nothing left in the folder it could not use.
        if (c.variable == "TMPDIR") {
            EXPECT_EQ(QDir(QFile::decodeName(c.value)).entryList({QStringLiteral("larkspan-*")}, QDir::AllEntries | QDir::Hidden),
                      QStringList());
        }
    }
    runner->setEnvironment("TMPDIR", QFile::encodeName(runner->temp()));
    // Either may be mounted (not mounted: nothing happens).
    ::umount2(QFile::encodeName(full).constData(), MNT_DETACH);
    ::umount2(QFile::encodeName(readOnly).constData(), MNT_DETACH);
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
