/*
 * Sends the user dialogs to standard error: a message box writes its text as one prefixed line
 * through say and returns the unanswered answer for its buttons, while colour, file and printer
 * choices give nothing, or false, at once.
 */
#include "console_dialogs.h"

#include "interruption.h"

#include <cstdio>

void ConsoleDialogs::say(const QString& text) {
    // During an interruption nothing is written or counted, so the interruption's own line is the
    // last one shown.
    if (interruption::underway()) return;
    // One line, however the text was broken for a message box.
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString out = program_ + QStringLiteral(": ");
    if (!subject_.isEmpty()) out += subject_ + QStringLiteral(": ");
    out += line + QLatin1Char('\n');
    const QByteArray bytes = out.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
    ++shown_;
}

lk::MessageAnswer ConsoleDialogs::messageBox(QWidget*, const QString& text, const QString&,
                                             lk::MessageButtons buttons) {
    say(text);
    return lk::unansweredMessage(buttons);
}

std::optional<QColor> ConsoleDialogs::chooseColor(QWidget*, QColor) { return std::nullopt; }

std::optional<QString> ConsoleDialogs::openFile(QWidget*, const QString&, const QString&) { return std::nullopt; }

bool ConsoleDialogs::choosePrinter(QWidget*, QPrinter&, const QString&) { return false; }
