#pragma once
// The design's own rectangle on its page picture, as fractions of the page,
// written and read as the JSON object {"x", "y", "width", "height"}: in mark
// files and beside the page picture in its cache. Read strictly: every key
// present, a number, the rectangle inside the page and not empty.

#include <QJsonObject>
#include <QRectF>
#include <QString>

#include <optional>

QJsonObject designRectObject(const QRectF& rect);

// The rectangle of the object; nothing when a value is missing, not a
// number, or the rectangle is empty or reaches past the page: then
// *failedKey names the key (below `key`) and *why says what is wrong.
std::optional<QRectF> designRectFromObject(const QJsonObject& object, const QString& key, QString* failedKey,
                                           QString* why);
