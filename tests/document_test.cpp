// Document import: the automation layer, the "Word.Application" server on
// LibreOffice, and the conversion of a document's first page into the page
// picture. The documents are made by LibreOffice itself from the flat ODT
// sources in tests/documents, once for the whole run.

#include "automation_registry.h"
#include "child_process.h"
#include "dialogs.h"
#include "document_fixtures.h"
#include "document_import_worker.h"
#include "import_request.h"
#include "import_workers.h"
#include "larkspan_dlg.h"
#include "test_support.h"
#include "vector_page.h"
#include "word_server.h"
#include "worker_thread.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <map>

#include <signal.h>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------- fixtures

// A temporary folder of this run that LibreOffice and the server use for
// their temporary files, so that the tests can see whether any are left.
QString g_tempRoot;
// The test documents.
QString g_docs;
// Folders the tests write into themselves.
QString g_scratchRoot;

// Each call makes a fresh, uniquely named folder under the run's scratch root. The folder is
// deleted when the returned pointer is destroyed, so a test's files go away with its local
// variable.
std::unique_ptr<QTemporaryDir> scratchDir() {
    return std::make_unique<QTemporaryDir>(g_scratchRoot + QStringLiteral("/t-XXXXXX"));
}

// Only joins the name onto the generated documents folder and never checks that the file exists,
// which the missing-file cases rely on.
QString doc(const char* name) { return g_docs + QLatin1Char('/') + QLatin1String(name); }

// Runs once before the first test. It makes the run's root folder with its tmp, docs and scratch
// subfolders and points TMPDIR at tmp. When soffice is on PATH, it also has LibreOffice write the
// test documents and writes the corrupt and empty ones itself. available() reports whether all of
// that got through.
class DocumentEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Every folder of the run lives under this root, so resetting it in TearDown deletes them
        // all at once.
        root_ = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(root_->isValid());
        g_tempRoot = root_->path() + QStringLiteral("/tmp");
        g_docs = root_->path() + QStringLiteral("/docs");
        g_scratchRoot = root_->path() + QStringLiteral("/scratch");
        QDir().mkpath(g_scratchRoot);
        QDir().mkpath(g_tempRoot);
        QDir().mkpath(g_docs);
        // Set before any LibreOffice or server process starts, so that their temporary files land
        // in g_tempRoot, where expectNothingLeft demands emptiness.
        qputenv("TMPDIR", g_tempRoot.toLocal8Bit());
        // Without soffice the folders above still exist, but available_ stays false, so every test
        // guarded by REQUIRE_LIBREOFFICE is skipped rather than failed.
        if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) return;

        // LibreOffice writes the documents the tests read, with a profile of its own.
        const QString src = QStringLiteral(LARKSPAN_TEST_DOCUMENTS);
        // A profile used only to make the documents; it is deleted once they are written.
        const QString profile = root_->path() + QStringLiteral("/maker");
        // Prefixes each source name with the source folder and converts them all in one call with
        // the given filter, writing the results into g_docs; the ASSERTs treat a true result as
        // success.
        auto make = [&](const QString& filter, const QStringList& sources) {
            QStringList paths;
            for (const QString& s : sources) paths << src + QLatin1Char('/') + s;
            return convertWithLibreOffice(filter, paths, g_docs, profile);
        };
        QDir().mkpath(profile);
        // The four flat sources become .docx; the next call also turns portrait_a4 into .doc, so
        // the same page exists in both the Open XML and the binary form.
        ASSERT_TRUE(make(QStringLiteral("docx:MS Word 2007 XML"),
                         {QStringLiteral("portrait_a4.fodt"), QStringLiteral("ten_pages.fodt"),
                          QStringLiteral("landscape_a4.fodt"), QStringLiteral("letter.fodt")}));
        ASSERT_TRUE(make(QStringLiteral("doc:MS Word 97"), {QStringLiteral("portrait_a4.fodt")}));
        QDir(profile).removeRecursively();

        // The two broken inputs are written here rather than by LibreOffice: corrupt.docx holds
        // documentNoise() bytes and empty.docx has zero bytes.
        QFile corrupt(doc("corrupt.docx"));
        ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
        corrupt.write(documentNoise());
        corrupt.close();
        QFile empty(doc("empty.docx"));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        empty.close();
        // Reached only when every ASSERT above held, since a failing ASSERT returns from SetUp
        // early and leaves the flag false.
        available_ = true;
    }
    void TearDown() override { root_.reset(); }
    static bool available() { return available_; }

private:
    std::unique_ptr<QTemporaryDir> root_;
    // Static, so the macro can read it without reaching the environment object.
    static inline bool available_ = false;
};

// gtest takes ownership of the environment and runs its SetUp before the first test and its
// TearDown after the last.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new DocumentEnvironment);

// GTEST_SKIP returns from the calling function, so this must stand as a statement at the top of a
// test body.
#define REQUIRE_LIBREOFFICE() \
    if (!DocumentEnvironment::available()) GTEST_SKIP() << "LibreOffice is not installed"

// Processes of this test's conversions still running: their command lines
// name the server's temporary folders. Only the test's own count: another
// LibreOffice on the machine is none of its business.
int strayConverterProcesses() { return descendantsWith("larkspan-word-") + descendantsWith("600.4242"); }

