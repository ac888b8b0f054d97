// Qt's own dialogs as the program shows them: in Simplified Chinese whatever
// the system's language, English when the translation is missing, and the
// import dialog's file-type list showing the program's label once.

#include "dialog_window.h"
#include "qt_translations.h"
#include "user_dialogs.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QComboBox>
#include <QApplication>
#include <QTimer>
#include <QPageLayout>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTranslator>

namespace {

// What Qt's dialogs say with the translations installed now.
struct DialogTexts {
    QString fileDialogTitle, yes, no, ok, printDialogTitle, colorDialogTitle;
};

// Builds one of each dialog in turn and reads its title or button text without showing it, so
// nothing waits for a person. The results reflect whatever translators are installed at the moment
// of the call.
DialogTexts dialogTexts() {
    DialogTexts t;
    const std::unique_ptr<QFileDialog> open = lk::makeOpenFileDialog(nullptr, QStringLiteral("文件|*.jpg||"));
    t.fileDialogTitle = open->windowTitle();
    QMessageBox question(QMessageBox::NoIcon, QStringLiteral("larkspan"), QStringLiteral("您确定要退出吗 ?"),
                         QMessageBox::Yes | QMessageBox::No);
    t.yes = question.button(QMessageBox::Yes)->text();
    t.no = question.button(QMessageBox::No)->text();
    QMessageBox note(QMessageBox::NoIcon, QStringLiteral("larkspan"), QStringLiteral("完成文件传输至打印机"),
                     QMessageBox::Ok);
    t.ok = note.button(QMessageBox::Ok)->text();
    // The printer is declared before the print dialog, so it is destroyed after the dialog that
    // refers to it.
    QPrinter printer;
    QPrintDialog print(&printer);
    t.printDialogTitle = print.windowTitle();
    QColorDialog colour;
    t.colorDialogTitle = colour.windowTitle();
    return t;
}

TEST(QtTranslations, FileMessagePrintAndColourDialogsSpeakChineseWhateverTheLocale) {
    // The default locale is kept so that it can be restored at the end. US English is set first,
    // so a Chinese text can only come from the installed translation and not from the system's
    // language.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTranslator* translator = lk::installQtTranslations();
    ASSERT_NE(translator, nullptr) << "Qt's Simplified Chinese translation is not installed";
    // The texts are read while the translator is installed. It is then removed and deleted so that
    // later tests get Qt's untranslated texts.
    const DialogTexts t = dialogTexts();
    QCoreApplication::removeTranslator(translator);
    delete translator;
    QLocale::setDefault(saved);

    EXPECT_EQ(t.fileDialogTitle, QStringLiteral("打开"));
    // startsWith allows a mnemonic or other suffix after the word, as the untranslated "&Yes"
    // carries one.
    EXPECT_TRUE(t.yes.startsWith(QStringLiteral("是"))) << t.yes.toStdString();
    EXPECT_TRUE(t.no.startsWith(QStringLiteral("否"))) << t.no.toStdString();
    EXPECT_TRUE(t.ok.startsWith(QStringLiteral("确定"))) << t.ok.toStdString();
    EXPECT_EQ(t.printDialogTitle, QStringLiteral("打印"));
    // Only the absence of the English word is checked for the colour dialog's title.
    EXPECT_FALSE(t.colorDialogTitle.contains(QStringLiteral("Color"))) << t.colorDialogTitle.toStdString();
}

TEST(QtTranslations, WithoutTheTranslationTheDialogsStayEnglish) {
    QTemporaryDir empty;
    // An empty folder holds no translation file, so nothing is installed and the call reports it
    // with nullptr.
    EXPECT_EQ(lk::installQtTranslations(empty.path()), nullptr);
    const DialogTexts t = dialogTexts();
    EXPECT_EQ(t.fileDialogTitle, QStringLiteral("Open"));
    EXPECT_EQ(t.yes, QStringLiteral("&Yes"));
    EXPECT_EQ(t.printDialogTitle, QStringLiteral("Print"));
}

// Qt's print dialog, accepted as it opens on a mark's paper that is no
// standard size, gives that paper back (Qt alone would give its locale's
// US Letter); its page settings open on it as a custom size; a paper the
// person picks there is the one used.
TEST(QtPrintDialog, KeepsTheMarksPaperUnlessThePersonPicksAnother) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // These calls put Qt's own dialogs behind lk::userDialogs(), so choosePrinter below shows a
    // real QPrintDialog that the timer drives.
    lk::useQtDialogs();
    lk::setUserDialogs(nullptr);
    struct Case {
        const char* name;
        QSizeF mm;
        QPageLayout::Orientation orientation;
        bool pickA5;  // in the page settings, as a person picks it
        // The full page in millimetres after the dialog, with orientation applied: 100×150
        // landscape comes back as 150×100.
        QSizeF wantMm;
    };
    const Case cases[] = {
        {"100 x 150 mm, accepted as it opens", {100, 150}, QPageLayout::Portrait, false, {100, 150}},
        {"150 x 100 mm turned, accepted as it opens", {100, 150}, QPageLayout::Landscape, false, {150, 100}},
        {"A6, accepted as it opens", {105, 148}, QPageLayout::Portrait, false, {105, 148}},
        {"100 x 150 mm, A5 picked in the page settings", {100, 150}, QPageLayout::Portrait, true, {148, 210}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(c.mm, QPageSize::Millimeter));
        printer.setPageOrientation(c.orientation);
        QString shownSize;
        QSizeF shownMm;
        // The timer fires inside choosePrinter's modal loop. It waits up to 10 s for the print
        // dialog to become the active modal widget.
        QTimer::singleShot(0, [&] {
            waitFor([] { return qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()) != nullptr; }, 10000);
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            if (c.pickA5) {
                // The page settings, opened from 属性 and confirmed.
                QTimer::singleShot(0, [&] {
                    waitFor([&] { return QApplication::activeModalWidget() != dialog; }, 10000);
                    auto* properties = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                    if (!properties || properties == dialog) return;
                    if (auto* size = properties->findChild<QComboBox*>(QStringLiteral("pageSizeCombo"))) {
                        shownSize = size->currentText();
                        // Records the size the page settings opened on. It is checked after the
                        // loop to be the mark's own 100×150 mm.
                        shownMm = size->currentData().value<QPageSize>().size(QPageSize::Millimeter);
                        const int a5 = size->findData(QVariant::fromValue(QPageSize(QPageSize::A5)));
                        size->setCurrentIndex(a5);
                        // setCurrentIndex does not emit activated, which QComboBox sends only on a
                        // person's pick, so the signal is sent by hand to act as one.
                        emit size->activated(a5);
                    }
                    properties->accept();
                });
                if (auto* open = dialog->findChild<QAbstractButton*>(QStringLiteral("properties"))) open->click();
            }
            // This is reached only after the page settings have closed, so the print dialog is
            // accepted with whatever they left.
            dialog->accept();
        });
        ASSERT_TRUE(lk::userDialogs().choosePrinter(nullptr, printer, QString()));
        // A tolerance of 0.5 mm absorbs rounding between the printer's units and millimetres.
        const QSizeF got = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
        EXPECT_NEAR(got.width(), c.wantMm.width(), 0.5);
        EXPECT_NEAR(got.height(), c.wantMm.height(), 0.5);
        if (c.pickA5) {
            EXPECT_EQ(shownMm, QSizeF(100, 150)) << shownSize.toStdString();
        }
    }
    QLocale::setDefault(saved);
}

