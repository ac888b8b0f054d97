// Qt's own dialogs as the program shows them: in Simplified Chinese whatever
// the system's language, English when the translation is missing, and the
// import dialog's file-type list showing the program's label once.

#include "qt_translations.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QComboBox>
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
    QPrinter printer;
    QPrintDialog print(&printer);
    t.printDialogTitle = print.windowTitle();
    QColorDialog colour;
    t.colorDialogTitle = colour.windowTitle();
    return t;
}

TEST(QtTranslations, FileMessagePrintAndColourDialogsSpeakChineseWhateverTheLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTranslator* translator = lk::installQtTranslations();
    ASSERT_NE(translator, nullptr) << "Qt's Simplified Chinese translation is not installed";
    const DialogTexts t = dialogTexts();
    QCoreApplication::removeTranslator(translator);
    delete translator;
    QLocale::setDefault(saved);

    EXPECT_EQ(t.fileDialogTitle, QStringLiteral("打开"));
    EXPECT_TRUE(t.yes.startsWith(QStringLiteral("是"))) << t.yes.toStdString();
    EXPECT_TRUE(t.no.startsWith(QStringLiteral("否"))) << t.no.toStdString();
    EXPECT_TRUE(t.ok.startsWith(QStringLiteral("确定"))) << t.ok.toStdString();
    EXPECT_EQ(t.printDialogTitle, QStringLiteral("打印"));
    EXPECT_FALSE(t.colorDialogTitle.contains(QStringLiteral("Color"))) << t.colorDialogTitle.toStdString();
}

TEST(QtTranslations, WithoutTheTranslationTheDialogsStayEnglish) {
    QTemporaryDir empty;
    EXPECT_EQ(lk::installQtTranslations(empty.path()), nullptr);
    const DialogTexts t = dialogTexts();
    EXPECT_EQ(t.fileDialogTitle, QStringLiteral("Open"));
    EXPECT_EQ(t.yes, QStringLiteral("&Yes"));
    EXPECT_EQ(t.printDialogTitle, QStringLiteral("Print"));
}

using ImportDialogTest = MainWindowTest;

TEST_F(ImportDialogTest, FileTypeListShowsTheLabelOnceExactlyAsWritten) {
    dlg->sendCommand(1000);  // no file queued: the person cancels
    ASSERT_EQ(dialogs.fileFilters.size(), 1u);
    const std::unique_ptr<QFileDialog> open = lk::makeOpenFileDialog(dlg.get(), dialogs.fileFilters[0]);
    const QComboBox* types = open->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 1);
    EXPECT_EQ(types->itemText(0), QStringLiteral("文件(*.jpg; *.bmp;*.png;*.doc;*.docx)"));
    // The patterns still choose the files listed.
    ASSERT_EQ(open->nameFilters().size(), 1);
    EXPECT_TRUE(open->nameFilters()[0].endsWith(QStringLiteral("(*.jpg *.bmp *png *doc *docx)")))
        << open->nameFilters()[0].toStdString();
    EXPECT_EQ(open->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(open->acceptMode(), QFileDialog::AcceptOpen);
}

}  // namespace
