// A long PDF job drawn on several threads, each into a document of its own,
// joined into one file: the same pages as one thread draws, read back with
// poppler; and the joiner refuses documents that are not its writer's.

#include "job_assembly.h"
#include "pdf_join.h"
#include "picture_element.h"
#include "print_support.h"
#include "sheet_output.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// A blank 100 x 150 mm mark with boxes, a line, a logo with a transparent
// part, fixed texts, a text and a barcode that change with each carton, two
// labels a sheet: 13 cartons make 7 sheets, the last one half empty.
PrintJobRecord blankJob(int cartons = 13) {
    QImage logo(120, 60, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    {
        QPainter p(&logo);
        p.setBrush(QColor(0, 70, 160));
        p.drawEllipse(QRect(5, 5, 50, 50));
        p.fillRect(QRect(70, 10, 40, 40), QColor(200, 30, 30));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    QString why;
    const std::optional<LabelPicture> picture = LabelPicture::decode(png, &why);
    const auto text = [](const char* t, double x, double y) {
        return TextElement{QString::fromUtf8(t), x, y, 26.0 / 665, QStringLiteral("DejaVu Sans"), 0, 0};
    };
    Mark mark;
    mark.paper = paperFromText(QStringLiteral("100x150mm"));
    mark.perSheet = 2;
    mark.from = 1;
    mark.to = cartons;
    mark.numberFormat = {QStringLiteral("C/NO. "), 1, QString(), true, 0};
    mark.elements = {
        BoxElement{{0.03, 0.03, 0.94, 0.94, 0.8, 0, std::nullopt}, false},
        LineElement{0.03, 0.4, 0.97, 0.4, 0.5, 0},
        PictureElement{0.6, 0.08, 0.3, 0.12, *picture, QString()},
        text("ACME RETAIL B.V.", 0.08, 0.08),
        text("唛头 ROTTERDAM", 0.08, 0.16),
        text("C/NO. {n}/{N}", 0.08, 0.45),
        BarcodeElement{BarcodeSymbology::Code128, QStringLiteral("ACME{n}"), std::nullopt, 0.1, 0.68, 0.8, 0.2, true},
    };
    return assembleJob(mark, {});
}

struct Written {
    SheetsWritten outcome = SheetsWritten::NotStarted;
    std::vector<long long> progress;
    QString error;
};

Written writePdf(const QString& path, const PrintJobRecord& job, const PdfThreads& threads,
                 const SheetStop& stop = {}) {
    Written w;
    w.outcome = writeSheetsPdf(
        path, sheetPaper(job.paper->mm), labelCanvas(QImage(), job), job,
        [&w](long long drawn, long long) { w.progress.push_back(drawn); }, stop, {}, threads, &w.error);
    return w;
}

int imageObjects(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? static_cast<int>(f.readAll().count("/Subtype /Image")) : -1;
}

}  // namespace

TEST(ParallelPdf, TheJoinedDocumentHasTheSingleThreadedPagesInOrder) {
    QTemporaryDir dir;
    const QString pieces = dir.filePath(QStringLiteral("pieces"));
    ASSERT_TRUE(QDir().mkpath(pieces));
    const PrintJobRecord job = blankJob();
    const QString one = dir.filePath(QStringLiteral("one.pdf"));
    const QString joined = dir.filePath(QStringLiteral("joined.pdf"));
    ASSERT_EQ(writePdf(one, job, {}).outcome, SheetsWritten::Complete);
    // Three threads of two sheets or more: the sheets 1-2, 3-4 and 5-7.
    const Written w = writePdf(joined, job, {3, 2, pieces});
    ASSERT_EQ(w.outcome, SheetsWritten::Complete) << qPrintable(w.error);

    EXPECT_TRUE(QDir(pieces).isEmpty()) << "every thread's document is removed";
    ASSERT_FALSE(w.progress.empty());
    EXPECT_TRUE(std::is_sorted(w.progress.begin(), w.progress.end()));
    EXPECT_EQ(w.progress.back(), 7);

    // The logo and its transparency's mask, kept once as in one document.
    EXPECT_EQ(imageObjects(joined), imageObjects(one));
    EXPECT_EQ(imageObjects(joined), 2);

    const std::vector<QString> texts = pdfPageTexts(joined);
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts, pdfPageTexts(one));
    EXPECT_TRUE(texts[0].contains(QStringLiteral("C/NO. 1/13"))) << qPrintable(texts[0]);
    EXPECT_TRUE(texts[6].contains(QStringLiteral("C/NO. 13/13"))) << qPrintable(texts[6]);
    const std::vector<QImage> pages = pdfPages(joined, 100);
    const std::vector<QImage> expected = pdfPages(one, 100);
    ASSERT_EQ(pages.size(), expected.size());
    for (std::size_t i = 0; i < pages.size(); ++i) EXPECT_TRUE(pages[i] == expected[i]) << "page " << i + 1;

    // poppler reads the file as it is, without repairing its cross-references.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {joined});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_EQ(info.exitCode(), 0);
    EXPECT_TRUE(info.readAllStandardError().isEmpty());
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages: +7\\n"))));
}

