// The shipment ledger through larkspan-print: every carton of every order
// its own SSCC, the same one on every later print, new ones only when asked
// (the old ones void), a packing list's own SSCCs checked, runs at once on
// one SQLite file and two stations on a PostgreSQL server of the test's own
// never given one serial twice, the journal as CSV, and ledgers that cannot
// be used refused before anything prints. Codes are read back from the PDF
// (pdftotext) and from the journal.

#include "print_command_support.h"
#include "sscc.h"
#include "test_support.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPrefix = QStringLiteral("6901234");

// A blank 100 by 150 mm label with the carton's SSCC as text ("S=" and the
// code, one per page) and as GS1-128; `order` the mark's "order" (empty:
// none), `extra` more root keys.
QByteArray markJson(const QString& list, const QString& order = QString(), const QString& prefix = kPrefix,
                    const char* serial = nullptr) {
    QByteArray json = "{\"larkspan\": 2, \"paper\": \"100x150mm\"";
    if (!list.isEmpty()) json += ", \"data\": {\"file\": \"" + list.toUtf8() + "\"}";
    if (!order.isEmpty()) json += ", \"order\": \"" + order.toUtf8() + "\"";
    json += ", \"elements\": [{\"type\": \"text\", \"text\": \"S={SSCC}\", \"x\": 0.05, \"y\": 0.1, \"size\": 20},"
            " {\"type\": \"barcode\", \"symbology\": \"gs1-128\", \"data\": \"(00){SSCC}\", \"sscc\": {\"extension\": 0,"
            " \"prefix\": \"" + prefix.toUtf8() + "\"";
    if (serial) json += ", \"serial\": \"" + QByteArray(serial) + "\"";
    json += "}, \"x\": 0.05, \"y\": 0.5, \"width\": 0.9, \"height\": 0.3}]}";
    return json;
}

// A list of cartons first..last, one row each, of the order `po`.
QByteArray listOf(const QString& po, int first, int last) {
    QByteArray csv = "PO,C/NO.\n";
    for (int n = first; n <= last; ++n) csv += po.toUtf8() + ',' + QByteArray::number(n) + '\n';
    return csv;
}

class LedgerPrintTest : public ::testing::Test, protected PrintCommandWork {
protected:
    void SetUp() override { makeWork(); }

