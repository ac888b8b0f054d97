#pragma once
// Encodings kept for the length of a run: the check before printing encodes
// every carton's symbols, and the print then draws them without encoding
// them again. A symbol is a bit a module, so a run of 100,000 cartons with
// two symbols each keeps a few tens of megabytes; past the budget the oldest
// half is let go and later cartons are encoded again, which gives the same
// symbols. Safe to use from several threads (the window's preview and its
// print worker).

#include "barcode_symbol.h"

#include <cstddef>

// The encoding of `data`, from the cache when it was encoded before.
BarcodeEncoding cachedBarcode(BarcodeSymbology symbology, const QString& data);

// What the cache may hold, in bytes.
constexpr std::size_t kBarcodeCacheBudget = std::size_t(96) << 20;
