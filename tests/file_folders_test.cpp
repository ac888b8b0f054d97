// Where the import's file dialog opens and which PDF file the print dialog
// proposes, for a start from the desktop's menu: the program runs in its
// hidden data folder (~/.local/share/larkspan) of a home with a documents
// folder of its own.

#include "file_dialog_folder.h"
#include "print_support.h"
#include "print_worker.h"
#include "saved_settings.h"
#include "test_support.h"
#include "worker_thread.h"

#include <QApplication>
#include <QDir>
#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

namespace {

// A scratch home with "文档" as its documents folder (user-dirs.dirs), and the
// program started in its data folder as the menu's launcher starts it.
class MenuStartTest : public MainWindowTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        home = scratch.filePath(QStringLiteral("home"));
        documents = home + QStringLiteral("/文档");
        data = home + QStringLiteral("/.local/share/larkspan");
        ASSERT_TRUE(QDir().mkpath(documents));
        ASSERT_TRUE(QDir().mkpath(data));
        oldHome = qgetenv("HOME");
        oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", QFile::encodeName(home));
        qunsetenv("XDG_DATA_HOME");
        userDirs = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs");
        writeTestFile(userDirs, "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n");
        oldCwd = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(data));
        MainWindowTest::SetUp();
    }
    void TearDown() override {
        waitFor([] { return lk::runningWorkers() == 0; }, 60000);
        settle();
        MainWindowTest::TearDown();
        QDir::setCurrent(oldCwd);
        QFile::remove(userDirs);
        qputenv("HOME", oldHome);
        if (oldDataHome.isNull()) qunsetenv("XDG_DATA_HOME");
        else qputenv("XDG_DATA_HOME", oldDataHome);
    }
    // Imports the picture at path through the scripted file dialog.
    void import(const QString& path) {
        dialogs.files.push_back(path);
        dlg->sendCommand(ctl::kImportFile);
        ASSERT_TRUE(waitFor([&] { return !dlg->m_work.busy(); }, 30000));
        ASSERT_FALSE(dlg->m_image.isNull());
    }
    // The PDF file the print dialog proposes (the dialog is cancelled).
    QString proposedPdfFile() {
        dialogs.printer = [](QPrinter&) { return false; };
        dlg->sendCommand(ctl::kPrint);
        EXPECT_TRUE(waitFor([&] { return !dlg->m_work.busy(); }, 30000));
        return dialogs.proposedPdfFiles.empty() ? QString() : dialogs.proposedPdfFiles.back();
    }

    QTemporaryDir scratch;
    QString home, documents, data, userDirs, oldCwd;
    QByteArray oldHome, oldDataHome;
};

TEST_F(MenuStartTest, TheFirstImportOpensInTheDocumentsFolderTheNextWhereTheLastOneWas) {
    ASSERT_EQ(lk::programDataFolder(), data);
    dlg->sendCommand(ctl::kImportFile);  // cancelled
    ASSERT_EQ(dialogs.startFolders.size(), 1u);
    EXPECT_EQ(dialogs.startFolders[0], documents);

    const QString designs = home + QStringLiteral("/唛头设计");
    const QString design = designs + QStringLiteral("/mark.png");
    ASSERT_TRUE(QDir().mkpath(designs));
    ASSERT_TRUE(markedPicture(620, 877).save(design));
    import(design);
    dlg->sendCommand(ctl::kImportFile);  // cancelled
    EXPECT_EQ(dialogs.startFolders.back(), designs);

    // The print dialog proposes that folder and the run's name.
    EXPECT_EQ(proposedPdfFile(), designs + QStringLiteral("/唛头_1-10.pdf"));
    pick(*dlg, ctl::kRangeTo, QStringLiteral("20"));
    EXPECT_EQ(proposedPdfFile(), designs + QStringLiteral("/唛头_1-20.pdf"));

    // Remembered with the other settings, and back at the next start.
    dlg->m_rememberSettings = true;
    dlg->m_lastPdfFolder = documents;
    ASSERT_TRUE(dlg->SaveSettings());
    CLarkspanDlg again;
    again.create();
    EXPECT_EQ(again.m_lastImportFolder, designs);
    EXPECT_EQ(again.m_lastPdfFolder, documents);
}

TEST_F(MenuStartTest, NeverAFolderUnderTheDataFolderAndHomeWithoutDocuments) {
    struct Case {
        const char* what;
        QString last, want;
    };
    const QString gone = home + QStringLiteral("/removed");
    const Case cases[] = {
        {"the data folder", data, documents},
        {"a folder inside it", data + QStringLiteral("/temp"), documents},
        {"a folder that is gone", gone, documents},
        {"a relative path", QStringLiteral("文档"), documents},
        {"a folder beside it", home + QStringLiteral("/.local/share"), home + QStringLiteral("/.local/share")},
    };
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/temp")));
    for (const Case& c : cases) EXPECT_EQ(lk::fileDialogFolder(c.last), c.want) << c.what;

    ASSERT_TRUE(QDir(documents).removeRecursively());
    EXPECT_EQ(lk::fileDialogFolder(QString()), home);
    dlg->sendCommand(ctl::kImportFile);
    EXPECT_EQ(dialogs.startFolders.back(), home);
}

// Qt's own print dialog shows the proposal in its "print to file" entry's
// file field. The printer is not given an output file: that would make the
// entry the dialog's choice, and Return would write a file, not print.
TEST_F(MenuStartTest, QtsPrintDialogShowsTheProposedFile) {
    lk::setUserDialogs(nullptr);
    QString shown;
    QTimer::singleShot(0, [&] {
        waitFor([] { return qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()) != nullptr; }, 10000);
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        if (auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("filename"))) shown = field->text();
        dialog->reject();
    });
    QPrinter printer;
    const QString proposal = documents + QStringLiteral("/唛头_1-20.pdf");
    EXPECT_FALSE(lk::userDialogs().choosePrinter(dlg.get(), printer, proposal));
    EXPECT_EQ(shown, proposal);
    EXPECT_TRUE(printer.outputFileName().isEmpty());
}

// A PDF file that exists already is not replaced without a word: Qt's print
// dialog asks before it closes on its file entry, and No keeps it open. 打印
// and 整页预览's print button both go through this dialog.
TEST_F(MenuStartTest, QtsPrintDialogAsksBeforeReplacingAFile) {
    lk::setUserDialogs(nullptr);
    const QString existing = documents + QStringLiteral("/唛头_1-10.pdf");
    writeTestFile(existing, "%PDF-1.4 kept");
    QString asked;
    bool stayedOpen = false;
    QTimer::singleShot(0, [&] {
        waitFor([] { return qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()) != nullptr; }, 10000);
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // The "print to file" entry, the last of the printers.
        if (auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers")))
            printers->setCurrentIndex(printers->count() - 1);
        QTimer::singleShot(0, [&] {
            waitFor([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }, 10000);
            if (auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = question->text();
                question->button(QMessageBox::No)->click();
            }
        });
        // Its print button, as a person clicks it.
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>()) {
            for (QAbstractButton* b : buttons->buttons())
                if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) b->click();
        }
        stayedOpen = dialog->isVisible();
        dialog->reject();
    });
    QPrinter printer;
    EXPECT_FALSE(lk::userDialogs().choosePrinter(dlg.get(), printer, existing));
    EXPECT_TRUE(asked.contains(existing)) << asked.toStdString();
    EXPECT_TRUE(stayedOpen);
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("%PDF-1.4 kept"));
}

}  // namespace