    void writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = runner->workFile(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QString ledgerFile() const { return runner->data() + QStringLiteral("/larkspan/ledger.sqlite3"); }

    // The SSCC of each page of the PDF, in page order.
    QStringList printedCodes(const QString& pdf) {
        QStringList codes;
        for (const QString& page : pdfTexts(runner->workFile(pdf))) {
            const qsizetype at = page.indexOf(QStringLiteral("S="));
            codes << (at < 0 ? QString() : page.mid(at + 2, 18));
        }
        return codes;
    }
    // Prints and returns the codes; fails the test when the run fails.
    QStringList print(QStringList args, const QString& pdf = QStringLiteral("out.pdf")) {
        args << QStringLiteral("--output") << pdf;
        const PrintCommandResult r = runner->run(args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return printedCodes(pdf);
    }
    // The journal's rows, each its cells by column name.
    std::vector<std::map<QString, QString>> journal(const QStringList& extra = {}) {
        const PrintCommandResult r = runner->run(QStringList{QStringLiteral("--journal")} + extra);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        QStringList lines = r.out.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        std::vector<std::map<QString, QString>> rows;
        if (lines.isEmpty()) return rows;
        const QStringList header = lines.takeFirst().split(u',');
        EXPECT_EQ(header.join(u','), QStringLiteral("time,station,mark,order,carton,sscc,target,job,state"));
        for (const QString& line : lines) {
            const QStringList cells = line.split(u',');
            std::map<QString, QString> row;
            for (int i = 0; i < header.size() && i < cells.size(); ++i) row[header[i]] = cells[i];
            rows.push_back(row);
        }
        return rows;
    }
};

bool wellFormed(const QString& code) {
    return code.size() == 18 && code.mid(1, 7) == kPrefix && lk::gs1CheckDigit(code.left(17)) == code[17].digitValue();
}

TEST_F(LedgerPrintTest, EachCartonOfEachOrderKeepsItsOwnCode) {
    // Two orders of the same buyer, each a packing.csv of the same cartons in
    // a folder of its own: the same content, and still two orders.
    for (const char* folder : {"po1", "po2"}) {
        writeFile(QStringLiteral("%1/packing.csv").arg(folder), listOf(QStringLiteral("4500001"), 1, 7));
        writeFile(QStringLiteral("%1/m.larkspan").arg(folder), markJson(QStringLiteral("packing.csv")));
    }
    const QStringList first = print({QStringLiteral("po1/m.larkspan")}, QStringLiteral("po1.pdf"));
    const QStringList second = print({QStringLiteral("po2/m.larkspan")}, QStringLiteral("po2.pdf"));
    ASSERT_EQ(first.size(), 7);
    ASSERT_EQ(second.size(), 7);
    QSet<QString> all;
    for (const QString& c : first + second) {
        EXPECT_TRUE(wellFormed(c)) << c.toStdString();
        all.insert(c);
    }
    EXPECT_EQ(all.size(), 14) << "carton 7 of the second order repeats a code of the first";
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(ledgerFile()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A torn label reprinted, and the whole order again: the same codes.
    EXPECT_EQ(print({QStringLiteral("po1/m.larkspan"), QStringLiteral("--numbers"), QStringLiteral("7, 2")}),
              (QStringList{first[6], first[1]}));
    EXPECT_EQ(print({QStringLiteral("po1/m.larkspan")}), first);

    // --new-sscc: carton 3 a new code, the old one void and never given again.
    const QStringList renewed =
        print({QStringLiteral("po1/m.larkspan"), QStringLiteral("--numbers"), QStringLiteral("3"), QStringLiteral("--new-sscc")});
    ASSERT_EQ(renewed.size(), 1);
    EXPECT_FALSE(all.contains(renewed[0]));
    QStringList expected = first;
    expected[2] = renewed[0];
    EXPECT_EQ(print({QStringLiteral("po1/m.larkspan")}), expected);

    const auto rows = journal();
    int voided = 0;
    for (const auto& row : rows) {
        if (row.at(QStringLiteral("state")) != QLatin1String("void")) {
            EXPECT_EQ(row.at(QStringLiteral("state")), QStringLiteral("written"));
            continue;
        }
        ++voided;
        EXPECT_EQ(row.at(QStringLiteral("sscc")), first[2]);
        EXPECT_EQ(row.at(QStringLiteral("carton")), QStringLiteral("3"));
    }
    EXPECT_EQ(voided, 1);
    // 7 + 7 + 2 + 7 + 1 + 7 labels, and the void code.
    EXPECT_EQ(rows.size(), 32u);
}

TEST_F(LedgerPrintTest, AnOrderTemplateNamesTheOrderAndTheJournalSelectsIt) {
    // One list of two orders, the order taken from each carton's row.
    writeFile(QStringLiteral("packing.csv"), "PO,C/NO.\n4500001,1\n4500001,2\n4500002,3\n4500002,4\n");
    writeFile(QStringLiteral("m.larkspan"), markJson(QStringLiteral("packing.csv"), QStringLiteral("{PO}")));
    const QStringList codes = print({QStringLiteral("m.larkspan")});
    ASSERT_EQ(codes.size(), 4);
    // Another list later for the same order: its cartons keep their codes.
    writeFile(QStringLiteral("again.csv"), "PO,C/NO.\n4500002,3\n4500002,4\n");
    writeFile(QStringLiteral("again.larkspan"), markJson(QStringLiteral("again.csv"), QStringLiteral("{PO}")));
    EXPECT_EQ(print({QStringLiteral("again.larkspan")}, QStringLiteral("again.pdf")), codes.mid(2));

    const QString csv = runner->workFile(QStringLiteral("po.csv"));
    const PrintCommandResult r = runner->run({QStringLiteral("--journal"), QStringLiteral("--order"), QStringLiteral("4500002"),
                                              QStringLiteral("--since"), QDate::currentDate().toString(Qt::ISODate),
                                              QStringLiteral("--output"), csv});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);  // the header, two cartons printed twice
    for (const QString& line : lines.mid(1)) {
        const QStringList cells = line.split(u',');
        ASSERT_EQ(cells.size(), 9) << line.toStdString();
        EXPECT_EQ(cells[3], QStringLiteral("4500002"));
        EXPECT_EQ(cells[5], codes[cells[4].toInt() - 1]);
        EXPECT_TRUE(cells[1].contains(u'@'));  // user@host
        EXPECT_TRUE(QDateTime::fromString(cells[0], Qt::ISODate).isValid()) << cells[0].toStdString();
    }
    // A day to come has no rows yet; the header is still there.
    EXPECT_TRUE(journal({QStringLiteral("--since"), QDate::currentDate().addDays(1).toString(Qt::ISODate)}).empty());
}

TEST_F(LedgerPrintTest, ACartonSerialMarkKeepsTheCartonNumber) {
    writeFile(QStringLiteral("packing.csv"), listOf(QStringLiteral("4500001"), 6, 7));
    writeFile(QStringLiteral("m.larkspan"), markJson(QStringLiteral("packing.csv"), QString(), kPrefix, "carton"));
    EXPECT_EQ(print({QStringLiteral("m.larkspan")}),
              (QStringList{lk::makeSscc({0, kPrefix}, 6).code, lk::makeSscc({0, kPrefix}, 7).code}));
    // Nothing asked of the ledger.
    EXPECT_FALSE(QFileInfo::exists(ledgerFile()));
}

TEST_F(LedgerPrintTest, AListsOwnCodesAreCheckedAndPrinted) {
    const QString good1 = lk::makeSscc({3, kPrefix}, 501).code;
    const QString good2 = lk::makeSscc({3, kPrefix}, 502).code;
    writeFile(QStringLiteral("m.larkspan"), markJson(QStringLiteral("packing.csv")));
    writeFile(QStringLiteral("packing.csv"), "C/NO.,SSCC\n1," + good1.toUtf8() + "\n2," + good2.toUtf8() + "\n");
    EXPECT_EQ(print({QStringLiteral("m.larkspan")}), (QStringList{good1, good2}));
    const auto rows = journal();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].at(QStringLiteral("sscc")), good2);

