/*
 * Helpers that let a template dialog offer the packing list's columns. templateColumns picks the
 * usable names, showTemplateColumns lists them (or shows the empty label instead), and
 * onColumnChosen reports the chosen row by click or key. The caller maps that row back into the
 * same column list and passes the name to insertColumnField, which puts "{name}" into the focused
 * text field. Rows match because the entries are added in the columns' order.
 */
#include "column_fields.h"

#include "dialog_window.h"
#include "packing_list.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

namespace {

// The keys that choose a list's current entry, as a click chooses one.
class ChoosingKeys final : public QObject {
public:
    // The filter is a child of the list, so it is deleted along with it.
    ChoosingKeys(QListWidget* list, std::function<void(int)> chosen) : QObject(list), chosen_(std::move(chosen)) {}

protected:
    // Only Return, Enter or Space on a list with a current row is consumed; returning true keeps
    // the list from handling these keys itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space) return false;
        const int row = static_cast<QListWidget*>(watched)->currentRow();
        if (row < 0) return false;
        chosen_(row);
        return true;
    }

private:
    std::function<void(int)> chosen_;
};

}  // namespace

QStringList templateColumns(const lk::PackingList* list) {
    QStringList out;
    if (!list) return out;
    // A name with a brace cannot be a template's field.
    for (const QString& name : list->fields())
        if (!name.contains(u'{') && !name.contains(u'}')) out << name;
    return out;
}

void showTemplateColumns(lk::DialogWindow& dialog, int listId, int emptyId, const QStringList& columns) {
    dialog.clearList(listId);
    // Each name is copied, so the marker changes leave the caller's list untouched.
    for (QString name : columns) {
        // A header cell of two lines is one entry.
        name.replace(QStringLiteral("\r\n"), QStringLiteral(" ↵ "));
        name.replace(QLatin1Char('\n'), QStringLiteral(" ↵ "));
        name.replace(QLatin1Char('\r'), QStringLiteral(" ↵ "));
        dialog.addListEntry(listId, name);
    }
    dialog.setListSelection(listId, -1);
    QWidget* list = dialog.control(listId);
    if (list) list->setVisible(!columns.isEmpty());
    if (auto* empty = qobject_cast<QLabel*>(dialog.control(emptyId))) {
        // Within the list's place, on as many lines as it takes.
        if (list) {
            // The label is inset 4 pixels on each side, and its height is whatever the wrapped
            // text needs at that width.
            const int width = list->width() - 8;
            empty->setWordWrap(true);
            empty->setGeometry(list->x() + 4, list->y() + 4, width, empty->heightForWidth(width));
        }
        empty->setVisible(columns.isEmpty());
    }
}

void insertColumnField(QWidget* field, const QString& column) {
    const QString text = QLatin1Char('{') + column + QLatin1Char('}');
    // A field that is neither kind gets nothing and keeps its focus state.
    if (auto* line = qobject_cast<QLineEdit*>(field)) line->insert(text);
    else if (auto* lines = qobject_cast<QPlainTextEdit*>(field)) lines->insertPlainText(text);
    else return;
    field->setFocus();
}

void onColumnChosen(QListWidget* list, std::function<void(int row)> chosen) {
    // Keys reach the callback through the filter and clicks through itemClicked; both pass the
    // list row.
    list->installEventFilter(new ChoosingKeys(list, chosen));
    QObject::connect(list, &QListWidget::itemClicked, list,
                     [list, chosen](QListWidgetItem* item) { chosen(list->row(item)); });
}
