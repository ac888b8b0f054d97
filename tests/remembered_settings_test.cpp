// Picking up where the user left off: settings saved when the dialog is
// confirmed and when the program ends, restored by the next start's window
// with the cached design; nothing read with the switch off; bad files give
// the defaults and one message.

#include "import_request.h"
#include "more_settings_dlg.h"
#include "print_job.h"
#include "saved_settings.h"
#include "settings.h"
#include "test_support.h"
#include "worker_thread.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class RememberTest : public MainWindowTest {
protected:
    void SetUp() override {
        // The program's current directory holds the page picture cache.
        ASSERT_TRUE(run.isValid());
        previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(run.path()));
        ImportRequest = ImportRequestRecord{};
        MainWindowTest::SetUp();
    }
    void TearDown() override {
        waitFor([] { return lk::runningWorkers() == 0; });
        next.reset();
        MainWindowTest::TearDown();
        const QString folder = QFileInfo(savedSettingsPath()).absolutePath();
        if (QFileInfo(folder).isFile()) QFile::remove(folder);
        QDir::setCurrent(previousDir);
        ImportRequest = ImportRequestRecord{};
    }

    // The design an earlier import left in the cache.
    QImage cacheDesign() {
        QImage design(420, 594, QImage::Format_RGB32);
        design.fill(QColor(0, 0, 255));
        EXPECT_TRUE(QDir().mkpath(QStringLiteral("temp")));
        EXPECT_TRUE(design.save(QStringLiteral("temp/temp.jpg")));
        return design;
    }

    // Sets the fields of "更多设置" and confirms it.
    void confirmMore(const CartonNumberFormat& f, double dx, double dy, bool remember) {
        QTimer::singleShot(0, [&] {
            auto* more = qobject_cast<CMoreSettingsDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(more, nullptr);
            more->setControlText(more::kPrefix, f.prefix);
            more->setControlValue(more::kMinDigits, f.minDigits);
            more->setControlText(more::kSuffix, f.suffix);
            more->setChecked(more::kWithTotal, f.withTotal);
            more->setControlValue(more::kTotal, f.total);
            more->setControlValue(more::kOffsetX, dx);
            more->setControlValue(more::kOffsetY, dy);
            more->setChecked(more::kRemember, remember);
            more->button(lk::kIdOk)->click();
            if (!more->ended()) more->endDialog(lk::kIdCancel);
        });
        dlg->button(ctl::kMoreSettings)->click();
    }

    // Drags the number so that its top-left corner lands on the point.
    void dragNumberTo(CLarkspanDlg& w, QPoint topLeft) {
        const lk::Rect r = w.NumberRect();
        lk::WindowMessage m;
        m.id = lk::msg::kLeftButtonDown;
        m.wParam = lk::kLeftButtonFlag;
        m.point = QPoint(r.left + 2, r.top + 2);
        w.sendMessage(m);
        m.id = lk::msg::kMouseMove;
        m.point = topLeft + QPoint(2, 2);
        w.sendMessage(m);
        m.id = lk::msg::kLeftButtonUp;
        w.sendMessage(m);
    }

    // The program started again: a new window through its set-up and first paint.
    CLarkspanDlg& restart() {
        next = std::make_unique<CLarkspanDlg>();
        next->create();
        QCoreApplication::sendPostedEvents();
        next->updateNow();
        return *next;
    }

    // The selections and values a window shows, for comparing starts.
    struct Shown {
        QString face, size, direction, first, last;
        bool twoPerSheet;
        lk::ColorRef color;
        int left, top;
        CartonNumberFormat format;
        double dx, dy;
        bool remember, design;
        QString number;
        bool operator==(const Shown&) const = default;
    };
    static Shown shown(const CLarkspanDlg& w) {
        return {w.controlText(ctl::kFontFace), w.controlText(ctl::kFontSize), w.controlText(ctl::kDirection),
                w.controlText(ctl::kRangeFrom), w.controlText(ctl::kRangeTo), w.isChecked(ctl::kTwoPerSheet),
                w.Number()->fontColor, w.NumberRect().left, w.NumberRect().top, w.m_mark.numberFormat, w.m_mark.offsetXmm,
                w.m_mark.offsetYmm, w.m_rememberSettings, !w.m_image.isNull(), w.m_numberText};
    }

    QTemporaryDir run;
    QString previousDir;
    std::unique_ptr<CLarkspanDlg> next;
};

// A face the list offers other than the one selected at start.
QString otherFace(const CLarkspanDlg& w) {
    for (int i = 0; i < w.listCount(ctl::kFontFace); ++i)
        if (w.listEntry(ctl::kFontFace, i) != w.controlText(ctl::kFontFace)) return w.listEntry(ctl::kFontFace, i);
    return {};
}