    QString badCheck = good2;
    badCheck[17] = QChar(u'0' + (badCheck[17].digitValue() + 1) % 10);
    struct Case {
        const char* name;
        QByteArray row2;     // carton 2's row
        const char* refusal; // after "装箱单第 3 行（箱号 2）："
    } cases[] = {
        {"17 digits", "2," + good2.left(17).toUtf8(), "SSCC 应为 18 位数字"},
        {"a letter", "2," + good2.left(17).toUtf8() + "X", "SSCC 应为 18 位数字"},
        {"the check digit", "2," + badCheck.toUtf8(), "SSCC 的校验位不对"},
        {"another prefix", "2," + lk::makeSscc({3, QStringLiteral("6909999")}, 502).code.toUtf8(),
         "SSCC 不是厂商识别代码 6901234 的"},
        {"an empty cell", "2,", "SSCC 列是空的"},
        {"a code for a range", "2-3," + good2.toUtf8(), "一个 SSCC 只能给一个箱子，这一行却有 2 箱"},
        // Given to carton 1 already: never a second carton's.
        {"a code used before", "2," + good1.toUtf8(), "已经用过"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(QStringLiteral("packing.csv"), "C/NO.,SSCC\n1," + good1.toUtf8() + "\n" + c.row2 + "\n");
        // Carton 1 of another order, so that only carton 2's cell is wrong.
        writeFile(QStringLiteral("other.larkspan"), markJson(QStringLiteral("packing.csv"), QStringLiteral("other")));
        const bool used = QByteArray(c.name) == "a code used before";
        const PrintCommandResult r =
            runner->run({used ? QStringLiteral("m.larkspan") : QStringLiteral("other.larkspan"), QStringLiteral("--numbers"),
                         QStringLiteral("2"), QStringLiteral("--output"), QStringLiteral("bad.pdf")});
        EXPECT_NE(r.exitCode, 0);
        if (!used) {
            EXPECT_TRUE(r.err.contains(QStringLiteral("装箱单第 3 行（箱号 2）："))) << r.err.toStdString();
        }
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.refusal))) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(runner->workFile(QStringLiteral("bad.pdf"))));
    }
    EXPECT_EQ(journal().size(), 2u);
}

