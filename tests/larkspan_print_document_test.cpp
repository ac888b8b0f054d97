// larkspan-print with a document as its design: the first page converted by
// LibreOffice as the window's import converts it, and a document that cannot
// be opened. Nothing of the conversion stays behind.

#include "document_fixtures.h"
#include "print_command_runner.h"
#include "print_command_support.h"
#include "print_support.h"
#include "print_worker.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include <signal.h>

namespace {

class PrintCommandDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without soffice on the PATH the test is skipped before runner is made, so TearDown sees
        // a null runner and checks nothing.
        if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
            GTEST_SKIP() << "LibreOffice is not installed";
        ASSERT_TRUE(base.isValid());
        runner = std::make_unique<PrintCommandRunner>(base.path());
    }
    void TearDown() override {
        if (!runner) return;
        // After every test that ran, the runner's temporary folder must hold no leftover entries
        // and no process may still use it.
        EXPECT_EQ(runner->leftInTempFolder(), QStringList());
        EXPECT_EQ(runner->processesUsingTempFolder(), 0);
    }

    // A .docx made by LibreOffice from one of the flat ODT sources, in the work folder.
    QString makeDocx(const QString& source) {
        // LibreOffice gets a profile folder of its own under base, which is removed right after
        // the conversion, whether or not it succeeded.
        const QString profile = base.filePath(QStringLiteral("maker"));
        QDir().mkpath(profile);
        const bool made = convertWithLibreOffice(QStringLiteral("docx:MS Word 2007 XML"),
                                                 {QStringLiteral(LARKSPAN_TEST_DOCUMENTS "/") + source},
                                                 runner->work(), profile);
        QDir(profile).removeRecursively();
        // An empty string means the conversion failed. Otherwise the name is the source's complete
        // base name with .docx, so portrait_a4.fodt gives portrait_a4.docx in the work folder.
        return made ? runner->workFile(QFileInfo(source).completeBaseName() + QStringLiteral(".docx")) : QString();
    }

    // base is declared before runner, so runner, which is rooted in base's path, is destroyed
    // first.
    QTemporaryDir base;
    std::unique_ptr<PrintCommandRunner> runner;
};

TEST_F(PrintCommandDocumentTest, TheFirstPageOfADocumentIsTheDesign) {
    const QString docx = makeDocx(QStringLiteral("portrait_a4.fodt"));
    ASSERT_FALSE(docx.isEmpty());
    const PrintCommandResult r = runner->run(
        {QStringLiteral("portrait_a4.docx"), QStringLiteral("--from"), QStringLiteral("1"), QStringLiteral("--to"),
         QStringLiteral("2"), QStringLiteral("--face"), QStringLiteral("DejaVu Sans"), QStringLiteral("--color"),
         QStringLiteral("E60000"), QStringLiteral("--x"), QStringLiteral("0.2"), QStringLiteral("--y"),
         QStringLiteral("0.5"), QStringLiteral("--output"), QStringLiteral("run.pdf")});
    // The error text is streamed so a failed run shows why.
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();

    const std::vector<QImage> pages = pdfPages(runner->workFile(QStringLiteral("run.pdf")), 60);
    ASSERT_EQ(pages.size(), 2u);
    for (const QImage& page : pages) {
        // The document's page fills the label: yellow to its corners, the
        // black bar along its top.
        for (QPoint p : {QPoint(1, 1), QPoint(page.width() - 2, page.height() - 2), QPoint(1, page.height() - 2)})
            EXPECT_TRUE(isPageYellow(page.pixel(p))) << p.x() << "," << p.y();
        const QRect bar = inkBounds(page, page.rect(), isBarBlack);
        ASSERT_FALSE(bar.isEmpty());
        // The bar must start within the top twentieth of the page and span more than eight tenths
        // of its width.
        EXPECT_LT(bar.top(), page.height() / 20);
        EXPECT_GT(bar.width(), page.width() * 8 / 10);
    }
    // The document page is 2100 by 2970 pixels, as an import makes it.
    expectNumbersInPlace(pages, expectedJob(1, 2, 1, 0, {}, 0.2, 0.5, 50), QPointF(), QSize(2100, 2970));
}

