#pragma once
// Keys given twice in one JSON object. JSON leaves such a key to the
// reader, and Qt's keeps the last silently: a file from a stranger could
// say one thing to one program and another to the next.

#include <QByteArray>
#include <QString>

#include <optional>

namespace lk {

// The first key given twice in one object of a JSON text that parses, by
// its path ("elements[2].x"; keys compared as decoded); nothing when there
// is none.
std::optional<QString> firstDuplicateKey(const QByteArray& json);

}  // namespace lk
