#include "ledger.h"

#include "sql_ledger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

namespace lk {

bool isSharedLedger(const QString& location) {
    return location.startsWith(QLatin1String("postgresql://")) || location.startsWith(QLatin1String("postgres://"));
}

QString shownLedgerLocation(const QString& location) {
    if (!isSharedLedger(location)) return location;
    const QUrl url(location);
    if (!url.isValid()) return QStringLiteral("（无效的地址）");
    QUrl shown = url.adjusted(QUrl::RemovePassword);
    // libpq takes a password as a parameter too.
    QUrlQuery query(shown);
    if (query.hasQueryItem(QStringLiteral("password"))) {
        query.removeAllQueryItems(QStringLiteral("password"));
        shown.setQuery(query);
    }
    return shown.toDisplayString();
}

QString defaultLedgerPath(const QString& xdgDataHome, const QString& home) {
    const QString data = QDir::isAbsolutePath(xdgDataHome) ? xdgDataHome : home + QStringLiteral("/.local/share");
    return QDir::cleanPath(data + QStringLiteral("/larkspan/ledger.sqlite3"));
}

namespace {

// A new SQLite file and its folder, private to the user before SQLite
// writes anything into them.
QString makeLedgerFile(const QString& path) {
    const QFileInfo info(path);
    if (info.exists()) return {};
    const QString folder = info.absolutePath();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder)) return QStringLiteral("无法创建文件夹“%1”").arg(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QFile file(path);
    // Another run may make it at the same moment: then it is there.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
        !QFileInfo::exists(path))
        return file.errorString();
    return {};
}

}  // namespace

LedgerOpenResult openLedger(const QString& location) {
    LedgerOpenResult out;
    SqlLedgerConnection c;
    const QString shown = shownLedgerLocation(location);
    if (isSharedLedger(location)) {
        const QUrl url(location);
        if (!url.isValid()) {
            out.error = QStringLiteral("无法连接共享账本：地址无效（应为 postgresql://用户@主机:端口/数据库）");
            return out;
        }
        c.driver = QStringLiteral("QPSQL");
        c.host = url.host();
        c.port = url.port(-1);
        c.user = url.userName(QUrl::FullyDecoded);
        c.password = url.password(QUrl::FullyDecoded);
        c.database = url.path(QUrl::FullyDecoded).mid(1);
        QStringList options;
        bool timeout = false;
        for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
            if (key == QLatin1String("host")) c.host = value;
            else if (key == QLatin1String("port")) c.port = value.toInt();
            else if (key == QLatin1String("user")) c.user = value;
            else if (key == QLatin1String("password")) c.password = value;
            else if (key == QLatin1String("dbname")) c.database = value;
            else {
                // Qt's driver joins its options with ';', which a value cannot hold.
                if (value.contains(u';')) {
                    out.error = QStringLiteral("无法连接共享账本：参数“%1”的值不能含有分号").arg(key);
                    return out;
                }
                options << key + QLatin1Char('=') + value;
                timeout = timeout || key == QLatin1String("connect_timeout");
            }
        }
        // An unreachable server is said within seconds, not minutes.
        if (!timeout) options << QStringLiteral("connect_timeout=10");
        c.options = options.join(u';');
    } else {
        c.driver = QStringLiteral("QSQLITE");
        c.file = QFileInfo(location).absoluteFilePath();
        const QString made = makeLedgerFile(c.file);
        if (!made.isEmpty()) {
            out.error = QStringLiteral("无法创建账本“%1”：%2").arg(shown, made);
            return out;
        }
        const QFileInfo info(c.file);
        if (!info.isFile()) {
            out.error = QStringLiteral("账本“%1”不是文件").arg(shown);
            return out;
        }
        // A read-only ledger would fail only at the first serial; SQLite
        // also writes its rollback journal beside the file.
        if (!info.isWritable() || !QFileInfo(info.absolutePath()).isWritable()) {
            out.error = QStringLiteral("账本“%1”不能写入（文件或所在文件夹是只读的）").arg(shown);
            return out;
        }
    }
    out.ledger = openSqlLedger(c, shown, out.error);
    return out;
}

}  // namespace lk
