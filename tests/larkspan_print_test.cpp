// larkspan-print as a script runs it, without a display: its argument
// errors, PDF files read back and compared with what the window prints,
// failures, interruption, the progress line and the installed files.

#include "carton_number.h"
#include "command_line.h"
#include "interruption.h"
#include "job_settings.h"
#include "label_paper.h"
#include "mark_file.h"
#include "mark_fixtures.h"
#include "picture_element.h"
#include "number_font.h"
#include "pdf_output_file.h"
#include "print_command_runner.h"
#include "print_command_support.h"
#include "print_job.h"
#include "print_support.h"
#include "print_worker.h"
#include "saved_settings.h"
#include "settings.h"
#include "test_support.h"
#include "worker_thread.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <poppler-qt6.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Texts in failure messages as text.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

constexpr double kDpi = 60;
const QString kUsage = QStringLiteral("用法：larkspan-print");

class PrintCommandTest : public ::testing::Test, protected PrintCommandWork {
protected:
    void SetUp() override { makeWork(); }
    void TearDown() override { EXPECT_EQ(runner->leftInTempFolder(), QStringList()); }
    QStringList workFiles() const {
        return QDir(runner->work()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Starts a run of 999,999 labels to run.pdf and waits (up to two minutes)
    // until its hidden PDF file holds more than `bytes`: *printing says
    // whether it got there. The process id, or -1.
    pid_t startLongJob(qint64 bytes, bool* printing) {
        const pid_t pid = runner->start({QStringLiteral("design.png"), QStringLiteral("--from"), QStringLiteral("1"),
                                         QStringLiteral("--to"), QStringLiteral("999999"), QStringLiteral("--output"),
                                         QStringLiteral("run.pdf")});
        if (pid <= 0) return pid;
        // A long run's sheets go into the hidden file, or, drawn on several
        // threads, first into the threads' own unnamed files in its private
        // folder: the run is printing once a file it holds open there has grown.
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        *printing = waitFor(
            [&] {
                for (const QFileInfo& f : QDir(runner->work()).entryInfoList(QDir::Files | QDir::Hidden))
                    if (f.fileName().startsWith(u'.') && f.size() > bytes) return true;
                for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
                    struct stat st{};
                    if (fd.symLinkTarget().startsWith(runner->temp()) &&
                        ::stat(QFile::encodeName(fd.filePath()).constData(), &st) == 0 && st.st_size > bytes)
                        return true;
                }
                return false;
            },
            120000);
        return pid;
    }
};

// --- Arguments ------------------------------------------------------------

TEST(DesignKinds, EndingsInAnyLetterCase) {
    struct Case {
        const char* path;
        DesignKind kind;
    };
    const Case cases[] = {
        {"a.jpg", DesignKind::Picture},      {"B.JPG", DesignKind::Picture},   {"c.Jpeg", DesignKind::Picture},
        {"d.PNG", DesignKind::Picture},      {"e.bmp", DesignKind::Picture},   {"dir.x/f.DOC", DesignKind::Document},
        {"g.docx", DesignKind::Document},    {"h.DocX", DesignKind::Document}, {"i.gif", DesignKind::Unsupported},
        {"jpg", DesignKind::Unsupported},    {".jpg", DesignKind::Unsupported}, {"k.jpg.txt", DesignKind::Unsupported},
        {"l.docm", DesignKind::Unsupported},
    };
    for (const Case& c : cases) EXPECT_EQ(designKind(QString::fromUtf8(c.path)), c.kind) << c.path;
}

TEST(FaceNames, InstalledFacesByAnyOfTheirNames) {
    EXPECT_EQ(installedFace(QStringLiteral("dejavu SANS")), QStringLiteral("DejaVu Sans"));
    if (QFontDatabase::hasFamily(QStringLiteral("WenQuanYi Micro Hei"))) {
        EXPECT_EQ(installedFace(QStringLiteral("文泉驿微米黑")), QStringLiteral("WenQuanYi Micro Hei"));
    }
    // The other desktop's face, which the program draws with a Chinese face of this one.
    EXPECT_EQ(installedFace(QStringLiteral("微软雅黑")), QStringLiteral("微软雅黑"));
    EXPECT_EQ(installedFace(QStringLiteral("No Such Face")), QString());
}

TEST_F(PrintCommandTest, ArgumentErrorsNameTheArgumentAndItsValuesThenShowTheUsage) {
    const QString d = QStringLiteral("design.png");
    // A whole job to a PDF file, with the case's arguments in the middle.
    auto job = [&](const QStringList& extra) {
        return QStringList{d, QStringLiteral("--from"), QStringLiteral("1"), QStringLiteral("--to"), QStringLiteral("5")} +
               extra + QStringList{QStringLiteral("--output"), QStringLiteral("run.pdf")};
    };
    struct Case {
        QStringList args;
        QStringList says;
    };
    const Case cases[] = {
        {{}, {"缺少设计文件", "jpg、jpeg、png、bmp、doc 或 docx"}},
        {{d, "--to", "5", "--output", "run.pdf"}, {"缺少 --from", "1 到 999999 的整数"}},
        {{d, "--from", "1", "--output", "run.pdf"}, {"缺少 --to"}},
        {{d, "--from", "0", "--to", "5", "--output", "run.pdf"}, {"--from 的值“0”无效", "1 到 999999 的整数"}},
        {{d, "--from", "1", "--to", "1000000", "--output", "run.pdf"}, {"--to 的值“1000000”无效", "1 到 999999"}},
        {{d, "--from", "1.5", "--to", "5", "--output", "run.pdf"}, {"--from 的值“1.5”无效"}},
        {{d, "--from", "9", "--to", "3", "--output", "run.pdf"}, {"--from 9 大于 --to 3"}},
        {job({"--per-sheet", "3"}), {"--per-sheet 的值“3”无效", "1 或 2"}},
        {job({"--x", "1.5"}), {"--x 的值“1.5”无效", "0 到 1"}},
        {job({"--y", "-0.1"}), {"--y 的值“-0.1”无效", "0 到 1"}},
        {job({"--size", "9"}), {"--size 的值“9”无效", "10 到 300"}},
        {job({"--size", "301"}), {"--size 的值“301”无效"}},
        {job({"--color", "red"}), {"--color 的值“red”无效", "RRGGBB"}},
        {job({"--digits", "7"}), {"--digits 的值“7”无效", "1 到 6"}},
        {job({"--prefix", "ABCDEFGHIJKLMNOPQ"}), {"--prefix 的值", "最多 16 个字符"}},
        {job({"--suffix", "a\nb"}), {"--suffix 的值", "换行"}},
        {job({"--total", "--total-of", "5"}), {"--total 与 --total-of 只能给出一个"}},
        {job({"--turned", "--upright"}), {"--turned 与 --upright 只能给出一个"}},
        {job({"--total-of", "100000"}), {"--total-of 的值“100000”无效", "1 到 99999 的整数"}},
        {job({"--offset-x", "20.5"}), {"--offset-x 的值“20.5”无效", "-20 到 20"}},
        {job({"--offset-y", "1e1"}), {"--offset-y 的值“1e1”无效"}},
        {job({"--copies", "2"}), {"--copies 只用于 --printer"}},
        {{d, "--from", "1", "--to", "5", "--copies", "0", "--printer", "p"}, {"--copies 的值“0”无效", "1 到 999"}},
        {{d, "--from", "1", "--to", "5", "--output", "run.txt"}, {"--output 的值“run.txt”无效", ".pdf"}},
        {{d, "--from", "1", "--to", "5"}, {"缺少输出", "--output", "--printer"}},
        {job({"--printer", "p"}), {"--output 与 --printer 只能给出一个"}},
        {{"design.gif", "--from", "1", "--to", "5", "--output", "run.pdf"}, {"design.gif", "类型不受支持", "jpg、jpeg"}},
        {job({"other.png"}), {"多余的参数“other.png”"}},
        {job({"--bogus"}), {"未知的选项“--bogus”"}},
        {job({"-o"}), {"未知的选项“-o”"}},
        {{d, "--to", "5", "--output", "run.pdf", "--from"}, {"--from 缺少取值", "1 到 999999"}},
        {job({"--turned=yes"}), {"--turned 不带取值"}},
        // Only known once the fonts are looked at.
        {job({"--face", "No Such Face"}), {"--face 的值“No Such Face”无效", "已安装的字体"}},
        // A number that would be cut at the label's edge (C/NO. 005 is 240 of 470 preview pixels wide).
        {job({"--face", "DejaVu Sans", "--prefix", "C/NO. ", "--digits", "3"}),
         {"箱号“C/NO. 005”会超出标签边缘", "--x 应不大于 0.48"}},
        {job({"--face", "DejaVu Sans", "--size", "300", "--turned"}), {"箱号“5”会超出标签边缘", "--x 应不大于 0.3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const PrintCommandResult r = runner->run(c.args);
        EXPECT_EQ(r.exitCode, exit_status::kBadArguments);
        EXPECT_TRUE(r.firstErrorLine().startsWith(QStringLiteral("larkspan-print: "))) << r.err.toStdString();
        for (const QString& s : c.says) EXPECT_TRUE(r.firstErrorLine().contains(s)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("\n\n") + kUsage)) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(workFiles(), QStringList{QStringLiteral("design.png")});
    }

    const PrintCommandResult help = runner->run({QStringLiteral("--from"), QStringLiteral("x"), QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith(kUsage));
    for (const char* option : {"--per-sheet", "--turned", "--total-of", "--offset-y", "--copies", "--settings"})
        EXPECT_TRUE(help.out.contains(QLatin1String(option))) << option;
    EXPECT_TRUE(help.err.isEmpty());
}

// Values that would print wrong labels: a total below the last number, and
// invisible format characters or too many characters in a prefix or suffix.
TEST_F(PrintCommandTest, TotalsBelowTheLastNumberAndFormatCharactersAreRefused) {
    const QString d = QStringLiteral("design.png");
    auto job = [&](const QString& from, const QString& to, const QStringList& extra) {
        return QStringList{d, QStringLiteral("--from"), from, QStringLiteral("--to"), to} + extra +
               QStringList{QStringLiteral("--output"), QStringLiteral("run.pdf")};
    };
    const QString rlo(QChar(0x202e));
    QString sixteenExtB, seventeenExtB;  // U+20000 and on: two UTF-16 units each
    for (int i = 0; i < 17; ++i) {
        const QString c = QString::fromUcs4(std::u32string(1, char32_t(0x20000 + i)).data(), 1);
        if (i < 16) sixteenExtB += c;
        seventeenExtB += c;
    }
    struct Case {
        QStringList args;
        QString says;  // empty: printed
    };
    const Case cases[] = {
        {job("1", "300", {"--total-of", "250"}), QStringLiteral("总箱数 250 小于结束箱号 300，请改正总箱数")},
        {job("1", "251", {"--total-of", "250"}), QStringLiteral("总箱数 250 小于结束箱号 251，请改正总箱数")},
        {job("248", "250", {"--total-of", "250", "--size", "20"}), QString()},
        {job("1", "3", {"--total-of", "250", "--size", "20"}), QString()},
        // The reversed range is said first.
        {job("300", "1", {"--total-of", "250"}), QStringLiteral("--from 300 大于 --to 1")},
        {job("1", "3", {"--prefix", QStringLiteral("C/NO.") + rlo}), QStringLiteral("--prefix 的值“C/NO.\\u202e”无效")},
        {job("1", "3", {"--suffix", QString(QChar(0x200b))}), QStringLiteral("--suffix 的值“\\u200b”无效")},
        {job("1", "3", {"--prefix", QString(QChar(0x2066)) + "A"}), QStringLiteral("--prefix 的值")},
        {job("1", "3", {"--suffix", QStringLiteral("A") + QChar(0xfeff)}), QStringLiteral("--suffix 的值“A\\ufeff”无效")},
        {job("1", "3", {"--prefix", seventeenExtB}), QStringLiteral("最多 16 个字符")},
        {job("1", "3", {"--prefix", sixteenExtB, "--size", "10", "--x", "0"}), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const PrintCommandResult r = runner->run(c.args);
        if (c.says.isEmpty()) {
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            QFile::remove(runner->workFile(QStringLiteral("run.pdf")));
            continue;
        }
        EXPECT_EQ(r.exitCode, exit_status::kBadArguments);
        EXPECT_TRUE(r.firstErrorLine().startsWith(QStringLiteral("larkspan-print: ") + c.says) ||
                    r.firstErrorLine().contains(c.says))
            << r.err.toStdString();
        EXPECT_EQ(workFiles(), QStringList{QStringLiteral("design.png")});
    }
}

// Liberation Sans kerns "11": "111" is narrower than "100" to "110", and the
// range's first and last numbers are not its widest. Every carton of the run
// is measured: the place that used to pass is refused, the place the
// refusal suggests prints every number whole.
TEST_F(PrintCommandTest, KernedMiddleNumbersAreKeptOffTheLabelsEdge) {
    const QStringList common = {QStringLiteral("design.png"), QStringLiteral("--face"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("--color"), QStringLiteral("FF0000"), QStringLiteral("--output"),
                                QStringLiteral("run.pdf")};
    struct Run {
        QStringList args;
        int widestFrom, widestTo;  // the refusal names a carton between these
    };
    const Run runs[] = {
        {common + QStringList{"--from", "11", "--to", "111", "--x", "0.853"}, 100, 110},
        // "10888" and its neighbours are wider than "10850" and "11111".
        {common + QStringList{"--from", "10850", "--to", "11111", "--size", "120", "--x", "0.5"}, 10851, 11110},
    };
    static const QRegularExpression suggested(QStringLiteral("--x 应不大于 ([0-9.]+)"));
    for (const Run& run : runs) {
        SCOPED_TRACE(run.args.join(u' ').toStdString());
        const PrintCommandResult refused = runner->run(run.args);
        ASSERT_EQ(refused.exitCode, exit_status::kBadArguments) << refused.err.toStdString();
        static const QRegularExpression named(QStringLiteral("箱号“([0-9]+)”会超出标签边缘"));
        const QRegularExpressionMatch n = named.match(refused.firstErrorLine());
        ASSERT_TRUE(n.hasMatch()) << refused.err.toStdString();
        EXPECT_GE(n.captured(1).toInt(), run.widestFrom);
        EXPECT_LE(n.captured(1).toInt(), run.widestTo);
        const QRegularExpressionMatch x = suggested.match(refused.firstErrorLine());
        ASSERT_TRUE(x.hasMatch()) << refused.err.toStdString();

        QStringList args = run.args;
        args[args.indexOf(QStringLiteral("--x")) + 1] = x.captured(1);
        const PrintCommandResult printed = runner->run(args);
        ASSERT_EQ(printed.exitCode, 0) << printed.err.toStdString();
        const QString pdf = runner->workFile(QStringLiteral("run.pdf"));
        // One label per sheet: the label's right edge is the page's. No
        // number's ink reaches the last columns of the page.
        const std::vector<QImage> pages = pdfPages(pdf, 100);
        const int first = args[args.indexOf(QStringLiteral("--from")) + 1].toInt();
        const int last = args[args.indexOf(QStringLiteral("--to")) + 1].toInt();
        ASSERT_EQ(static_cast<int>(pages.size()), last - first + 1);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const QRect red = inkBounds(pages[i], pages[i].rect(), isRed);
            ASSERT_FALSE(red.isEmpty()) << "carton " << first + i;
            EXPECT_LT(red.right(), pages[i].width() - 2) << "carton " << first + i;
        }
        QFile::remove(pdf);
    }
}

// --- PDF files ------------------------------------------------------------

TEST_F(PrintCommandTest, ARunOfAThousandGivesFiveHundredSheetsWithTheirFormattedNumbers) {
    // The picture cache of the window's start folder is left alone.
    QDir(runner->work()).mkdir(QStringLiteral("temp"));
    QFile cache(runner->workFile(QStringLiteral("temp/temp.jpg")));
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    cache.write("the window's page picture");
    cache.close();

    const PrintCommandResult r =
        runner->run({QStringLiteral("design.png"), QStringLiteral("--from"), QStringLiteral("1"), QStringLiteral("--to"),
                     QStringLiteral("1000"), QStringLiteral("--per-sheet"), QStringLiteral("2"), QStringLiteral("--prefix"),
                     QStringLiteral("C/NO. "), QStringLiteral("--digits"), QStringLiteral("3"), QStringLiteral("--x"),
                     QStringLiteral("0.25"), QStringLiteral("--output"), QStringLiteral("run.pdf")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString pdf = runner->workFile(QStringLiteral("run.pdf"));
    EXPECT_EQ(r.out, QStringLiteral("已打印 500 张，1000 个标签，已保存为PDF文件：") + pdf + QLatin1Char('\n'));
    EXPECT_TRUE(r.err.isEmpty()) << "no progress line where standard error is no terminal";

    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(pdf);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->numPages(), 500);
    EXPECT_EQ(doc->info(QStringLiteral("Title")), QStringLiteral("Print Window"));
    const QStringList texts = pdfTexts(pdf);
    ASSERT_EQ(texts.size(), 500);
    for (int k = 0; k < 500; ++k) {
        for (int n : {2 * k + 1, 2 * k + 2}) {
            const QString number = QStringLiteral("C/NO. %1").arg(n, 3, 10, QLatin1Char('0'));
            EXPECT_TRUE(texts[k].contains(number)) << k << ": " << texts[k].toStdString();
        }
    }
    EXPECT_FALSE(texts[499].contains(QStringLiteral("1001")));

    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    EXPECT_EQ(cache.readAll(), QByteArray("the window's page picture"));
    EXPECT_EQ(workFiles(), (QStringList{QStringLiteral("design.png"), QStringLiteral("run.pdf"), QStringLiteral("temp")}));
}

TEST_F(PrintCommandTest, NumbersLandWhereTheWindowPutsThemWithEveryOption) {
    struct Run {
        QStringList args;
        PrintJobRecord job;
        QPointF shiftMm;
        QStringList firstPageTexts;
    };
    CartonNumberFormat format;
    format.prefix = QStringLiteral("C/NO. ");
    format.minDigits = 3;
    format.withTotal = true;
    CartonNumberFormat ofTotal;
    ofTotal.minDigits = 2;
    ofTotal.suffix = QStringLiteral(" 箱");
    ofTotal.withTotal = true;
    ofTotal.total = 250;
    const QStringList common = {QStringLiteral("design.png"), QStringLiteral("--face"), QStringLiteral("DejaVu Sans"),
                                QStringLiteral("--color"), QStringLiteral("E60000"), QStringLiteral("--output"),
                                QStringLiteral("run.pdf")};
    const Run runs[] = {
        {common + QStringList{"--from", "8", "--to", "10", "--prefix", "C/NO. ", "--digits", "3", "--total", "--size",
                              "60", "--x", "0.1", "--y", "0.6", "--offset-x", "5", "--offset-y", "-3.5"},
         expectedJob(8, 10, 1, 0, format, 0.1, 0.6, 60), QPointF(5, -3.5),
         {QStringLiteral("C/NO. 008/10")}},
        {common + QStringList{"--from", "7", "--to", "9", "--per-sheet", "2", "--turned", "--digits", "2", "--suffix",
                              " 箱", "--total-of", "250", "--x", "0.3", "--y", "0.2"},
         expectedJob(7, 9, 2, 1, ofTotal, 0.3, 0.2, 50), QPointF(0, 0),
         {QStringLiteral("07/250 箱"), QStringLiteral("08/250 箱")}},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.args.join(u' ').toStdString());
        const PrintCommandResult r = runner->run(run.args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString pdf = runner->workFile(QStringLiteral("run.pdf"));
        const std::vector<QImage> pages = pdfPages(pdf, kDpi);
        ASSERT_EQ(static_cast<long long>(pages.size()), sheetCount(run.job));
        const QStringList texts = pdfTexts(pdf);
        ASSERT_EQ(texts.size(), static_cast<qsizetype>(pages.size()));
        for (const QString& t : run.firstPageTexts) EXPECT_TRUE(texts[0].contains(t)) << texts[0].toStdString();

        const QPointF shift = run.shiftMm * kDpi / 25.4;
        expectNumbersInPlace(pages, run.job, shift);
        // The picture moves with the numbers: its blue corner.
        // The first label only (the edge of the second may bleed into the last row of the half).
        const QRect firstLabel(0, 0, pages[0].width(),
                               run.job.labelsPerSheet == 2 ? pages[0].height() / 2 - 2 : pages[0].height());
        const QRect blue = inkBounds(pages[0], firstLabel, isBlue);
        const QRectF corner =
            labelTransform(kDesignSize, pages[0].size(), run.job.labelsPerSheet, 0)
                .mapRect(QRectF(0, 0, kDesignSize.width() / 8.0, kDesignSize.width() / 8.0))
                .translated(shift) &
            QRectF(pages[0].rect());
        EXPECT_NEAR(blue.left(), corner.left(), 2);
        EXPECT_NEAR(blue.top(), corner.top(), 2);
        EXPECT_NEAR(blue.right() + 1, corner.right(), 2);
        EXPECT_NEAR(blue.bottom() + 1, corner.bottom(), 2);
        QFile::remove(pdf);
    }
}

// The window, from its import to its print command, and the command line
// with the same settings print the same sheets.
class SameAsTheWindowTest : public MainWindowInFolderTest, protected PrintCommandWork {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(makeWork());
        MainWindowInFolderTest::SetUp();
    }
    // 打印 in the window, to the PDF file `pdf` chosen in the print dialog.
    void printFromWindow(const QString& pdf) {
        dialogs.printer = [pdf](QPrinter& p) {
            p.setOutputFileName(pdf);
            return true;
        };
        dlg->sendCommand(ctl::kPrint);
        ASSERT_TRUE(waitFor([&] { return lk::runningWorkers() == 0 && QFile::exists(pdf); }, 60000))
            << (dialogs.messages.empty() ? std::string() : dialogs.messages.back().text.toStdString());
        settle(50);
    }
};

TEST_F(SameAsTheWindowTest, TurnedTwoPerSheetFormattedAndCalibrated) {
    dialogs.files.push_back(design);
    dlg->sendCommand(ctl::kImportFile);
    ASSERT_TRUE(waitFor([&] { return lk::runningWorkers() == 0 && !dlg->m_image.isNull(); }, 60000));
    pick(*dlg, ctl::kDirection, QStringLiteral("文字横排"));
    pick(*dlg, ctl::kRangeFrom, QStringLiteral("7"));
    pick(*dlg, ctl::kRangeTo, QStringLiteral("9"));
    dlg->button(ctl::kTwoPerSheet)->click();
    dlg->Number()->fontColor = lk::rgbRef(230, 0, 0);
    // As the number format dialog leaves them.
    dlg->m_mark.numberFormat.prefix = QStringLiteral("C/NO. ");
    dlg->m_mark.numberFormat.minDigits = 3;
    dlg->m_mark.numberFormat.withTotal = true;
    dlg->m_mark.offsetXmm = 3;
    dlg->m_mark.offsetYmm = -1.5;
    repaint();
    const QString windowPdf = base.filePath(QStringLiteral("window.pdf"));
    ASSERT_NO_FATAL_FAILURE(printFromWindow(windowPdf));

    // Face, size and place are the defaults of both.
    const PrintCommandResult r = runner->run(
        {QStringLiteral("design.png"), QStringLiteral("--from"), QStringLiteral("7"), QStringLiteral("--to"),
         QStringLiteral("9"), QStringLiteral("--per-sheet"), QStringLiteral("2"), QStringLiteral("--turned"),
         QStringLiteral("--color"), QStringLiteral("e60000"), QStringLiteral("--prefix"), QStringLiteral("C/NO. "),
         QStringLiteral("--digits"), QStringLiteral("3"), QStringLiteral("--total"), QStringLiteral("--offset-x"),
         QStringLiteral("3"), QStringLiteral("--offset-y"), QStringLiteral("-1.5"), QStringLiteral("--output"),
         QStringLiteral("run.pdf")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const std::vector<QImage> window = pdfPages(windowPdf, kDpi);
    const std::vector<QImage> command = pdfPages(runner->workFile(QStringLiteral("run.pdf")), kDpi);
    ASSERT_EQ(window.size(), 2u);
    ASSERT_EQ(command.size(), window.size());
    for (std::size_t k = 0; k < window.size(); ++k) {
        ASSERT_EQ(command[k].size(), window[k].size());
        EXPECT_FALSE(redInkByHalf(window[k]).upper.isEmpty());
        int differing = 0;
        for (int y = 0; y < window[k].height(); ++y)
            for (int x = 0; x < window[k].width(); ++x) differing += window[k].pixel(x, y) != command[k].pixel(x, y);
        EXPECT_EQ(differing, 0) << "sheet " << k;
    }
    const QStringList texts = pdfTexts(windowPdf);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("C/NO. 008/9"))) << texts[0].toStdString();
    EXPECT_EQ(pdfTexts(runner->workFile(QStringLiteral("run.pdf"))), texts);
    EXPECT_EQ(runner->leftInTempFolder(), QStringList());
}

// A blank 100 x 150 mm label drawn in the window from nothing (the number
// deleted, a text numbering the cartons, frames, a rule, an ellipse, a
// diamond and a logo), saved, and printed by the window and by the command
// line from the saved mark: the same pages, pixel for pixel, on the mark's
// paper, with the ink where the elements are; opened again, the same mark.
TEST_F(SameAsTheWindowTest, ABlankLabelDrawnInTheWindowPrintsAsTheCommandLinePrintsItsMark) {
    dlg->NewBlankMark(*paperFromText(QStringLiteral("100x150mm")));
    ASSERT_TRUE(dlg->m_blankLabel);
    dlg->DeleteElement(dlg->NumberIndex());
    ASSERT_EQ(dlg->ElementCount(), 0);
    dlg->SetTextTemplate(dlg->AddTextElement(), QStringLiteral("C/NO. {n}/{N}"));
    const int frame = dlg->AddDrawnElement(ElementKind::Box);
    const int rule = dlg->AddDrawnElement(ElementKind::Line);
    const int ellipse = dlg->AddDrawnElement(ElementKind::Ellipse);
    const int diamond = dlg->AddDrawnElement(ElementKind::Box, true);
    QImage logo(60, 30, QImage::Format_ARGB32);
    logo.fill(QColor(220, 0, 0));
    QString why;
    const std::optional<LabelPicture> picture = markLogo(logo, &why);
    ASSERT_TRUE(picture) << why.toStdString();
    const int logoAt = dlg->AddPictureElement(*picture);
    std::get<BoxElement>(dlg->Element(frame)).lineMm = 1.0;
    std::get<EllipseElement>(dlg->Element(ellipse)).fill = lk::rgbRef(0, 200, 0);
    std::get<BoxElement>(dlg->Element(diamond)).fill = lk::rgbRef(0, 0, 220);
    (void)rule;
    pick(*dlg, ctl::kRangeFrom, QStringLiteral("1"));
    pick(*dlg, ctl::kRangeTo, QStringLiteral("3"));
    repaint();
    // New elements cover none of the ones before them.
    const std::vector<lk::Rect> boxes = dlg->ElementRects();
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(boxes[i].toQRect().intersects(boxes[j].toQRect())) << i << " over " << j;

    const QString markPath = runner->workFile(QStringLiteral("roll.larkspan"));
    ASSERT_TRUE(dlg->SaveMarkFile(markPath));
    const QString windowPdf = base.filePath(QStringLiteral("window.pdf"));
    ASSERT_NO_FATAL_FAILURE(printFromWindow(windowPdf));
    const PrintCommandResult r = runner->run({QStringLiteral("roll.larkspan"), QStringLiteral("--output"), QStringLiteral("run.pdf")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    // A pixel is half a millimetre: 200 by 300 pixels a page.
    const double dpi = 200 / (100 / 25.4);
    const std::vector<QImage> window = pdfPages(windowPdf, dpi);
    const std::vector<QImage> command = pdfPages(runner->workFile(QStringLiteral("run.pdf")), dpi);
    ASSERT_EQ(window.size(), 3u);
    ASSERT_EQ(command.size(), window.size());
    for (std::size_t k = 0; k < window.size(); ++k) {
        ASSERT_EQ(window[k].size(), QSize(200, 300));
        ASSERT_EQ(command[k].size(), window[k].size());
        int differing = 0;
        for (int y = 0; y < window[k].height(); ++y)
            for (int x = 0; x < window[k].width(); ++x) differing += window[k].pixel(x, y) != command[k].pixel(x, y);
        EXPECT_EQ(differing, 0) << "page " << k;
    }
    const QStringList texts = pdfTexts(windowPdf);
    ASSERT_EQ(texts.size(), 3);
    for (int n = 1; n <= 3; ++n) EXPECT_TRUE(texts[n - 1].contains(QStringLiteral("C/NO. %1/3").arg(n))) << texts[n - 1].toStdString();
    EXPECT_EQ(pdfTexts(runner->workFile(QStringLiteral("run.pdf"))), texts);

    // The ink where the elements are: the frame's edge, the ellipse's green,
    // the diamond's blue and the logo's red each inside its element's box.
    const QImage& page = window[0];
    const QSize label = dlg->LabelArea();
    const auto onPage = [&](int index) {
        const QRect b = dlg->ElementRect(index).toQRect();
        const double sx = 200.0 / label.width(), sy = 300.0 / label.height();
        return QRect(qFloor(b.left() * sx) - 1, qFloor(b.top() * sy) - 1, qCeil(b.width() * sx) + 2, qCeil(b.height() * sy) + 2);
    };
    const auto isGreen = [](QRgb c) { return qGreen(c) > 150 && qRed(c) < 80 && qBlue(c) < 80; };
    const auto isBlueInk = [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 80 && qGreen(c) < 80; };
    const auto isRedInk = [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80; };
    const QRect green = inkBounds(page, page.rect(), isGreen);
    const QRect blue = inkBounds(page, page.rect(), isBlueInk);
    const QRect red = inkBounds(page, page.rect(), isRedInk);
    ASSERT_FALSE(green.isEmpty());
    ASSERT_FALSE(blue.isEmpty());
    ASSERT_FALSE(red.isEmpty());
    EXPECT_TRUE(onPage(ellipse).contains(green));
    EXPECT_TRUE(onPage(diamond).contains(blue));
    EXPECT_TRUE(onPage(logoAt).contains(red));
    // The logo keeps its proportions, 2:1.
    EXPECT_NEAR(static_cast<double>(red.width()) / red.height(), 2.0, 0.15);
    const QRect frameBox = onPage(frame);
    EXPECT_FALSE(inkBounds(page, QRect(frameBox.left(), frameBox.top(), frameBox.width(), 3), isDark).isEmpty());

    // Opened again, the same mark: its paper, no design, its elements.
    const Mark saved = dlg->CurrentMark();
    dlg->NewBlankMark(*paperFromText(QStringLiteral("A6")));
    ASSERT_TRUE(dlg->OpenMarkFile(markPath));
    EXPECT_TRUE(dlg->m_blankLabel);
    EXPECT_EQ(dlg->m_mark.paper, saved.paper);
    EXPECT_EQ(dlg->CurrentMark().elements, saved.elements);
    EXPECT_EQ(runner->leftInTempFolder(), QStringList());
}

// A mark the previous release saved opens in the window as it was and
// prints the pages larkspan-print prints from it.
TEST_F(SameAsTheWindowTest, AMarkOfThePreviousReleaseOpensAndPrintsAsTheCommandLinePrintsIt) {
    const QString markPath = runner->workFile(QStringLiteral("old.larkspan"));
    {
        QFile f(markPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kPreviousReleaseMark);
    }
    ASSERT_TRUE(dlg->OpenMarkFile(markPath));
    ASSERT_TRUE(waitFor([&] { return lk::runningWorkers() == 0 && !dlg->m_image.isNull(); }, 60000));
    EXPECT_FALSE(dlg->m_blankLabel);
    EXPECT_EQ(dlg->m_mark.paper, std::nullopt);
    ASSERT_NE(dlg->Number(), nullptr);
    EXPECT_EQ(dlg->NumberIndex(), 0);
    repaint();
    const QString windowPdf = base.filePath(QStringLiteral("window.pdf"));
    ASSERT_NO_FATAL_FAILURE(printFromWindow(windowPdf));
    const PrintCommandResult r = runner->run({QStringLiteral("old.larkspan"), QStringLiteral("--output"), QStringLiteral("run.pdf")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const std::vector<QImage> window = pdfPages(windowPdf, kDpi);
    const std::vector<QImage> command = pdfPages(runner->workFile(QStringLiteral("run.pdf")), kDpi);
    ASSERT_EQ(window.size(), 2u);
    ASSERT_EQ(command.size(), window.size());
    for (std::size_t k = 0; k < window.size(); ++k) {
        ASSERT_EQ(command[k].size(), window[k].size());
        int differing = 0;
        for (int y = 0; y < window[k].height(); ++y)
            for (int x = 0; x < window[k].width(); ++x) differing += window[k].pixel(x, y) != command[k].pixel(x, y);
        EXPECT_EQ(differing, 0) << "sheet " << k;
    }
    EXPECT_EQ(pdfTexts(windowPdf), pdfTexts(runner->workFile(QStringLiteral("run.pdf"))));
    EXPECT_EQ(runner->leftInTempFolder(), QStringList());
}

// --- Remembered settings ---------------------------------------------------

// The program reads the settings file of the test's own config folder.
class RememberedSettingsTest : public PrintCommandTest {
protected:
    void TearDown() override {
        QFile::remove(savedSettingsPath());
        PrintCommandTest::TearDown();
    }
    PrintCommandResult run(const QStringList& extra) {
        return runner->run(QStringList{QStringLiteral("design.png"), QStringLiteral("--settings")} + extra +
                           QStringList{QStringLiteral("--output"), QStringLiteral("run.pdf")});
    }
};

TEST_F(RememberedSettingsTest, SettingsFillWhatTheCommandLineLeavesOut) {
    // Nothing saved: the window's defaults, its range 1 to 10 among them.
    QFile::remove(savedSettingsPath());
    PrintCommandResult r = run({});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("已打印 10 张，10 个标签，"))) << r.out.toStdString();

    SavedSettings saved;
    saved.remember = true;
    saved.format.prefix = QStringLiteral("No.");
    saved.format.minDigits = 2;
    saved.format.withTotal = true;
    saved.offsetXmm = 4;
    saved.fontFace = QStringLiteral("DejaVu Sans");
    saved.fontSize = 40;
    saved.fontColor = lk::rgbRef(230, 0, 0);
    saved.textDirection = 1;
    saved.firstNumber = 3;
    saved.lastNumber = 900;
    saved.labelsPerSheet = 2;
    saved.numberLeft = 100;
    saved.numberTop = 200;
    ASSERT_TRUE(writeSavedSettings(saved));
    // The command line's values win: the last number and the direction.
    r = run({QStringLiteral("--to"), QStringLiteral("6"), QStringLiteral("--upright")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("已打印 2 张，4 个标签，"))) << r.out.toStdString();
    const QString pdf = runner->workFile(QStringLiteral("run.pdf"));
    const QStringList texts = pdfTexts(pdf);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("No.03/6")) && texts[0].contains(QStringLiteral("No.04/6")))
        << texts[0].toStdString();
    EXPECT_TRUE(texts[1].contains(QStringLiteral("No.06/6")));
    expectNumbersInPlace(pdfPages(pdf, kDpi), expectedJob(3, 6, 2, 0, saved.format, 100.0 / 470, 200.0 / 665, 40),
                         QPointF(4 * kDpi / 25.4, 0));

    // Remembering switched off: nothing is taken, as at the window's start.
    ASSERT_TRUE(clearSavedSettings());
    r = run({});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("已打印 10 张，10 个标签，"))) << r.out.toStdString();

    // A file that cannot be read is not silently replaced by the defaults.
    QFile corrupt(savedSettingsPath());
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly | QIODevice::Truncate));
    corrupt.write("[General\x01\xff garbage");
    corrupt.close();
    r = run({});
    EXPECT_EQ(r.exitCode, exit_status::kBadArguments);
    EXPECT_TRUE(r.firstErrorLine().startsWith(QStringLiteral("larkspan-print: --settings："))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(kUsage));
}