// Checks that a conversion left nothing behind: no open server folders, no running child process
// groups, no converter processes, and an empty run temporary folder, hidden entries included. The
// leftover entries are printed when it fails.
void expectNothingLeft() {
    EXPECT_EQ(lk::openWordServerFolders(), 0);
    EXPECT_EQ(lk::runningChildGroups(), 0);
    EXPECT_EQ(strayConverterProcesses(), 0);
    EXPECT_TRUE(QDir(g_tempRoot).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        << QDir(g_tempRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(u' ').toStdString();
}

// A window that stands in for the main window and counts WM_IMPORT_DONE;
// like the main window, it takes the page picture's path from the message.
const lk::DialogTemplate kReceiverTemplate{900, "receiver", 100, 100, "MS Shell Dlg", 8, 0, {}};
// WorkerTest registers this window as the main window; it handles only WM_IMPORT_DONE and returns
// false for every other message.
class DoneReceiver : public lk::DialogWindow {
public:
    DoneReceiver() : lk::DialogWindow(kReceiverTemplate) {}
    // Reset by runWorker before each run and read by its wait condition.
    std::atomic<int> done{0};

protected:
    // The count rises for every WM_IMPORT_DONE, even one without an ImportOutcome payload, so
    // runWorker can check that exactly one arrived. The path is copied into the global
    // ImportRequest only when the payload holds an outcome.
    bool routeMessage(lk::WindowMessage& m) override {
        if (m.id != WM_IMPORT_DONE) return false;
        if (const auto* outcome = std::any_cast<ImportOutcome>(&m.payload))
            ImportRequest.pagePicturePath = outcome->pagePicturePath;
        ++done;
        return true;
    }
};

// Installs ScriptedDialogs so that the messages the code under test shows are recorded in
// dialogs.messages, and gives each test a fresh output folder. folder ends in a slash so that file
// names such as temp.jpg can be appended to it directly.
class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        lk::setUserDialogs(&dialogs);
        out = scratchDir();
        ASSERT_TRUE(out->isValid());
        folder = out->path() + QLatin1Char('/');
    }
    void TearDown() override {
        // The dialogs are uninstalled before the fixture member they point to is destroyed.
        lk::setUserDialogs(nullptr);
        out.reset();
    }
    // Lists files only, so a test can assert that a conversion left exactly temp.jpg, or nothing.
    QStringList outputFiles() const { return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot); }
    QImage picture() const { return QImage(folder + QStringLiteral("temp.jpg")); }

    ScriptedDialogs dialogs;
    std::unique_ptr<QTemporaryDir> out;
    QString folder;
};

// The page fills the picture exactly: its background reaches every edge.
void expectPageFillsPicture(const QImage& img) {
    // Seven probes: the four corners, the middle of the bottom edge and the middle of both side
    // edges. For 2100x2970 they are (0,0), (2099,0), (0,2969), (2099,2969), (1050,2969), (0,1485)
    // and (2099,1485).
    const int w = img.width(), h = img.height();
    const QPoint probes[] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2, h - 1}, {0, h / 2}, {w - 1, h / 2}};
    for (QPoint p : probes) EXPECT_TRUE(isPageYellow(img.pixel(p))) << p.x() << "," << p.y() << " " << std::hex << img.pixel(p);
}

// ------------------------------------------------------------ conversion