TEST_F(LedgerPrintTest, RunsAtOnceNeverShareASerial) {
    constexpr int kRuns = 4;
    constexpr int kCartons = 40;
    std::vector<pid_t> pids;
    for (int i = 0; i < kRuns; ++i) {
        writeFile(QStringLiteral("l%1.csv").arg(i), listOf(QStringLiteral("PO%1").arg(i), 1, kCartons));
        writeFile(QStringLiteral("m%1.larkspan").arg(i), markJson(QStringLiteral("l%1.csv").arg(i), QStringLiteral("{PO}")));
    }
    for (int i = 0; i < kRuns; ++i)
        pids.push_back(runner->start({QStringLiteral("m%1.larkspan").arg(i), QStringLiteral("--output"),
                                      QStringLiteral("r%1.pdf").arg(i)}));
    QSet<QString> codes;
    for (int i = 0; i < kRuns; ++i) {
        const PrintCommandResult r = runner->finish(pids[static_cast<std::size_t>(i)]);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        for (const QString& c : printedCodes(QStringLiteral("r%1.pdf").arg(i))) codes.insert(c);
    }
    EXPECT_EQ(codes.size(), kRuns * kCartons);
}

TEST_F(LedgerPrintTest, AnInterruptedOrKilledRunKeepsItsCodesForTheSameCartons) {
    struct Case {
        const char* name;
        int signal;
    } cases[] = {{"Ctrl+C", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGKILL", SIGKILL}};
    QSet<QString> everyCode;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An order of its own for each, long enough to be stopped while it draws.
        const QString po = QStringLiteral("PO-%1").arg(c.signal);
        writeFile(po + QStringLiteral(".csv"), listOf(po, 1, 5000));
        writeFile(po + QStringLiteral(".larkspan"), markJson(po + QStringLiteral(".csv"), QStringLiteral("{PO}")));
        const pid_t pid = runner->start({po + QStringLiteral(".larkspan"), QStringLiteral("--output"), QStringLiteral("k.pdf")});
        // Stopped once its codes are taken (its journal rows are there).
        bool taken = false;
        for (int i = 0; i < 600 && !taken; ++i) {
            QThread::msleep(50);
            if (QFileInfo(ledgerFile()).size() > 0) taken = journal({QStringLiteral("--order"), po}).size() == 5000;
        }
        ASSERT_TRUE(taken);
        ::kill(pid, c.signal);
        EXPECT_EQ(runner->finish(pid).signal, c.signal);
        const auto stopped = journal({QStringLiteral("--order"), po});
        ASSERT_EQ(stopped.size(), 5000u);
        EXPECT_EQ(stopped[0].at(QStringLiteral("state")), QStringLiteral("cancelled"));
        for (const auto& row : stopped) everyCode.insert(row.at(QStringLiteral("sscc")));
        // Its retry prints the same codes.
        const QStringList again =
            print({po + QStringLiteral(".larkspan"), QStringLiteral("--numbers"), QStringLiteral("1, 5000")});
        EXPECT_EQ(again, (QStringList{stopped[0].at(QStringLiteral("sscc")), stopped[4999].at(QStringLiteral("sscc"))}));
    }
    EXPECT_EQ(everyCode.size(), 15000);
}

TEST_F(LedgerPrintTest, ALedgerThatCannotBeUsedIsRefusedBeforePrinting) {
    writeFile(QStringLiteral("packing.csv"), listOf(QStringLiteral("4500001"), 1, 3));
    writeFile(QStringLiteral("m.larkspan"), markJson(QStringLiteral("packing.csv")));
    writeFile(QStringLiteral("small.larkspan"), markJson(QStringLiteral("packing.csv"), QString(), QStringLiteral("6901234567")));
    writeFile(QStringLiteral("notes.sqlite3"), "not a database, a clerk's notes\n");
    print({QStringLiteral("m.larkspan")});  // the default ledger, made

    // A ledger of a newer program, and one whose prefix has two serials left.
    const QString newer = runner->workFile(QStringLiteral("newer.sqlite3"));
    ASSERT_TRUE(QFile::copy(ledgerFile(), newer));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("edit"));
        db.setDatabaseName(newer);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("UPDATE larkspan_ledger SET value = '2' WHERE key = 'schema'"));
        db.setDatabaseName(ledgerFile());
        db.close();
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("INSERT INTO larkspan_serials VALUES ('6901234567', 0, 999998)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("edit"));

    struct Case {
        const char* name;
        QStringList args;
        const char* refusal;
    } cases[] = {
        {"not a ledger", {QStringLiteral("m.larkspan"), QStringLiteral("--ledger"), QStringLiteral("notes.sqlite3")},
         "不是 Larkspan 的账本"},
        {"a newer schema", {QStringLiteral("m.larkspan"), QStringLiteral("--ledger"), newer}, "请升级 Larkspan"},
        {"a prefix used up", {QStringLiteral("small.larkspan")},
         "厂商识别代码 6901234567（扩展位 0）的 SSCC 序列号不够用了：本次需要 3 个，只剩 2 个"},
        {"a shared ledger out of reach",
         {QStringLiteral("m.larkspan"), QStringLiteral("--ledger"),
          QStringLiteral("postgresql://clerk:s3cret@/ledger?host=%1&port=1").arg(runner->temp())},
         "无法连接共享账本："},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrintCommandResult r = runner->run(c.args + QStringList{QStringLiteral("--output"), QStringLiteral("no.pdf")});
        EXPECT_EQ(r.exitCode, 4);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.refusal))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("s3cret"))) << r.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(runner->workFile(QStringLiteral("no.pdf"))));
    }
    // The shared ledger's refusal never falls back to the local one, and
    // LARKSPAN_LEDGER says the same as --ledger.
    runner->setEnvironment("LARKSPAN_LEDGER", "postgresql://clerk@/ledger?host=" + runner->temp().toUtf8() + "&port=1");
    const PrintCommandResult r = runner->run({QStringLiteral("m.larkspan"), QStringLiteral("--output"), QStringLiteral("no.pdf")});
    EXPECT_TRUE(r.err.contains(QStringLiteral("无法连接共享账本："))) << r.err.toStdString();
    runner->setEnvironment("LARKSPAN_LEDGER", "");
    // The refused runs left nothing in the default ledger.
    EXPECT_EQ(journal().size(), 3u);

    // A read-only ledger (root writes into any file: only as another user).
    if (::geteuid() != 0) {
        ASSERT_TRUE(QFile::setPermissions(ledgerFile(), QFileDevice::ReadOwner));
        const PrintCommandResult ro = runner->run({QStringLiteral("m.larkspan"), QStringLiteral("--output"), QStringLiteral("no.pdf")});
        EXPECT_TRUE(ro.err.contains(QStringLiteral("不能写入"))) << ro.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(runner->workFile(QStringLiteral("no.pdf"))));
    }
}