TEST_F(RememberTest, SettingsSavedOnOkAndAtTheEndAreRestoredByTheNextStart) {
    const Shown defaults = shown(*dlg);
    const QImage design = cacheDesign();
    const QString face = otherFace(*dlg);
    ASSERT_FALSE(face.isEmpty());

    pick(*dlg, ctl::kFontFace, face);
    pick(*dlg, ctl::kFontSize, QStringLiteral("120"));
    pick(*dlg, ctl::kDirection, QStringLiteral("文字横排"));
    pick(*dlg, ctl::kRangeTo, QStringLiteral("250"));
    pick(*dlg, ctl::kRangeFrom, QStringLiteral("5"));
    dlg->button(ctl::kTwoPerSheet)->click();
    dialogs.colors.push_back(QColor(200, 0, 0));
    dlg->sendCommand(ctl::kFontColor);
    repaint();
    dragNumberTo(*dlg, QPoint(100, 200));
    confirmMore({QStringLiteral("C/NO. "), 3, QString(), true, 0}, 1.5, -0.7, true);
    // Saved at once.
    SavedSettings onDisk;
    ASSERT_EQ(readSavedSettings(onDisk), SavedSettingsStatus::Found);
    EXPECT_TRUE(onDisk.remember);
    EXPECT_EQ(onDisk.numberLeft, 100);

    // Moved once more after OK, then ended through the exit question.
    dragNumberTo(*dlg, QPoint(60, 80));
    Shown before = shown(*dlg);
    dialogs.answers = {lk::MessageAnswer::Yes};
    dlg->close();
    ASSERT_TRUE(dlg->ended());
    ASSERT_EQ(dialogs.messages.size(), 1u);  // the exit question only

    CLarkspanDlg& w = restart();
    Shown after = shown(w);
    EXPECT_EQ(after.number, QStringLiteral("C/NO. 005/250"));
    after.design = before.design = true;  // the first window never held the design; compared below
    EXPECT_EQ(after, before);
    EXPECT_NE(after, defaults);
    EXPECT_EQ(w.Number()->textDirection, 1);
    EXPECT_EQ(w.Number()->fontFace, face);
    EXPECT_EQ(w.Number()->size, 120);
    // The turned number's rectangle takes its measured size from where it was left.
    EXPECT_EQ(w.NumberRect().width(), w.m_numberExtent.cy);
    EXPECT_EQ(w.NumberRect().height(), w.m_numberExtent.cx);
    // The design, as after an import: shown, and what the next print loads.
    ASSERT_FALSE(w.m_image.isNull());
    EXPECT_EQ(w.m_image.width(), design.width());
    EXPECT_EQ(QFileInfo(ImportRequest.pagePicturePath), QFileInfo(QStringLiteral("temp/temp.jpg")));
    EXPECT_TRUE(isColor(w.clientImage().pixel(10, 10), QColor(0, 0, 255), 8));
    EXPECT_EQ(dialogs.messages.size(), 1u);

    // The print job takes the restored format and calibration.
    PrintJob = PrintJobRecord{};
    w.sendCommand(ctl::kPrint);
    EXPECT_EQ(PrintJob.numberFormat, (CartonNumberFormat{QStringLiteral("C/NO. "), 3, QString(), true, 0}));
    EXPECT_EQ(PrintJob.offsetXmm, 1.5);
    EXPECT_EQ(PrintJob.offsetYmm, -0.7);
    EXPECT_EQ(PrintJob.labelsPerSheet, 2);
    EXPECT_EQ(std::get<NumberElement>(PrintJob.elements.at(0)).xRatio, 60.0 / 470);
}

TEST_F(RememberTest, TheEndSavesThroughYesAndTheOkCommandButNotThroughNo) {
    confirmMore({}, 0, 0, true);
    pick(*dlg, ctl::kRangeFrom, QStringLiteral("7"));
    dialogs.answers = {lk::MessageAnswer::No};
    dlg->close();
    ASSERT_FALSE(dlg->ended());
    SavedSettings onDisk;
    ASSERT_EQ(readSavedSettings(onDisk), SavedSettingsStatus::Found);
    EXPECT_EQ(onDisk.firstNumber, 1);

    // Enter in a list asks the same question; Yes ends and saves.
    dialogs.answers = {lk::MessageAnswer::Yes};
    dlg->sendCommand(lk::kIdOk);
    EXPECT_TRUE(dlg->ended());
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages.back().text, QStringLiteral("您确定要退出吗 ?"));
    ASSERT_EQ(readSavedSettings(onDisk), SavedSettingsStatus::Found);
    EXPECT_EQ(onDisk.firstNumber, 7);
    EXPECT_EQ(restart().controlText(ctl::kRangeFrom), QStringLiteral("7"));
}