TEST_F(DocumentTest, DocumentsGiveTheirFirstPageAsAnUprightPicture) {
    REQUIRE_LIBREOFFICE();
    // landscape marks the one document whose page must appear turned in the picture.
    struct Case {
        const char* file;
        bool landscape;
    } cases[] = {
        {"portrait_a4.docx", false}, {"ten_pages.docx", false}, {"letter.docx", false},
        {"portrait_a4.doc", false},  {"landscape_a4.docx", true},
    };
    // Toggled after each case, so the five documents run with converters 0, 1, 0, 1 and 0, and
    // both converters meet real documents.
    int converter = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Removing the previous case's picture makes the output check prove that this case wrote
        // its own temp.jpg.
        QFile::remove(folder + QStringLiteral("temp.jpg"));
        // The document's bytes before conversion, or an empty array if it cannot be opened, to
        // prove afterwards that converting left the file untouched.
        const QByteArray before = [&] {
            QFile f(doc(c.file));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // Quality 2 is the setting that yields the 2100x2970 picture asserted below.
        ConvertDocumentPage(doc(c.file), folder, 2, converter);
        converter = 1 - converter;
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_EQ(outputFiles(), QStringList{QStringLiteral("temp.jpg")});
        const QImage img = picture();
        // ASSERT rather than EXPECT, because the pixel probes that follow index by this size.
        ASSERT_EQ(img.size(), QSize(2100, 2970));
        expectPageFillsPicture(img);
        // The black bar along the page's top edge: along the picture's top
        // edge, or for a landscape page along its right edge.
        const QRect bar = inkBounds(img, img.rect(), isBarBlack);
        ASSERT_FALSE(bar.isEmpty());
        // Landscape: a tall strip from x > 1600 to a right edge between 1950 and 2099, and from y
        // < 200 to y > 2700. That is where the page's top edge lands after a clockwise quarter
        // turn.
        if (c.landscape) {
            EXPECT_GT(bar.left(), 1600);
            EXPECT_LT(bar.right(), 2099);
            EXPECT_GT(bar.right(), 1950);
            EXPECT_LT(bar.top(), 200);
            EXPECT_GT(bar.bottom(), 2700);
        } else {
            // Portrait: a wide strip whose top lies between y 50 and 150 and whose bottom is above
            // 400, running from x < 150 to x > 1900.
            EXPECT_LT(bar.top(), 150);
            EXPECT_GT(bar.top(), 50);
            EXPECT_LT(bar.bottom(), 400);
            EXPECT_LT(bar.left(), 150);
            EXPECT_GT(bar.right(), 1900);
        }
        // The document itself is left as it was.
        QFile f(doc(c.file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
    // Checked once after all five conversions, with both converters used.
    expectNothingLeft();
}

TEST_F(DocumentTest, DocumentsThatCannotBeOpenedAreNamedInAMessage) {
    REQUIRE_LIBREOFFICE();
    // The protected file is kept outside g_docs, so it exists only for this test.
    const auto scratch = scratchDir();
    const QString encrypted = scratch->path() + QStringLiteral("/protected.docx");
    {
        // A password-protected .docx: a compound file holding the encrypted package.
        QFile f(encrypted);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Eight signature bytes, then zeros up to 512 bytes, then the name EncryptedPackage as
        // UTF-16LE (each ASCII byte followed by a zero), then 1024 more zeros.
        QByteArray b("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        b.append(QByteArray(504, '\0'));
        for (char ch : QByteArray("EncryptedPackage")) b.append(ch).append('\0');
        b.append(QByteArray(1024, '\0'));
        f.write(b);
    }
    // Each path is paired with the reason that must appear inside documentOpenFailedMessage;
    // no_such_file.docx is never created.
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {doc("corrupt.docx"), "文件不是Word文档或已损坏"},
        {doc("empty.docx"), "文档是空文件"},
        {doc("no_such_file.docx"), "找不到文档文件"},
        {encrypted, "文档受密码保护"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        // Cleared for each case, so the size check counts only this case's message.
        dialogs.messages.clear();
        ConvertDocumentPage(c.path, folder, 2, 0);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, documentOpenFailedMessage(QString::fromUtf8(c.reason)));
        // A document that cannot be opened must not leave a picture or any other file.
        EXPECT_TRUE(outputFiles().isEmpty());
    }
    expectNothingLeft();
}

TEST_F(DocumentTest, ALibreOfficeTheUserHasOpenIsLeftAlone) {
    REQUIRE_LIBREOFFICE();
    // The user's own LibreOffice, with the default profile of the same home.
    const auto home = scratchDir();
    // Saved so HOME can be restored once the user's instance is killed.
    const QByteArray oldHome = qgetenv("HOME");
    // HOME and XDG_CONFIG_HOME both point at the scratch folder, so the user's instance takes its
    // default profile from there, and the conversion in this process runs under that same HOME.
    qputenv("HOME", home->path().toLocal8Bit());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home->path() + QStringLiteral("/.config"));
    // The user's instance keeps its temporary files in its home rather than in g_tempRoot, which
    // expectNothingLeft requires to be empty.
    env.insert(QStringLiteral("TMPDIR"), home->path());
    QProcess user;
    user.setProcessEnvironment(env);
    // setsid puts soffice in a new session and process group whose id is its own pid, so the kill
    // with a negative pid below reaches it and every child it started.
    user.setChildProcessModifier([] { ::setsid(); });
    user.start(QStringLiteral("soffice"), {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                           QStringLiteral("--accept=pipe,name=larkspanUserInstance;urp;")});
    ASSERT_TRUE(user.waitForStarted());
    const QString profile = home->path() + QStringLiteral("/.config/libreoffice/4/user");
    // The profile file appearing is taken as the sign that the instance is up, waiting at most 30
    // s. EXPECT lets the test go on even if the file never appears.
    EXPECT_TRUE(waitFor([&] { return QFile::exists(profile + QStringLiteral("/registrymodifications.xcu")); }, 30000));

    ConvertDocumentPage(doc("landscape_a4.docx"), folder, 2, 0);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(picture().size(), QSize(2100, 2970));
    // The conversion must neither end nor take over the user's instance.
    EXPECT_EQ(user.state(), QProcess::Running);

    ::kill(-static_cast<pid_t>(user.processId()), SIGKILL);
    user.waitForFinished();
    qputenv("HOME", oldHome);
    expectNothingLeft();
}

TEST(WordFileChecks, KindsAreTakenFromTheContent) {
    REQUIRE_LIBREOFFICE();
    const auto scratch = scratchDir();
    // Writes the bytes to a file in the scratch folder and returns its path.
    auto write = [&](const char* name, const QByteArray& bytes) {
        const QString p = scratch->path() + QLatin1Char('/') + QLatin1String(name);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return p;
    };
    // Turns ASCII into UTF-16LE by appending a zero after each byte, with no terminator.
    auto utf16 = [](const char* ascii) {
        QByteArray b;
        for (const char* c = ascii; *c; ++c) b.append(*c).append('\0');
        return b;
    };
    // A zip archive with one stored entry, written by hand.
    auto storedZip = [](const QByteArray& name) {
        // le16 appends the low byte, then the high byte; le32 appends the low half, then the high
        // half, so 0x12345678 becomes 78 56 34 12.
        auto le16 = [](QByteArray& b, int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
        auto le32 = [&](QByteArray& b, quint32 v) { le16(b, int(v & 0xFFFF)); le16(b, int(v >> 16)); };
        // Local header: the signature, then 11 zero 16-bit fields from version to uncompressed
        // size, then the name length, a zero extra length and the name, with no data.
        QByteArray z("PK\x03\x04", 4);
        for (int i = 0; i < 11; ++i) le16(z, 0);
        le16(z, int(name.size()));
        le16(z, 0);
        z.append(name);
        // The central directory starts right after the local part, which is 30 bytes plus the
        // name; for the 17-byte "word/document.xml" that is offset 47.
        const quint32 cd = quint32(z.size());
        // Central header: the signature, 12 zero 16-bit fields from version-made-by to
        // uncompressed size, the name length, 4 zero fields, zero external attributes, local
        // header offset 0, then the name.
        z.append("PK\x01\x02", 4);
        for (int i = 0; i < 12; ++i) le16(z, 0);
        le16(z, int(name.size()));
        for (int i = 0; i < 4; ++i) le16(z, 0);
        le32(z, 0);
        le32(z, 0);
        z.append(name);
        // 46 bytes plus the name, so 63 for "word/document.xml".
        const quint32 cdSize = quint32(z.size()) - cd;
        // End record: disk numbers 0 and 0, one entry on this disk and one in total, then the
        // directory's size and offset and a zero comment length.
        z.append("PK\x05\x06", 4);
        le16(z, 0);
        le16(z, 0);
        le16(z, 1);
        le16(z, 1);
        le32(z, cdSize);
        le32(z, cd);
        le16(z, 0);
        return z;
    };
    const struct {
        QString path;
        lk::WordFileKind kind;
    } cases[] = {
        {doc("portrait_a4.docx"), lk::WordFileKind::OpenXml},
        {doc("portrait_a4.doc"), lk::WordFileKind::Binary},
        {doc("corrupt.docx"), lk::WordFileKind::Unknown},
        {doc("empty.docx"), lk::WordFileKind::Empty},
        {doc("missing.docx"), lk::WordFileKind::Missing},
        {write("hand.docx", storedZip("word/document.xml")), lk::WordFileKind::OpenXml},
        {write("other.docx", storedZip("content.xml")), lk::WordFileKind::Unknown},
        {write("cut.docx", storedZip("word/document.xml").left(40)), lk::WordFileKind::Unknown},
        {write("cfb.doc", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(600, '\0')), lk::WordFileKind::Unknown},
        // A Word 97-2003 document whose text happens to name the encrypted package.
        {write("words.doc", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + utf16("WordDocument") + utf16("EncryptedPackage")),
         lk::WordFileKind::Binary},
        {write("text.doc", "Just some text, not a document."), lk::WordFileKind::Unknown},
        {scratch->path(), lk::WordFileKind::Unreadable},
    };
    // Each case names its path on failure. The cases pin the rules: a zip cut to 40 bytes ends
    // inside the 47-byte local part and is Unknown; signature bytes followed only by zeros are
    // Unknown; WordDocument beside EncryptedPackage gives Binary; a folder is Unreadable.
    for (const auto& c : cases) EXPECT_EQ(lk::classifyWordFile(c.path), c.kind) << c.path.toStdString();
}

// ---------------------------------------------------- the worker, end to end

class WorkerTest : public DocumentTest {
protected:
    // The worker's picture is expected at temp/temp.jpg under the current directory, so the
    // current directory becomes the output folder. The receiver is then created and registered so
    // that WM_IMPORT_DONE reaches it.
    void SetUp() override {
        DocumentTest::SetUp();
        oldCurrent = QDir::currentPath();
        QDir::setCurrent(out->path());
        receiver = std::make_unique<DoneReceiver>();
        receiver->create();
        lk::setMainWindow(receiver->handle());
    }
    // Runs in reverse order: the main window is unregistered before its window is destroyed, and
    // the old directory is restored before the base class deletes the output folder.
    void TearDown() override {
        lk::setMainWindow(nullptr);
        receiver.reset();
        QDir::setCurrent(oldCurrent);
        DocumentTest::TearDown();
    }
    // Runs the worker as the import command does and waits for its message.
    void runWorker(const QString& document, int converter = 0) {
        // The global request is filled in, then copied by value into the worker's lambda. The
        // worker works on its own copy, while the receiver writes the reported path back into the
        // global.
        ImportRequest.documentPath = document;
        ImportRequest.converter = converter;
        ImportRequest.pagePicturePath.clear();
        receiver->done = 0;
        lk::startWorker([request = ImportRequest] { DocumentImportWorker(request); });
        // Waits up to 60 s for a done message and for no worker still running. The short settle
        // before checking for exactly one message gives a duplicate time to be counted.
        ASSERT_TRUE(waitFor([&] { return receiver->done > 0 && lk::runningWorkers() == 0; }, 60000));
        settle(50);
        EXPECT_EQ(receiver->done, 1);
        // This path is reported even when the import fails; the failure tests then check that the
        // file does not exist.
        EXPECT_EQ(ImportRequest.pagePicturePath, QDir::currentPath() + QStringLiteral("/temp/temp.jpg"));
    }
    // Restored in TearDown, since SetUp changes the process-wide current directory.
    QString oldCurrent;
    std::unique_ptr<DoneReceiver> receiver;
};

TEST_F(WorkerTest, WritesThePagePictureIntoTheCacheAndReportsOnce) {
    REQUIRE_LIBREOFFICE();
    // The temp folder must not exist beforehand, so the test proves the worker creates it.
    ASSERT_FALSE(QDir(QStringLiteral("temp")).exists());
    runWorker(doc("ten_pages.docx"), 1);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(QDir(QStringLiteral("temp")).entryList(QDir::Files), QStringList{QStringLiteral("temp.jpg")});
    EXPECT_EQ(QImage(ImportRequest.pagePicturePath).size(), QSize(2100, 2970));
    expectNothingLeft();
}

// Needs no LibreOffice guard: PATH holds only an empty folder, so soffice cannot be found either
// way.
TEST_F(WorkerTest, WithoutLibreOfficeTheServerCannotStart) {
    const auto emptyBin = scratchDir();
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", emptyBin->path().toLocal8Bit());
    runWorker(doc("portrait_a4.docx"));
    qputenv("PATH", oldPath);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // hadOwner shows the message was shown over the registered main window.
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("无法启动MS-Word!"));
    EXPECT_TRUE(dialogs.messages[0].hadOwner);
    EXPECT_FALSE(QFile::exists(ImportRequest.pagePicturePath));
    expectNothingLeft();
}

TEST_F(WorkerTest, ACorruptDocumentIsReportedAndStillEndsTheImport) {
    REQUIRE_LIBREOFFICE();
    runWorker(doc("corrupt.docx"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // Only the message's prefix is fixed here; the reason that follows is not checked.
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("无法打开文档"))) << dialogs.messages[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(ImportRequest.pagePicturePath));
    expectNothingLeft();
}

// A converter that misbehaves: hangs, or reports success without a PDF.
TEST_F(DocumentTest, AConverterThatHangsOrFailsBecomesAnOpenError) {
    REQUIRE_LIBREOFFICE();
    const auto bin = scratchDir();
    // The fake soffice is rewritten for each case. PATH puts its folder first, then /usr/bin and
    // /bin, so the scripts find sh and sleep while soffice resolves to the fake.
    const QString fake = bin->path() + QStringLiteral("/soffice");
    const struct {
        const char* script;
        const char* reason;
    } cases[] = {
        {"#!/bin/sh\nsleep 600.4242 &\nsleep 600.4242\n", "转换文档超时"},
        {"#!/bin/sh\nexit 0\n", "文档已损坏或受密码保护，无法转换"},
        {"#!/bin/sh\nfor a; do out=\"$a\"; [ \"$prev\" = --outdir ] && dir=\"$a\"; prev=\"$a\"; done\n"
         "echo 'not a pdf' > \"$dir/document.pdf\"\n",
         "文档已损坏或受密码保护，无法转换"},
    };
    // Saved so PATH can be restored after the last case.
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin->path().toLocal8Bit() + ":/usr/bin:/bin");
    // Shortened to 1.5 s so the hanging script times out quickly; it is set back to 120000 after
    // the loop.
    lk::setWordConversionTimeout(1500);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        QFile f(fake);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The first script runs two sleeps of 600.4242 s, one in the background, and outlives the
        // timeout; strayConverterProcesses looks for that duration, so expectNothingLeft proves
        // both were killed. The second exits 0 with no output. The third writes a non-PDF
        // document.pdf into the folder given after --outdir.
        f.write(c.script);
        f.close();
        // Owner read, write and execute make the script runnable as soffice.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        dialogs.messages.clear();
        ConvertDocumentPage(doc("portrait_a4.docx"), folder, 2, 0);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, documentOpenFailedMessage(QString::fromUtf8(c.reason)));
        EXPECT_TRUE(outputFiles().isEmpty());
        // Checked after every case, so the hanging case's sleeps must be gone before the next
        // script replaces the fake.
        expectNothingLeft();
    }
    lk::setWordConversionTimeout(120000);
    qputenv("PATH", oldPath);
}

