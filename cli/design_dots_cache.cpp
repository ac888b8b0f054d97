#include "design_dots_cache.h"

#include "interruption.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <elf.h>
#include <link.h>
#include <unistd.h>
#include <vector>

namespace {

// The entry format: its magic and version; a new version when anything of
// the entry or of the dots it holds changes meaning (3: the checksum is
// XXH64's low half, no longer CRC-32).
constexpr char kMagic[8] = {'L', 'K', 'D', 'O', 'T', 'S', '\r', '\n'};
constexpr quint32 kFormat = 3;
constexpr qsizetype kKeyBytes = 32;
// magic, format, key, width, height, bytes a dot, checksum, dots' bytes
constexpr qsizetype kHeaderBytes = 8 + 4 + kKeyBytes + 4 + 4 + 4 + 4 + 8;
// After the dots, the stored graphic kept with them: its width, height and
// data's bytes, then its bits and its data (all zero: none kept).
constexpr qsizetype kGraphicHeaderBytes = 4 + 4 + 8;
// No label printer's label comes near this many dots a side.
constexpr int kMaxSide = 1 << 15;
// A hidden file a killed run left is removed once it is this old.
constexpr qint64 kStaleSeconds = 3600;

const QRegularExpression& entryName() {
    static const QRegularExpression re(QStringLiteral("^design-[0-9a-f]{64}\\.dots$"));
    return re;
}
const QRegularExpression& hiddenName() {
    static const QRegularExpression re(QStringLiteral("^\\.design-[0-9a-f]{64}\\.[0-9]+\\.tmp$"));
    return re;
}

// The GNU build-id note of a loaded object, if it has one.
QByteArray buildIdOf(const dl_phdr_info* info) {
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_NOTE) continue;
        const auto* at = reinterpret_cast<const char*>(info->dlpi_addr + ph.p_vaddr);
        const char* const end = at + ph.p_memsz;
        while (at + sizeof(ElfW(Nhdr)) <= end) {
            ElfW(Nhdr) note;
            std::memcpy(&note, at, sizeof note);
            const char* name = at + sizeof note;
            const char* desc = name + ((note.n_namesz + 3) & ~3u);
            const char* next = desc + ((note.n_descsz + 3) & ~3u);
            if (next > end) break;
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0)
                return QByteArray(desc, static_cast<qsizetype>(note.n_descsz));
            at = next;
        }
    }
    return {};
}

// The identity of this build and of the Qt libraries that draw: the
// program's build-id and theirs. Empty when the program has none.
QByteArray buildIdentity() {
    struct Found {
        QByteArray program;
        QByteArray libraries;
        bool first = true;
    } found;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& f = *static_cast<Found*>(data);
            if (f.first) {
                f.first = false;  // the program itself comes first
                f.program = buildIdOf(info);
                return 0;
            }
            const QByteArray name = QFileInfo(QFile::decodeName(info->dlpi_name)).fileName().toUtf8();
            if (name.startsWith("libQt6Core.") || name.startsWith("libQt6Gui."))
                f.libraries += name + ':' + buildIdOf(info).toHex() + ';';
            return 0;
        },
        &found);
    if (found.program.isEmpty()) return {};
    return found.program.toHex() + ';' + found.libraries;
}

void putU32(char* at, quint32 v) { qToLittleEndian(v, at); }
void putU64(char* at, quint64 v) { qToLittleEndian(v, at); }
quint32 getU32(const char* at) { return qFromLittleEndian<quint32>(at); }
quint64 getU64(const char* at) { return qFromLittleEndian<quint64>(at); }

// XXH64 (Yann Collet's 64-bit hash, as its format description gives it):
// megabytes of dots are checked at several bytes a cycle, where CRC-32 took
// most of the time a run from kept dots spends on the entry. The checksum
// finds a damaged or cut entry; the key, not the checksum, says whose it is.
constexpr quint64 kPrime1 = 0x9E3779B185EBCA87ull, kPrime2 = 0xC2B2AE3D27D4EB4Full, kPrime3 = 0x165667B19E3779F9ull,
                  kPrime4 = 0x85EBCA77C2B2AE63ull, kPrime5 = 0x27D4EB2F165667C5ull;

constexpr quint64 rotl(quint64 v, int by) { return (v << by) | (v >> (64 - by)); }
constexpr quint64 round64(quint64 acc, quint64 input) { return rotl(acc + input * kPrime2, 31) * kPrime1; }
constexpr quint64 merge64(quint64 acc, quint64 v) { return (acc ^ round64(0, v)) * kPrime1 + kPrime4; }