TEST_F(RememberTest, WithTheSwitchOffNothingIsReadAndTurningItOffKeepsOnlyTheSwitch) {
    cacheDesign();
    const Shown defaults = shown(*dlg);

    // Never turned on: nothing is written at all.
    confirmMore({QStringLiteral("No."), 2, QString(), false, 0}, 0, 0, false);
    dialogs.answers = {lk::MessageAnswer::Yes};
    dlg->sendCommand(lk::kIdOk);
    EXPECT_TRUE(dlg->ended());
    EXPECT_FALSE(QFileInfo::exists(savedSettingsPath()));

    // A file whose switch is off is not restored from, whatever it holds.
    SavedSettings off;
    off.format.prefix = QStringLiteral("X");
    off.firstNumber = 9;
    off.numberLeft = 10;
    ASSERT_TRUE(writeSavedSettings(off));
    EXPECT_EQ(shown(restart()), defaults);
    EXPECT_TRUE(next->m_image.isNull());
    EXPECT_TRUE(ImportRequest.pagePicturePath.isEmpty());

    // On, then off again: the file keeps the switch and nothing else.
    off.remember = true;
    ASSERT_TRUE(writeSavedSettings(off));
    dlg = std::make_unique<CLarkspanDlg>();
    dlg->create();
    ASSERT_TRUE(dlg->m_rememberSettings);
    EXPECT_EQ(dlg->controlText(ctl::kRangeFrom), QStringLiteral("9"));
    confirmMore({}, 0, 0, false);
    EXPECT_FALSE(dlg->m_rememberSettings);
    const QSettings file(savedSettingsPath(), QSettings::IniFormat);
    EXPECT_EQ(file.allKeys(), QStringList{QStringLiteral("Remember")});
    EXPECT_EQ(file.value(QStringLiteral("Remember")).toString(), QStringLiteral("false"));
    // The end saves nothing more; the only messages were the exit questions.
    dialogs.answers = {lk::MessageAnswer::Yes};
    dlg->sendCommand(lk::kIdOk);
    EXPECT_TRUE(dlg->ended());
    EXPECT_EQ(shown(restart()), defaults);
    for (const ScriptedDialogs::Message& m : dialogs.messages) EXPECT_EQ(m.text, QStringLiteral("您确定要退出吗 ?"));
}

TEST_F(RememberTest, OnlyValuesStillValidAreRestoredAndAMissingDesignIsNoFault) {
    SavedSettings s;
    s.remember = true;
    s.fontFace = QStringLiteral("No Such Face Installed 7f3a");
    s.fontSize = 200;
    s.firstNumber = 3;
    ASSERT_TRUE(writeSavedSettings(s));
    // Something that is not a picture where the design would be.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("temp")));
    writeTestFile(QStringLiteral("temp/temp.jpg"), "not a picture");
    const QString startFace = dlg->controlText(ctl::kFontFace);
    CLarkspanDlg& w = restart();
    EXPECT_EQ(w.controlText(ctl::kFontFace), startFace);
    EXPECT_EQ(w.controlText(ctl::kFontSize), QStringLiteral("200"));
    EXPECT_EQ(w.controlText(ctl::kRangeFrom), QStringLiteral("3"));
    EXPECT_TRUE(w.m_image.isNull());
    EXPECT_TRUE(ImportRequest.pagePicturePath.isEmpty());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(RememberTest, ACorruptOrUnwritableFileGivesTheDefaultsAndOneMessage) {
    const Shown defaults = shown(*dlg);
    writeTestFile(savedSettingsPath(), "Remember=true\n[Number\nFirst=9\n");
    EXPECT_EQ(shown(restart()), defaults);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, unreadableSettingsMessage());
    EXPECT_TRUE(dialogs.messages[0].text.contains(savedSettingsPath()));
    EXPECT_TRUE(dialogs.messages[0].hadOwner);

    // A file where the settings folder should be: the dialog's OK and the
    // end each say once that the settings could not be saved, and the
    // program still ends.
    dialogs.messages.clear();
    QDir(QFileInfo(savedSettingsPath()).absolutePath()).removeRecursively();
    writeTestFile(QFileInfo(savedSettingsPath()).absolutePath(), "in the way");
    confirmMore({QStringLiteral("No."), 1, QString(), false, 0}, 0, 0, true);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, unwritableSettingsMessage());
    EXPECT_EQ(dlg->m_mark.numberFormat.prefix, QStringLiteral("No."));  // the values are taken all the same
    dialogs.answers = {lk::MessageAnswer::Yes};
    dlg->close();
    EXPECT_TRUE(dlg->ended());
    ASSERT_EQ(dialogs.messages.size(), 3u);
    EXPECT_EQ(dialogs.messages[2].text, unwritableSettingsMessage());
}

}  // namespace
