/*
 * Draws an in-place progress count on standard error. update decides whether a redraw is due, show
 * rewrites the line after a carriage return and tells interruption that a line is open, and finish
 * ends the line with a newline and closes it again.
 */
#include "progress_line.h"

#include "interruption.h"

#include <QString>

#include <cstdio>

#include <unistd.h>

namespace {
// A job shorter than this shows no progress; after it, the line changes at
// most this often.
constexpr qint64 kFirstAfterMs = 300;
constexpr qint64 kEveryMs = 100;
}  // namespace

ProgressLine::ProgressLine() : terminal_(::isatty(STDERR_FILENO) == 1) { clock_.start(); }

void ProgressLine::show(long long done, long long sheets) {
    const QByteArray line = QStringLiteral("\r已处理 %1/%2 张").arg(done).arg(sheets).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
    shown_ = true;
    interruption::setLineOpen(true);
}

void ProgressLine::update(long long done, long long sheets) {
    if (!terminal_) return;
    const qint64 now = clock_.elapsed();
    // Nothing is drawn before 300 ms. After that, a redraw waits 100 ms from the last one, except
    // when done equals sheets, so the final count is drawn.
    if (now < kFirstAfterMs || (shown_ && now - lastShownMs_ < kEveryMs && done < sheets)) return;
    lastShownMs_ = now;
    show(done, sheets);
}

void ProgressLine::finish() {
    if (!shown_) return;
    std::fputc('\n', stderr);
    std::fflush(stderr);
    shown_ = false;
    interruption::setLineOpen(false);
}