// ------------------------------------------- the calls, with a recording server

// A PDF page of the given size in points: white, with a red block in its
// top-left corner and a blue frame along its edges.
QByteArray markedPage(QSizeF points) {
    // Rendered into memory. A resolution of 72 makes one device unit one point, so the rectangles
    // below are in points. The blue fill, covered by white inset 4 points, leaves a 4-point blue
    // frame. For 595x842 the red block is 148.75 by 105.25 points.
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QPdfWriter w(&buf);
    w.setResolution(72);
    w.setPageSize(QPageSize(points, QPageSize::Point));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&w);
    const QRectF page(0, 0, points.width(), points.height());
    p.fillRect(page, Qt::blue);
    p.fillRect(page.adjusted(4, 4, -4, -4), Qt::white);
    p.fillRect(QRectF(0, 0, points.width() / 4, points.height() / 8), Qt::red);
    p.end();
    return bytes;
}

// One recorded call; the defaulted == lets whole vectors of calls be compared with expectedCalls.
struct Call {
    QString object;
    lk::DispatchId id;
    lk::CallKind kind;
    QString args;  // each argument: kind, '&' when by reference, value
    bool operator==(const Call&) const = default;
};

// Each argument becomes its kind prefix and value, with '&' in front when it is passed by
// reference, all joined by spaces: a 16-bit 1 by reference reads "&i2:1", and a missing argument
// shows its status in hex.
QString describe(std::span<const lk::Argument> args) {
    QStringList out;
    for (const lk::Argument& a : args) {
        const lk::Variant& v = a.value();
        QString s;
        switch (v.kind()) {
            case lk::Variant::Kind::Empty: s = QStringLiteral("empty"); break;
            case lk::Variant::Kind::Missing: s = QStringLiteral("missing:%1").arg(v.status(), 0, 16); break;
            case lk::Variant::Kind::Int16: s = QStringLiteral("i2:%1").arg(v.number()); break;
            case lk::Variant::Kind::Int32: s = QStringLiteral("i4:%1").arg(v.number()); break;
            case lk::Variant::Kind::Text: s = QStringLiteral("str:") + v.textValue(); break;
            case lk::Variant::Kind::Object: s = QStringLiteral("obj"); break;
            case lk::Variant::Kind::Bytes: s = QStringLiteral("bytes"); break;
        }
        out << (a.isReference() ? QStringLiteral("&") : QString()) + s;
    }
    return out.join(u' ');
}

