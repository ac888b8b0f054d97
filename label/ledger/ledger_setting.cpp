#include "ledger_setting.h"

#include "ledger.h"
#include "untrusted_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>

namespace lk {

namespace {

const QString kMask = QStringLiteral("****");
// The file holds two short lines; anything far larger is not one.
constexpr qint64 kMaxSettingBytes = 16 * 1024;

QString refusal(const QString& path, const QString& why) {
    return QStringLiteral("共享账本的设置文件“%1”无法使用：%2（请在“更多设置”中重新设置共享账本）")
        .arg(QDir::toNativeSeparators(path), why);
}

}  // namespace

QString sharedLedgerRefusal(const QString& address) {
    if (!isSharedLedger(address)) return QStringLiteral("地址应以 postgresql:// 开头");
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid()) return QStringLiteral("地址无效（应为 postgresql://用户@主机:端口/数据库）");
    for (const QChar c : address)
        if (c.isSpace() || c.category() == QChar::Other_Control) return QStringLiteral("地址不能含有空格或控制字符");
    return {};
}

QString maskedLedgerAddress(const QString& address) {
    if (!isSharedLedger(address)) return address;
    QUrl url(address);
    if (!url.isValid()) return shownLedgerLocation(address);
    if (!url.password().isEmpty()) url.setPassword(kMask);
    QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("password"))) {
        query.removeAllQueryItems(QStringLiteral("password"));
        query.addQueryItem(QStringLiteral("password"), kMask);
        url.setQuery(query);
    }
    return url.toString();
}

QString unmaskedLedgerAddress(const QString& typed, const QString& stored) {
    const QString t = typed.trimmed();
    return t == maskedLedgerAddress(stored) ? stored : t;
}

LedgerSetting readLedgerSetting(const QString& path) {
    LedgerSetting out;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return out;
    QFile file(path);
    if (!info.isFile() || info.size() > kMaxSettingBytes || !file.open(QIODevice::ReadOnly)) {
        out.error = refusal(path, QStringLiteral("无法读取"));
        return out;
    }
    const QByteArray bytes = file.read(kMaxSettingBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaxSettingBytes) {
        out.error = refusal(path, QStringLiteral("无法读取"));
        return out;
    }
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes) {
        out.error = refusal(path, QStringLiteral("不是 UTF-8 文本"));
        return out;
    }
    int version = 0;
    QString shared;
    bool sharedSeen = false;
    int lineNumber = 0;
    for (const QString& raw : text.split(u'\n')) {
        ++lineNumber;
        const QString line = raw.endsWith(u'\r') ? raw.chopped(1) : raw;
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#')) continue;
        const qsizetype eq = line.indexOf(u'=');
        const QString key = eq < 0 ? line.trimmed() : line.left(eq).trimmed();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        const QString where = QStringLiteral("第 %1 行“%2”").arg(lineNumber).arg(shownText(key));
        if (eq < 0) {
            out.error = refusal(path, where + QStringLiteral("不是“名称=值”"));
            return out;
        }
        if (key == QLatin1String("version")) {
            bool number = false;
            version = value.toInt(&number);
            if (!number || version < 1) {
                out.error = refusal(path, where + QStringLiteral("的值不是版本号"));
                return out;
            }
        } else if (key == QLatin1String("shared")) {
            if (sharedSeen) {
                out.error = refusal(path, where + QStringLiteral("出现了两次"));
                return out;
            }
            sharedSeen = true;
            if (!value.isEmpty()) {
                if (const QString why = sharedLedgerRefusal(value); !why.isEmpty()) {
                    out.error = refusal(path, where + QStringLiteral("：") + why);
                    return out;
                }
            }
            shared = value;
        } else {
            out.error = refusal(path, where + QStringLiteral("不是本程序的设置"));
            return out;
        }
    }
    if (version == 0) {
        out.error = refusal(path, QStringLiteral("没有“version”"));
        return out;
    }
    if (version > kLedgerSettingVersion) {
        out.error = refusal(path, QStringLiteral("是较新版本的 Larkspan 写的（版本 %1，本程序为 %2），请升级 Larkspan")
                                      .arg(version)
                                      .arg(kLedgerSettingVersion));
        return out;
    }
    out.shared = shared;
    return out;
}

QString writeLedgerSetting(const QString& path, const QString& shared) {
    const QString address = shared.trimmed();
    if (!address.isEmpty()) {
        if (const QString why = sharedLedgerRefusal(address); !why.isEmpty())
            return QStringLiteral("共享账本“%1”：%2").arg(shownLedgerLocation(address), why);
    }
    const QFileInfo info(path);
    const QString cannot = QStringLiteral("无法保存共享账本的设置：%1").arg(QDir::toNativeSeparators(path));
    if (!QDir().mkpath(info.absolutePath())) return cannot;
    QTemporaryFile draft(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    // A temporary file is its owner's alone from the start.
    if (!draft.open()) return cannot;
    const QByteArray bytes = QStringLiteral("# Larkspan：共享账本（更多设置 → 共享账本）\nversion=%1\nshared=%2\n")
                                 .arg(kLedgerSettingVersion)
                                 .arg(address)
                                 .toUtf8();
    if (draft.write(bytes) != bytes.size() || !draft.flush()) return cannot;
    draft.close();
    if (std::rename(QFile::encodeName(draft.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return cannot;
    draft.setAutoRemove(false);
    return {};
}

LedgerChoice chooseLedger(const QString& given, const QString& environment, const QString& settingPath,
                          const QString& xdgDataHome, const QString& home) {
    if (!given.isEmpty()) return {given, {}};
    if (!environment.isEmpty()) return {environment, {}};
    const LedgerSetting setting = readLedgerSetting(settingPath);
    if (!setting.ok()) return {{}, setting.error};
    if (!setting.shared.isEmpty()) return {setting.shared, {}};
    return {defaultLedgerPath(xdgDataHome, home), {}};
}

}  // namespace lk
