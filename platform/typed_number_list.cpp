#include "typed_number_list.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

namespace lk {

namespace {

int digitsOf(int n) {
    int digits = 1;
    for (; n >= 10; n /= 10) ++digits;
    return digits;
}

}  // namespace

std::optional<int> typedListNumber(const QString& text, int minimum, int maximum) {
    if (text.isEmpty() || text.size() > digitsOf(maximum)) return std::nullopt;
    long long value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value < minimum || value > maximum) return std::nullopt;
    return static_cast<int>(value);
}

TypedNumberList::TypedNumberList(QComboBox& list, int minimum, int maximum, std::function<void()> taken)
    : QObject(&list), list_(list), minimum_(minimum), maximum_(maximum), taken_(std::move(taken)) {
    list_.setEditable(true);
    // Typed text never becomes an entry, and no completion runs ahead of
    // the typing: the entries stay as they are.
    list_.setInsertPolicy(QComboBox::NoInsert);
    list_.setCompleter(nullptr);
    // Only digits reach the field, no more than the largest number has.
    const QString pattern = QStringLiteral("[0-9]{0,%1}").arg(digitsOf(maximum));
    list_.lineEdit()->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), &list_));
    // The field's keys and focus come to the list first.
    list_.installEventFilter(this);
    list_.lineEdit()->installEventFilter(this);
    connect(list_.lineEdit(), &QLineEdit::textEdited, this, [this] { typed_ = true; });
    selectionSet();
}

void TypedNumberList::selectionSet() {
    value_ = list_.currentIndex() >= 0 ? list_.itemText(list_.currentIndex()) : QString();
    typed_ = false;
}

void TypedNumberList::show(const QString& text) {
    const std::optional<int> number = typedListNumber(text, minimum_, maximum_);
    const QString shown = number ? QString::number(*number) : text;
    const QSignalBlocker block(&list_);
    const int entry = list_.findText(shown, Qt::MatchExactly);
    if (entry >= 0) {
        list_.setCurrentIndex(entry);
        list_.setEditText(shown);
        value_ = shown;
        return;
    }
    if (!number) {
        list_.setEditText(value_);
        return;
    }
    // A number beyond the entries: the last entry stays selected behind it,
    // so the wheel steps back into the entries from there.
    if (list_.currentIndex() != list_.count() - 1) list_.setCurrentIndex(list_.count() - 1);
    list_.setEditText(shown);
    value_ = shown;
}

void TypedNumberList::take() {
    typed_ = false;
    const QString before = value_;
    show(list_.currentText());
    // A text that is not taken leaves the last value in the field.
    if (list_.currentText() != value_) {
        const QSignalBlocker block(&list_);
        list_.setEditText(value_);
    }
    if (value_ != before && taken_) taken_();
}

bool TypedNumberList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A key that writes or deletes is typing, also one the field refuses.
        if ((!key->text().isEmpty() && key->text().at(0).isPrint()) || key->key() == Qt::Key_Backspace ||
            key->key() == Qt::Key_Delete)
            typed_ = true;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const bool typed = typed_ || list_.currentText() != value_;
            take();
            // What was typed is taken, and that is all; with nothing typed
            // the key is the window's default command, as in any list.
            if (typed) return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == &list_) {
        take();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace lk
