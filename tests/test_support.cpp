#include "test_support.h"

#include "import_request.h"
#include "more_settings_dlg.h"
#include "saved_settings.h"
#include "worker_thread.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGroupBox>
#include <QProcess>
#include <QStyle>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <map>
#include <set>

#include <dirent.h>
#include <unistd.h>

// Only whether an owner was given is kept. Queued answers are used in order; once the queue is
// empty, the answer comes from lk::unansweredMessage for the buttons shown.
lk::MessageAnswer ScriptedDialogs::messageBox(QWidget* owner, const QString& text, const QString& caption,
                                              lk::MessageButtons buttons) {
    messages.push_back({text, caption, buttons, owner != nullptr});
    if (!answers.empty()) {
        const lk::MessageAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    return lk::unansweredMessage(buttons);
}

// A queued std::nullopt cancels just like an empty queue, so a test can cancel the first choice
// and answer the second.
std::optional<QColor> ScriptedDialogs::chooseColor(QWidget*, QColor) {
    if (colors.empty()) return std::nullopt;
    auto c = colors.front();
    colors.pop_front();
    return c;
}

// The filter and start folder are recorded before the queue is checked, so cancelled dialogs are
// recorded too. With files {QString(), "a.csv"}, the first call cancels and the second returns
// a.csv.
std::optional<QString> ScriptedDialogs::openFile(QWidget*, const QString& filter, const QString& startFolder) {
    fileFilters.push_back(filter);
    startFolders.push_back(startFolder);
    if (files.empty()) return std::nullopt;
    const QString f = files.front();
    files.pop_front();
    if (f.isNull()) return std::nullopt;
    return f;
}

// The suggested name is ignored; only the filter is recorded.
std::optional<QString> ScriptedDialogs::saveFile(QWidget*, const QString& filter, const QString&) {
    saveFilters.push_back(filter);
    if (saveFiles.empty()) return std::nullopt;
    const QString f = saveFiles.front();
    saveFiles.pop_front();
    if (f.isNull()) return std::nullopt;
    return f;
}

// The call is counted and the proposed PDF file recorded even when no printer callback is set. The
// callback may set up p and returns whether printing goes on.
bool ScriptedDialogs::choosePrinter(QWidget*, QPrinter& p, const QString& pdfFile) {
    ++printDialogs;
    proposedPdfFiles.push_back(pdfFile);
    return printer ? printer(p) : false;
}

std::optional<int> ScriptedDialogs::chooseItem(QWidget*, const QString& question, const QStringList& items) {
    itemChoices.emplace_back(question, items);
    if (chosenItems.empty()) return std::nullopt;
    const QString chosen = chosenItems.front();
    chosenItems.pop_front();
    // The answer is matched by exact text. With items {"A","B"}, "B" gives 1, while "C" or a null
    // text gives std::nullopt. With duplicate entries the first one wins.
    const qsizetype index = chosen.isNull() ? -1 : items.indexOf(chosen);
    if (index < 0) return std::nullopt;
    return static_cast<int>(index);
}

// The do-while makes at least one pass even for ms = 0, and then it never sleeps. For ms > 0 it
// sleeps 1 ms between passes.
void settle(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
        if (ms > 0) QThread::msleep(1);
    } while (t.elapsed() < ms);
}

bool waitFor(const std::function<bool()>& pred, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    // pred is checked before any waiting, so a condition that already holds returns at once. The
    // time limit is only checked after a failed check.
    while (!pred()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void MainWindowTest::SetUp() {
    // Each test's prints take their SSCCs from a ledger of its own, as a
    // new station's first: serials 1, 2, 3 for the first three cartons.
    ASSERT_TRUE(ledgerFolder.isValid());
    // The ledger path and the empty settings are in place before the window is built. The scripted
    // dialogs are installed before construction, so any dialog raised during construction is
    // answered from the queues.
    qputenv("LARKSPAN_LEDGER", QFile::encodeName(ledgerFolder.filePath(QStringLiteral("ledger.sqlite3"))));
    QFile::remove(savedSettingsPath());
    lk::setUserDialogs(&dialogs);
    dlg = std::make_unique<CLarkspanDlg>();
    lk::setMainWindow(dlg->handle());
    dlg->create();
    repaint();
}

void MainWindowTest::TearDown() {
    // The window is destroyed before its settings file is removed, so whatever it writes while
    // closing does not reach the next test.
    dlg.reset();
    QFile::remove(savedSettingsPath());
    lk::setMainWindow(nullptr);
    lk::setUserDialogs(nullptr);
    qunsetenv("LARKSPAN_LEDGER");
}

void MainWindowTest::repaint() {
    QCoreApplication::sendPostedEvents();
    dlg->updateNow();
}

void MainWindowTest::inMoreSettings(const std::function<void(CMoreSettingsDlg&)>& act) {
    bool seen = false, stuck = false;
    // The zero-delay timer fires inside the modal loop that the click below starts, so act runs
    // while the dialog is open. If no CMoreSettingsDlg is the active modal widget, nothing runs
    // and seen stays false.
    QTimer::singleShot(0, [&] {
        auto* more = qobject_cast<CMoreSettingsDlg*>(QApplication::activeModalWidget());
        if (!more) return;
        seen = more->isVisible() && more->parentWidget() == dlg.get();
        more->activateWindow();
        // Waits up to 2 s for focus, so key input that act sends reaches a widget.
        waitFor([&] { return QApplication::focusWidget() != nullptr; }, 2000);
        act(*more);
        if (!more->ended()) {
            stuck = true;
            more->endDialog(lk::kIdCancel);
        }
    });
    // The click returns only once the dialog has ended, so seen and stuck are final here.
    dlg->button(ctl::kMoreSettings)->click();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(stuck);
}

void MainWindowInFolderTest::SetUp() {
    ASSERT_TRUE(cwd.isValid());
    oldCwd = QDir::currentPath();
    // The current folder is switched before the base set-up, so the window is built inside the
    // temporary folder.
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));
    MainWindowTest::SetUp();
}

