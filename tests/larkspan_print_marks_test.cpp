// larkspan-print with a mark file and a packing list: each carton's label
// carries its own fields, the command line goes over the mark's values, and
// what cannot print right is refused with a message that names it.

#include "mark_file.h"
#include "print_command_runner.h"
#include "print_command_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class MarkPrintTest : public ::testing::Test, protected PrintCommandWork {
protected:
    void SetUp() override {
        makeWork();
        writeFile(QStringLiteral("list.csv"),
                  "PACKING LIST\r\n\r\n箱号,PO,款号\r\n1-3,PO-111,ST-1\r\n4~5,PO-222,ST-2\r\n合计,,\r\n");
    }
    void TearDown() override { EXPECT_EQ(runner->leftInTempFolder(), QStringList()); }

    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(runner->workFile(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // A mark on the work folder's design, numbered "C/NO. n/total", with
    // the given texts.
    void writeMark(const QString& name, const std::vector<MarkTextElement>& texts, const QString& data = {}) {
        Mark m;
        m.designFile = design;
        m.from = 1;
        m.to = 5;
        if (!data.isEmpty()) m.dataFile = runner->workFile(data);
        m.number.look = {0.1, 0.1, 40, QStringLiteral("DejaVu Sans"), 0, false};
        m.number.format = {QStringLiteral("C/NO. "), 1, QString(), true, 0};
        m.texts = texts;
        ASSERT_EQ(writeMarkFile(runner->workFile(name), m), QString());
    }
    static MarkTextElement text(const char* t, double y) {
        return {QString::fromUtf8(t), {0.1, y, 30, QStringLiteral("DejaVu Sans"), 0, false}};
    }
};

TEST_F(MarkPrintTest, EachCartonCarriesItsRowsFields) {
    writeMark(QStringLiteral("acme.larkspan"), {text("PO: {PO}", 0.5), text("款号 {款号}\nCTN {n} OF {N}", 0.7)},
              QStringLiteral("list.csv"));
    struct Run {
        QStringList extra;
        QStringList cartons;
    };
    const Run runs[] = {
        // The whole list, as the mark keeps its data file.
        {{}, {"1", "2", "3", "4", "5"}},
        // Part of the list; the total stays the list's largest carton.
        {{"--from", "4"}, {"4", "5"}},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.extra.join(u' ').toStdString());
        const PrintCommandResult r =
            runner->run(QStringList{"acme.larkspan", "--output", "run.pdf"} + run.extra);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList pages = pdfTexts(runner->workFile(QStringLiteral("run.pdf")));
        ASSERT_EQ(pages.size(), run.cartons.size());
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const int n = run.cartons[i].toInt();
            const QString po = n <= 3 ? QStringLiteral("PO-111") : QStringLiteral("PO-222");
            const QString style = n <= 3 ? QStringLiteral("ST-1") : QStringLiteral("ST-2");
            for (const QString& want : {QStringLiteral("C/NO. %1/5").arg(n), QStringLiteral("PO: ") + po,
                                        QStringLiteral("款号 ") + style, QStringLiteral("CTN %1 OF 5").arg(n)})
                EXPECT_TRUE(pages[i].contains(want)) << pages[i].toStdString() << " lacks " << want.toStdString();
        }
        EXPECT_TRUE(r.out.contains(QStringLiteral("%1 个标签").arg(run.cartons.size()))) << r.out.toStdString();
    }
}

TEST_F(MarkPrintTest, WhatCannotPrintRightIsRefusedWithItsReason) {
    writeMark(QStringLiteral("fields.larkspan"), {text("PO: {PO}", 0.5), text("颜色 {颜色}", 0.7)});
    writeMark(QStringLiteral("wide.larkspan"), {text("PO: {PO} {PO} {PO} {PO} {PO}", 0.5)});
    writeFile(QStringLiteral("twice.csv"), "箱号,PO\n1-3,A\n3,B\n");
    writeFile(QStringLiteral("newer.larkspan"), "{\"larkspan\": 2}");
    struct Case {
        QStringList args;
        int status;
        QString says;
    };
    const Case cases[] = {
        {{"fields.larkspan", "--data", "list.csv"}, 2, QStringLiteral("字段 {颜色} 在装箱单中没有对应的列")},
        {{"fields.larkspan"}, 2, QStringLiteral("字段 {PO} 需要装箱单")},
        {{"wide.larkspan", "--data", "list.csv"}, 2,
         QStringLiteral("第 1 个文字（PO: {PO} {PO} {PO} {PO} {PO}）在箱号 1 会超出标签边缘")},
        {{"fields.larkspan", "--data", "twice.csv"}, 3, QStringLiteral("装箱单第 3 行")},
        {{"fields.larkspan", "--data", "list.csv", "--from", "6", "--to", "9"}, 2,
         QStringLiteral("装箱单中没有 6 到 9 之间的箱号")},
        {{"newer.larkspan"}, 3, QStringLiteral("唛头文件的版本较新，请升级 Larkspan")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const PrintCommandResult r = runner->run(c.args + QStringList{"--output", "run.pdf"});
        EXPECT_EQ(r.exitCode, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(runner->workFile(QStringLiteral("run.pdf"))));
    }
}

}  // namespace
