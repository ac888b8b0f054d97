#include "saved_settings.h"

#include "carton_range.h"
#include "preview_area.h"
#include "print_job_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryFile>
#include <QVariant>

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

// The keys of the file, grouped as a person reading it would look for them.
namespace key {
const QString kRemember = QStringLiteral("Remember");
const QString kPrefix = QStringLiteral("Number/Prefix");
const QString kMinDigits = QStringLiteral("Number/MinDigits");
const QString kSuffix = QStringLiteral("Number/Suffix");
const QString kWithTotal = QStringLiteral("Number/WithTotal");
const QString kTotal = QStringLiteral("Number/Total");
const QString kFirst = QStringLiteral("Number/First");
const QString kLast = QStringLiteral("Number/Last");
const QString kLeft = QStringLiteral("Number/Left");
const QString kTop = QStringLiteral("Number/Top");
const QString kFace = QStringLiteral("Font/Face");
const QString kSize = QStringLiteral("Font/Size");
const QString kColor = QStringLiteral("Font/Color");
const QString kDirection = QStringLiteral("Font/Direction");
const QString kLabelsPerSheet = QStringLiteral("Print/LabelsPerSheet");
const QString kOffsetX = QStringLiteral("Print/OffsetXmm");
const QString kOffsetY = QStringLiteral("Print/OffsetYmm");
const QString kImportFolder = QStringLiteral("Folders/Import");
const QString kPdfFolder = QStringLiteral("Folders/Pdf");
}  // namespace key


// Values are read as text: what another run wrote comes back as text, what
// this run wrote as the value it was. Anything else (a list, a byte array, a
// serialised object) is not a value this module wrote.
std::optional<QString> textValue(const QSettings& s, const QString& k) {
    const QVariant v = s.value(k);
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return v.toString();
    default:
        return std::nullopt;
    }
}

std::optional<int> intValue(const QSettings& s, const QString& k, int low, int high) {
    const std::optional<QString> t = textValue(s, k);
    if (!t) return std::nullopt;
    bool ok = false;
    const int n = t->trimmed().toInt(&ok);
    if (!ok || n < low || n > high) return std::nullopt;
    return n;
}

std::optional<bool> boolValue(const QSettings& s, const QString& k) {
    const std::optional<QString> t = textValue(s, k);
    if (t == QStringLiteral("true")) return true;
    if (t == QStringLiteral("false")) return false;
    return std::nullopt;
}

// Millimetres within the dialog's range, in its steps of 0.1.
std::optional<double> offsetValue(const QSettings& s, const QString& k) {
    const std::optional<QString> t = textValue(s, k);
    if (!t) return std::nullopt;
    bool ok = false;
    const double mm = t->toDouble(&ok);
    if (!ok || !std::isfinite(mm) || mm < -kOffsetLimitMm || mm > kOffsetLimitMm) return std::nullopt;
    return std::round(mm * 10) / 10;
}

std::optional<QString> affixValue(const QSettings& s, const QString& k) {
    const std::optional<QString> t = textValue(s, k);
    if (!t || !isAcceptableNumberAffix(*t)) return std::nullopt;
    return t;
}

// "#rrggbb".
std::optional<lk::ColorRef> colorValue(const QSettings& s, const QString& k) {
    const std::optional<QString> t = textValue(s, k);
    return t ? lk::colorFromText(*t) : std::nullopt;
}

// An absolute folder path; whether it still exists is for the user of it.
std::optional<QString> folderValue(const QSettings& s, const QString& k) {
    const std::optional<QString> t = textValue(s, k);
    if (!t || t->isEmpty() || !QDir::isAbsolutePath(*t)) return std::nullopt;
    return QDir::cleanPath(*t);
}

template <class T>
void take(T& into, const std::optional<T>& value) {
    if (value) into = *value;
}

// A settings file is a few hundred bytes; anything far larger is not one.
constexpr qint64 kMaxFileSize = 64 * 1024;

// Qt keeps every settings file it has read in a cache of the process, and
// reads the file again only when its size or time has changed; it reports a
// fault of the file only to the settings object that reads it first, and it
// keeps the values of a write that failed as if they had been written. So
// this module never lets Qt hold the file under its own name: it reads a copy
// under a name Qt has not seen, and writes under such a name and then moves
// the finished file into place.

// Writes the file through `fill`, which starts from an empty set of
// settings. The new file is complete before it replaces the old one in a
// single step, so a write that fails leaves the earlier file as it was.
bool writeWith(const QString& file, const std::function<void(QSettings&)>& fill) {
    const QFileInfo info(file);
    if (!QDir().mkpath(info.absolutePath())) return false;
    if ((info.exists() || info.isSymLink()) && !info.isFile()) return false;
    // A settings file linked from elsewhere is replaced where it lives.
    const QString path = info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();

    QTemporaryFile draft(path + QStringLiteral(".XXXXXX"));
    if (!draft.open()) return false;
    draft.close();
    {
        QSettings s(draft.fileName(), QSettings::NativeFormat);
        fill(s);
        s.sync();
        if (s.status() != QSettings::NoError) return false;
    }
    // The draft removes itself when the move did not happen.
    return std::rename(QFile::encodeName(draft.fileName()).constData(), QFile::encodeName(path).constData()) == 0;
}

}  // namespace