// Records every call and answers with what a word processor would; the
// call whose number is failAt raises an automation error instead.
struct Recording {
    // Shared by every object of one application, so the list keeps the order of calls across
    // objects.
    std::vector<Call> calls;
    // Counts calls from 1; 0 never matches, because the list holds at least one call by the time
    // it is compared.
    int failAt = 0;
    int orientation = 0;
    lk::Variant bits;
};

class RecordingObject : public lk::AutomationObject {
public:
    using Answer = std::function<lk::Variant(std::span<const lk::Argument>)>;
    RecordingObject(std::shared_ptr<Recording> r, QString name) : r_(std::move(r)), name_(std::move(name)) {}
    void on(lk::DispatchId id, lk::CallKind kind, Answer a) { answers_[{id, int(kind)}] = std::move(a); }
    // The call is recorded before anything can throw, so the failing call itself appears in the
    // list. Number failAt raises an exception error, and an id and kind with no answer raises an
    // unknown-member error.
    lk::Variant invoke(lk::DispatchId id, lk::CallKind kind, std::span<const lk::Argument> args) override {
        r_->calls.push_back({name_, id, kind, describe(args)});
        if (int(r_->calls.size()) == r_->failAt) throw lk::AutomationError(lk::automation_status::kException, QStringLiteral("测试错误"));
        auto it = answers_.find({id, int(kind)});
        if (it == answers_.end()) throw lk::AutomationError(lk::automation_status::kUnknownMember);
        return it->second(args);
    }

private:
    std::shared_ptr<Recording> r_;
    QString name_;
    // Keyed by id together with kind, so a property get and a method call with the same id can
    // have separate answers.
    std::map<std::pair<lk::DispatchId, int>, Answer> answers_;
};