quint64 xxh64(QByteArrayView bytes, quint64 seed) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const auto* const end = p + bytes.size();
    quint64 h;
    if (bytes.size() >= 32) {
        quint64 v1 = seed + kPrime1 + kPrime2, v2 = seed + kPrime2, v3 = seed, v4 = seed - kPrime1;
        for (; end - p >= 32; p += 32) {
            v1 = round64(v1, qFromLittleEndian<quint64>(p));
            v2 = round64(v2, qFromLittleEndian<quint64>(p + 8));
            v3 = round64(v3, qFromLittleEndian<quint64>(p + 16));
            v4 = round64(v4, qFromLittleEndian<quint64>(p + 24));
        }
        h = rotl(v1, 1) + rotl(v2, 7) + rotl(v3, 12) + rotl(v4, 18);
        h = merge64(merge64(merge64(merge64(h, v1), v2), v3), v4);
    } else {
        h = seed + kPrime5;
    }
    h += static_cast<quint64>(bytes.size());
    for (; end - p >= 8; p += 8) h = rotl(h ^ round64(0, qFromLittleEndian<quint64>(p)), 27) * kPrime1 + kPrime4;
    if (end - p >= 4) {
        h = rotl(h ^ (quint64(qFromLittleEndian<quint32>(p)) * kPrime1), 23) * kPrime2 + kPrime3;
        p += 4;
    }
    for (; p < end; ++p) h = rotl(h ^ (*p * kPrime5), 11) * kPrime1;
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    return h ^ (h >> 32);
}

// The checksum of the dots and what follows them.
quint32 checksum(const QByteArray& dots, const QByteArray& graphic) {
    return static_cast<quint32>(xxh64(graphic, xxh64(dots, 0)));
}

// The stored graphic kept with the dots, as the entry holds it.
QByteArray graphicSection(const ZplDesignDots& dots) {
    const lk::ZplBitmap& g = dots.graphic;
    const bool kept = !g.isEmpty() && !dots.graphicData.isEmpty() && g.rowBytes == (g.width + 7) / 8 &&
                      g.bits.size() == g.bytes();
    QByteArray out(kGraphicHeaderBytes, '\0');
    if (!kept) return out;
    putU32(out.data(), static_cast<quint32>(g.width));
    putU32(out.data() + 4, static_cast<quint32>(g.height));
    putU64(out.data() + 8, static_cast<quint64>(dots.graphicData.size()));
    return out + g.bits + dots.graphicData;
}

// Reads the graphic section into `dots`; false when it is not whole.
bool readGraphicSection(const QByteArray& section, ZplDesignDots& dots) {
    if (section.size() < kGraphicHeaderBytes) return false;
    const quint32 width = getU32(section.constData()), height = getU32(section.constData() + 4);
    const quint64 dataBytes = getU64(section.constData() + 8);
    if (width == 0 && height == 0 && dataBytes == 0) return section.size() == kGraphicHeaderBytes;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || dataBytes == 0) return false;
    const qint64 bitsBytes = qint64((width + 7) / 8) * height;
    if (static_cast<quint64>(section.size() - kGraphicHeaderBytes - bitsBytes) != dataBytes) return false;
    dots.graphic.width = static_cast<int>(width);
    dots.graphic.height = static_cast<int>(height);
    dots.graphic.rowBytes = static_cast<int>((width + 7) / 8);
    dots.graphic.bits = section.mid(kGraphicHeaderBytes, bitsBytes);
    dots.graphicData = section.mid(kGraphicHeaderBytes + bitsBytes);
    return true;
}

}  // namespace

QString DesignDotsCache::userFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/design-dots");
}

DesignDotsCache::DesignDotsCache(QString folder) : folder_(std::move(folder)), build_(buildIdentity()) {}

QByteArray DesignDotsCache::key(QByteArrayView kind, QByteArrayView design, QByteArrayView placement) const {
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    const auto part = [&hash](QByteArrayView bytes) {
        // Each part with its length, so that no two lists of parts hash alike.
        char size[8];
        putU64(size, static_cast<quint64>(bytes.size()));
        hash.addData(QByteArrayView(size, 8));
        hash.addData(bytes);
    };
    part(QByteArrayView(kMagic, 8));
    part(QByteArray::number(kFormat));
    part(build_);
    part(qVersion());
    part(kind);
    part(design);
    part(placement);
    return hash.result();
}

QString DesignDotsCache::entryPath(const QByteArray& key) const {
    return folder_ + QStringLiteral("/design-") + QString::fromLatin1(key.toHex()) + QStringLiteral(".dots");
}

