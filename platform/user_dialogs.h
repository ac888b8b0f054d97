#pragma once
// Every dialog that waits for a person goes through this interface, so that a
// test can answer it. The default answers with Qt's dialogs.

#include <QColor>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QFileDialog;
class QPrinter;
class QWidget;

namespace lk {

// SaveDiscardCancel: the question before unsaved work is dropped, with the
// buttons 保存, 不保存 and 取消.
enum class MessageButtons { Ok, YesNo, SaveDiscardCancel };
enum class MessageAnswer { Ok, Yes, No, Save, Discard, Cancel };

// The answer a message box gives when nobody can answer it: Ok, No, or
// Cancel for the save question (nothing is saved and nothing is dropped).
MessageAnswer unansweredMessage(MessageButtons buttons);

class UserDialogs {
public:
    virtual ~UserDialogs() = default;
    virtual MessageAnswer messageBox(QWidget* owner, const QString& text, const QString& caption,
                                     MessageButtons buttons) = 0;
    // The colour chosen, or nothing when the person cancelled.
    virtual std::optional<QColor> chooseColor(QWidget* owner, QColor initial) = 0;
    // The full path of the chosen file, or nothing when the person cancelled.
    // The filter is "label|patterns||" with patterns separated by ';'. The
    // dialog opens in startFolder (see fileDialogFolder).
    virtual std::optional<QString> openFile(QWidget* owner, const QString& filter, const QString& startFolder) = 0;
    // The full path of the file to save to, or nothing when the person
    // cancelled; `suggested` is the name the dialog starts with. A program
    // without a save dialog answers nothing.
    virtual std::optional<QString> saveFile(QWidget* owner, const QString& filter, const QString& suggested) {
        (void)owner, (void)filter, (void)suggested;
        return std::nullopt;
    }
    // The print dialog: printer choice and copies only. False when cancelled.
    // Its output to a PDF file proposes pdfFile (nothing set when empty);
    // the printer chosen stays the default one.
    virtual bool choosePrinter(QWidget* owner, QPrinter& printer, const QString& pdfFile) = 0;
    // A choice among items (a packing list's header cells): the index of
    // the one chosen in answer to `question`, or nothing when the person
    // cancelled. A program without windows answers nothing.
    virtual std::optional<int> chooseItem(QWidget* owner, const QString& question, const QStringList& items) {
        (void)owner, (void)question, (void)items;
        return std::nullopt;
    }
};

// The open dialog that openFile shows, set up but not yet shown: one entry of
// its file-type list per label of the filter, each label shown exactly as the
// filter writes it (Qt would repeat the patterns after it). Defined with Qt's
// dialogs, in the window's part of the platform (qt_dialogs.cpp).
// It opens in startFolder (the dialog's own choice when empty).
std::unique_ptr<QFileDialog> makeOpenFileDialog(QWidget* owner, const QString& filter,
                                                const QString& startFolder = QString());

// The dialogs in use; a test may install its own (nullptr restores the
// default). The default is Qt's dialogs once a window program has set them
// up (setDefaultUserDialogs); a program without windows answers on standard
// error until it installs its own.
UserDialogs& userDialogs();
void setUserDialogs(UserDialogs* dialogs);
void setDefaultUserDialogs(UserDialogs* dialogs);

// How showMainWindowMessage finds the owner of its message box, on the
// user-interface thread: set by the window part of the platform.
void setMainWindowLookup(QWidget* (*lookup)());

// The application's name, the default caption of message boxes.
QString applicationName();

// A message box; safe to call from any thread: a worker waits while the
// user-interface thread shows it.
MessageAnswer showMessage(QWidget* owner, const QString& text, MessageButtons buttons = MessageButtons::Ok,
                          const QString& caption = QString());

// A message box owned by the application's main window (unowned once that
// window has ended), captioned with the application's name. For workers.
MessageAnswer showMainWindowMessage(const QString& text, MessageButtons buttons = MessageButtons::Ok);

}  // namespace lk