// Builds the object graph the conversion walks. Every object is reached only through its parent's
// property get or method result, starting from the application. The pages count is always 10,
// orientation and page bits are read from the shared Recording when asked, and close (1105) and
// quit (1105) return nothing.
std::shared_ptr<lk::AutomationObject> recordingApplication(const std::shared_ptr<Recording>& r) {
    using K = lk::CallKind;
    auto make = [&](const char* name) { return std::make_shared<RecordingObject>(r, QString::fromLatin1(name)); };
    // An answer that ignores its arguments and returns the given object; each lambda holds a
    // shared_ptr, which keeps the whole graph alive while the application is held.
    auto obj = [](std::shared_ptr<RecordingObject> o) { return [o](auto) { return lk::Variant::object(o); }; };
    auto none = [](auto) { return lk::Variant(); };
    auto app = make("application"), docs = make("documents"), document = make("document"), sel = make("selection"),
         setup = make("pageSetup"), window = make("window"), pane = make("pane"), pages = make("pages"),
         winSel = make("windowSelection"), range = make("range"), page = make("page");
    app->on(6, K::PropertyGet, obj(docs));
    app->on(5, K::PropertyGet, obj(sel));
    app->on(4, K::PropertyGet, obj(window));
    app->on(1105, K::Method, none);
    docs->on(19, K::Method, obj(document));
    document->on(1105, K::Method, none);
    sel->on(1101, K::PropertyGet, obj(setup));
    setup->on(107, K::PropertyGet, [r](auto) { return lk::Variant::int32(r->orientation); });
    window->on(1, K::PropertyGet, obj(pane));
    window->on(4, K::PropertyGet, obj(winSel));
    pane->on(19, K::PropertyGet, obj(pages));
    pages->on(2, K::PropertyGet, [](auto) { return lk::Variant::int32(10); });
    pages->on(0, K::Method, obj(page));
    winSel->on(173, K::Method, obj(range));
    page->on(8, K::PropertyGet, [r](auto) { return r->bits; });
    return app;
}

// Registers the recording application under kWordProgId, so ConvertDocumentPage talks to it
// without LibreOffice, and these tests need no guard. TearDown restores the class this replaced,
// or unregisters the id when there was none.
class RecordingServerTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        recording = std::make_shared<Recording>();
        lk::ServerClass cls;
        cls.create = [r = recording] { return recordingApplication(r); };
        previous = lk::registerServerClass(lk::kWordProgId, cls);
    }
    void TearDown() override {
        if (previous)
            lk::registerServerClass(lk::kWordProgId, *previous);
        else
            lk::unregisterServerClass(lk::kWordProgId);
        DocumentTest::TearDown();
    }
    std::shared_ptr<Recording> recording;
    std::optional<lk::ServerClass> previous;
};

// The fifteen calls of one conversion, in order. Open passes the path and 0, 1, 0 as 16-bit values
// by reference, then 12 missing arguments, 16 in all. The range method passes 32-bit 1s with
// missing arguments between them, page 1 is passed by value, and close and quit each pass three
// missing arguments.
std::vector<Call> expectedCalls(const QString& path) {
    using K = lk::CallKind;
    const QString m = QStringLiteral("&missing:80020004");
    QStringList open{QStringLiteral("&str:") + path, QStringLiteral("&i2:0"), QStringLiteral("&i2:1"), QStringLiteral("&i2:0")};
    for (int i = 0; i < 12; ++i) open << m;
    return {
        {"application", 6, K::PropertyGet, ""},
        {"documents", 19, K::Method, open.join(u' ')},
        {"application", 5, K::PropertyGet, ""},
        {"selection", 1101, K::PropertyGet, ""},
        {"pageSetup", 107, K::PropertyGet, ""},
        {"application", 4, K::PropertyGet, ""},
        {"window", 1, K::PropertyGet, ""},
        {"pane", 19, K::PropertyGet, ""},
        {"pages", 2, K::PropertyGet, ""},
        {"window", 4, K::PropertyGet, ""},
        {"windowSelection", 173, K::Method, "&i4:1 " + m + " &i4:1 " + m},
        {"pages", 0, K::Method, "i4:1"},
        {"page", 8, K::PropertyGet, ""},
        {"document", 1105, K::Method, m + " " + m + " " + m},
        {"application", 1105, K::Method, m + " " + m + " " + m},
    };
}

