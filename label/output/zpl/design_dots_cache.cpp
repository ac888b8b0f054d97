#include "design_dots_cache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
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

// The file name of the entry of `key`.
QByteArray entryFileName(const QByteArray& key) { return "design-" + key.toHex() + ".dots"; }

// A descriptor closed when it goes.
struct Descriptor {
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    explicit operator bool() const { return fd >= 0; }
    const int fd;
};

}  // namespace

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
    return folder_ + QLatin1Char('/') + QFile::decodeName(entryFileName(key));
}

bool DesignDotsCache::fits(QSize labelDots) {
    // The dots are collected three bytes a dot, before they are found grey.
    return !labelDots.isEmpty() && kHeaderBytes + qint64(labelDots.width()) * labelDots.height() * 3 <= kMaxBytes;
}

void DesignDotsCache::passOver(const QString& what, const QString& why) const {
    if (passedOver_.isEmpty()) passedOver_ = QStringLiteral("没有使用设计点阵缓存“%1”：%2").arg(what, why);
}

int DesignDotsCache::openFolder() const {
    const QByteArray path = QFile::encodeName(folder_);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR) passOver(folder_, QStringLiteral("不是文件夹，或是符号链接"));
        return -1;
    }
    struct stat st {};
    QString why;
    if (::fstat(fd, &st) != 0) why = QStringLiteral("无法读取");
    else if (st.st_uid != ::geteuid()) why = QStringLiteral("文件夹不属于当前用户");
    else if (st.st_mode & (S_IWGRP | S_IWOTH)) why = QStringLiteral("其他用户可以写入这个文件夹");
    else if ((st.st_mode & 07777) != S_IRWXU && ::fchmod(fd, S_IRWXU) != 0) why = QStringLiteral("无法把权限改为 0700");
    if (!why.isEmpty()) {
        passOver(folder_, why);
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<ZplDesignDots> DesignDotsCache::find(const QByteArray& key, QSize labelDots) const {
    if (!usable() || key.size() != kKeyBytes || labelDots.isEmpty()) return std::nullopt;
    const Descriptor folder(openFolder());
    if (!folder) return std::nullopt;
    // Not through a link, and without waiting: a pipe in its place would
    // block the run.
    const int fd = ::openat(folder.fd, entryFileName(key).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP) passOver(entryPath(key), QStringLiteral("是符号链接"));
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    struct stat st {};
    QString why;
    if (::fstat(fd, &st) != 0) why = QStringLiteral("无法读取");
    else if (!S_ISREG(st.st_mode)) why = QStringLiteral("不是普通文件");
    else if (st.st_uid != ::geteuid()) why = QStringLiteral("文件不属于当前用户");
    else if (st.st_mode & (S_IWGRP | S_IWOTH)) why = QStringLiteral("其他用户可以写入这个文件");
    if (!why.isEmpty()) {
        passOver(entryPath(key), why);
        return std::nullopt;
    }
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
    if (dots.size != labelDots || bytes != static_cast<quint64>(dots.expectedBytes()) || file.size() > kMaxBytes ||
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
    const QByteArray graphic = graphicSection(dots);
    if (kHeaderBytes + dots.pixels.size() + graphic.size() > kMaxBytes) return;
    // The folder is made the user's alone; the folders above it as usual.
    const QFileInfo info(folder_);
    if (!QDir().mkpath(info.path())) return;
    if (::mkdir(QFile::encodeName(folder_).constData(), S_IRWXU) != 0 && errno != EEXIST) return;
    const Descriptor folder(openFolder());
    if (!folder) return;
    const QByteArray hidden = ".design-" + key.toHex() + '.' + QByteArray::number(::getpid()) + ".tmp";
    const std::string hiddenPath = QFile::encodeName(folder_).toStdString() + '/' + hidden.toStdString();
    // An interruption while it is written takes the hidden file with it.
    if (watch_) watch_(hiddenPath, true);
    bool written = false;
    const int fd = ::openat(folder.fd, hidden.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        QFile file;
        if (file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            char header[kHeaderBytes];
            std::memcpy(header, kMagic, 8);
            putU32(header + 8, kFormat);
            std::memcpy(header + 12, key.constData(), kKeyBytes);
            char* at = header + 12 + kKeyBytes;
            putU32(at, static_cast<quint32>(dots.size.width()));
            putU32(at + 4, static_cast<quint32>(dots.size.height()));
            putU32(at + 8, static_cast<quint32>(dots.bytesPerDot()));
            putU32(at + 12, checksum(dots.pixels, graphic));
            putU64(at + 16, static_cast<quint64>(dots.pixels.size()));
            written = file.write(header, kHeaderBytes) == kHeaderBytes &&
                      file.write(dots.pixels) == dots.pixels.size() && file.write(graphic) == graphic.size() &&
                      file.flush();
            file.close();
            written = written && file.error() == QFileDevice::NoError;
        } else {
            ::close(fd);
        }
        if (!written || ::renameat(folder.fd, hidden.constData(), folder.fd, entryFileName(key).constData()) != 0)
            ::unlinkat(folder.fd, hidden.constData(), 0);
    }
    if (watch_) watch_(hiddenPath, false);
    prune(folder.fd);
}

void DesignDotsCache::prune(int folder) const {
    struct File {
        QByteArray name;
        struct timespec modified;
        qint64 bytes;
    };
    std::vector<File> files;
    // The names are read from the folder checked, and each file is judged
    // and removed in it, never through a link.
    const int listed = ::dup(folder);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        if (listed >= 0) ::close(listed);
        return;
    }
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        struct stat st {};
        if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        files.push_back({name, st.st_mtim, qint64(st.st_size)});
    }
    ::closedir(dir);
    // Newest first: the newest entries are kept, as many as fit.
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) {
        if (a.modified.tv_sec != b.modified.tv_sec) return a.modified.tv_sec > b.modified.tv_sec;
        if (a.modified.tv_nsec != b.modified.tv_nsec) return a.modified.tv_nsec > b.modified.tv_nsec;
        return a.name < b.name;
    });
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    int entries = 0;
    qint64 bytes = 0;
    for (const File& f : files) {
        const QString name = QFile::decodeName(f.name);
        if (hiddenName().match(name).hasMatch()) {
            if (now - f.modified.tv_sec > kStaleSeconds) ::unlinkat(folder, f.name.constData(), 0);
            continue;
        }
        if (!entryName().match(name).hasMatch()) continue;
        ++entries;
        bytes += f.bytes;
        if (entries > kMaxEntries || bytes > kMaxBytes) ::unlinkat(folder, f.name.constData(), 0);
    }
}