void MainWindowInFolderTest::TearDown() {
    // Workers still running are waited for before the window is destroyed. The old folder is
    // restored only after the window is gone.
    waitFor([] { return lk::runningWorkers() == 0; }, 60000);
    settle();
    MainWindowTest::TearDown();
    QDir::setCurrent(oldCwd);
}

void MainWindowInFolderTest::takePagePicture(const QImage& picture) {
    ASSERT_TRUE(QDir().mkpath(cwd.filePath(QStringLiteral("temp"))));
    ImportRequest.pagePicturePath = cwd.filePath(QStringLiteral("temp/temp.jpg"));
    // Saved as JPG at quality 90 and read back, so the window gets the lossy picture an import
    // would leave, not the original pixels.
    ASSERT_TRUE(picture.save(ImportRequest.pagePicturePath, "JPG", 90));
    ASSERT_TRUE(dlg->m_image.load(ImportRequest.pagePicturePath));
}

void pick(CLarkspanDlg& d, int id, const QString& text) {
    QComboBox* cb = d.comboBox(id);
    const int i = cb->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    // setCurrentIndex alone does not emit activated, which is the signal for a user's choice.
    // Emitting it makes the window's handler run.
    cb->setCurrentIndex(i);
    emit cb->activated(i);
}

void writeTestFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Truncate keeps an older, longer file's tail from surviving.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QRect inkBounds(const QImage& img, const QRect& area, const std::function<bool(QRgb)>& pred) {
    QRect box;
    // The area is clipped to the image first, so pixel() never reads outside it. Each match is
    // joined as a 1×1 rectangle: matches at (3,4) and (5,2) give QRect(3,2,3,3).
    const QRect a = area.intersected(img.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if (pred(img.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

// qGray weights the channels (11, 16, 5)/32, so grey (90,90,90) counts as dark.
bool isDark(QRgb c) { return qGray(c) < 128; }

// Each channel is compared on its own and alpha is ignored. A tolerance of 0 means an exact match.
bool isColor(QRgb c, QColor want, int tolerance) {
    return std::abs(qRed(c) - want.red()) <= tolerance && std::abs(qGreen(c) - want.green()) <= tolerance &&
           std::abs(qBlue(c) - want.blue()) <= tolerance;
}

namespace {

struct Placed {
    std::string name;
    QRect rect;
    const QGroupBox* frame = nullptr;  // set for group boxes
};

std::string describe(const lk::ControlTemplate& c) {
    // An id of -1 is shown as "control".
    return (c.id == -1 ? std::string("control") : std::to_string(c.id)) + " \"" + c.text + "\"";
}

std::string show(const QRect& r) {
    return "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height()) + ")";
}

// The inside of a group box's frame, in window coordinates: below the title
// and the frame line, inside the frame's sides.
QRect frameInside(const QGroupBox& g) {
    // The option is filled as a group box fills it for its own painting. The frame is then shrunk
    // by its 1-pixel line and moved by the box's position into its parent's coordinates.
    QStyleOptionGroupBox opt;
    opt.initFrom(&g);
    opt.text = g.title();
    opt.textAlignment = g.alignment();
    opt.lineWidth = 1;
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect frame = g.style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxFrame, &g);
    return frame.adjusted(1, 1, -1, -1).translated(g.pos());
}

}  // namespace

namespace {

// The visible controls the template built, where they lie in the window.
std::vector<Placed> placedControls(const lk::DialogWindow& d) {
    std::vector<Placed> items;
    const auto& controls = d.dialogTemplate().controls;
    const auto& widgets = d.templateControls();
    // Template entries and widgets are paired by index, up to the shorter list. isVisibleTo checks
    // visibility relative to the dialog, so the result does not depend on whether the window is
    // shown.
    for (std::size_t i = 0; i < controls.size() && i < widgets.size(); ++i) {
        const QWidget* w = widgets[i];
        if (!w->isVisibleTo(&d)) continue;
        items.push_back({describe(controls[i]), w->geometry(), qobject_cast<const QGroupBox*>(w)});
    }
    return items;
}

// Pairs that share pixels, and controls crossing a group box's frame or title.
void addOverlaps(const std::vector<Placed>& items, std::vector<std::string>& found) {
    // Each unordered pair is seen once. Two plain controls, or two group boxes, are reported
    // whenever they intersect. A control meeting a group box passes only if it lies wholly inside
    // the frame's inside.
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            const Placed& a = items[i];
            const Placed& b = items[j];
            if (!a.rect.intersects(b.rect)) continue;
            if (!a.frame && !b.frame) {
                found.push_back(a.name + " " + show(a.rect) + " overlaps " + b.name + " " + show(b.rect));
                continue;
            }
            if (a.frame && b.frame) {
                found.push_back(a.name + " and " + b.name + " overlap");
                continue;
            }
            const Placed& box = a.frame ? a : b;
            const Placed& inner = a.frame ? b : a;
            if (!frameInside(*box.frame).contains(inner.rect))
                found.push_back(inner.name + " " + show(inner.rect) + " crosses the frame or title of " + box.name +
                                " " + show(frameInside(*box.frame)));
        }
    }
}

}  // namespace

