#pragma once
// The dialogs of a program without a window: every message is one line on
// standard error, prefixed with the program's name (and the file it is
// about, when one is set), and none once the run is being interrupted.
// Nothing waits for a person: questions are answered "No", and choices of
// colour, file or printer are cancelled.

#include "user_dialogs.h"

#include <QString>

#include <atomic>

class ConsoleDialogs final : public lk::UserDialogs {
public:
    explicit ConsoleDialogs(QString program) : program_(std::move(program)) {}

    // The file the following messages are about; empty for none.
    void setSubject(const QString& subject) { subject_ = subject; }
    // How many messages were written so far.
    int messagesShown() const { return shown_; }

    // Writes one message line.
    void say(const QString& text);

    lk::MessageAnswer messageBox(QWidget* owner, const QString& text, const QString& caption,
                                 lk::MessageButtons buttons) override;
    std::optional<QColor> chooseColor(QWidget* owner, QColor initial) override;
    std::optional<QString> openFile(QWidget* owner, const QString& filter, const QString& startFolder) override;
    bool choosePrinter(QWidget* owner, QPrinter& printer, const QString& pdfFile) override;

private:
    QString program_;
    QString subject_;
    std::atomic<int> shown_{0};
};
