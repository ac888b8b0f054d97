#include "sql_ledger.h"

#include "carton_ssccs.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <optional>

namespace lk {

namespace {

// How long a SQLite ledger that another run holds is waited for before the
// run is refused.
constexpr int kBusyTimeoutMs = 15000;

QString utcText(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }

// Rows for insertRows: their values one after another, row by row.
class Rows {
public:
    explicit Rows(std::size_t expected) { values_.reserve(static_cast<qsizetype>(expected) * 4); }
    void row() { ++rows_; }
    void number(qint64 n) { values_.append(n); }
    void text(const QString& t) { values_.append(t); }
    std::size_t count() const { return rows_; }
    const QVariantList& values() const { return values_; }

private:
    QVariantList values_;
    std::size_t rows_ = 0;
};

class SqlLedger final : public Ledger {
public:
    SqlLedger(const QString& name, bool shared, const QString& shown) : name_(name), shared_(shared), shown_(shown) {}
    ~SqlLedger() override {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }

    QString open(const SqlLedgerConnection& c);
    QString begin(const LedgerRun& run, CartonSsccs& codes) override;
    QString finish(const QString& runId, const QString& state, const QString& job) override;
    QString journal(const JournalFilter& filter, std::vector<JournalRow>& rows) override;
    QString jobs(int limit, std::vector<JournalJob>& jobs) override;
    QString runRows(const QString& runId, std::vector<JournalRow>& rows) override;

private:
    QSqlDatabase db() const { return QSqlDatabase::database(name_, false); }
    // Runs a statement with its values bound; false (the error kept) when it fails.
    bool run(QSqlQuery& q, const QVariantList& values = {});
    // A statement without values is run as it is (PostgreSQL prepares no
    // BEGIN or COMMIT); one with values has them bound.
    bool exec(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(db());
        if (!values.isEmpty()) return prepare(q, sql) && run(q, values);
        if (q.exec(sql)) return true;
        error_ = q.lastError();
        return false;
    }
    bool prepare(QSqlQuery& q, const QString& sql);
    QString failure(const QString& what) const;
    // The journal's rows a statement picks (its columns those of `kRowColumns`).
    QString readRows(const QString& sql, const QVariantList& values, std::vector<JournalRow>& rows);
    void rollback() { QSqlQuery(db()).exec(QStringLiteral("ROLLBACK")); }
    bool beginTransaction() { return exec(shared_ ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")); }
    QString checkSchema();
    QString createSchema();
    // One definition's cartons their codes; the refusal, or empty.
    QString assign(const LedgerRun& run, const SsccRequest& request, CartonSsccs& codes);
    bool journalRow(QSqlQuery& q, const LedgerRun& run, const QString& order, int carton, const QString& sscc,
                    const QString& state);

    // A column of insertRows: its name and its SQL type.
    struct Column {
        QString name, type;
    };
    // Many rows of one table written with one statement for each few
    // hundred, the values all rows share bound once for each: a statement
    // run once per row, or a value bound again for every row, would cost
    // most of a long run's time.
    bool insertRows(const QString& table, const std::vector<Column>& columns, const class Rows& rows,
                    const std::vector<Column>& sharedColumns, const QVariantList& shared);

    QString name_;
    bool shared_;
    QString shown_;
    QSqlError error_;
};

bool SqlLedger::prepare(QSqlQuery& q, const QString& sql) {
    if (q.prepare(sql)) return true;
    error_ = q.lastError();
    return false;
}

bool SqlLedger::run(QSqlQuery& q, const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
    if (q.exec()) return true;
    error_ = q.lastError();
    return false;
}

QString SqlLedger::failure(const QString& what) const {
    QString detail = error_.text().trimmed();
    // SQLITE_BUSY: another run kept the ledger longer than the wait.
    if (!shared_ && error_.nativeErrorCode() == QLatin1String("5"))
        return QStringLiteral("账本“%1”被另一个程序占用太久，没有打印：%2").arg(shown_, detail);
    const QString where = shared_ ? QStringLiteral("共享账本“%1”").arg(shown_) : QStringLiteral("账本“%1”").arg(shown_);
    return where + what + QStringLiteral("：") + detail;
}

QString SqlLedger::open(const SqlLedgerConnection& c) {
    QSqlDatabase d = QSqlDatabase::addDatabase(c.driver, name_);
    if (!d.isValid()) {
        return shared_ ? QStringLiteral("无法连接共享账本：没有 PostgreSQL 的数据库驱动（Debian 的 libqt6sql6-psql）")
                       : QStringLiteral("无法打开账本：没有 SQLite 的数据库驱动（Debian 的 libqt6sql6-sqlite）");
    }
    if (shared_) {
        d.setHostName(c.host);
        if (c.port > 0) d.setPort(c.port);
        d.setDatabaseName(c.database);
        d.setUserName(c.user);
        d.setPassword(c.password);
        d.setConnectOptions(c.options);
    } else {
        d.setDatabaseName(c.file);
        d.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    }
    if (!d.open()) {
        error_ = d.lastError();
        return shared_ ? QStringLiteral("无法连接共享账本：%1：%2").arg(shown_, error_.text().trimmed())
                       : QStringLiteral("无法打开账本“%1”：%2").arg(shown_, error_.text().trimmed());
    }
    return checkSchema();
}

QString SqlLedger::checkSchema() {
    const QString notLedger = QStringLiteral("“%1”不是 Larkspan 的账本").arg(shown_);
    if (!beginTransaction()) {
        // SQLITE_NOTADB: some other file.
        if (!shared_ && error_.nativeErrorCode() == QLatin1String("26")) return notLedger;
        return failure(QStringLiteral("无法使用"));
    }
    // Two stations using a new shared ledger at once create its tables once.
    if (shared_ && !exec(QStringLiteral("SELECT pg_advisory_xact_lock(7300411)"))) {
        rollback();
        return failure(QStringLiteral("无法使用"));
    }
    QSqlQuery q(db());
    const bool listed =
        q.exec(shared_ ? QStringLiteral("SELECT table_name FROM information_schema.tables "
                                        "WHERE table_schema = current_schema() AND table_name LIKE 'larkspan%'")
                       : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    if (!listed) error_ = q.lastError();
    if (!listed) {
        rollback();
        if (!shared_ && error_.nativeErrorCode() == QLatin1String("26")) return notLedger;
        return failure(QStringLiteral("无法读取"));
    }
    QSet<QString> tables;
    while (q.next()) tables.insert(q.value(0).toString());
    q.finish();
    if (tables.isEmpty()) {
        const QString made = createSchema();
        if (!made.isEmpty()) {
            rollback();
            return made;
        }
    } else if (!tables.contains(QStringLiteral("larkspan_ledger"))) {
        // A SQLite file of some other program, never written into.
        rollback();
        return notLedger;
    } else {
        QSqlQuery v(db());
        if (!prepare(v, QStringLiteral("SELECT value FROM larkspan_ledger WHERE key = ?")) ||
            !run(v, {QStringLiteral("schema")})) {
            rollback();
            return notLedger;
        }
        bool number = false;
        const int schema = v.next() ? v.value(0).toString().toInt(&number) : 0;
        v.finish();
        if (!number || schema < 1) {
            rollback();
            return notLedger;
        }
        if (schema > kLedgerSchema) {
            rollback();
            return QStringLiteral("账本“%1”是较新版本的 Larkspan 写的（格式 %2，本程序为 %3），请升级 Larkspan")
                .arg(shown_)
                .arg(schema)
                .arg(kLedgerSchema);
        }
    }
    if (!exec(QStringLiteral("COMMIT"))) {
        rollback();
        return failure(QStringLiteral("无法写入"));
    }
    return {};
}

QString SqlLedger::createSchema() {
    const QString id = shared_ ? QStringLiteral("id BIGSERIAL PRIMARY KEY") : QStringLiteral("id INTEGER PRIMARY KEY AUTOINCREMENT");
    const QStringList statements = {
        QStringLiteral("CREATE TABLE larkspan_ledger (key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE larkspan_serials (prefix TEXT NOT NULL, extension INTEGER NOT NULL, "
                       "next_serial BIGINT NOT NULL, PRIMARY KEY (prefix, extension))"),
        QStringLiteral("CREATE TABLE larkspan_cartons (%1, order_key TEXT NOT NULL, carton INTEGER NOT NULL, "
                       "prefix TEXT NOT NULL, extension INTEGER NOT NULL, serial_ref BIGINT, sscc TEXT NOT NULL UNIQUE, "
                       "voided INTEGER NOT NULL DEFAULT 0, created TEXT NOT NULL)")
            .arg(id),
        QStringLiteral("CREATE UNIQUE INDEX larkspan_cartons_current ON larkspan_cartons "
                       "(order_key, carton, prefix, extension) WHERE voided = 0"),
        QStringLiteral("CREATE TABLE larkspan_journal (%1, run TEXT NOT NULL, printed_at TEXT NOT NULL, "
                       "station TEXT NOT NULL, mark TEXT NOT NULL, order_key TEXT NOT NULL, carton INTEGER NOT NULL, "
                       "sscc TEXT NOT NULL, target TEXT NOT NULL, job TEXT NOT NULL, state TEXT NOT NULL)")
            .arg(id),
        QStringLiteral("CREATE INDEX larkspan_journal_run ON larkspan_journal (run)"),
        QStringLiteral("CREATE INDEX larkspan_journal_order ON larkspan_journal (order_key)"),
    };
    for (const QString& sql : statements)
        if (!exec(sql)) return failure(QStringLiteral("无法创建"));
    if (!exec(QStringLiteral("INSERT INTO larkspan_ledger (key, value) VALUES (?, ?)"),
              {QStringLiteral("schema"), QString::number(kLedgerSchema)}))
        return failure(QStringLiteral("无法创建"));
    return {};
}

bool SqlLedger::insertRows(const QString& table, const std::vector<Column>& columns, const Rows& rows,
                           const std::vector<Column>& sharedColumns, const QVariantList& shared) {
    // SQLite takes at most 32,766 values a statement.
    constexpr std::size_t kRowsAStatement = 500;
    // INSERT … SELECT over a VALUES list, whose columns both SQLite and
    // PostgreSQL name column1, column2, …; each cast to its column's type.
    QStringList names, picked;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        names << columns[i].name;
        picked << QStringLiteral("CAST(column%1 AS %2)").arg(i + 1).arg(columns[i].type);
    }
    for (const Column& c : sharedColumns) {
        names << c.name;
        picked << QStringLiteral("CAST(? AS %1)").arg(c.type);
    }
    const QString one = QLatin1Char('(') + QStringList(static_cast<qsizetype>(columns.size()), QStringLiteral("?")).join(u',') +
                        QLatin1Char(')');
    const QString head = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM (VALUES ")
                             .arg(table, names.join(u','), picked.join(u','));
    const QVariantList& values = rows.values();
    const std::size_t width = columns.size();
    QSqlQuery q(db());
    std::size_t prepared = 0;  // the rows of the statement prepared
    for (std::size_t at = 0; at < rows.count(); at += kRowsAStatement) {
        const std::size_t count = std::min(kRowsAStatement, rows.count() - at);
        if (count != prepared) {
            if (!prepare(q, head + QStringList(static_cast<qsizetype>(count), one).join(u',') + QStringLiteral(") AS v")))
                return false;
            prepared = count;
        }
        // The shared values' placeholders come first in the statement.
        int index = 0;
        for (const QVariant& value : shared) q.bindValue(index++, value);
        for (std::size_t v = at * width; v < (at + count) * width; ++v)
            q.bindValue(index++, values[static_cast<qsizetype>(v)]);
        if (!q.exec()) {
            error_ = q.lastError();
            return false;
        }
    }
    return true;
}

bool SqlLedger::journalRow(QSqlQuery& q, const LedgerRun& run, const QString& order, int carton, const QString& sscc,
                           const QString& state) {
    // Every text of the journal is a text, empty when there is none (never NULL).
    const auto text = [](const QString& t) { return t.isNull() ? QString(QLatin1String("")) : t; };
    return this->run(q, {run.id, utcText(run.time), text(run.station), text(run.mark), order, carton, text(sscc),
                         state == journal_state::kVoid ? QString(QLatin1String("")) : text(run.target),
                         QString(QLatin1String("")), state});
}

QString SqlLedger::assign(const LedgerRun& run, const SsccRequest& request, CartonSsccs& codes) {
    const SsccDefinition& d = request.definition;
    const QString prefix = d.prefix;
    const int extension = d.extension;
    // The prefix's counter, made on first use and then held by this
    // transaction: SQLite's whole file is (BEGIN IMMEDIATE), a shared
    // ledger's row is, until the commit.
    if (!exec(QStringLiteral("INSERT INTO larkspan_serials (prefix, extension, next_serial) VALUES (?, ?, 1) "
                             "ON CONFLICT DO NOTHING"),
              {prefix, extension}))
        return failure(QStringLiteral("无法写入"));
    QSqlQuery counter(db());
    if (!prepare(counter, QStringLiteral("SELECT next_serial FROM larkspan_serials WHERE prefix = ? AND extension = ?") +
                              (shared_ ? QStringLiteral(" FOR UPDATE") : QString())) ||
        !this->run(counter, {prefix, extension}) || !counter.next())
        return failure(QStringLiteral("无法读取"));
    qint64 next = counter.value(0).toLongLong();
    counter.finish();

    // The codes the cartons' orders already hold.
    QHash<QString, QHash<int, QString>> held;
    {
        QSet<QString> orders;
        // A run's cartons mostly come order by order.
        const QString* last = nullptr;
        for (const LedgerCarton& c : request.cartons) {
            if (last && *last == c.order) continue;
            orders.insert(c.order);
            last = &c.order;
        }
        QSqlQuery q(db());
        if (!prepare(q, QStringLiteral("SELECT carton, sscc FROM larkspan_cartons WHERE voided = 0 AND prefix = ? "
                                       "AND extension = ? AND order_key = ?")))
            return failure(QStringLiteral("无法读取"));
        for (const QString& order : orders) {
            if (!this->run(q, {prefix, extension, order})) return failure(QStringLiteral("无法读取"));
            QHash<int, QString>& cartons = held[order];
            while (q.next()) cartons.insert(q.value(0).toInt(), q.value(1).toString());
        }
    }
    // Codes a packing list gave under this prefix: the serials inside them
    // are passed over.
    QSet<QString> givenBefore;
    {
        QSqlQuery q(db());
        if (!prepare(q, QStringLiteral("SELECT sscc FROM larkspan_cartons WHERE prefix = ? AND serial_ref IS NULL")) ||
            !this->run(q, {prefix}))
            return failure(QStringLiteral("无法读取"));
        while (q.next()) givenBefore.insert(q.value(0).toString());
    }

    QSqlQuery voiding(db()), journal(db()), insert(db()), owner(db());
    if (!prepare(voiding, QStringLiteral("UPDATE larkspan_cartons SET voided = 1 WHERE voided = 0 AND order_key = ? "
                                         "AND carton = ? AND prefix = ? AND extension = ?")) ||
        !prepare(journal, QStringLiteral("INSERT INTO larkspan_journal (run, printed_at, station, mark, order_key, "
                                         "carton, sscc, target, job, state) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")) ||
        !prepare(insert, QStringLiteral("INSERT INTO larkspan_cartons (order_key, carton, prefix, extension, "
                                        "serial_ref, sscc, voided, created) VALUES (?, ?, ?, ?, ?, ?, 0, ?)")) ||
        !prepare(owner, QStringLiteral("SELECT order_key, carton, voided FROM larkspan_cartons WHERE sscc = ?")))
        return failure(QStringLiteral("无法写入"));
    const auto giveUp = [&](const LedgerCarton& c, const QString& code) {
        return this->run(voiding, {c.order, c.carton, prefix, extension}) &&
               journalRow(journal, run, c.order, c.carton, code, journal_state::kVoid);
    };

    std::vector<const LedgerCarton*> needed;
    QHash<int, QString>& mine = codes.codesOf(d);
    mine.reserve(mine.size() + static_cast<qsizetype>(request.cartons.size()));
    const QString* lastOrder = nullptr;
    const QHash<int, QString>* heldByOrder = nullptr;
    for (const LedgerCarton& c : request.cartons) {
        if (!lastOrder || *lastOrder != c.order) {
            const auto order = held.constFind(c.order);
            heldByOrder = order == held.constEnd() ? nullptr : &*order;
            lastOrder = &c.order;
        }
        const QString current = heldByOrder ? heldByOrder->value(c.carton) : QString();
        if (!c.given.isEmpty()) {
            if (current == c.given) {
                codes.set(d, c.carton, current);
                continue;
            }
            if (!this->run(owner, {c.given})) return failure(QStringLiteral("无法读取"));
            if (owner.next()) {
                return QStringLiteral("箱号 %1 的 SSCC %2 已经用过（订单“%3”的箱号 %4%5），一个 SSCC 只能给一个箱子")
                    .arg(c.carton)
                    .arg(c.given, owner.value(0).toString())
                    .arg(owner.value(1).toInt())
                    .arg(owner.value(2).toInt() ? QStringLiteral("，已作废") : QString());
            }
            owner.finish();
            if (!current.isEmpty() && !giveUp(c, current)) return failure(QStringLiteral("无法写入"));
            if (!this->run(insert, {c.order, c.carton, prefix, c.given.mid(0, 1).toInt(), QVariant(QMetaType::fromType<qlonglong>()),
                                    c.given, utcText(run.time)}))
                return failure(QStringLiteral("无法写入"));
            codes.set(d, c.carton, c.given);
            continue;
        }
        if (!current.isEmpty() && !run.renew) {
            mine.insert(c.carton, current);
            continue;
        }
        if (!current.isEmpty() && !giveUp(c, current)) return failure(QStringLiteral("无法写入"));
        needed.push_back(&c);
    }
    if (needed.empty()) return {};

    // A prefix that cannot give every carton a serial is refused before
    // any is taken (the transaction is rolled back).
    const qint64 largest = ssccLargestCarton(d);
    const qint64 left = std::max<qint64>(0, largest - next + 1);
    const auto usedUp = [&] {
        return QStringLiteral("厂商识别代码 %1（扩展位 %2）的 SSCC 序列号不够用了：本次需要 %3 个，只剩 %4 个，没有打印")
            .arg(prefix)
            .arg(extension)
            .arg(static_cast<qint64>(needed.size()))
            .arg(left);
    };
    if (static_cast<qint64>(needed.size()) > left) return usedUp();
    const QString created = utcText(run.time);
    Rows fresh(needed.size());
    for (const LedgerCarton* c : needed) {
        QString code;
        while (next <= largest) {
            code = ssccOfSerial(d, next).code;
            if (!givenBefore.contains(code)) break;
            ++next;
        }
        if (next > largest) return usedUp();
        fresh.row();
        fresh.text(c->order);
        fresh.number(c->carton);
        fresh.number(next);
        fresh.text(code);
        mine.insert(c->carton, code);
        ++next;
    }
    if (!insertRows(QStringLiteral("larkspan_cartons"),
                    {{QStringLiteral("order_key"), QStringLiteral("TEXT")},
                     {QStringLiteral("carton"), QStringLiteral("INTEGER")},
                     {QStringLiteral("serial_ref"), QStringLiteral("BIGINT")},
                     {QStringLiteral("sscc"), QStringLiteral("TEXT")}},
                    fresh,
                    {{QStringLiteral("prefix"), QStringLiteral("TEXT")},
                     {QStringLiteral("extension"), QStringLiteral("INTEGER")},
                     {QStringLiteral("created"), QStringLiteral("TEXT")}},
                    {prefix, extension, created}))
        return failure(QStringLiteral("无法写入"));
    if (!exec(QStringLiteral("UPDATE larkspan_serials SET next_serial = ? WHERE prefix = ? AND extension = ?"),
              {next, prefix, extension}))
        return failure(QStringLiteral("无法写入"));
    return {};
}

QString SqlLedger::begin(const LedgerRun& run, CartonSsccs& codes) {
    if (!beginTransaction()) return failure(QStringLiteral("无法写入"));
    for (const SsccRequest& r : run.requests) {
        const QString refused = assign(run, r, codes);
        if (!refused.isEmpty()) {
            rollback();
            return refused;
        }
    }
    const SsccDefinition* first = run.requests.empty() ? nullptr : &run.requests.front().definition;
    const auto text = [](const QString& t) { return t.isNull() ? QString(QLatin1String("")) : t; };
    const QString time = utcText(run.time), station = text(run.station), mark = text(run.mark), target = text(run.target);
    const QString none(QLatin1String(""));
    Rows rows(run.labels.size());
    const QHash<int, QString> noCodes;
    const QHash<int, QString>& given = first ? codes.codesOf(*first) : noCodes;
    for (const LedgerCarton& label : run.labels) {
        rows.row();
        rows.text(label.order);
        rows.number(label.carton);
        rows.text(given.value(label.carton));
    }
    if (!insertRows(QStringLiteral("larkspan_journal"),
                    {{QStringLiteral("order_key"), QStringLiteral("TEXT")},
                     {QStringLiteral("carton"), QStringLiteral("INTEGER")},
                     {QStringLiteral("sscc"), QStringLiteral("TEXT")}},
                    rows,
                    {{QStringLiteral("run"), QStringLiteral("TEXT")},
                     {QStringLiteral("printed_at"), QStringLiteral("TEXT")},
                     {QStringLiteral("station"), QStringLiteral("TEXT")},
                     {QStringLiteral("mark"), QStringLiteral("TEXT")},
                     {QStringLiteral("target"), QStringLiteral("TEXT")},
                     {QStringLiteral("job"), QStringLiteral("TEXT")},
                     {QStringLiteral("state"), QStringLiteral("TEXT")}},
                    {run.id, time, station, mark, target, none, journal_state::kCancelled})) {
        rollback();
        return failure(QStringLiteral("无法写入"));
    }
    if (!exec(QStringLiteral("COMMIT"))) {
        rollback();
        return failure(QStringLiteral("无法写入"));
    }
    return {};
}

QString SqlLedger::finish(const QString& runId, const QString& state, const QString& job) {
    if (!exec(QStringLiteral("UPDATE larkspan_journal SET state = ?, job = ? WHERE run = ? AND state = ?"),
              {state, job.isNull() ? QString(QLatin1String("")) : job, runId, journal_state::kCancelled}))
        return failure(QStringLiteral("无法写入"));
    return {};
}

const QString kRowColumns =
    QStringLiteral("printed_at, station, mark, order_key, carton, sscc, target, job, state");

QString SqlLedger::readRows(const QString& sql, const QVariantList& values, std::vector<JournalRow>& rows) {
    QSqlQuery q(db());
    q.setForwardOnly(true);
    if (!prepare(q, sql) || !run(q, values)) return failure(QStringLiteral("无法读取"));
    while (q.next()) {
        JournalRow row;
        row.time = QDateTime::fromString(q.value(0).toString(), Qt::ISODateWithMs);
        row.station = q.value(1).toString();
        row.mark = q.value(2).toString();
        row.order = q.value(3).toString();
        row.carton = q.value(4).toInt();
        row.sscc = q.value(5).toString();
        row.target = q.value(6).toString();
        row.job = q.value(7).toString();
        row.state = q.value(8).toString();
        rows.push_back(std::move(row));
    }
    return {};
}

QString SqlLedger::journal(const JournalFilter& filter, std::vector<JournalRow>& rows) {
    QString sql = QStringLiteral("SELECT %1 FROM larkspan_journal WHERE 1 = 1").arg(kRowColumns);
    QVariantList values;
    if (!filter.order.isNull()) {
        sql += QStringLiteral(" AND order_key = ?");
        values << filter.order;
    }
    if (filter.since.isValid()) {
        sql += QStringLiteral(" AND printed_at >= ?");
        values << utcText(filter.since.startOfDay());
    }
    sql += QStringLiteral(" ORDER BY id");
    return readRows(sql, values, rows);
}

QString SqlLedger::runRows(const QString& runId, std::vector<JournalRow>& rows) {
    return readRows(QStringLiteral("SELECT %1 FROM larkspan_journal WHERE run = ? ORDER BY id").arg(kRowColumns),
                    {runId}, rows);
}

QString SqlLedger::jobs(int limit, std::vector<JournalJob>& jobs) {
    // Each label of the newest runs once (a run's labels of one carton and
    // order alike), the runs by their last row, newest first.
    QSqlQuery q(db());
    q.setForwardOnly(true);
    if (!prepare(q, QStringLiteral(
                        "SELECT j.run, MIN(j.printed_at), MIN(j.station), MIN(j.mark), MIN(j.target), MAX(j.job), "
                        "MIN(j.state), j.order_key, j.carton, MAX(j.id) AS last "
                        "FROM larkspan_journal j JOIN (SELECT run, MAX(id) AS newest FROM larkspan_journal "
                        "GROUP BY run ORDER BY newest DESC LIMIT ?) r ON r.run = j.run "
                        "GROUP BY j.run, j.order_key, j.carton, j.state "
                        "ORDER BY MAX(r.newest) DESC, j.run, j.carton")) ||
        !run(q, {limit}))
        return failure(QStringLiteral("无法读取"));
    QHash<QString, std::size_t> at;
    while (q.next()) {
        const QString runId = q.value(0).toString();
        auto found = at.constFind(runId);
        if (found == at.constEnd()) {
            found = at.insert(runId, jobs.size());
            JournalJob job;
            job.run = runId;
            job.time = QDateTime::fromString(q.value(1).toString(), Qt::ISODateWithMs);
            job.station = q.value(2).toString();
            job.mark = q.value(3).toString();
            jobs.push_back(std::move(job));
        }
        JournalJob& job = jobs[*found];
        const QString state = q.value(6).toString();
        if (state == journal_state::kVoid) {
            ++job.voided;
            continue;
        }
        // A run's labels share their target, job and state.
        job.target = q.value(4).toString();
        job.job = q.value(5).toString();
        job.state = state;
        const QString order = q.value(7).toString();
        if (!job.orders.contains(order)) job.orders << order;
        const int carton = q.value(8).toInt();
        if (job.cartons.empty() || job.cartons.back() != carton) job.cartons.push_back(carton);
    }
    for (JournalJob& job : jobs) {
        std::sort(job.cartons.begin(), job.cartons.end());
        job.cartons.erase(std::unique(job.cartons.begin(), job.cartons.end()), job.cartons.end());
    }
    return {};
}

}  // namespace

std::unique_ptr<Ledger> openSqlLedger(const SqlLedgerConnection& connection, const QString& shown, QString& error) {
    static std::atomic<int> opened{0};
    const QString name = QStringLiteral("larkspan-ledger-%1").arg(++opened);
    auto ledger = std::make_unique<SqlLedger>(name, connection.driver == QLatin1String("QPSQL"), shown);
    error = ledger->open(connection);
    if (!error.isEmpty()) return nullptr;
    return ledger;
}

}  // namespace lk