SavedSettingsStatus readSavedSettings(const QString& path, SavedSettings& settings) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return SavedSettingsStatus::NotFound;
    QFile file(path);
    if (!info.isFile() || info.size() > kMaxFileSize || !file.open(QIODevice::ReadOnly))
        return SavedSettingsStatus::Unreadable;
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaxFileSize) return SavedSettingsStatus::Unreadable;

    QTemporaryFile copy;
    if (!copy.open() || copy.write(bytes) != bytes.size() || !copy.flush()) return SavedSettingsStatus::Unreadable;
    copy.close();
    const QSettings s(copy.fileName(), QSettings::NativeFormat);
    if (s.status() != QSettings::NoError) return SavedSettingsStatus::Unreadable;
    const std::optional<bool> remember = boolValue(s, key::kRemember);
    if (!remember) return SavedSettingsStatus::Unreadable;

    SavedSettings r = settings;
    r.remember = *remember;
    take(r.format.prefix, affixValue(s, key::kPrefix));
    take(r.format.minDigits, intValue(s, key::kMinDigits, 1, kMinDigitsMax));
    take(r.format.suffix, affixValue(s, key::kSuffix));
    take(r.format.withTotal, boolValue(s, key::kWithTotal));
    take(r.format.total, intValue(s, key::kTotal, 0, kNumberTotalMax));
    take(r.offsetXmm, offsetValue(s, key::kOffsetX));
    take(r.offsetYmm, offsetValue(s, key::kOffsetY));

    const std::optional<QString> face = textValue(s, key::kFace);
    if (face && isAcceptableFaceName(*face)) r.fontFace = *face;
    const std::optional<int> size = intValue(s, key::kSize, 10, 300);
    if (size && *size % 2 == 0) r.fontSize = *size;
    take(r.fontColor, colorValue(s, key::kColor));
    take(r.textDirection, intValue(s, key::kDirection, 0, 1));

    // Files of earlier versions hold 1 to 1000; a typed range goes further.
    take(r.firstNumber, intValue(s, key::kFirst, 1, lk::kLargestCartonNumber));
    take(r.lastNumber, intValue(s, key::kLast, 1, lk::kLargestCartonNumber));
    take(r.labelsPerSheet, intValue(s, key::kLabelsPerSheet, 1, 2));
    take(r.numberLeft, intValue(s, key::kLeft, 0, kPreviewWidth - 1));
    take(r.numberTop, intValue(s, key::kTop, 0, kPreviewHeight - 1));
    take(r.importFolder, folderValue(s, key::kImportFolder));
    take(r.pdfFolder, folderValue(s, key::kPdfFolder));

    settings = r;
    return SavedSettingsStatus::Found;
}

bool writeSavedSettings(const QString& path, const SavedSettings& v) {
    return writeWith(path, [&](QSettings& s) {
        s.setValue(key::kRemember, v.remember);
        s.setValue(key::kPrefix, v.format.prefix);
        s.setValue(key::kMinDigits, v.format.minDigits);
        s.setValue(key::kSuffix, v.format.suffix);
        s.setValue(key::kWithTotal, v.format.withTotal);
        s.setValue(key::kTotal, v.format.total);
        s.setValue(key::kFirst, v.firstNumber);
        s.setValue(key::kLast, v.lastNumber);
        s.setValue(key::kLeft, v.numberLeft);
        s.setValue(key::kTop, v.numberTop);
        s.setValue(key::kFace, v.fontFace);
        s.setValue(key::kSize, v.fontSize);
        s.setValue(key::kColor, lk::colorText(v.fontColor));
        s.setValue(key::kDirection, v.textDirection);
        s.setValue(key::kLabelsPerSheet, v.labelsPerSheet);
        // One decimal, as the dialog shows them.
        s.setValue(key::kOffsetX, QString::number(v.offsetXmm, 'f', 1));
        s.setValue(key::kOffsetY, QString::number(v.offsetYmm, 'f', 1));
        // Only folders there were: a file without them reads as before.
        if (!v.importFolder.isEmpty()) s.setValue(key::kImportFolder, v.importFolder);
        if (!v.pdfFolder.isEmpty()) s.setValue(key::kPdfFolder, v.pdfFolder);
    });
}

bool clearSavedSettings(const QString& path) {
    return writeWith(path, [](QSettings& s) { s.setValue(key::kRemember, false); });
}

QString unreadableSettingsMessage(const QString& path) {
    return QStringLiteral("保存的设置无法读取（设置文件已损坏或无法访问），本次启动使用默认设置。\n设置文件：%1")
        .arg(QDir::toNativeSeparators(path));
}

QString unwritableSettingsMessage(const QString& path) {
    return QStringLiteral("无法保存设置，之前保存的设置保持不变。\n设置文件：%1")
        .arg(QDir::toNativeSeparators(path));
}
