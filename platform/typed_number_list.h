#pragma once
// A drop-down list of numbers that also takes a number typed into its field.
// Qt's editable combo box takes typed text only when its validator calls it
// acceptable, and then only on Return or when the focus leaves; Return goes
// on to the window (its default command), and the field keeps whatever was
// left in it. This puts the list's value in one place: the text typed is
// taken on Return or when the focus leaves, as choosing an entry would be,
// when it is a number the list allows; otherwise the field shows the last
// value again. A Return that takes what was typed stays in the field; on a
// field where nothing was typed it goes on to the window, as before.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QComboBox;

namespace lk {

// The number a typed text stands for: digits 0-9 only, at most as many as
// `maximum` has, from minimum to maximum. Nothing for any other text (empty,
// spaces, signs, letters, full-width digits, too long, out of range).
std::optional<int> typedListNumber(const QString& text, int minimum, int maximum);

class TypedNumberList : public QObject {
    Q_OBJECT
public:
    // Makes the list editable. `taken` runs after a typed number has become
    // the list's value and differs from the one before. The list's owner
    // calls selectionSet() when an entry is chosen, before its handler runs.
    TypedNumberList(QComboBox& list, int minimum, int maximum, std::function<void()> taken);

    // The list's value: the selected entry's text, or the number typed.
    QString value() const { return value_; }
    // Shows `text`: the entry with this text is selected; a number the list
    // allows but holds no entry for is shown as typed. Anything else keeps
    // the value. Runs no handler.
    void show(const QString& text);
    // The list's selection was set from outside (an entry chosen, or set by
    // the program): that entry is the value.
    void selectionSet();
    // Takes what the field holds now (Return, or the focus leaving).
    void take();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QComboBox& list_;
    int minimum_;
    int maximum_;
    QString value_;
    bool typed_ = false;  // typed into since the last take
    std::function<void()> taken_;
};

}  // namespace lk