std::optional<ZplDesignDots> DesignDotsCache::find(const QByteArray& key, QSize labelDots) const {
    if (!usable() || key.size() != kKeyBytes || labelDots.isEmpty()) return std::nullopt;
    // Only a regular file is opened: a pipe in its place would block the run.
    if (!QFileInfo(entryPath(key)).isFile()) return std::nullopt;
    QFile file(entryPath(key));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    char header[kHeaderBytes];
    if (file.read(header, kHeaderBytes) != kHeaderBytes) return std::nullopt;
    const char* at = header;
    if (std::memcmp(at, kMagic, 8) != 0 || getU32(at + 8) != kFormat) return std::nullopt;
    at += 12;
    if (QByteArrayView(at, kKeyBytes) != QByteArrayView(key)) return std::nullopt;
    at += kKeyBytes;
    const quint32 width = getU32(at), height = getU32(at + 4), perDot = getU32(at + 8), sum = getU32(at + 12);
    const quint64 bytes = getU64(at + 16);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || (perDot != 1 && perDot != 3))
        return std::nullopt;
    ZplDesignDots dots;
    dots.size = QSize(static_cast<int>(width), static_cast<int>(height));
    dots.grey = perDot == 1;
    // The graphic after the dots is at most the label's bits and twice
    // that in data (its hex form), with its own header.
    const qint64 graphicMost = kGraphicHeaderBytes + 3 * (qint64(width + 7) / 8 * height) + 64;
    if (dots.size != labelDots || bytes != static_cast<quint64>(dots.expectedBytes()) ||
        file.size() < kHeaderBytes + static_cast<qint64>(bytes) + kGraphicHeaderBytes ||
        file.size() > kHeaderBytes + static_cast<qint64>(bytes) + graphicMost)
        return std::nullopt;
    dots.pixels = QByteArray(static_cast<qsizetype>(bytes), Qt::Uninitialized);
    if (file.read(dots.pixels.data(), dots.pixels.size()) != dots.pixels.size()) return std::nullopt;
    const QByteArray graphic = file.readAll();
    if (checksum(dots.pixels, graphic) != sum || !readGraphicSection(graphic, dots)) return std::nullopt;
    // The oldest entries go first: a used one is new again.
    file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    return dots;
}

void DesignDotsCache::keep(const QByteArray& key, const ZplDesignDots& dots) const {
    if (!usable() || key.size() != kKeyBytes || !dots.isValid()) return;
    if (!QDir().mkpath(folder_)) return;
    const QString target = entryPath(key);
    const QString hidden = folder_ + QStringLiteral("/.design-") + QString::fromLatin1(key.toHex()) +
                           QLatin1Char('.') + QString::number(::getpid()) + QStringLiteral(".tmp");
    const std::string hiddenPath = QFile::encodeName(hidden).toStdString();
    // An interruption while it is written takes the hidden file with it.
    interruption::removeOnInterrupt(hiddenPath);
    bool written = false;
    {
        QFile file(hidden);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            char header[kHeaderBytes];
            std::memcpy(header, kMagic, 8);
            putU32(header + 8, kFormat);
            std::memcpy(header + 12, key.constData(), kKeyBytes);
            char* at = header + 12 + kKeyBytes;
            putU32(at, static_cast<quint32>(dots.size.width()));
            putU32(at + 4, static_cast<quint32>(dots.size.height()));
            putU32(at + 8, static_cast<quint32>(dots.bytesPerDot()));
            const QByteArray graphic = graphicSection(dots);
            putU32(at + 12, checksum(dots.pixels, graphic));
            putU64(at + 16, static_cast<quint64>(dots.pixels.size()));
            written = file.write(header, kHeaderBytes) == kHeaderBytes &&
                      file.write(dots.pixels) == dots.pixels.size() && file.write(graphic) == graphic.size() &&
                      file.flush();
            file.close();
            written = written && file.error() == QFileDevice::NoError;
        }
    }
    const QByteArray targetPath = QFile::encodeName(target);
    if (!written || std::rename(hiddenPath.c_str(), targetPath.constData()) != 0) QFile::remove(hidden);
    interruption::keepOnInterrupt(hiddenPath);
    prune();
}

void DesignDotsCache::prune() const {
    QDir dir(folder_);
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Time);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int entries = 0;
    qint64 bytes = 0;
    // Newest first: the newest entries are kept, as many as fit.
    for (const QFileInfo& f : files) {
        if (hiddenName().match(f.fileName()).hasMatch()) {
            if (f.lastModified().secsTo(now) > kStaleSeconds) QFile::remove(f.filePath());
            continue;
        }
        if (!entryName().match(f.fileName()).hasMatch()) continue;
        ++entries;
        bytes += f.size();
        if (entries > 1 && (entries > kMaxEntries || bytes > kMaxBytes)) QFile::remove(f.filePath());
    }
}
