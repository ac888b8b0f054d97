/*
 * Finds the first key repeated within one JSON object by scanning the raw bytes once, not by
 * parsing them into a tree. A stack of frames mirrors the open objects and arrays. Each object
 * frame collects the keys it has seen, and each array frame counts its elements, so the path of
 * any member can be built on demand. Every string is consumed whole by readString, so braces,
 * commas or quotes inside strings never move the scan. The input is assumed to be JSON that
 * already parses.
 */
#include "json_keys.h"

#include <QSet>

#include <cstring>
#include <vector>

namespace lk {

namespace {

// The value of one hexadecimal digit in either case; -1 for any other byte.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The string starting at the quote at `i`, decoded when `decode` asks;
// `i` ends past its closing quote.
QString readString(const QByteArray& json, qsizetype& i, bool decode) {
    QString out;
    qsizetype run = ++i;  // the first byte after the quote
    const qsizetype n = json.size();
    // Appends the bytes from run to end as UTF-8, and only when decoding, so a value string that
    // is only skipped builds nothing.
    auto flush = [&](qsizetype end) {
        if (decode && end > run) out += QString::fromUtf8(json.constData() + run, end - run);
    };
    const char* const data = json.constData();
    while (i < n) {
        // The run up to the next quote or escape, found a block at a time: a
        // mark's design is a megabyte of one string.
        const auto* quote = static_cast<const char*>(std::memchr(data + i, '"', static_cast<std::size_t>(n - i)));
        const qsizetype end = quote ? quote - data : n;
        const auto* escape = static_cast<const char*>(std::memchr(data + i, '\\', static_cast<std::size_t>(end - i)));
        if (!escape) {
            i = end;
            break;
        }
        i = escape - data;
        flush(i);
        // e is the byte after the backslash, or '\0' when the backslash ends the text; i then
        // steps past both.
        const char e = i + 1 < n ? json[i + 1] : '\0';
        i += 2;
        if (e == 'u') {
            int code = 0;
            for (int k = 0; k < 4 && i < n; ++k, ++i) code = code * 16 + std::max(0, hexValue(json[i]));
            if (decode) out += QChar(static_cast<char16_t>(code));
        } else if (decode) {
            switch (e) {
                case 'b': out += QChar(u'\b'); break;
                case 'f': out += QChar(u'\f'); break;
                case 'n': out += QChar(u'\n'); break;
                case 'r': out += QChar(u'\r'); break;
                case 't': out += QChar(u'\t'); break;
                default: out += QLatin1Char(e); break;  // " \ /
            }
        }
        // The next plain run starts right after the escape.
        run = i;
    }
    flush(i);
    ++i;  // the closing quote
    return out;
}

// One open object or array. path is its own path, keys holds an object's keys so far, and key or
// index says which member a nested value belongs to.
struct Frame {
    bool object = false;
    QString path;
    QSet<QString> keys;
    QString key;    // the object's last key
    int index = 0;  // the array's element
};

// Path of the member being read: with path "elements" and index 2 it is "elements[2]"; with path
// "elements[2]" and key "x" it is "elements[2].x"; at the top level, key "design" gives "design".
QString childPath(const Frame& f) {
    if (f.object) return f.path.isEmpty() ? f.key : f.path + QLatin1Char('.') + f.key;
    return f.path + QLatin1Char('[') + QString::number(f.index) + QLatin1Char(']');
}

}  // namespace

std::optional<QString> firstDuplicateKey(const QByteArray& json) {
    std::vector<Frame> stack;
    bool expectKey = false;
    const qsizetype n = json.size();
    for (qsizetype i = 0; i < n;) {
        const char c = json[i];
        switch (c) {
            case '{':
            case '[': {
                Frame f;
                f.object = c == '{';
                // The frame's path is taken when it opens, from the parent's current key (set
                // before the ':') or element index (counted by commas).
                f.path = stack.empty() ? QString() : childPath(stack.back());
                stack.push_back(std::move(f));
                expectKey = c == '{';
                ++i;
                break;
            }
            case '}':
            case ']':
                if (!stack.empty()) stack.pop_back();
                expectKey = false;
                ++i;
                break;
            case ',':
                if (!stack.empty()) {
                    if (stack.back().object) expectKey = true;
                    else ++stack.back().index;
                }
                ++i;
                break;
            case ':':
                expectKey = false;
                ++i;
                break;
            case '"': {
                // A string is a key only right after '{' or a ',' inside an object; a value after
                // ':' clears expectKey, so it is skipped undecoded.
                const bool key = expectKey && !stack.empty() && stack.back().object;
                const QString text = readString(json, i, key);
                if (key) {
                    Frame& f = stack.back();
                    f.key = text;
                    if (f.keys.contains(text)) return childPath(f);
                    f.keys.insert(text);
                }
                break;
            }
            default: ++i; break;  // white space, numbers, true, false, null
        }
    }
    return std::nullopt;
}

}  // namespace lk
