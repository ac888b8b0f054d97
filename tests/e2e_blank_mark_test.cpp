// A mark built from nothing in the real program under Xvfb: 新建空白唛头…
// gives a 100 x 150 mm white label, 标签内容 (open beside the window) adds a
// box and a text that numbers the cartons, and Ctrl+S saves the mark. The
// preview shows the label in its own shape; the saved mark holds the paper,
// no design and the elements as drawn.

#include "label_content_dlg.h"
#include "larkspan_dlg.h"
#include "mark_file.h"
#include "print_support.h"
#include "test_support.h"
#include "xvfb_session.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Where a control of 标签内容 sits: the same template laid out off screen.
QPoint contentControlCentre(int controlId) {
    CLarkspanDlg window;
    window.create();
    CLabelContentDlg content(window);
    content.create();
    return content.control(controlId)->geometry().center();
}

TEST(BlankMarkEndToEnd, ABoxAndANumberingTextOnANewBlankLabelSavedAsAMark) {
    XvfbSession x;
    ASSERT_TRUE(x.ok());
    QTemporaryDir run;
    QProcessEnvironment env = x.environment();
    env.insert(QStringLiteral("HOME"), run.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), run.filePath(QStringLiteral("config")));
    x.startProgram({}, run.path(), env);
    const QString id = x.findWindow(productTitle());
    ASSERT_FALSE(id.isEmpty());
    settle(500);

    // 新建空白唛头…: the paper dialog proposes 100 x 150 mm.
    const QPoint blank = XvfbSession::controlCentre(ctl::kNewBlankMark);
    x.click(id, blank.x(), blank.y());
    const QString paper = x.findWindow(QStringLiteral("新建空白唛头"));
    ASSERT_FALSE(paper.isEmpty());
    QThread::msleep(300);
    x.key(paper, QStringLiteral("Return"));
    QThread::msleep(500);

    // 标签内容 beside the window: a box, then a text typed into its template.
    const QPoint contentButton = XvfbSession::controlCentre(ctl::kLabelContent);
    x.click(id, contentButton.x(), contentButton.y());
    const QString content = x.findWindow(QStringLiteral("标签内容"));
    ASSERT_FALSE(content.isEmpty());
    QThread::msleep(500);
    const QPoint addBox = contentControlCentre(content::kAddBox);
    const QPoint addText = contentControlCentre(content::kAddText);
    x.click(content, addBox.x(), addBox.y());
    QThread::msleep(300);
    x.click(content, addText.x(), addText.y());
    QThread::msleep(300);
    // The new text's placeholder is selected: typing replaces it.
    x.type(content, QStringLiteral("C/NO. {n}/{N}"));
    QThread::msleep(500);

    // The label's own shape, 2:3 across the preview's height, grey beside it;
    // the box's outline and the text on it.
    const QImage shown = x.screenshot(id);
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    EXPECT_TRUE(shown.save(QStringLiteral(SCREENSHOT_DIR "/blank-mark.png")));
    x.screenshot().save(QStringLiteral(SCREENSHOT_DIR "/blank-mark-with-content.png"));
    const auto isGrey = [](QRgb c) { return qAbs(qRed(c) - 176) < 6 && qAbs(qGreen(c) - 176) < 6 && qAbs(qBlue(c) - 176) < 6; };
    EXPECT_TRUE(isGrey(shown.pixel(3, 300)));
    EXPECT_TRUE(isGrey(shown.pixel(466, 300)));
    EXPECT_FALSE(isGrey(shown.pixel(20, 300)));
    EXPECT_FALSE(inkBounds(shown, QRect(14, 0, 442, 665), isDark).isEmpty());

    // Ctrl+S in the main window saves the mark.
    x.key(id, QStringLiteral("ctrl+s"));
    const QString save = x.findWindow(QStringList{QStringLiteral("Save As"), QStringLiteral("另存为"),
                                                  QStringLiteral("Save"), QStringLiteral("保存")},
                                      20000);
    ASSERT_FALSE(save.isEmpty());
    QThread::msleep(500);
    const QString markFile = run.filePath(QStringLiteral("roll.larkspan"));
    x.key(save, QStringLiteral("ctrl+a"));
    x.type(save, markFile);
    x.key(save, QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return QFile::exists(markFile); }, 20000)) << QDir(run.path()).entryList().join(u' ').toStdString();
    QThread::msleep(300);

    const MarkReadResult read = readMarkFile(markFile);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(read.mark.paper, paperFromText(QStringLiteral("100x150mm")));
    EXPECT_FALSE(read.mark.hasDesign());
    ASSERT_EQ(read.mark.elements.size(), 3u);
    EXPECT_EQ(elementKind(read.mark.elements[0]), ElementKind::Number);
    EXPECT_EQ(elementKind(read.mark.elements[1]), ElementKind::Box);
    ASSERT_EQ(elementKind(read.mark.elements[2]), ElementKind::Text);
    EXPECT_EQ(std::get<TextElement>(read.mark.elements[2]).text, QStringLiteral("C/NO. {n}/{N}"));
}

}  // namespace