using ImportDialogTest = MainWindowTest;

TEST_F(ImportDialogTest, FileTypeListShowsTheLabelOnceExactlyAsWritten) {
    // The test's dialogs stub records the filter string the window asks for. That same string is
    // then given to the real Qt file dialog builder below.
    dlg->sendCommand(1000);  // no file queued: the person cancels
    ASSERT_EQ(dialogs.fileFilters.size(), 1u);
    const std::unique_ptr<QFileDialog> open = lk::makeOpenFileDialog(dlg.get(), dialogs.fileFilters[0]);
    const QComboBox* types = open->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 1);
    // The shown label keeps the program's spacing and punctuation exactly. The name filter below
    // holds the patterns separated by spaces, each kept as written.
    EXPECT_EQ(types->itemText(0), QStringLiteral("文件(*.jpg; *.bmp;*.png;*.doc;*.docx)"));
    // The patterns still choose the files listed.
    ASSERT_EQ(open->nameFilters().size(), 1);
    EXPECT_TRUE(open->nameFilters()[0].endsWith(QStringLiteral("(*.jpg *.bmp *png *doc *docx)")))
        << open->nameFilters()[0].toStdString();
    // Only one file that already exists can be chosen.
    EXPECT_EQ(open->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(open->acceptMode(), QFileDialog::AcceptOpen);
}

}  // namespace
