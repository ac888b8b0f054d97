// A person imports a .docx into the real program under Xvfb and sees its
// first page in the preview; a person who quits while a long document is
// still converting leaves no LibreOffice and no temporary folder behind.

#include "child_process.h"
#include "document_fixtures.h"
#include "larkspan_dlg.h"
#include "test_support.h"
#include "xvfb_session.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <array>
#include <cstdio>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

TEST(DocumentEndToEnd, ImportingADocxShowsItsFirstPage) {
    // The test skips rather than fails when no soffice is on PATH, since both making the fixture
    // and the program's import need LibreOffice.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir run;
    ASSERT_TRUE(run.isValid());
    // The document, written by LibreOffice from the test source.
    lk::ChildProcessOptions make;
    make.program = QStringLiteral("soffice");
    // LibreOffice gets a throwaway profile under run/maker, given as a file URL, so the conversion
    // neither reads nor writes the user's own profile.
    make.arguments = {QStringLiteral("-env:UserInstallation=file://") + run.path() + QStringLiteral("/maker"),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("docx:MS Word 2007 XML"),
                      QStringLiteral("--outdir"), run.path(),
                      QStringLiteral(LARKSPAN_TEST_DOCUMENTS "/portrait_a4.fodt")};
    QStringList makeEnv = QProcessEnvironment::systemEnvironment().toStringList();
    // HOME points into the same throwaway folder and is appended after the inherited variables.
    makeEnv << QStringLiteral("HOME=") + run.path() + QStringLiteral("/maker");
    make.environment = makeEnv;
    ASSERT_TRUE(lk::runChildProcess(make).ok());
    // The profile folder is removed once the conversion is done, so run is left holding the
    // document and whatever the program writes.
    QDir(run.path() + QStringLiteral("/maker")).removeRecursively();
    // --convert-to keeps the source's base name and changes the extension, which gives
    // portrait_a4.docx in --outdir.
    const QString docx = run.path() + QStringLiteral("/portrait_a4.docx");
    ASSERT_TRUE(QFile::exists(docx));

    XvfbSession x;
    ASSERT_TRUE(x.ok());
    const QString id = x.startMainWindow(run.path());
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(x.importThroughFileDialog(id, docx)) << "no file dialog appeared";

    // The preview turns into the page: yellow to its edges, the black bar at its top.
    QImage shot;
    QElapsedTimer t;
    t.start();
    // Polls for up to 60 s, because the preview only turns into the page once the conversion has
    // finished; a yellow pixel at (5, 600) is the sign of that. If time runs out, shot keeps the
    // last screenshot and the checks below fail on it.
    while (t.elapsed() < 60000) {
        settle(300);
        shot = x.screenshot(id);
        if (!shot.isNull() && isPageYellow(shot.pixel(5, 600))) break;
    }
    ASSERT_FALSE(shot.isNull());
    // All four points, from (1, 1) to (468, 663), must be yellow, so the page fills the preview to
    // its edges instead of sitting inside a margin.
    for (QPoint p : {QPoint(1, 1), QPoint(468, 1), QPoint(1, 663), QPoint(468, 663)})
        EXPECT_TRUE(isPageYellow(shot.pixel(p))) << p.x() << "," << p.y();
    // Only the top 120 rows are searched for black. The bounds found must start within 40 rows of
    // the top and span more than 400 of the 470 columns.
    const QRect bar = inkBounds(shot, QRect(0, 0, 470, 120), isBarBlack);
    ASSERT_FALSE(bar.isEmpty());
    EXPECT_LT(bar.top(), 40);
    EXPECT_GT(bar.width(), 400);
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    // The screenshot is saved whether or not the checks above passed, so a failed run still leaves
    // it to look at.
    shot.save(QStringLiteral(SCREENSHOT_DIR "/document-import.png"));
    // The import leaves at least one file in run's temp folder.
    EXPECT_FALSE(QDir(run.path() + QStringLiteral("/temp")).entryList(QDir::Files).isEmpty());
}

// ---------------------------------------------------------------------------
// Quitting while a document converts.