TEST_F(PrintCommandDocumentTest, ADocumentThatCannotBeOpenedIsNamedWithTheWindowsMessage) {
    // The upper-case extension is still taken as a document; its contents are noise, so opening it
    // fails.
    QFile corrupt(runner->workFile(QStringLiteral("corrupt.DOCX")));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    corrupt.write(documentNoise());
    corrupt.close();
    const PrintCommandResult r =
        runner->run({QStringLiteral("corrupt.DOCX"), QStringLiteral("--from"), QStringLiteral("1"), QStringLiteral("--to"),
                     QStringLiteral("2"), QStringLiteral("--output"), QStringLiteral("run.pdf")});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, QStringLiteral("larkspan-print: corrupt.DOCX: 无法打开文档：文件不是Word文档或已损坏！\n"));
    EXPECT_TRUE(r.out.isEmpty());
    // Hidden files are listed too, so no hidden lock or temporary file may remain beside the
    // input.
    EXPECT_EQ(QDir(runner->work()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("corrupt.DOCX")});
}

// The PDF reader is a module beside the program, loaded when a document is
// first read: a program whose module is missing says so where it needs it,
// and writes nothing.
TEST_F(PrintCommandDocumentTest, AProgramWithoutItsPdfReaderSaysSoAndWritesNothing) {
    ASSERT_FALSE(makeDocx(QStringLiteral("portrait_a4.fodt")).isEmpty());
    // A copy of the program in alone/bin has no module beside it.
    const QString folder = base.filePath(QStringLiteral("alone/bin"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The canonical path resolves any symbolic links in the temporary folder's path, so it can be
    // compared with the path the program reports.
    const QString alone = QFileInfo(base.filePath(QStringLiteral("alone"))).canonicalFilePath();
    const QString program = folder + QStringLiteral("/larkspan-print");
    ASSERT_TRUE(QFile::copy(QStringLiteral(LARKSPAN_PRINT_BINARY), program));
    runner->setProgram(program);
    const PrintCommandResult r =
        runner->run({QStringLiteral("portrait_a4.docx"), QStringLiteral("--from"), QStringLiteral("1"),
                     QStringLiteral("--to"), QStringLiteral("2"), QStringLiteral("--output"), QStringLiteral("run.pdf")});
    // A signal of 0 means the program exited by itself rather than crashing.
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("larkspan-print: portrait_a4.docx: 无法打开文档：无法加载 PDF 读取模块 ") +
                                 alone + QLatin1Char('/')))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("/vector-page.so："))) << r.err.toStdString();
    EXPECT_EQ(QDir(runner->work()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("portrait_a4.docx")});
}

TEST_F(PrintCommandDocumentTest, CtrlCDuringAConversionEndsLibreOfficeAndLeavesNoFolder) {
    ASSERT_FALSE(makeDocx(QStringLiteral("portrait_a4.fodt")).isEmpty());
    // A LibreOffice that never finishes: the conversion is surely running
    // when the signal comes, and would hold the program for its whole time limit.
    const QString bin = base.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    QFile fake(bin + QStringLiteral("/soffice"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    // The script runs one sleep in the background and one in the foreground, so two processes
    // carry the marker 600.7171 while the conversion runs.
    fake.write("#!/bin/sh\nsleep 600.7171 &\nsleep 600.7171\n");
    fake.close();
    fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The fake folder comes first on the PATH, so the program finds this soffice instead of a real
    // one.
    runner->setEnvironment("PATH", QFile::encodeName(bin) + ":/usr/bin:/bin");

    const pid_t pid = runner->start({QStringLiteral("portrait_a4.docx"), QStringLiteral("--from"), QStringLiteral("1"),
                                     QStringLiteral("--to"), QStringLiteral("2"), QStringLiteral("--output"),
                                     QStringLiteral("run.pdf")});
    ASSERT_GT(pid, 0);
    // Waits up to 60000 ms for both marked processes, which proves the conversion has begun.
    const bool converting = waitFor([] { return PrintCommandRunner::processesWith("600.7171") >= 2; }, 60000);
    // The timer starts before the signal, so the elapsed time covers only the program's shutdown,
    // which must take under 10000 ms.
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    kill(pid, SIGINT);
    const PrintCommandResult r = runner->finish(pid, 60000);
    // converting is asserted only after finish, so the started process is waited for even when the
    // wait above failed.
    ASSERT_TRUE(converting) << r.err.toStdString();
    EXPECT_LT(sinceSignal.elapsed(), 10000);
    // The program must end by SIGINT itself, not with an ordinary exit code.
    EXPECT_EQ(r.signal, SIGINT) << "exit code " << r.exitCode;
    EXPECT_EQ(r.err, QStringLiteral("larkspan-print: 已中断，没有留下输出文件\n"));
    // Both sleeps, the background one included, must be gone.
    EXPECT_EQ(PrintCommandRunner::processesWith("600.7171"), 0);
    EXPECT_EQ(QDir(runner->work()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("portrait_a4.docx")});
}

}  // namespace
