#pragma once
// The packing list's columns at hand while a template is edited: 标签内容
// and 条码 list them, and a click on one puts "{列名}" into the text or the
// barcode data at its cursor, so that a field is named exactly as the list
// heads its column.

#include <QString>
#include <QStringList>

#include <functional>

class QListWidget;
class QWidget;

namespace lk {
class DialogWindow;
class PackingList;
}  // namespace lk

// The columns a template can name, in the list's order: null for no list.
QStringList templateColumns(const lk::PackingList* list);

// Fills the list box `listId` with the columns, shown on one line each; with
// none the list is hidden and the label `emptyId` says why.
void showTemplateColumns(lk::DialogWindow& dialog, int listId, int emptyId, const QStringList& columns);

// "{column}" put into a one-line or several-line text field at its cursor
// (over its selection), which keeps the focus.
void insertColumnField(QWidget* field, const QString& column);

// Calls `chosen` with the row of a list box's entry clicked, or of its
// current entry when Return, Enter or Space is pressed in it. The list keeps
// no selection, so that the same column chosen again counts again.
void onColumnChosen(QListWidget* list, std::function<void(int row)> chosen);
