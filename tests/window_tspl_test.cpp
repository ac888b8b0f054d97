// The window's print in TSPL: chosen in 更多设置 beside ZPL, with the
// resolution and whether the design is stored in the printer's memory, and
// printed to a file: larkspan-print's TSPL of the mark, each carton's
// barcodes read back by the tests' TSPL reader.

#include "label_paper.h"
#include "more_settings_dlg.h"
#include "print_command_support.h"
#include "print_support.h"
#include "test_support.h"
#include "tspl_reader.h"
#include "worker_thread.h"
#include "zpl_render_support.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QPrinter>

#include <gtest/gtest.h>

namespace {

const char kList[] = "箱号,PO\r\n1,4500012345\r\n2,4500012345\r\n3,4500012346\r\n";
const char* const kSscc[] = {"00069012340000000016", "00069012340000000023", "00069012340000000030"};

// A 100 × 150 mm label on the work folder's design: the number, a text of
// the packing list and an SSCC.
const char kMark[] = R"({
  "larkspan": 2, "paper": "100x150mm", "design": {"file": "design.png"},
  "data": {"file": "list.csv"},
  "format": {"prefix": "C/NO. ", "digits": 1, "suffix": "", "total": true},
  "elements": [
    {"type": "number", "x": 0.3, "y": 0.05, "size": 40, "face": "DejaVu Sans"},
    {"type": "text", "text": "PO: {PO}", "x": 0.3, "y": 0.14, "size": 30, "face": "DejaVu Sans"},
    {"type": "barcode", "symbology": "gs1-128", "data": "(00){SSCC}", "sscc": {"extension": 0, "prefix": "6901234"},
     "x": 0.06, "y": 0.3, "width": 0.88, "height": 0.22, "text": true}
  ]
})";

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class WindowTsplTest : public MainWindowInFolderTest, protected PrintCommandWork {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(makeWork());
        MainWindowInFolderTest::SetUp();
        ASSERT_TRUE(out.isValid());
        writeTestFile(runner->workFile(QStringLiteral("list.csv")), kList);
    }
    void TearDown() override {
        MainWindowInFolderTest::TearDown();
        EXPECT_EQ(runner->leftInTempFolder(), QStringList());
    }
    QTemporaryDir out;
};

TEST_F(WindowTsplTest, TsplChosenInMoreSettingsPrintsToAFileAsLarkspanPrintWritesIt) {
    const QString path = runner->workFile(QStringLiteral("m.larkspan"));
    writeTestFile(path, kMark);
    ASSERT_TRUE(dlg->OpenMarkFile(path));
    ASSERT_TRUE(waitFor([&] { return lk::runningWorkers() == 0 && !dlg->m_image.isNull(); }, 60000));

    // TSPL is the entry after ZPL; 203 dpi; without the printer's file memory.
    inMoreSettings([&](CMoreSettingsDlg& d) {
        EXPECT_TRUE(d.isChecked(more::kTsplStore));
        d.setListSelection(more::kPrinterLanguage, 2);
        d.setListSelection(more::kPrinterDpi, 1);
        d.setChecked(more::kTsplStore, false);
        d.button(lk::kIdOk)->click();
    });
    LabelPrinter expected{PrinterLanguage::Tspl, 203};
    expected.storeDesign = false;
    EXPECT_EQ(dlg->LabelJob().printer, expected);

    dialogs.messages.clear();
    dialogs.printer = [&](QPrinter& p) {
        p.setOutputFileName(out.filePath(QStringLiteral("labels.pdf")));
        return true;
    };
    dlg->sendCommand(ctl::kPrint);
    ASSERT_TRUE(waitFor([&] { return !dialogs.messages.empty() && lk::runningWorkers() == 0; }, 120000));
    settle(20);
    const QString written = out.filePath(QStringLiteral("labels.tspl"));
    EXPECT_EQ(dialogs.messages.back().text, QStringLiteral("已保存为TSPL文件：") + written);
    const QByteArray tspl = readAll(written);
    EXPECT_FALSE(tspl.contains("DOWNLOAD"));

    // The window and larkspan-print share one writer.
    const PrintCommandResult r = runner->run({QStringLiteral("m.larkspan"), QStringLiteral("--language"),
                                              QStringLiteral("tspl"), QStringLiteral("--dpi"), QStringLiteral("203"),
                                              QStringLiteral("--tspl-no-store"), QStringLiteral("--output"),
                                              QStringLiteral("run.tspl")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(tspl == readAll(runner->workFile(QStringLiteral("run.tspl"))));

    const TsplReading read = readTspl(tspl, 8);
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    ASSERT_EQ(read.labels.size(), 3u);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(decoded(read.labels[k], out.path()), QStringList{QString::fromLatin1(kSscc[k])}) << "label " << k + 1;
}

}  // namespace