// Lets gtest print a Call in a failing comparison as its object, id, kind and arguments instead of
// raw bytes.
void PrintTo(const Call& c, std::ostream* os) {
    *os << c.object.toStdString() << " " << c.id << (c.kind == lk::CallKind::Method ? " method(" : " get(")
        << c.args.toStdString() << ")";
}

TEST_F(RecordingServerTest, MakesTheFifteenCallsInOrderWhicheverConverter) {
    // The non-ASCII characters and the space check that the path reaches the open call unchanged.
    const QString path = QStringLiteral("/data/标签 mark.docx");
    QImage first;
    // Both converters must make identical calls and produce pixel-identical pictures; the first
    // picture is kept to compare with the second.
    for (int converter : {0, 1}) {
        recording->calls.clear();
        recording->bits = lk::Variant::bytes(markedPage(QSizeF(595, 842)));
        ConvertDocumentPage(path, folder, 2, converter);
        EXPECT_EQ(recording->calls, expectedCalls(path));
        const QImage img = picture();
        ASSERT_EQ(img.size(), QSize(2100, 2970));
        if (converter == 0) first = img;
        else EXPECT_EQ(img, first);
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(RecordingServerTest, PlaysThePageIntoTheWholePictureAndTurnsLandscape) {
    // Quality 1 gives 4200x5940, 2 gives 2100x2970, 3 gives 840x1188, and the unknown 7 behaves
    // like 2. A Letter page is stretched to the full picture.
    const struct {
        int quality, orientation;
        QSizeF page;
        QSize picture;
    } cases[] = {
        {2, 0, QSizeF(595, 842), QSize(2100, 2970)},
        {2, 0, QSizeF(612, 792), QSize(2100, 2970)},   // Letter, stretched
        {1, 0, QSizeF(595, 842), QSize(4200, 5940)},
        {3, 0, QSizeF(595, 842), QSize(840, 1188)},
        {2, 1, QSizeF(842, 595), QSize(2100, 2970)},   // turned clockwise
        {7, 0, QSizeF(595, 842), QSize(2100, 2970)},   // unknown quality: portrait of quality 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.quality << " " << c.orientation << " " << c.page.width());
        recording->orientation = c.orientation;
        recording->bits = lk::Variant::bytes(markedPage(c.page));
        ConvertDocumentPage(QStringLiteral("/x.docx"), folder, c.quality, 0);
        const QImage img = picture();
        ASSERT_EQ(img.size(), c.picture);
        const int w = img.width(), h = img.height();
        // The blue frame reaches every edge of the picture.
        for (QPoint p : {QPoint(w / 2, 0), QPoint(w / 2, h - 1), QPoint(0, h / 2), QPoint(w - 1, h / 2)})
            EXPECT_TRUE(isColor(img.pixel(p), Qt::blue, 60)) << p.x() << "," << p.y();
        // The page's top-left red block: top-left, or top-right once turned.
        const QRect red = inkBounds(img, img.rect(), [](QRgb c) { return isColor(c, Qt::red, 60); });
        // Turned: the page's top-left block sits top-right, with the sides swapped. At 2100x2970
        // it is about 262 wide (w/8) and 742 tall (h/4).
        if (c.orientation == 1) {
            EXPECT_NEAR(red.right(), w - 1, 2);
            EXPECT_NEAR(red.top(), 0, 2);
            EXPECT_NEAR(red.width(), w / 8, 4);
            EXPECT_NEAR(red.height(), h / 4, 4);
        } else {
            // Upright: the block starts at (0,0) and is about 525 by 371 (w/4 by h/8) at
            // 2100x2970.
            EXPECT_EQ(red.topLeft(), QPoint(0, 0));
            EXPECT_NEAR(red.width(), w / 4, 3);
            EXPECT_NEAR(red.height(), h / 8, 3);
        }
    }
    // Bits that are not bytes leave the page white.
    recording->orientation = 0;
    // Page bits that are not bytes must still give a full-size picture, with no pixel far from
    // white and no message.
    recording->bits = lk::Variant::int32(5);
    ConvertDocumentPage(QStringLiteral("/x.docx"), folder, 2, 0);
    const QImage white = picture();
    ASSERT_EQ(white.size(), QSize(2100, 2970));
    EXPECT_TRUE(inkBounds(white, white.rect(), [](QRgb c) { return !isColor(c, Qt::white, 8); }).isEmpty());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(RecordingServerTest, AFailedCallClosesWhatWasOpenedAndQuits) {
    const std::vector<Call> all = expectedCalls(QStringLiteral("/x.docx"));
    // Fails each of the fifteen calls in turn, for example failAt 5 (the orientation): calls 1 to
    // 5, then close, then quit, 7 calls in all.
    for (int failAt = 1; failAt <= 15; ++failAt) {
        SCOPED_TRACE(failAt);
        recording->calls.clear();
        recording->failAt = failAt;
        recording->bits = lk::Variant::bytes(markedPage(QSizeF(595, 842)));
        dialogs.messages.clear();
        QFile::remove(folder + QStringLiteral("temp.jpg"));
        ConvertDocumentPage(QStringLiteral("/x.docx"), folder, 2, 0);

        // The calls made up to the failure, then closing (when a document was
        // opened) and quitting.
        std::vector<Call> want(all.begin(), all.begin() + std::min(failAt, 13));
        // Close follows only once the open call, number 2, has succeeded. A failing close (failAt
        // 14) is recorded and still followed by quit, and a failing quit (failAt 15) ends a
        // complete list.
        if (failAt > 2) want.push_back(all[13]);
        want.push_back(all[14]);
        EXPECT_EQ(recording->calls, want);
        // A failure in any of the first nine calls, up to the pages count, produces one message
        // with the error's text; later failures produce none.
        if (failAt <= 9) {
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.messages[0].text, documentOpenFailedMessage(QStringLiteral("测试错误")));
        } else {
            EXPECT_TRUE(dialogs.messages.empty());
        }
        // The picture exists only when the export got through.
        EXPECT_EQ(QFile::exists(folder + QStringLiteral("temp.jpg")), failAt >= 14);
    }
}

TEST_F(RecordingServerTest, AFailedSaveIsReportedAndTheConversionStillQuits) {
    // The output folder does not exist, so saving temp.jpg fails. The error is reported, and all
    // fifteen calls, close and quit included, are still made.
    ConvertDocumentPage(QStringLiteral("/x.docx"), folder + QStringLiteral("no/such/folder/"), 2, 0);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("缓存图像文件失败！"));
    EXPECT_EQ(recording->calls.size(), 15u);
}

// --------------------------------------------------------- platform pieces

TEST(TurnPicture, AQuarterTurnClockwiseMovesEveryPixelExactly) {
    const auto dir = scratchDir();
    // Each pixel gets its own color (red x*30, green y*60), and PNG keeps them exact, so every
    // moved pixel can be matched.
    QImage src(7, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x) src.setPixel(x, y, qRgb(x * 30, y * 60, 200));
    const QString from = dir->path() + QStringLiteral("/in.png"), to = dir->path() + QStringLiteral("/out.png");
    ASSERT_TRUE(src.save(from));
    TurnPictureClockwise(from, to);
    const QImage t(to);
    // Width and height swap: 7x4 becomes 4x7.
    ASSERT_EQ(t.size(), QSize(4, 7));
    // Source (x, y) lands at (H - 1 - y, x): the top edge becomes the right edge.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_EQ(t.pixel(3 - y, x), src.pixel(x, y)) << x << "," << y;
}

TEST(VectorPage, FillsTheTargetRectangleExactlyAtAnyShape) {
    lk::VectorPage page;
    // Bytes that are not a PDF are refused and leave the page null.
    EXPECT_FALSE(page.setBits(QByteArray("not a pdf")));
    EXPECT_TRUE(page.isNull());
    ASSERT_TRUE(page.setBits(markedPage(QSizeF(612, 792))));
    EXPECT_EQ(page.pageSize().toSize(), QSize(612, 792));
    EXPECT_EQ(page.pageCount(), 1);
    // The targets have different shapes. The page is drawn at offset (20,20) on a green canvas 40
    // pixels larger, so the non-green bounds must equal the target exactly, and the blue frame
    // must reach its bottom-right pixel: the page is stretched to fill, not fitted.
    for (QSize target : {QSize(300, 200), QSize(101, 999), QSize(2100, 2970)}) {
        QImage img(target + QSize(40, 40), QImage::Format_RGB32);
        img.fill(Qt::green);
        QPainter p(&img);
        ASSERT_TRUE(page.play(p, QRect(QPoint(20, 20), target)));
        p.end();
        const QRect drawn = inkBounds(img, img.rect(), [](QRgb c) { return !isColor(c, Qt::green, 10); });
        EXPECT_EQ(drawn, QRect(QPoint(20, 20), target));
        EXPECT_TRUE(isColor(img.pixel(20 + target.width() - 1, 20 + target.height() - 1), Qt::blue, 60));
    }
}

TEST(AutomationRegistry, ServersNeedSetUpAndARegisteredInstalledClass) {
    std::uint32_t status = 0;
    lk::DispatchDriver d;
    lk::ServerClass cls;
    cls.create = [] { return std::make_shared<RecordingObject>(std::make_shared<Recording>(), QStringLiteral("x")); };
    bool installed = true;
    cls.installed = [&] { return installed; };
    lk::registerServerClass(QStringLiteral("Test.Server"), cls);
    // Before any AutomationThreadScope exists, creation fails with kNotInitialized, even for a
    // registered, installed class.
    EXPECT_FALSE(d.createServer(QStringLiteral("Test.Server"), &status));
    EXPECT_EQ(status, lk::automation_status::kNotInitialized);
    {
        lk::AutomationThreadScope scope;
        EXPECT_TRUE(d.createServer(QStringLiteral("Test.Server"), &status));
        // Once installed() reports false, the registered class is refused with the same status as
        // an id that was never registered.
        installed = false;
        EXPECT_FALSE(d.createServer(QStringLiteral("Test.Server"), &status));
        EXPECT_EQ(status, lk::automation_status::kClassNotRegistered);
        EXPECT_FALSE(d.createServer(QStringLiteral("No.Such.Server"), &status));
        EXPECT_EQ(status, lk::automation_status::kClassNotRegistered);
        // A call on nothing, or a result of the wrong type, raises an automation error.
        EXPECT_THROW(d.objectProperty(1), lk::AutomationError);
    }
    // Ending the scope undoes the automation set-up.
    EXPECT_FALSE(lk::automationInitialized());
    // Unregistered so that later tests do not find the test class.
    lk::unregisterServerClass(QStringLiteral("Test.Server"));
}

}  // namespace