// A PostgreSQL server of the test's own: initdb and pg_ctl into a temporary
// folder (as the postgres user when the test runs as root), listening only
// on a Unix socket in that folder; stopped and removed at the end.
class PrivatePostgres {
public:
    PrivatePostgres() {
        const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (versions.isEmpty()) return;
        bin_ = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(versions.last());
        if (!dir_.isValid()) return;
        if (::geteuid() == 0) {
            const passwd* pg = ::getpwnam("postgres");
            if (!pg) return;
            user_ = QStringLiteral("postgres");
            ::chown(QFile::encodeName(dir_.path()).constData(), pg->pw_uid, pg->pw_gid);
        }
        data_ = dir_.path() + QStringLiteral("/data");
        if (!run(bin_ + QStringLiteral("initdb"), {QStringLiteral("-D"), data_, QStringLiteral("-A"), QStringLiteral("trust"),
                                                   QStringLiteral("-U"), QStringLiteral("larkspan")}))
            return;
        const QString options = QStringLiteral("-c listen_addresses='' -k %1 -p 5433").arg(dir_.path());
        if (!run(bin_ + QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data_, QStringLiteral("-o"), options, QStringLiteral("-w"),
                                                   QStringLiteral("-l"), dir_.path() + QStringLiteral("/log"), QStringLiteral("start")}))
            return;
        started_ = run(bin_ + QStringLiteral("createdb"), {QStringLiteral("-h"), dir_.path(), QStringLiteral("-p"), QStringLiteral("5433"),
                                                          QStringLiteral("-U"), QStringLiteral("larkspan"), QStringLiteral("ledger")});
    }
    ~PrivatePostgres() {
        if (!data_.isEmpty())
            run(bin_ + QStringLiteral("pg_ctl"), {QStringLiteral("-D"), data_, QStringLiteral("-m"), QStringLiteral("immediate"),
                                                  QStringLiteral("-w"), QStringLiteral("stop")});
    }
    bool started() const { return started_; }
    QString uri() const {
        return QStringLiteral("postgresql://larkspan@/ledger?host=%1&port=5433").arg(dir_.path());
    }

