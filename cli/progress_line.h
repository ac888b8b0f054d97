#pragma once
// The line "已处理 N/M 张" on standard error while a long job prints, kept
// up to date in place. Only when standard error is a terminal, and only
// once the job has run for a moment: a short job or a log file sees nothing.

#include <QElapsedTimer>

class ProgressLine {
public:
    ProgressLine();
    // After each sheet: the sheets done and the job's sheets.
    void update(long long done, long long sheets);
    // Ends the line, if one was shown.
    void finish();

private:
    void show(long long done, long long sheets);
    bool terminal_ = false;
    bool shown_ = false;
    QElapsedTimer clock_;
    qint64 lastShownMs_ = 0;
};
