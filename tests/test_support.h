#pragma once
// Helpers shared by the tests: dialogs a test answers, a main window ready
// to use, pixel searches on client images, and barcodes read from them.

#include "larkspan_dlg.h"
#include "user_dialogs.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class CMoreSettingsDlg;

// Answers every dialog from queues the test fills; records what was asked.
class ScriptedDialogs : public lk::UserDialogs {
public:
    struct Message {
        QString text, caption;
        lk::MessageButtons buttons;
        bool hadOwner;
    };
    std::vector<Message> messages;
    std::deque<lk::MessageAnswer> answers;             // default: Ok / No / Cancel
    std::deque<std::optional<QColor>> colors;          // default: cancel
    std::deque<QString> files;                          // a null text or none: cancel
    std::vector<QString> fileFilters;
    std::vector<QString> startFolders;                  // where each file dialog opened
    std::deque<QString> saveFiles;                      // a null text or none: cancel
    std::vector<QString> saveFilters;
    std::function<bool(QPrinter&)> printer;            // default: cancel
    int printDialogs = 0;
    std::vector<QString> proposedPdfFiles;              // what each print dialog proposed for a PDF file
    // The item chosen in each choice, by its text (a null text or none:
    // cancel), and what each choice asked and offered.
    std::deque<QString> chosenItems;
    std::vector<std::pair<QString, QStringList>> itemChoices;

    lk::MessageAnswer messageBox(QWidget* owner, const QString& text, const QString& caption,
                                 lk::MessageButtons buttons) override;
    std::optional<QColor> chooseColor(QWidget* owner, QColor initial) override;
    std::optional<QString> openFile(QWidget* owner, const QString& filter, const QString& startFolder) override;
    std::optional<QString> saveFile(QWidget* owner, const QString& filter, const QString& suggested) override;
    bool choosePrinter(QWidget* owner, QPrinter& printer, const QString& pdfFile) override;
    std::optional<int> chooseItem(QWidget* owner, const QString& question, const QStringList& items) override;
};

// Processes pending events (posted messages, paints) for a while.
void settle(int ms = 0);
// Waits until pred() holds or the time runs out; returns pred().
bool waitFor(const std::function<bool()>& pred, int timeoutMs = 10000);

// Processes descended from the test's own process whose command line holds
// the text. The test process takes in the orphans of its descendants
// (test_main makes it their subreaper), so a helper left running after its
// parent ended still counts; whatever else runs on the machine (another
// test suite's LibreOffice) does not.
int descendantsWith(const QByteArray& text);

// A main window that has run its set-up and first paint, with scripted
// dialogs and no remembered settings (none before, none left behind).
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs pending erase and paint now.
    void repaint();
    // Clicks "更多设置" and lets `act` do what a person would in the dialog
    // while it runs; a dialog that `act` leaves open is cancelled and fails
    // the test.
    void inMoreSettings(const std::function<void(CMoreSettingsDlg&)>& act);
    ScriptedDialogs dialogs;
    std::unique_ptr<CLarkspanDlg> dlg;
    QTemporaryDir ledgerFolder;
};

// The same window run in a temporary current folder of its own (cwd), which
// takes the page picture cache the window writes there; the tear-down waits
// up to a minute for the workers still running before the window goes, and
// gives the test's process its old current folder back.
class MainWindowInFolderTest : public MainWindowTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Puts picture in the page picture cache as an import leaves it and
    // gives it to the window as its design.
    void takePagePicture(const QImage& picture);
    QTemporaryDir cwd;
    QString oldCwd;
};

// Chooses the entry text in list id as a person would: selects it and emits
// activated, so the window's handler runs. Fails the test when there is no
// such entry.
void pick(CLarkspanDlg& d, int id, const QString& text);

// Writes a file, making the folders it needs; fails the test when it cannot.
void writeTestFile(const QString& path, const QByteArray& bytes);

// Bounding box of the pixels inside area that match pred (empty when none).
QRect inkBounds(const QImage& img, const QRect& area, const std::function<bool(QRgb)>& pred);
// Pixels clearly darker than the background.
bool isDark(QRgb c);
bool isColor(QRgb c, QColor want, int tolerance = 0);

// What zbarimg reads on a screen picture, each symbol's data, sorted: the
// picture is scaled up `scale` times without smoothing first, so that modules
// of one or two screen pixels are read as a scanner reads them on paper.
QStringList decodedSymbols(const QImage& image, int scale = 4);

// What a person would see overlapping in the main window as it is laid out:
// visible controls sharing pixels, a control crossing a group box's frame or
// lying under its title, and controls (or group boxes) on the preview area
// with its borders; the colour swatch and the busy notice count as controls.
// Every control the template builds is checked. Empty when the layout is clean.
std::vector<std::string> layoutOverlaps(const CLarkspanDlg& d);

// The same for any dialog built from a template: visible controls sharing
// pixels or crossing a group box's frame, and controls reaching past the
// dialog's client area.
std::vector<std::string> dialogOverlaps(const lk::DialogWindow& d);

// Whether a drop-down list's text field, as its style lays it out at the
// list's size, shows the text in full in the list's font.
bool listShowsInFull(const QComboBox& list, const QString& text);