private:
    bool run(const QString& program, const QStringList& args) {
        QProcess p;
        if (user_.isEmpty()) p.start(program, args);
        else p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), user_, QStringLiteral("--"), program} + args);
        const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!ok) std::fprintf(stderr, "%s\n", p.readAllStandardError().constData());
        return ok;
    }
    QTemporaryDir dir_;
    QString bin_, user_, data_;
    bool started_ = false;
};

TEST_F(LedgerPrintTest, TwoStationsShareOneLedgerOnPostgres) {
    PrivatePostgres server;
    ASSERT_TRUE(server.started());
    // Each station a work folder of its own, printing the same order's list
    // and another order at the same time.
    PrintCommandRunner other(base.path() + QStringLiteral("/station2"));
    for (PrintCommandRunner* station : {runner.get(), &other}) {
        station->setEnvironment("LARKSPAN_LEDGER", server.uri().toUtf8());
        for (const auto& [name, po] : {std::pair{"same", "4500100"}, std::pair{"own", "4500200"}}) {
            QFile list(station->workFile(QStringLiteral("%1.csv").arg(QLatin1String(name))));
            ASSERT_TRUE(list.open(QIODevice::WriteOnly));
            list.write(listOf(station == &other && QLatin1String(name) == QLatin1String("own") ? QStringLiteral("4500300")
                                                                                                 : QString::fromLatin1(po),
                              1, 30));
            list.close();
            QFile mark(station->workFile(QStringLiteral("%1.larkspan").arg(QLatin1String(name))));
            ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
            mark.write(markJson(QStringLiteral("%1.csv").arg(QLatin1String(name)), QStringLiteral("{PO}")));
        }
    }
    // The shared order first on one station, then both at once.
    const PrintCommandResult first = runner->run({QStringLiteral("same.larkspan"), QStringLiteral("--numbers"),
                                                  QStringLiteral("1-10"), QStringLiteral("--output"), QStringLiteral("first.pdf")});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    std::vector<std::pair<PrintCommandRunner*, pid_t>> runs;
    for (PrintCommandRunner* station : {runner.get(), &other})
        for (const char* name : {"same", "own"})
            runs.emplace_back(station, station->start({QStringLiteral("%1.larkspan").arg(QLatin1String(name)), QStringLiteral("--output"),
                                                       QStringLiteral("%1.pdf").arg(QLatin1String(name))}));
    for (auto& [station, pid] : runs) {
        const PrintCommandResult r = station->finish(pid);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    const auto codes = [](PrintCommandRunner& station, const char* name) {
        QStringList out;
        for (const QString& page : pdfTexts(station.workFile(QStringLiteral("%1.pdf").arg(QLatin1String(name))))) {
            const qsizetype at = page.indexOf(QStringLiteral("S="));
            out << (at < 0 ? QString() : page.mid(at + 2, 18));
        }
        return out;
    };
    // Either station prints the shared order's cartons with the same codes,
    // those of the first print among them.
    const QStringList same = codes(*runner, "same");
    ASSERT_EQ(same.size(), 30);
    EXPECT_EQ(codes(other, "same"), same);
    EXPECT_EQ(printedCodes(QStringLiteral("first.pdf")), same.mid(0, 10));
    QSet<QString> all(same.begin(), same.end());
    for (PrintCommandRunner* station : {runner.get(), &other})
        for (const QString& c : codes(*station, "own")) all.insert(c);
    EXPECT_EQ(all.size(), 90);
    for (const QString& c : all) EXPECT_TRUE(wellFormed(c)) << c.toStdString();

    // The journal of the shared ledger, from either station.
    const PrintCommandResult j = other.run({QStringLiteral("--journal"), QStringLiteral("--order"), QStringLiteral("4500100")});
    ASSERT_EQ(j.exitCode, 0) << j.err.toStdString();
    EXPECT_EQ(j.out.count(QStringLiteral("\r\n")), 1 + 10 + 30 + 30);
    // Nothing went into the stations' own ledgers.
    EXPECT_FALSE(QFileInfo::exists(runner->data() + QStringLiteral("/larkspan/ledger.sqlite3")));
}

}  // namespace