quint32 crc32(const QByteArray& data) {
    // The table is built once, on the first call: entry i is i run through eight shifts of the
    // reflected CRC-32 polynomial. 0u - (c & 1u) is all ones when the low bit is set and zero
    // otherwise, so the polynomial is XORed in only then; for i = 1 the first round gives
    // 0xEDB88320.
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            t[i] = c;
        }
        return t;
    }();
    // CRC-32 as zip uses it: start with all ones, take one table step per byte, and invert at the
    // end; an empty input gives 0.
    quint32 c = 0xFFFFFFFFu;
    for (unsigned char b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// A zip archive whose entries are stored as they are.
QByteArray storedZip(const std::vector<std::pair<QByteArray, QByteArray>>& entries) {
    // Zip fields are little-endian. le16 appends the low byte first, and le32 appends the low half
    // and then the high half, so 0x04034b50 becomes 50 4b 03 04.
    auto le16 = [](QByteArray& b, quint32 v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto le32 = [&](QByteArray& b, quint32 v) {
        le16(b, v & 0xFFFF);
        le16(b, v >> 16);
    };
    QByteArray zip, directory;
    for (const auto& [name, data] : entries) {
        // offset is recorded before the local header is written, so the central directory can
        // point back to it. Sizes and offsets are cast to the 32 bits the format holds.
        const quint32 offset = static_cast<quint32>(zip.size()), crc = crc32(data), size = static_cast<quint32>(data.size());
        le32(zip, 0x04034b50);
        for (quint32 v : {20u, 0u, 0u, 0u, 0x21u}) le16(zip, v);  // version, flags, stored, time, date
        le32(zip, crc);
        // Method 0 keeps the bytes as they are, so the compressed and uncompressed sizes are one
        // value written twice.
        le32(zip, size);
        le32(zip, size);
        le16(zip, static_cast<quint32>(name.size()));
        le16(zip, 0);
        zip += name + data;
        // The central directory record for the same entry is built separately and appended after
        // all the data.
        le32(directory, 0x02014b50);
        // Made-by, needed, flags, method, time and date, with the same values as in the local
        // header.
        for (quint32 v : {20u, 20u, 0u, 0u, 0u, 0x21u}) le16(directory, v);
        le32(directory, crc);
        le32(directory, size);
        le32(directory, size);
        // Name length, followed by zero extra length, comment length, disk number and internal
        // attributes.
        for (quint32 v : {static_cast<quint32>(name.size()), 0u, 0u, 0u, 0u}) le16(directory, v);
        le32(directory, 0);
        le32(directory, offset);
        directory += name;
    }
    // The central directory starts right after the last entry's data, and the end record points at
    // this offset.
    const quint32 at = static_cast<quint32>(zip.size());
    zip += directory;
    le32(zip, 0x06054b50);
    // Both disk numbers are 0, followed by the entry count on this disk and in all.
    for (quint32 v : {0u, 0u, static_cast<quint32>(entries.size()), static_cast<quint32>(entries.size())}) le16(zip, v);
    le32(zip, static_cast<quint32>(directory.size()));
    le32(zip, at);
    le16(zip, 0);
    return zip;
}

// A Word document of the given number of pages of plain text: LibreOffice
// needs a good while to lay it out and export it.
QString writeLongDocx(const QString& path, int pages) {
    // Each page is 40 paragraphs of text plus a paragraph holding a page break, so 2000 pages make
    // 82,000 paragraphs.
    QByteArray body;
    for (int page = 0; page < pages; ++page) {
        for (int line = 0; line < 40; ++line)
            body += "<w:p><w:r><w:t>Carton " + QByteArray::number(page) + " line " + QByteArray::number(line) +
                    " of the packing list, with the goods and their weights.</w:t></w:r></w:p>";
        body += "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
    }
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
    const QByteArray types =
        xml + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
              "<Override PartName=\"/word/document.xml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    const QByteArray rels =
        xml + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" "
              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
              "Target=\"word/document.xml\"/></Relationships>";
    const QByteArray document =
        xml + "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" + body +
        "<w:sectPr/></w:body></w:document>";
    QFile f(path);
    // An empty string tells the caller the file could not be opened for writing.
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(storedZip({{"[Content_Types].xml", types}, {"_rels/.rels", rels}, {"word/document.xml", document}}));
    return path;
}

// Processes whose command line names the folder: the conversions of a
// program whose temporary folder it is.
std::vector<pid_t> processesNaming(const QString& folder) {
    std::vector<pid_t> found;
    // The comparison is on raw bytes: cmdline holds the arguments separated by NUL bytes, and
    // contains() finds the folder inside any one of them.
    const QByteArray needle = folder.toLocal8Bit();
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        bool number = false;
        const pid_t pid = it.fileName().toInt(&number);
        if (!number) continue;
        QFile f(it.filePath() + QStringLiteral("/cmdline"));
        // A process that ends between the listing and the open fails to open and is left out.
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(needle)) found.push_back(pid);
    }
    return found;
}

