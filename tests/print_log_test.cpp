// 打印记录 beside the window: the journal's runs newest first; a run's
// cartons printed again keep their SSCCs, byte for byte the labels the
// first print wrote; "重新分配 SSCC" gives them new ones and voids the old;
// 导出 writes the run's rows. 更多设置 → 共享账本: which ledger wins, and a
// password never shown.

#include "label_content_dlg.h"
#include "ledger.h"
#include "ledger_setting.h"
#include "more_settings_dlg.h"
#include "print_log_dlg.h"
#include "settings_location.h"
#include "test_support.h"
#include "worker_thread.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char kList[] = "箱号,PO\r\n1,4500012345\r\n2,4500012345\r\n3,4500012346\r\n";
// Each carton's first SSCC (extension 0, company prefix 6901234).
const char* const kSscc[] = {"069012340000000016", "069012340000000023", "069012340000000030"};

// A 100 × 150 mm label in ZPL on a blank label: the number, the PO, an SSCC
// and a QR code of the carton.
const char kMark[] = R"({
  "larkspan": 2, "paper": "100x150mm", "data": {"file": "list.csv"}, "order": "{PO}",
  "printer": {"language": "zpl", "dpi": 203},
  "format": {"prefix": "C/NO. ", "digits": 1, "suffix": "", "total": true},
  "elements": [
    {"type": "number", "x": 0.3, "y": 0.05, "size": 40, "face": "DejaVu Sans"},
    {"type": "text", "text": "PO: {PO}", "x": 0.3, "y": 0.14, "size": 30, "face": "DejaVu Sans"},
    {"type": "barcode", "symbology": "gs1-128", "data": "(00){SSCC}", "sscc": {"extension": 0, "prefix": "6901234"},
     "x": 0.06, "y": 0.3, "width": 0.88, "height": 0.22, "text": true},
    {"type": "barcode", "symbology": "qr", "data": "PO {PO} C/NO. {n}/{N}", "x": 0.06, "y": 0.6, "width": 0.3, "height": 0.2}
  ]
})";

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The SSCC of each label of a ZPL file, in order: the GS1-128's data (its
// ^BC field) without ZPL's invocation codes and the application identifier.
QStringList ssccsOf(const QByteArray& zpl) {
    QStringList codes;
    static const QRegularExpression field(QStringLiteral("\\^BC[^^]*\\^FD([^^]*)\\^FS"));
    static const QRegularExpression invocation(QStringLiteral(">."));
    for (const QRegularExpressionMatch& m : field.globalMatch(QString::fromLatin1(zpl))) {
        QString data = m.captured(1);
        data.remove(invocation);
        if (data.startsWith(QLatin1String("00"))) codes << data.mid(2);
    }
    return codes;
}

// The journal's rows of the window's ledger, oldest first.
std::vector<lk::JournalRow> journal() {
    lk::LedgerOpenResult opened = lk::openLedger(QString::fromLocal8Bit(qgetenv("LARKSPAN_LEDGER")));
    std::vector<lk::JournalRow> rows;
    EXPECT_NE(opened.ledger, nullptr) << opened.error.toStdString();
    if (opened.ledger) {
        EXPECT_EQ(opened.ledger->journal({}, rows), QString());
    }
    return rows;
}

class PrintLogTest : public MainWindowInFolderTest {
protected:
    void SetUp() override {
        MainWindowInFolderTest::SetUp();
        ASSERT_TRUE(out.isValid());
        writeTestFile(cwd.filePath(QStringLiteral("list.csv")), kList);
        markPath = cwd.filePath(QStringLiteral("m.larkspan"));
        writeTestFile(markPath, kMark);
        ASSERT_TRUE(dlg->OpenMarkFile(markPath));
        ASSERT_TRUE(waitFor([&] { return lk::runningWorkers() == 0 && dlg->HasLabel(); }, 60000));
        dialogs.messages.clear();
    }
    void TearDown() override {
        QFile::remove(ledgerSettingsPath());
        MainWindowInFolderTest::TearDown();
    }

    // Runs `click` with the print dialog answering `file`; waits for the
    // window's last word and returns it.
    QString printing(const QString& file, const std::function<void()>& click) {
        dialogs.messages.clear();
        dialogs.printer = [file](QPrinter& p) {
            p.setOutputFileName(file);
            return true;
        };
        click();
        EXPECT_TRUE(waitFor([&] { return !dialogs.messages.empty() && lk::runningWorkers() == 0; }, 120000));
        settle(20);
        return dialogs.messages.empty() ? QString() : dialogs.messages.back().text;
    }

