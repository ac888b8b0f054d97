// Raw jobs through a private CUPS scheduler to a printer listening on
// 127.0.0.1: what the program hands over is what the printer receives, byte
// for byte, whatever driver the queue has.

#include "cups_queue.h"
#include "private_cups.h"
#include "raw_printer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Sets CUPS_SERVER before the first libcups call.
const bool g_prepared = (PrivateCups::prepare(), true);

class RawPrint : public OnPrivateCups<::testing::Test> {
protected:
    void SetUp() override {
        if (const std::string why = queueUnavailable(); !why.empty()) GTEST_SKIP() << why;
        ASSERT_TRUE(queueStarted());
        ASSERT_TRUE(printer_.listening());
    }
    // A queue printing to the listener, with the driver's PPD when one is given.
    void addQueue(const QString& name, const QString& ppd = QString()) {
        ASSERT_EQ(printer_.addQueue(name, ppd), QString());
    }
    RawPrinter printer_;
};

// Every byte value, and a ZPL label with the characters a filter would touch.
QByteArray job() {
    QByteArray bytes = "^XA^CI28^FO20,20^GFA,2,2,1,:Z64:eJz7DwABAQEA:0000^FS^FO20,60^BQN,2,4,M^FDMM,B0006箱号^FS^XZ\r\n";
    for (int i = 0; i < 256; ++i) bytes.append(static_cast<char>(i));
    return bytes + "\x1b%-12345X@PJL\n\f";
}

TEST_F(RawPrint, TheListenerReceivesTheJobByteForByte) {
    addQueue(QStringLiteral("LarkspanRaw"));
    const QByteArray bytes = job();
    const lk::PrintSubmission fromMemory = lk::submitRawData(QStringLiteral("LarkspanRaw"), bytes, QStringLiteral("箱唛"));
    ASSERT_TRUE(fromMemory.ok) << fromMemory.reason.toStdString();
    EXPECT_EQ(printer_.nextJob(), bytes);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.zpl"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Larger than one chunk of the transfer.
    const QByteArray large = bytes.repeated(400);
    ASSERT_EQ(file.write(large), large.size());
    file.close();
    const lk::PrintSubmission fromFile = lk::submitRawFile(QStringLiteral("LarkspanRaw"), path, QStringLiteral("箱唛"));
    ASSERT_TRUE(fromFile.ok) << fromFile.reason.toStdString();
    EXPECT_EQ(printer_.nextJob(), large);
}

// A queue with a driver that turns pages into pictures (the cups-pdf PPD
// takes PDF and PostScript through filters) still passes raw jobs untouched.
TEST_F(RawPrint, AQueueWithADriverPassesRawJobsUntouched) {
    addQueue(QStringLiteral("LarkspanRawWithDriver"), QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"));
    const QByteArray bytes = job();
    const lk::PrintSubmission r = lk::submitRawData(QStringLiteral("LarkspanRawWithDriver"), bytes, QStringLiteral("t"));
    ASSERT_TRUE(r.ok) << r.reason.toStdString();
    EXPECT_EQ(printer_.nextJob(), bytes);
}

TEST_F(RawPrint, AQueueThatDoesNotExistIsRefusedWithTheReason) {
    const lk::PrintSubmission r = lk::submitRawData(QStringLiteral("NoSuchQueue"), job(), QStringLiteral("t"));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.reason.isEmpty());
    EXPECT_FALSE(lk::submitRawFile(QStringLiteral("LarkspanRaw"), QStringLiteral("/nonexistent/run.zpl"),
                                   QStringLiteral("t"))
                     .ok);
}

}  // namespace
