// The busy notice: "正在处理中" and three squares at the bottom right while a
// worker runs; for a print that lasts, its progress above them and 取消 in
// place of the words.

#include "busy_notice.h"

#include "larkspan_dlg.h"

#include <QFontMetrics>
#include <QThread>

namespace {

// The notice's places, from the client area's right edge and from 40 pixels
// above its bottom edge (right and bottom exclusive). The progress line lies
// above the squares, between the decoration's text and them, clear of the
// preview; 取消 (placed by the dialog template) covers the words' place.
struct NoticeGeometry {
    int right, base;
    explicit NoticeGeometry(const QRect& client) : right(client.width()), base(client.height() - 40) {}
    QRect square(int i) const { return QRect(right - 165 + 25 * i, base + 10, 20, 20); }
    QPoint textTopLeft() const { return QPoint(right - 90, base + 10); }
    QRect eraseArea() const { return QRect(right - 170, base, 160, 45); }
    // The progress line, its text flush with the area's right edge.
    QRect progressArea() const { return QRect(right - 240, base - 22, 228, 20); }
};

const QColor kBlack(0, 0, 0);
const QColor kMagenta(255, 0, 255);
const QColor kEraseGrey(240, 240, 240);

// Runs f with the window on its own thread: timers and drawing belong there.
// From a worker the call waits until it has run, and does nothing once the
// window has ended.
void onWindowThread(lk::DialogWindow& window, void (*f)(lk::DialogWindow&)) {
    if (QThread::currentThread() == window.thread()) f(window);
    else window.handle()->runOnWindowThread(f);
}

void showCancelButton(CLarkspanDlg& w, bool shown) {
    if (QWidget* button = w.control(ctl::kCancelPrint)) {
        w.enableControl(ctl::kCancelPrint, true);
        button->setVisible(shown);
    }
}

// Paints the progress line anew: its text changes as the sheets go by.
void drawProgressLine(CLarkspanDlg& w, const QString& text) {
    const NoticeGeometry g(w.clientRect());
    lk::ClientSurface s(w);
    QPainter& p = s.painter();
    const QRect area = g.progressArea();
    p.fillRect(area, kEraseGrey);
    p.setFont(w.font());
    p.setPen(kBlack);
    p.drawText(area, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text);
    w.m_printNotice.text = text;
    w.m_printNotice.lastDrawn.start();
}

}  // namespace

void StartBusyNotice(lk::DialogWindow& window) {
    onWindowThread(window, [](lk::DialogWindow& w) { w.setTimer(kBusyTimerId, kBusyTimerPeriodMs); });
}

void StopBusyNotice(lk::DialogWindow& window) {
    onWindowThread(window, [](lk::DialogWindow& w) {
        w.killTimer(kBusyTimerId);
        const NoticeGeometry g(w.clientRect());
        lk::ClientSurface s(w);
        // The part below the client area is clipped away.
        s->fillRect(g.eraseArea(), kEraseGrey);
    });
}

QString printProgressText(long long drawn, long long sheets) {
    return QStringLiteral("正在打印：第 %1/%2 张").arg(drawn).arg(sheets);
}

PrintCancelFlag StartPrintNotice(CLarkspanDlg& window) {
    PrintNotice& n = window.m_printNotice;
    n = PrintNotice{};
    n.running = true;
    n.clock.start();
    n.cancel = std::make_shared<std::atomic<bool>>(false);
    StartBusyNotice(window);
    return n.cancel;
}

void EndPrintNotice(CLarkspanDlg& window) {
    PrintNotice& n = window.m_printNotice;
    if (n.shown) {
        showCancelButton(window, false);
        const NoticeGeometry g(window.clientRect());
        lk::ClientSurface s(window);
        s->fillRect(g.progressArea(), kEraseGrey);
    }
    n = PrintNotice{};
}

long CLarkspanDlg::OnPrintProgress(std::uintptr_t drawn, std::intptr_t sheets) {
    PrintNotice& n = m_printNotice;
    if (!n.running) return 0;
    n.drawn = static_cast<long long>(drawn);
    n.sheets = static_cast<long long>(sheets);
    // Drawn as the sheets go by, at most ten times a second; the last sheet
    // always. A cancelled print keeps saying so.
    const bool cancelling = n.cancel && n.cancel->load();
    if (n.shown && !cancelling && (n.drawn == n.sheets || n.lastDrawn.elapsed() >= 100))
        drawProgressLine(*this, printProgressText(n.drawn, n.sheets));
    return 0;
}

void CLarkspanDlg::OnBnClickedCancelPrint() {
    PrintNotice& n = m_printNotice;
    if (!n.running || !n.cancel || n.cancel->exchange(true)) return;
    // Once is enough: the worker ends the job at its next step.
    enableControl(ctl::kCancelPrint, false);
    drawProgressLine(*this, QStringLiteral("正在取消打印…"));
}

void CLarkspanDlg::OnTimer(unsigned timerId) {
    if (timerId == kResizePauseTimerId) return OnResizePause();
    PrintNotice& n = m_printNotice;
    if (n.running && !n.shown && n.clock.elapsed() >= kPrintProgressDelayMs) {
        n.shown = true;
        showCancelButton(*this, true);
        drawProgressLine(*this, printProgressText(n.drawn, n.sheets));
    } else if (n.shown && !(n.cancel && n.cancel->load()) && n.text != printProgressText(n.drawn, n.sheets)) {
        // A count the last progress message left undrawn.
        drawProgressLine(*this, printProgressText(n.drawn, n.sheets));
    }

    const NoticeGeometry g(clientRect());
    lk::ClientSurface s(*this);
    QPainter& p = s.painter();

    // The window's own font and text colour; the text goes over itself at
    // every tick without being erased in between. 取消 takes its place.
    if (!n.shown) {
        p.setFont(font());
        p.setPen(kBlack);
        p.setBackgroundMode(Qt::TransparentMode);
        const QFontMetrics fm(p.font());
        p.drawText(g.textTopLeft() + QPoint(0, fm.ascent()), QStringLiteral("正在处理中"));
    }

    // The black square steps from left to right; the phase goes on from where
    // the last busy period stopped.
    ++m_busyPhase;
    const int black = m_busyPhase - 1;
    for (int i = 0; i < 3; ++i) p.fillRect(g.square(i), i == black ? kBlack : kMagenta);
    if (m_busyPhase >= 3) m_busyPhase = 0;
}