TEST(ParallelPdf, AStoppedRunEndsStoppedAndLeavesNoDocumentBehind) {
    QTemporaryDir dir;
    const QString pieces = dir.filePath(QStringLiteral("pieces"));
    ASSERT_TRUE(QDir().mkpath(pieces));
    const Written w = writePdf(dir.filePath(QStringLiteral("out.pdf")), blankJob(), {2, 2, pieces}, [] { return true; });
    EXPECT_EQ(w.outcome, SheetsWritten::Stopped);
    EXPECT_TRUE(QDir(pieces).isEmpty());
}

TEST(ParallelPdf, AShortJobOrOneWithoutAFolderIsOneDocumentOnThisThread) {
    QTemporaryDir dir;
    const QString pieces = dir.filePath(QStringLiteral("pieces"));
    ASSERT_TRUE(QDir().mkpath(pieces));
    const PrintJobRecord job = blankJob();
    const QString one = dir.filePath(QStringLiteral("one.pdf"));
    ASSERT_EQ(writePdf(one, job, {}).outcome, SheetsWritten::Complete);
    QFile single(one);
    ASSERT_TRUE(single.open(QIODevice::ReadOnly));
    const QByteArray bytes = single.readAll();
    // Seven sheets do not make two of four; a folder that cannot take the
    // documents leaves the drawing to this thread.
    for (const PdfThreads& threads : {PdfThreads{2, 4, pieces}, PdfThreads{2, 2, QString()},
                                      PdfThreads{2, 2, dir.filePath(QStringLiteral("missing"))}}) {
        const QString path = dir.filePath(QStringLiteral("again.pdf"));
        ASSERT_EQ(writePdf(path, job, threads).outcome, SheetsWritten::Complete);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // One writer's document: the same bytes but for its date.
        EXPECT_EQ(f.size(), bytes.size()) << qPrintable(threads.folder);
    }
}

TEST(PdfJoin, RefusesADocumentItsWriterDidNotWrite) {
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.pdf"));
    const PrintJobRecord job = blankJob(3);
    ASSERT_EQ(writePdf(good, job, {}).outcome, SheetsWritten::Complete);
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const qsizetype xref = bytes.lastIndexOf("startxref\n") + 10;

    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QByteArray movedXref = bytes;
    movedXref[xref] = movedXref[xref] == '1' ? '2' : '1';
    // A stream whose dictionary says it is a byte shorter than it is.
    QByteArray shorterStream = bytes;
    const QRegularExpressionMatch length = QRegularExpression(QStringLiteral("/Length \\d*([1-9]) >>"))
                                               .match(QString::fromLatin1(bytes));
    ASSERT_TRUE(length.hasMatch());
    shorterStream[length.capturedStart(1)] = static_cast<char>(length.captured(1).at(0).toLatin1() - 1);
    const Case cases[] = {
        {"not a PDF file", QByteArray("hello, world\n").repeated(20)},
        {"cut short", bytes.left(bytes.size() - 200)},
        {"cross-references moved", movedXref},
        {"a stream's length", shorterStream},
    };
    for (const Case& c : cases) {
        const QString piece = dir.filePath(QStringLiteral("piece.pdf"));
        QFile out(piece);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.bytes);
        out.close();
        QString error;
        EXPECT_FALSE(joinPdfFiles({good, piece}, dir.filePath(QStringLiteral("joined.pdf")), &error)) << c.what;
        EXPECT_TRUE(error.startsWith(QStringLiteral("合并分段写出的PDF文件失败"))) << c.what << ": " << qPrintable(error);
    }
    QString error;
    EXPECT_TRUE(joinPdfFiles({good, good}, dir.filePath(QStringLiteral("joined.pdf")), &error)) << qPrintable(error);
    EXPECT_EQ(pdfPageTexts(dir.filePath(QStringLiteral("joined.pdf"))).size(), 4u);  // two sheets each
}
