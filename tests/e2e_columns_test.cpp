// The packing list's columns in the real program under Xvfb: a list whose
// header has "C/NO." is chosen in 标签内容 and read at once, with no
// question; a text gets its field by a click on the column's name, and the
// run prints each carton's cell of that column.

#include "label_content_dlg.h"
#include "larkspan_dlg.h"
#include "mark_file.h"
#include "mark_fixtures.h"
#include "print_command_support.h"
#include "print_support.h"
#include "test_support.h"
#include "xvfb_session.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Where a control of 标签内容 sits, and where the columns list shows its
// entry `row` of `columns`: the same template laid out off screen.
QPoint contentControlCentre(int controlId) {
    CLarkspanDlg window;
    window.create();
    CLabelContentDlg content(window);
    content.create();
    return content.control(controlId)->geometry().center();
}
QPoint columnEntryCentre(const QStringList& columns, int row) {
    CLarkspanDlg window;
    window.create();
    CLabelContentDlg content(window);
    content.create();
    content.show();
    auto* list = static_cast<QListWidget*>(content.control(content::kColumns));
    list->show();
    list->addItems(columns);
    settle(50);
    return list->viewport()->mapTo(&content, list->visualItemRect(list->item(row)).center());
}

TEST(ColumnsEndToEnd, AFieldClickedFromAListWithCNoInItsHeaderPrintsEachCartonsCell) {
    XvfbSession x;
    ASSERT_TRUE(x.ok());
    QTemporaryDir run;
    // A mark with its design and its number, and a list headed "C/NO.".
    const QString jpeg = run.filePath(QStringLiteral("design.jpg"));
    ASSERT_TRUE(markedPicture(1241, 1754).save(jpeg));
    QFile design(jpeg);
    ASSERT_TRUE(design.open(QIODevice::ReadOnly));
    const QString list = run.filePath(QStringLiteral("list.csv"));
    writeTestFile(list, "C/NO.,PO,STYLE NO\n1-3,PO-A,ST-1\n4,PO-B,ST-2\n");
    Mark mark;
    mark.designJpeg = design.readAll();
    mark.elements.emplace_back(markNumber(0.1, 0.1, 40, QStringLiteral("DejaVu Sans")));
    mark.numberFormat = {QStringLiteral("C/NO. "), 1, QString(), true, 0};
    const QString markFile = run.filePath(QStringLiteral("ACME.larkspan"));
    ASSERT_EQ(writeMarkFile(markFile, mark), QString());

    QProcessEnvironment env = x.environment();
    env.insert(QStringLiteral("HOME"), run.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), run.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("CUPS_SERVER"), run.filePath(QStringLiteral("no-print-system.sock")));
    x.startProgram({}, run.path(), env);
    const QString id = x.findWindow(productTitle());
    ASSERT_FALSE(id.isEmpty());
    settle(500);
    x.key(id, QStringLiteral("ctrl+o"));
    const QString open = x.findWindow(QStringList{QStringLiteral("Open"), QStringLiteral("打开")}, 20000);
    ASSERT_FALSE(open.isEmpty());
    x.type(open, markFile);
    x.key(open, QStringLiteral("Return"));
    ASSERT_TRUE(designShown(x, id));
    QThread::msleep(500);

    // 标签内容: the list chosen; "C/NO." is its carton column, nothing is asked.
    const QPoint contentButton = XvfbSession::controlCentre(ctl::kLabelContent);
    x.click(id, contentButton.x(), contentButton.y());
    const QString content = x.findWindow(QStringLiteral("标签内容"));
    ASSERT_FALSE(content.isEmpty());
    QThread::msleep(500);
    const QPoint choose = contentControlCentre(content::kChoosePackingList);
    x.click(content, choose.x(), choose.y());
    const QString listDialog = x.findWindow(QStringList{QStringLiteral("Open"), QStringLiteral("打开")}, 20000);
    ASSERT_FALSE(listDialog.isEmpty());
    x.type(listDialog, list);
    x.key(listDialog, QStringLiteral("Return"));
    QThread::msleep(800);
    EXPECT_EQ(x.findShownWindow(QStringLiteral("larkspan"), 1000), QString()) << "a question or a refusal";

    // A text typed up to its field, and the field by a click on its column.
    const QPoint addText = contentControlCentre(content::kAddText);
    x.click(content, addText.x(), addText.y());
    QThread::msleep(300);
    x.key(content, QStringLiteral("ctrl+a"));
    x.type(content, QStringLiteral("STYLE "));
    QThread::msleep(300);
    const QPoint style = columnEntryCentre({QStringLiteral("PO"), QStringLiteral("STYLE NO")}, 1);
    x.click(content, style.x(), style.y());
    QThread::msleep(500);
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    x.screenshot(content).save(QStringLiteral(SCREENSHOT_DIR "/label-content-column-clicked.png"));

    // 标签内容 closed, the whole list prints, each carton with its row's style.
    x.key(content, QStringLiteral("Escape"));
    QThread::msleep(300);
    ASSERT_TRUE(x.printWithDialogAsProposed(id));

    QString pdf;
    ASSERT_TRUE(waitFor(
        [&] {
            const QStringList pdfs = QDir(run.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
            if (!pdfs.isEmpty()) pdf = run.filePath(pdfs.first());
            return !pdfs.isEmpty();
        },
        20000))
        << QDir(run.path()).entryList().join(u' ').toStdString();
    QThread::msleep(300);
    const QStringList pages = pdfTexts(pdf);
    ASSERT_EQ(pages.size(), 4);
    for (int n = 1; n <= 4; ++n) {
        const QString& page = pages[n - 1];
        SCOPED_TRACE(page.toStdString());
        EXPECT_TRUE(page.contains(QStringLiteral("C/NO. %1/4").arg(n)));
        EXPECT_TRUE(page.contains(n <= 3 ? QStringLiteral("STYLE ST-1") : QStringLiteral("STYLE ST-2")));
    }
}

}  // namespace