// --- Failures -------------------------------------------------------------

// A BMP header for a picture of the size, with no pixels after it.
QByteArray bmpHeaderOnly(qint32 width, qint32 height) {
    QByteArray b;
    auto le = [&b](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    b.append("BM");
    le(54, 4);  // file size (not checked before decoding)
    le(0, 4);
    le(54, 4);  // pixel data offset
    le(40, 4);  // info header size
    le(static_cast<quint32>(width), 4);
    le(static_cast<quint32>(height), 4);
    le(1, 2);   // planes
    le(24, 2);  // bits per pixel
    le(0, 4);   // no compression
    le(0, 4);
    le(2835, 4);
    le(2835, 4);
    le(0, 4);
    le(0, 4);
    return b;
}

// A run from a picture to a file never reads a PDF page nor asks the print
// system: neither the PDF reader (poppler and what it brings) nor libcups is
// loaded, in PDF or in ZPL.
TEST_F(PrintCommandTest, ARunToAFileLoadsNeitherThePdfReaderNorThePrintSystem) {
    runner->setEnvironment("LD_DEBUG", "files");
    const QStringList outputs[] = {
        {QStringLiteral("--output"), QStringLiteral("run.pdf")},
        {QStringLiteral("--language"), QStringLiteral("zpl"), QStringLiteral("--dpi"), QStringLiteral("203"),
         QStringLiteral("--output"), QStringLiteral("run.zpl")},
    };
    for (const QStringList& output : outputs) {
        const PrintCommandResult r = runner->run(
            QStringList{design, QStringLiteral("--from"), QStringLiteral("1"), QStringLiteral("--to"), QStringLiteral("3")} +
            output);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // The dynamic linker did report what it loaded.
        ASSERT_TRUE(r.err.contains(QStringLiteral("file=libQt6Gui.so.6"))) << output.join(' ').toStdString();
        for (const char* library : {"libpoppler", "vector-page.so", "libcups"})
            EXPECT_FALSE(r.err.contains(QLatin1String(library))) << library << " " << output.join(' ').toStdString();
    }
}

TEST_F(PrintCommandTest, UnreadableDesignsAndUnwritableFilesFailWithTheirStatus) {
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(runner->workFile(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(QStringLiteral("notes.jpg"), "not a picture at all\n");
    write(QStringLiteral("huge.bmp"), bmpHeaderOnly(20000, 10000));
    struct Case {
        QString design, output;
        int status;
        QString says;
    };
    const Case cases[] = {
        {QStringLiteral("notes.jpg"), QStringLiteral("run.pdf"), exit_status::kDesignUnreadable,
         QStringLiteral("notes.jpg: ") + QStringLiteral("无法读取所选图片文件，导入失败！")},
        {QStringLiteral("missing.PNG"), QStringLiteral("run.pdf"), exit_status::kDesignUnreadable,
         QStringLiteral("设计文件“missing.PNG”不存在")},
        {QStringLiteral("huge.bmp"), QStringLiteral("run.pdf"), exit_status::kDesignUnreadable,
         QStringLiteral("huge.bmp: 图片像素过多（超过1亿像素），无法导入！")},
        {QStringLiteral("design.png"), QStringLiteral("no/such/folder/run.pdf"), exit_status::kPrintFailed,
         QStringLiteral("无法写入文件“no/such/folder/run.pdf”")},
        {QStringLiteral("design.png"), QStringLiteral("."), exit_status::kBadArguments, QStringLiteral("--output")},
    };
    const QStringList before = workFiles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.design.toStdString());
        const PrintCommandResult r = runner->run({c.design, QStringLiteral("--from"), QStringLiteral("1"),
                                                  QStringLiteral("--to"), QStringLiteral("3"), QStringLiteral("--output"),
                                                  c.output});
        EXPECT_EQ(r.exitCode, c.status);
        EXPECT_EQ(r.firstErrorLine().left(16 + c.says.size()), QStringLiteral("larkspan-print: ") + c.says)
            << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(workFiles(), before);
    }
}

// Output names that lead somewhere the user did not name: a device or a link
// to another file. Whatever the run does, the device node, the link and the
// file behind it are as they were; only a PDF file of the run's own is made.
TEST_F(PrintCommandTest, AnOutputNeverRemovesOrReplacesWhatItDidNotMake) {
    // Device nodes of the test's own (the null and the full device), never
    // the machine's: making them takes root, as CI runs the suite.
    const QString nullNode = runner->workFile(QStringLiteral("null-device"));
    const QString fullNode = runner->workFile(QStringLiteral("full-device"));
    const bool devices = ::mknod(QFile::encodeName(nullNode).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0 &&
                         ::mknod(QFile::encodeName(fullNode).constData(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    {
        QFile victim(runner->workFile(QStringLiteral("victim.txt")));
        ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
        victim.write("the user's notes\n");
    }
    auto link = [&](const char* to, const char* name) {
        ASSERT_EQ(::symlink(to, QFile::encodeName(runner->workFile(QString::fromLatin1(name))).constData()), 0);
    };
    const QString longName = QString(246, QLatin1Char('n')) + QStringLiteral(".pdf");  // 250 bytes
    struct Case {
        const char* name;
        bool needsDevices;
        QString output;
        int status;
        QString says;     // the start of the message (stdout when it printed, else stderr)
        QString notSaid;  // a word the message must not hold
    };
    const Case cases[] = {
        {"a link to a device that takes nothing", true, QStringLiteral("full.pdf"), exit_status::kPrintFailed,
         QStringLiteral("larkspan-print: 无法写入文件“"), QStringLiteral("已删除")},
        {"a link to a device that takes everything", true, QStringLiteral("null.pdf"), exit_status::kPrinted,
         QStringLiteral("已打印 3 张，3 个标签，已直接写入"), QString()},
        {"a device named directly", true, QStringLiteral("full-device"), exit_status::kBadArguments,
         QStringLiteral("larkspan-print: --output 的值“full-device”无效"), QString()},
        {"a link to a file that is not a PDF", false, QStringLiteral("out.pdf"), exit_status::kBadArguments,
         QStringLiteral("larkspan-print: 输出文件“out.pdf”指向的不是PDF文件：victim.txt"), QStringLiteral("用法")},
        {"a name as long as the file system takes", false, longName, exit_status::kPrinted,
         QStringLiteral("已打印 3 张，3 个标签，已保存为PDF文件："), QString()},
    };
    if (devices) {
        link("full-device", "full.pdf");
        link("null-device", "null.pdf");
    }
    link("victim.txt", "out.pdf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsDevices && !devices) continue;  // not root: no device nodes of the test's own
        const PrintCommandResult r =
            runner->run({QStringLiteral("design.png"), QStringLiteral("--from"), QStringLiteral("1"),
                         QStringLiteral("--to"), QStringLiteral("3"), QStringLiteral("--output"), c.output});
        EXPECT_EQ(r.exitCode, c.status) << r.err.toStdString();
        const QString said = c.status == exit_status::kPrinted ? r.out : r.err;
        EXPECT_TRUE(said.startsWith(c.says)) << said.toStdString();
        if (!c.notSaid.isEmpty()) {
            EXPECT_FALSE(said.contains(c.notSaid)) << said.toStdString();
        }
    }
    struct stat st {};
    if (devices) {
        for (const QString& node : {nullNode, fullNode}) {
            ASSERT_EQ(::lstat(QFile::encodeName(node).constData(), &st), 0) << node.toStdString();
            EXPECT_TRUE(S_ISCHR(st.st_mode)) << node.toStdString();
        }
        for (const char* name : {"full.pdf", "null.pdf"}) {
            ASSERT_EQ(::lstat(QFile::encodeName(runner->workFile(QString::fromLatin1(name))).constData(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
        }
    }
    ASSERT_EQ(::lstat(QFile::encodeName(runner->workFile(QStringLiteral("out.pdf"))).constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    QFile victim(runner->workFile(QStringLiteral("victim.txt")));
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), QByteArray("the user's notes\n"));
    EXPECT_EQ(pdfPages(runner->workFile(longName), 20).size(), 3u);
    // Nothing else: no hidden file of any run is left.
    for (const QString& f : workFiles()) EXPECT_FALSE(f.startsWith(QLatin1Char('.'))) << f.toStdString();
}

TEST_F(PrintCommandTest, AFileCutShortIsRemovedAndTheOneBeforeStays) {
    const QString pdf = runner->workFile(QStringLiteral("run.pdf"));
    {
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("yesterday's labels");
    }
    // Files of the job may grow to 200 KB, too little for 600 sheets (about
    // 480 KB); the write past it fails instead of ending the program.
    // Only the soft limit is lowered: raising it again needs no privilege.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const rlimit small{200 * 1024, old.rlim_max};
    struct sigaction ignore{}, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);
    setrlimit(RLIMIT_FSIZE, &small);
    const pid_t pid = runner->start({QStringLiteral("design.png"), QStringLiteral("--from"), QStringLiteral("1"),
                                     QStringLiteral("--to"), QStringLiteral("600"), QStringLiteral("--output"),
                                     QStringLiteral("run.pdf")});
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    sigaction(SIGXFSZ, &previous, nullptr);
    const PrintCommandResult r = runner->finish(pid);
    EXPECT_EQ(r.exitCode, exit_status::kPrintFailed) << r.err.toStdString();
    EXPECT_TRUE(r.firstErrorLine().startsWith(QStringLiteral("larkspan-print: 无法写入文件“"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("yesterday's labels"));
    EXPECT_EQ(workFiles(), (QStringList{QStringLiteral("design.png"), QStringLiteral("run.pdf")}));
}

// --- Interruption and progress ---------------------------------------------

TEST_F(PrintCommandTest, AnInterruptedJobLeavesNoFileAndNoProcess) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        // Mid-job: the sheets are going into the hidden file (the design
        // takes some 20 KB of it, each sheet under 1 KB).
        bool printing = false;
        const pid_t pid = startLongJob(150 * 1024, &printing);
        ASSERT_GT(pid, 0);
        kill(pid, sig);
        const PrintCommandResult r = runner->finish(pid, 30000);
        ASSERT_TRUE(printing) << r.err.toStdString();
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.signal, sig) << "ended as the signal ends a program, exit code " << r.exitCode;
        EXPECT_TRUE(r.err.contains(QStringLiteral("已中断"))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(workFiles(), QStringList{QStringLiteral("design.png")});
        EXPECT_EQ(runner->leftInTempFolder(), QStringList());
        EXPECT_NE(kill(pid, 0), 0);
    }
}

TEST_F(PrintCommandTest, ACrashLeavesNoHiddenFileAndNoTemporaryFolder) {
    // A picture file cut by another program while it was mapped ended the
    // run with SIGBUS; any crash is met the same way.
    for (int sig : {SIGBUS, SIGSEGV}) {
        SCOPED_TRACE(sig);
        bool printing = false;
        const pid_t pid = startLongJob(50 * 1024, &printing);
        ASSERT_GT(pid, 0);
        kill(pid, sig);
        const PrintCommandResult r = runner->finish(pid, 30000);
        ASSERT_TRUE(printing) << r.err.toStdString();
        EXPECT_EQ(r.signal, sig) << "exit code " << r.exitCode;
        EXPECT_EQ(workFiles(), QStringList{QStringLiteral("design.png")});
        EXPECT_EQ(runner->leftInTempFolder(), QStringList());
    }
}

// Runs the steps in a child process with the interruption handling
// installed and its standard error in a file; the child's end status and
// what it said.
template <typename Steps>
std::pair<int, QByteArray> inChildWithInterruption(const QString& folder, Steps steps) {
    const QByteArray said = QFile::encodeName(folder + QStringLiteral("/said.txt"));
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = ::open(said.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        interruption::install();
        steps();
        _exit(99);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    QFile f(QFile::decodeName(said));
    f.open(QIODevice::ReadOnly);
    return {status, f.readAll()};
}

TEST(Interruption, AStepHeldOffEndsBeforeTheCleanUpAndItsMessageIsTheOneSaid) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
    const QByteArray hidden = QFile::encodeName(dir.filePath(QStringLiteral(".labels-x.pdf")));
    const auto [status, said] = inChildWithInterruption(dir.path(), [&] {
        QFile(QFile::decodeName(hidden)).open(QIODevice::WriteOnly);
        interruption::removeOnInterrupt(hidden.toStdString());
        interruption::setMessage("已中断，没有留下输出文件");
        {
            // Ctrl+C arrives while the file is being put in place.
            const interruption::HoldOff puttingInPlace;
            ::kill(::getpid(), SIGINT);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            ::rename(hidden.constData(), QFile::encodeName(pdf).constData());
            interruption::keepOnInterrupt(hidden.toStdString());
            interruption::setMessage("已中断，PDF文件已写完");
        }
        interruption::waitIfUnderway();
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(QString::fromUtf8(said), QStringLiteral("larkspan-print: 已中断，PDF文件已写完\n"));
    EXPECT_TRUE(QFileInfo::exists(pdf));
}

TEST(Interruption, ACrashRemovesTheRegisteredFilesAndFolders) {
    for (int sig : {SIGBUS, SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(sig);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("larkspan-print-run"));
        const QString file = dir.filePath(QStringLiteral(".labels-x.pdf"));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/deep/deeper")));
        for (const QString& f : {file, folder + QStringLiteral("/temp.jpg"), folder + QStringLiteral("/deep/deeper/spool")})
            ASSERT_TRUE(QFile(f).open(QIODevice::WriteOnly));
        const auto [status, said] = inChildWithInterruption(dir.path(), [&] {
            interruption::removeOnInterrupt(QFile::encodeName(folder).toStdString());
            interruption::removeOnInterrupt(QFile::encodeName(file).toStdString());
            ::raise(sig);
        });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_FALSE(QFileInfo::exists(file));
    }
}

// Every call of umask() the tests' code makes: umask() can only be read by
// setting it, and a mask of 0 set for a moment is a mask of 0 for every
// other thread's new files.
std::atomic<int> g_zeroMasks{0};

}  // namespace

extern "C" mode_t umask(mode_t mask) {
    if (mask == 0) ++g_zeroMasks;
    return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

namespace {

TEST(PdfOutput, TheFinishedFileGetsTheUsersModeWithoutTheMaskEverBeingCleared) {
    QTemporaryDir dir;
    const mode_t before = ::umask(027);
    g_zeroMasks = 0;
    PdfOutputFile out;
    ASSERT_TRUE(out.create(dir.filePath(QStringLiteral("labels.pdf"))));
    ASSERT_TRUE(out.commit()) << out.error().toStdString();
    EXPECT_EQ(g_zeroMasks.load(), 0);
    ::umask(before);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(QStringLiteral("labels.pdf"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(PrintCommandTest, ALongJobShowsItsProgressOnATerminal) {
    // Everything the child needs is made before it is forked.
    const QByteArray binary(LARKSPAN_PRINT_BINARY);
    const QByteArray work = QFile::encodeName(runner->work());
    const QByteArray tmp = "TMPDIR=" + QFile::encodeName(runner->temp());
    const QByteArray path = "PATH=" + qgetenv("PATH");
    const char* argv[] = {binary.constData(), "design.png", "--from", "1", "--to", "999999", "--output", "run.pdf", nullptr};
    const char* envp[] = {tmp.constData(), path.constData(), "LANG=C.UTF-8", nullptr};
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (chdir(work.constData()) != 0) _exit(127);
        execve(argv[0], const_cast<char**>(argv), const_cast<char**>(envp));
        _exit(127);
    }
    // Two updates of the line, then Ctrl+C.
    QByteArray seen;
    char buffer[4096];
    bool interrupted = false;
    for (;;) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // the program has ended and closed the terminal
        seen.append(buffer, n);
        if (!interrupted && seen.count("\r已处理 ") >= 2) {
            kill(pid, SIGINT);
            interrupted = true;
        }
    }
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    const QString text = QString::fromUtf8(seen);
    ASSERT_TRUE(interrupted) << text.toStdString();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    static const QRegularExpression progress(QStringLiteral("\r已处理 [0-9]+/999999 张"));
    EXPECT_TRUE(text.contains(progress)) << text.toStdString();
    // The message starts on a line of its own after the progress line.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("张\\r?\\nlarkspan-print: 已中断，没有留下输出文件"))))
        << text.toStdString();
    EXPECT_EQ(workFiles(), QStringList{QStringLiteral("design.png")});
}

// --- Installation ---------------------------------------------------------

TEST(PrintCommandInstall, TheProgramAndItsManualPageAreInstalled) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(CMAKE_COMMAND_PATH), {QStringLiteral("--install"), QStringLiteral(LARKSPAN_BUILD_DIR),
                                                       QStringLiteral("--prefix"), prefix.path()});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();

    const QString program = prefix.filePath(QStringLiteral("bin/larkspan-print"));
    EXPECT_TRUE(QFileInfo(program).isExecutable());
    EXPECT_TRUE(QFileInfo(prefix.filePath(QStringLiteral("bin/larkspan"))).isExecutable());
    QProcess version;
    version.start(program, {QStringLiteral("--version")});
    ASSERT_TRUE(version.waitForFinished(30000));
    EXPECT_EQ(version.exitCode(), 0);
    EXPECT_TRUE(version.readAllStandardOutput().startsWith("larkspan-print "));

    QProcess manual;
    manual.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), prefix.filePath(QStringLiteral("share/man/man1/larkspan-print.1.gz"))});
    ASSERT_TRUE(manual.waitForFinished(30000));
    EXPECT_EQ(manual.exitCode(), 0);
    EXPECT_TRUE(manual.readAllStandardOutput().startsWith(".TH LARKSPAN-PRINT 1"));
}

}  // namespace