QStringList conversionFolders(const QString& tmp) {
    return QDir(tmp).entryList({QStringLiteral("larkspan-word-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
}

TEST(DocumentEndToEnd, QuittingWhileADocumentConvertsLeavesNothingBehind) {
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir run;
    ASSERT_TRUE(run.isValid());
    // 2000 pages keep LibreOffice busy long enough for the quit to arrive while the conversion is
    // still running.
    const QString docx = writeLongDocx(run.filePath(QStringLiteral("packing-list.docx")), 2000);
    ASSERT_FALSE(docx.isEmpty());

    struct Case {
        const char* name;
        std::function<void(XvfbSession&, QProcess&, const QString& window)> quit;
        int signal;  // 0: the program is quit from its window
    };
    auto signalling = [](int signal) {
        // The signal goes straight to the program's process id, the way a session, a terminal or
        // Ctrl+C would send it.
        return [signal](XvfbSession&, QProcess& p, const QString&) { ::kill(static_cast<pid_t>(p.processId()), signal); };
    };
    const Case cases[] = {
        {"exit question answered yes",
         [](XvfbSession& x, QProcess&, const QString& window) {
             // Escape in the main window brings up the exit question, which is a separate window
             // found by its title.
             x.key(window, QStringLiteral("Escape"));
             const QString question = x.findShownWindow(QStringLiteral("larkspan"));
             ASSERT_FALSE(question.isEmpty()) << "no exit question";
             QThread::msleep(300);
             x.key(question, QStringLiteral("y"));
         },
         0},
        {"SIGTERM from the session", signalling(SIGTERM), SIGTERM},
        {"SIGHUP from a closed terminal", signalling(SIGHUP), SIGHUP},
        {"SIGINT from Ctrl+C", signalling(SIGINT), SIGINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A signal ignored by whoever started the tests (nohup, a background
        // job) stays ignored in the program too, as it should.
        struct sigaction inherited {};
        // sigaction with a null new action only reads the current disposition. An ignored signal
        // stays ignored across fork and exec, so the program would never receive it; this case is
        // reported and skipped, since GTEST_SKIP would also end the other cases.
        if (c.signal && ::sigaction(c.signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) {
            std::printf("[ SKIPPED  ] %s: the signal is ignored in this test run\n", c.name);
            continue;
        }
        // The program's own temporary folder, where its conversions live.
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        // Declared after tmp, so its destructor runs first. Stray processes are killed, on success
        // and on a failed ASSERT alike, before QTemporaryDir removes the folder they may still be
        // writing into.
        struct Sweep {  // whatever happens, no LibreOffice of this case outlives it
            QString folder;
            ~Sweep() {
                for (pid_t pid : processesNaming(folder)) ::kill(pid, SIGKILL);
            }
        } sweep{tmp.path()};

        XvfbSession x;
        ASSERT_TRUE(x.ok());
        QProcessEnvironment env = x.environment();
        // With TMPDIR pointing at tmp, the program's conversion folders land there, and the
        // LibreOffice it starts names that folder on its command line, which is what
        // processesNaming looks for.
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        QProcess* program = x.startProgram({}, run.path(), env);
        const QString window = x.findWindow(productTitle());
        ASSERT_FALSE(window.isEmpty());
        settle(500);
        ASSERT_TRUE(x.importThroughFileDialog(window, docx)) << "no file dialog appeared";

        // LibreOffice is converting: its processes run, its folder is there.
        QElapsedTimer t;
        t.start();
        while (processesNaming(tmp.path()).empty() && t.elapsed() < 60000) QThread::msleep(100);
        ASSERT_FALSE(processesNaming(tmp.path()).empty()) << "no conversion started";
        // The conversion is still running 1.5 s later, which shows it is long enough for the quit
        // below to cut it short.
        QThread::msleep(1500);
        ASSERT_FALSE(processesNaming(tmp.path()).empty()) << "the conversion ended too soon to be cut short";
        // Exactly one conversion folder exists now, so an empty list afterwards means the program
        // removed it.
        ASSERT_EQ(conversionFolders(tmp.path()).size(), 1);

        c.quit(x, *program, window);
        ASSERT_TRUE(program->waitForFinished(30000)) << "the program did not end";
        if (c.signal) {
            // QProcess reports CrashExit for a child ended by a signal, so the program has to
            // cleanup first and then still die by that signal instead of exiting normally.
            EXPECT_EQ(program->exitStatus(), QProcess::CrashExit);  // ended by the signal, as its sender expects
        } else {
            EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(program->exitCode(), 0);
        }
        // Nothing was left to end after the program: both are gone already.
        EXPECT_TRUE(processesNaming(tmp.path()).empty());
        EXPECT_TRUE(conversionFolders(tmp.path()).isEmpty()) << conversionFolders(tmp.path()).join(u' ').toStdString();
    }
}

}  // namespace