std::vector<std::string> layoutOverlaps(const CLarkspanDlg& d) {
    std::vector<Placed> items = placedControls(d);
    const QRect client = d.clientRect();
    // Fixed rectangles relative to the client size: with a client width of 1000, the swatch spans
    // x 800–839 and y 110–134.
    items.push_back({"colour swatch", QRect(client.width() - 200, 110, 40, 25)});
    items.push_back({"busy notice", QRect(client.width() - 170, client.height() - 40, 160, 40)});

    std::vector<std::string> found;
    const QRect preview(0, 0, 471, 666);  // the area and its borders
    for (const Placed& a : items) {
        if (a.rect.intersects(preview)) found.push_back(a.name + " " + show(a.rect) + " on the preview");
    }
    addOverlaps(items, found);
    return found;
}

std::vector<std::string> dialogOverlaps(const lk::DialogWindow& d) {
    const std::vector<Placed> items = placedControls(d);
    std::vector<std::string> found;
    for (const Placed& a : items) {
        // Every control must lie wholly inside the client rectangle, so touching past its edge by
        // one pixel is reported.
        if (!d.clientRect().contains(a.rect))
            found.push_back(a.name + " " + show(a.rect) + " reaches past the dialog's edge " + show(d.clientRect()));
    }
    addOverlaps(items, found);
    return found;
}

bool listShowsInFull(const QComboBox& list, const QString& text) {
    QStyleOptionComboBox opt;
    opt.initFrom(&list);
    opt.editable = false;
    opt.frame = true;
    opt.currentText = text;
    // The field is computed for a framed, non-editable list at the list's current size. With a
    // field 100 pixels wide, text up to 98 pixels wide fits.
    const QRect field = list.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &list);
    // The label keeps one pixel clear on each side of the field.
    return QFontMetrics(list.font()).horizontalAdvance(text) <= field.width() - 2;
}

QStringList decodedSymbols(const QImage& image, int scale) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("symbols.png"));
    // FastTransformation copies each pixel into a scale×scale block without blending, so a 1-pixel
    // module becomes a sharp 4×4 block.
    const QImage big = image.scaled(image.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    EXPECT_TRUE(big.save(path));
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    EXPECT_TRUE(zbar.waitForFinished(60000)) << "zbarimg did not end";
    // SkipEmptyParts drops the empty piece after the last newline. Sorting lets callers compare
    // results without depending on the order zbarimg reports them in.
    QStringList symbols = QString::fromUtf8(zbar.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    symbols.sort();
    return symbols;
}

int descendantsWith(const QByteArray& text) {
    // Every process's parent, from /proc/<pid>/stat ("pid (name) state ppid …";
    // the name may hold spaces and parentheses).
    std::multimap<pid_t, pid_t> children;
    QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number) continue;
        QFile stat(proc.filePath(entry + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        // The last ')' is used because the name itself may contain one. Skipping ") " makes field
        // 0 the state and field 1 the parent: "12 (a) b) S 45 …" gives S and 45.
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0) continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 1) children.emplace(fields[1].toInt(), pid);
    }
    std::set<pid_t> descendants;
    // Depth-first search from the test's own pid. The set stops a process being visited twice, and
    // the test process itself is never counted.
    std::vector<pid_t> next{::getpid()};
    while (!next.empty()) {
        const pid_t parent = next.back();
        next.pop_back();
        const auto [from, to] = children.equal_range(parent);
        for (auto it = from; it != to; ++it)
            if (descendants.insert(it->second).second) next.push_back(it->second);
    }
    int n = 0;
    for (pid_t pid : descendants) {
        QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // cmdline holds the NUL-separated arguments, so the text may match within any one of them.
        // A process that ended since the scan fails to open and is not counted.
        if (cmd.open(QIODevice::ReadOnly) && cmd.readAll().contains(text)) ++n;
    }
    return n;
}