    // 打印记录's 补打 of `cartons` of the run at `row`.
    QString reprint(CPrintLogDlg& log, int row, const QString& cartons, bool renew, const QString& file) {
        log.setListSelection(printlog::kJobs, row);
        log.sendCommand(printlog::kJobs, lk::notify::kSelectionChanged);
        log.setControlText(printlog::kCartons, cartons);
        log.setChecked(printlog::kRenew, renew);
        if (renew) dialogs.answers.push_back(lk::MessageAnswer::Yes);
        return printing(file, [&] { log.button(printlog::kReprint)->click(); });
    }

    QString markPath;
    QTemporaryDir out;
};

TEST_F(PrintLogTest, AReprintKeepsItsCodesAndRenewingVoidsTheOldOnes) {
    const QString first = out.filePath(QStringLiteral("first.zpl"));
    ASSERT_EQ(printing(first, [&] { dlg->sendCommand(ctl::kPrint); }), QStringLiteral("已保存为ZPL文件：") + first);
    ASSERT_EQ(ssccsOf(readAll(first)),
              (QStringList{QString::fromLatin1(kSscc[0]), QString::fromLatin1(kSscc[1]), QString::fromLatin1(kSscc[2])}));

    dlg->button(ctl::kPrintLog)->click();
    ASSERT_NE(dlg->m_printLogDlg, nullptr);
    CPrintLogDlg& log = *dlg->m_printLogDlg;
    EXPECT_TRUE(log.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(dialogOverlaps(log), std::vector<std::string>());
    ASSERT_EQ(log.jobs().size(), 1u);
    EXPECT_EQ(log.jobs()[0].cartons, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(log.jobs()[0].orders, (QStringList{QStringLiteral("4500012345"), QStringLiteral("4500012346")}));
    const QString line = log.listEntry(printlog::kJobs, 0);
    for (const QString& part : {QStringLiteral("m.larkspan"), QStringLiteral("4500012345 等 2 个订单"),
                                QStringLiteral("1–3"), QStringLiteral("first.zpl"), QStringLiteral("已保存")})
        EXPECT_TRUE(line.contains(part)) << line.toStdString();

    // Carton 2 again, with the code the first print gave it.
    const QString again = out.filePath(QStringLiteral("again.zpl"));
    EXPECT_EQ(reprint(log, 0, QStringLiteral("2"), false, again), QStringLiteral("已保存为ZPL文件：") + again);
    EXPECT_EQ(ssccsOf(readAll(again)), QStringList{QString::fromLatin1(kSscc[1])});
    // Listed at once, newest first.
    ASSERT_EQ(log.jobs().size(), 2u);
    EXPECT_EQ(log.jobs()[0].cartons, std::vector<int>{2});

    // A carton the run did not print is refused before any dialog.
    const int dialogsBefore = dialogs.printDialogs;
    log.setControlText(printlog::kCartons, QStringLiteral("2, 7"));
    log.button(printlog::kReprint)->click();
    EXPECT_EQ(dialogs.printDialogs, dialogsBefore);
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.messages.back().text.contains(QStringLiteral("7"))) << dialogs.messages.back().text.toStdString();

    // 重新分配 SSCC: carton 3 gets a new code, its old one is void; printed
    // again, it keeps the new one.
    const QString renewed = out.filePath(QStringLiteral("renewed.zpl"));
    EXPECT_EQ(reprint(log, 1, QStringLiteral("3"), true, renewed), QStringLiteral("已保存为ZPL文件：") + renewed);
    EXPECT_FALSE(log.isChecked(printlog::kRenew));
    const QStringList renewedCodes = ssccsOf(readAll(renewed));
    ASSERT_EQ(renewedCodes.size(), 1);
    EXPECT_NE(renewedCodes[0], QString::fromLatin1(kSscc[2]));
    const QString later = out.filePath(QStringLiteral("later.zpl"));
    EXPECT_EQ(reprint(log, 0, QStringLiteral("3"), false, later), QStringLiteral("已保存为ZPL文件：") + later);
    EXPECT_EQ(ssccsOf(readAll(later)), renewedCodes);

    const std::vector<lk::JournalRow> rows = journal();
    ASSERT_EQ(rows.size(), 7u);  // three, one, the void code and its new one, one
    EXPECT_EQ(rows[3].sscc, QString::fromLatin1(kSscc[1]));
    EXPECT_EQ(rows[4].state, lk::journal_state::kVoid);
    EXPECT_EQ(rows[4].sscc, QString::fromLatin1(kSscc[2]));
    EXPECT_EQ(rows[5].carton, 3);
    EXPECT_EQ(rows[5].state, lk::journal_state::kWritten);
    EXPECT_EQ(rows[5].sscc, renewedCodes[0]);
    EXPECT_EQ(rows[6].sscc, renewedCodes[0]);
    EXPECT_TRUE(log.listEntry(printlog::kJobs, 1).contains(QStringLiteral("作废 1 个")));

    // 导出: the run's rows as the journal's CSV, the void one with it.
    const QString csv = out.filePath(QStringLiteral("run.csv"));
    log.setListSelection(printlog::kJobs, 1);
    dialogs.saveFiles.push_back(csv);
    log.button(printlog::kExport)->click();
    const QList<QByteArray> lines = readAll(csv).split('\n');
    ASSERT_EQ(lines.size(), 4) << readAll(csv).toStdString();  // the header, two rows, the end
    EXPECT_EQ(lines[0], "time,station,mark,order,carton,sscc,target,job,state\r");
    EXPECT_TRUE(lines[1].contains(kSscc[2]) && lines[1].endsWith(",void\r")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(rows[5].sscc.toLatin1()) && lines[2].endsWith(",written\r"));
}

// 更多设置 → 共享账本: shown with its password masked and kept when left so;
// the window's prints use it when LARKSPAN_LEDGER does not say otherwise, and
// refuse when it cannot be reached, never falling back to the local ledger.
TEST_F(PrintLogTest, TheSharedLedgerSettingIsUsedUnlessTheEnvironmentSaysOtherwise) {
    const QByteArray environment = qgetenv("LARKSPAN_LEDGER");
    const QString unreachable =
        QStringLiteral("postgresql://clerk:s3cret@/ledger?host=%1&port=1").arg(QDir::tempPath());
    ASSERT_EQ(lk::writeLedgerSetting(ledgerSettingsPath(), unreachable), QString());
    // The user's alone: it holds a password.
    EXPECT_EQ(QFile::permissions(ledgerSettingsPath()) & 0x00FF, QFileDevice::Permissions());

    // The environment wins, and 更多设置 says so.
    inMoreSettings([&](CMoreSettingsDlg& d) {
        EXPECT_EQ(d.controlText(more::kSharedLedger),
                  QStringLiteral("postgresql://clerk:****@/ledger?host=%1&port=1").arg(QDir::tempPath()));
        EXPECT_TRUE(d.controlText(more::kSharedLedgerNote).contains(QStringLiteral("LARKSPAN_LEDGER")));
        d.button(lk::kIdOk)->click();
    });
    // Left masked, the password is kept.
    EXPECT_EQ(lk::readLedgerSetting(ledgerSettingsPath()).shared, unreachable);
    const QString local = out.filePath(QStringLiteral("local.zpl"));
    EXPECT_EQ(printing(local, [&] { dlg->sendCommand(ctl::kPrint); }), QStringLiteral("已保存为ZPL文件：") + local);

    // Without it, the setting: unreachable, nothing prints, no password said.
    qunsetenv("LARKSPAN_LEDGER");
    const QString shared = out.filePath(QStringLiteral("shared.zpl"));
    const QString said = printing(shared, [&] { dlg->sendCommand(ctl::kPrint); });
    EXPECT_TRUE(said.startsWith(QStringLiteral("无法连接共享账本："))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(QFile::exists(shared));

    // Emptied in 更多设置: the station's own ledger again.
    inMoreSettings([&](CMoreSettingsDlg& d) {
        EXPECT_EQ(d.controlText(more::kSharedLedgerNote), QString());
        d.setControlText(more::kSharedLedger, QStringLiteral("mysql://clerk@host/ledger"));
        d.button(lk::kIdOk)->click();
        EXPECT_FALSE(d.ended());
        d.setControlText(more::kSharedLedger, QString());
        d.button(lk::kIdOk)->click();
    });
    EXPECT_EQ(lk::readLedgerSetting(ledgerSettingsPath()).shared, QString());
    qputenv("LARKSPAN_LEDGER", environment);
}

// Which ledger a run uses, and a setting's file read strictly.
TEST(LedgerChoice, GivenThenEnvironmentThenSettingThenTheLocalFile) {
    QTemporaryDir dir;
    const QString setting = dir.filePath(QStringLiteral("ledger.conf"));
    const QString none = dir.filePath(QStringLiteral("none.conf"));
    const QString url = QStringLiteral("postgresql://clerk@host/ledger");
    ASSERT_EQ(lk::writeLedgerSetting(setting, url), QString());
    struct Case {
        const char* name;
        QString given, environment, settingPath, want;
    };
    const QString local = QStringLiteral("/data/larkspan/ledger.sqlite3");
    const Case cases[] = {
        {"--ledger", QStringLiteral("/a.sqlite3"), QStringLiteral("/b.sqlite3"), setting, QStringLiteral("/a.sqlite3")},
        {"LARKSPAN_LEDGER", QString(), QStringLiteral("/b.sqlite3"), setting, QStringLiteral("/b.sqlite3")},
        {"the setting", QString(), QString(), setting, url},
        {"the local file", QString(), QString(), none, local},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const lk::LedgerChoice chosen = lk::chooseLedger(c.given, c.environment, c.settingPath, QStringLiteral("/data"), "/home");
        EXPECT_EQ(chosen.error, QString());
        EXPECT_EQ(chosen.location, c.want);
    }

    struct Bad {
        const char* name;
        QByteArray file;
        QString named;  // what the refusal names
    };
    const Bad bad[] = {
        {"unknown key", "version=1\nshared=\nledger=x\n", QStringLiteral("“ledger”")},
        {"newer", "version=2\nshared=\n", QStringLiteral("较新版本")},
        {"no version", "shared=\n", QStringLiteral("version")},
        {"not an address", "version=1\nshared=mysql://h/d\n", QStringLiteral("“shared”")},
        {"not key=value", "version=1\nshared\n", QStringLiteral("“shared”")},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        writeTestFile(setting, b.file);
        const lk::LedgerChoice chosen = lk::chooseLedger(QString(), QString(), setting, QStringLiteral("/data"), "/home");
        EXPECT_EQ(chosen.location, QString());
        EXPECT_TRUE(chosen.error.contains(b.named)) << chosen.error.toStdString();
        // A ledger given by name never reads the file.
        EXPECT_EQ(lk::chooseLedger(QString(), QStringLiteral("/b.sqlite3"), setting, QString(), "/home").error, QString());
    }
}

TEST(LedgerChoice, APasswordIsNeverShown) {
    struct Case {
        QString address, masked, shown;
    };
    const Case cases[] = {
        {QStringLiteral("postgresql://clerk:pw@db:5432/ledger"), QStringLiteral("postgresql://clerk:****@db:5432/ledger"),
         QStringLiteral("postgresql://clerk@db:5432/ledger")},
        {QStringLiteral("postgresql://clerk@/ledger?host=/run/postgresql&password=pw"),
         QStringLiteral("postgresql://clerk@/ledger?host=/run/postgresql&password=****"),
         QStringLiteral("postgresql://clerk@/ledger?host=/run/postgresql")},
        {QStringLiteral("postgres://clerk@db/ledger"), QStringLiteral("postgres://clerk@db/ledger"),
         QStringLiteral("postgres://clerk@db/ledger")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        EXPECT_EQ(lk::maskedLedgerAddress(c.address), c.masked);
        EXPECT_EQ(lk::shownLedgerLocation(c.address), c.shown);
        EXPECT_EQ(lk::unmaskedLedgerAddress(c.masked, c.address), c.address);
        EXPECT_EQ(lk::unmaskedLedgerAddress(QStringLiteral("postgresql://other@db/x"), c.address),
                  QStringLiteral("postgresql://other@db/x"));
    }
}

}  // namespace

namespace {

// An SSCC barcode added to a mark without an order proposes the packing
// list's order column; 标签内容 shows the order and edits it.
TEST_F(PrintLogTest, AnSsccBarcodeProposesTheListsOrderColumnAndLabelContentEditsIt) {
    dlg->m_mark.order.clear();
    BarcodeElement sscc;
    sscc.symbology = BarcodeSymbology::Gs1_128;
    sscc.data = QStringLiteral("(00){SSCC}");
    sscc.sscc = lk::SsccDefinition{0, QStringLiteral("6901234")};
    sscc.widthRatio = 0.8;
    sscc.heightRatio = 0.1;
    dlg->AddBarcodeElement(sscc);
    EXPECT_EQ(dlg->m_mark.order, QStringLiteral("{PO}"));
    EXPECT_EQ(dlg->LabelJob().order, QStringLiteral("{PO}"));

    dlg->button(ctl::kLabelContent)->click();
    ASSERT_NE(dlg->m_contentDlg, nullptr);
    CLabelContentDlg& content = *dlg->m_contentDlg;
    EXPECT_EQ(content.controlText(content::kOrder), QStringLiteral("{PO}"));
    static_cast<QLineEdit*>(content.control(content::kOrder))->setText(QStringLiteral(" 4500099999 "));
    EXPECT_EQ(dlg->m_mark.order, QStringLiteral("4500099999"));
    // An order the clerk gave stays when another SSCC is added.
    dlg->AddBarcodeElement(sscc);
    EXPECT_EQ(dlg->m_mark.order, QStringLiteral("4500099999"));
    EXPECT_EQ(content.controlText(content::kOrder), QStringLiteral("4500099999"));
}

}  // namespace
