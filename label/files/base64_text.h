#pragma once
// Base64 text in a mark file (its design and its pictures) read back to the
// bytes it stands for.

#include <QByteArray>
#include <QStringView>

#include <optional>

// The bytes of `text`, exactly as QByteArray::fromBase64Encoding reads its
// Latin-1 form with AbortOnBase64DecodingErrors; none where that refuses it.
// Text as base64 encoders write it (padded to whole groups of four) is
// decoded here at a few instructions a byte, a megabyte design of a mark in
// a millisecond; anything else is left to Qt's reading.
std::optional<QByteArray> decodeBase64(QStringView text);
