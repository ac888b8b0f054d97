// The remembered settings in the user's settings file: written and read
// back, values out of range left at their defaults, corrupt and unreadable
// files, and writes that fail without losing the earlier file.

#include "saved_settings.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <ostream>
#include <thread>

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// Readable failures.
void PrintTo(const SavedSettings& s, std::ostream* os) {
    *os << "{\"" << s.format.prefix.toStdString() << "\" " << s.format.minDigits << " \"" << s.format.suffix.toStdString()
        << "\" " << s.format.withTotal << " " << s.format.total << "; " << s.offsetXmm << " " << s.offsetYmm << "; "
        << s.remember << "; \"" << s.fontFace.toStdString() << "\" " << s.fontSize << " " << s.fontColor << " "
        << s.textDirection << "; " << s.firstNumber << "-" << s.lastNumber << " x" << s.labelsPerSheet << "; "
        << s.numberLeft << "," << s.numberTop << "}";
}

namespace {

// Runs f on a thread of its own that the file permissions apply to: a root
// process drops, for that thread only, the capabilities that let it read and
// write whatever it likes.
void withFilePermissions(const std::function<void()>& f) {
    std::thread t([&] {
        if (geteuid() == 0) {
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct data[2] = {};
            ASSERT_EQ(syscall(SYS_capget, &header, data), 0);
            for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) data[0].effective &= ~(1u << cap);
            ASSERT_EQ(syscall(SYS_capset, &header, data), 0);
        }
        f();
    });
    t.join();
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class SavedSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }
    void clean() {
        const QString folder = QFileInfo(path).absolutePath();
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir(folder).removeRecursively();
        QFile::remove(folder);
    }
    // Every value away from its default.
    static SavedSettings changed() {
        SavedSettings s;
        s.format = {QStringLiteral("C/NO. "), 3, QStringLiteral(" 箱,=;#\"\\"), true, 1200};
        s.offsetXmm = 5;
        s.offsetYmm = -2.5;
        s.remember = true;
        s.fontFace = QStringLiteral("DejaVu Sans");
        s.fontSize = 120;
        s.fontColor = lk::rgbRef(200, 10, 30);
        s.textDirection = 1;
        s.firstNumber = 250;
        s.lastNumber = 7;
        s.labelsPerSheet = 2;
        s.numberLeft = 0;
        s.numberTop = 664;
        return s;
    }
    const QString path = savedSettingsPath();
};

TEST_F(SavedSettingsTest, EveryValueIsWrittenToTheUsersSettingsFileAndReadBack) {
    EXPECT_EQ(path, QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("Velmora/Larkspan.conf")));
    EXPECT_EQ(path, QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Velmora"),
                              QStringLiteral("Larkspan"))
                        .fileName());

    SavedSettings read;
    EXPECT_EQ(readSavedSettings(read), SavedSettingsStatus::NotFound);
    EXPECT_EQ(read, SavedSettings{});

    ASSERT_TRUE(writeSavedSettings(changed()));
    EXPECT_EQ(readSavedSettings(read), SavedSettingsStatus::Found);
    EXPECT_EQ(read, changed());

    // A second write replaces every value.
    SavedSettings other = changed();
    other.format = {};
    other.fontFace = QStringLiteral("Liberation Sans");
    other.offsetXmm = -20;
    ASSERT_TRUE(writeSavedSettings(other));
    EXPECT_EQ(readSavedSettings(read), SavedSettingsStatus::Found);
    EXPECT_EQ(read, other);

    // Clearing keeps the switch, off, and nothing else.
    ASSERT_TRUE(clearSavedSettings());
    read = SavedSettings{};
    EXPECT_EQ(readSavedSettings(read), SavedSettingsStatus::Found);
    EXPECT_EQ(read, SavedSettings{});
    const QSettings file(path, QSettings::IniFormat);
    EXPECT_EQ(file.allKeys(), QStringList{QStringLiteral("Remember")});
}

TEST_F(SavedSettingsTest, ValuesMissingOrOutOfRangeKeepTheirDefaults) {
    struct Case { const char* line; std::function<void(SavedSettings&)> expect; };
    const Case cases[] = {
        {"Number/MinDigits=7", {}},
        {"Number/MinDigits=0", {}},
        {"Number/MinDigits=3", [](SavedSettings& s) { s.format.minDigits = 3; }},
        {"Number/Total=100000", {}},
        {"Number/Total=-1", {}},
        {"Number/Total=99999", [](SavedSettings& s) { s.format.total = 99999; }},
        {"Number/WithTotal=yes", {}},
        {"Number/Prefix=\"\\x1b[0m\"", {}},
        {"Number/Prefix=\"a\\nb\"", {}},
        {"Number/Prefix=\"\\x2028\"", {}},
        {"Number/Prefix=12345678901234567", {}},
        {"Number/Prefix=1234567890123456", [](SavedSettings& s) { s.format.prefix = QStringLiteral("1234567890123456"); }},
        {"Number/Suffix=a, b", {}},  // a list, not a text
        {"Print/OffsetXmm=20.1", {}},
        {"Print/OffsetXmm=nan", {}},
        {"Print/OffsetXmm=inf", {}},
        {"Print/OffsetXmm=abc", {}},
        {"Print/OffsetYmm=-0.25", [](SavedSettings& s) { s.offsetYmm = -0.3; }},
        {"Font/Size=51", {}},
        {"Font/Size=302", {}},
        {"Font/Size=8", {}},
        {"Font/Size=300", [](SavedSettings& s) { s.fontSize = 300; }},
        {"Font/Face=", {}},
        {"Font/Color=#12345", {}},
        {"Font/Color=red", {}},
        {"Font/Color=#ff8000", [](SavedSettings& s) { s.fontColor = lk::rgbRef(255, 128, 0); }},
        {"Font/Direction=2", {}},
        {"Number/First=0", {}},
        // A typed range goes up to 999999; files from before hold up to 1000.
        {"Number/Last=1000000", {}},
        {"Number/Last=1000", [](SavedSettings& s) { s.lastNumber = 1000; }},
        {"Number/Last=999999", [](SavedSettings& s) { s.lastNumber = 999999; }},
        {"Number/First=5000", [](SavedSettings& s) { s.firstNumber = 5000; }},
        {"Folders/Import=relative/path", {}},
        {"Folders/Import=", {}},
        {"Folders/Import=/home/clerk/designs/", [](SavedSettings& s) { s.importFolder = QStringLiteral("/home/clerk/designs"); }},
        {"Folders/Pdf=/home/clerk/pdf", [](SavedSettings& s) { s.pdfFolder = QStringLiteral("/home/clerk/pdf"); }},
        {"Print/LabelsPerSheet=3", {}},
        {"Number/Left=470", {}},
        {"Number/Left=-1", {}},
        {"Number/Top=665", {}},
        {"Number/Top=0", [](SavedSettings& s) { s.numberTop = 0; }},
        {"Number/First=@ByteArray(5)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        writeTestFile(path, QByteArray("Remember=true\n") + c.line + '\n');
        SavedSettings read;
        ASSERT_EQ(readSavedSettings(read), SavedSettingsStatus::Found);
        SavedSettings want;
        want.remember = true;
        if (c.expect) c.expect(want);
        EXPECT_EQ(read, want);
    }
}

// A prefix or suffix with an invisible format character (which would turn
// "12" into "21"), or longer than 16 characters counted as characters, is
// out of range; 16 characters outside the Basic Multilingual Plane are not.
TEST_F(SavedSettingsTest, AffixesWithFormatCharactersOrMoreThanSixteenCharactersKeepTheirDefaults) {
    QByteArray sixteen, seventeen;  // U+20000 and on, four bytes each in UTF-8
    for (int i = 0; i < 17; ++i) {
        const QByteArray c = QString::fromUcs4(std::u32string(1, char32_t(0x20000 + i)).data(), 1).toUtf8();
        if (i < 16) sixteen += c;
        seventeen += c;
    }
    struct Case { QByteArray line; std::function<void(SavedSettings&)> expect; };
    const Case cases[] = {
        {"Number/Prefix=\"C/NO.\\x202e\"", {}},
        {"Number/Prefix=\"\\x200b\"", {}},
        {"Number/Suffix=\"\\x200e\"", {}},
        {"Number/Suffix=\"\\x2066A\\x2069\"", {}},
        {"Number/Prefix=\"A\\xfeff\"", {}},
        {"Number/Prefix=" + seventeen, {}},
        {"Number/Prefix=" + sixteen, [&](SavedSettings& s) { s.format.prefix = QString::fromUtf8(sixteen); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        writeTestFile(path, QByteArray("Remember=true\n") + c.line + '\n');
        SavedSettings read;
        ASSERT_EQ(readSavedSettings(read), SavedSettingsStatus::Found);
        SavedSettings want;
        want.remember = true;
        if (c.expect) c.expect(want);
        EXPECT_EQ(read, want);
    }
}

TEST_F(SavedSettingsTest, ACorruptOrUnreadableFileGivesNothingAndIsReplacedByTheNextWrite) {
    const QByteArray corrupt[] = {
        "",                                         // cut short before anything was written
        "Remember=true\n[Number\nPrefix=x\n",       // a section that never closes
        "Number/First=5\n",                         // no switch
        "Remember=perhaps\n",                       // a switch that is neither on nor off
        QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),  // some other file
        QByteArray("Remember=true\n") + QByteArray(70000, '#'),  // far too large for a settings file
    };
    for (const QByteArray& bytes : corrupt) {
        SCOPED_TRACE(bytes.toStdString());
        writeTestFile(path, bytes);
        SavedSettings read = changed();
        EXPECT_EQ(readSavedSettings(read), SavedSettingsStatus::Unreadable);
        EXPECT_EQ(read, changed());
        // The next write puts a good file in its place.
        ASSERT_TRUE(writeSavedSettings(changed()));
        read = SavedSettings{};
        EXPECT_EQ(readSavedSettings(read), SavedSettingsStatus::Found);
        EXPECT_EQ(read, changed());
        clean();
    }

    // A file that may not be read, and a folder where the file should be.
    ASSERT_TRUE(writeSavedSettings(changed()));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::WriteOwner));
    withFilePermissions([&] {
        SavedSettings read;
        EXPECT_EQ(readSavedSettings(read), SavedSettingsStatus::Unreadable);
        EXPECT_EQ(read, SavedSettings{});
    });
    clean();
    ASSERT_TRUE(QDir().mkpath(path));
    SavedSettings read;
    EXPECT_EQ(readSavedSettings(read), SavedSettingsStatus::Unreadable);
    EXPECT_FALSE(writeSavedSettings(changed()));
    EXPECT_FALSE(clearSavedSettings());
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST_F(SavedSettingsTest, AWriteThatFailsLeavesTheEarlierFileAsItWas) {
    ASSERT_TRUE(writeSavedSettings(changed()));
    const QByteArray good = fileBytes(path);
    ASSERT_FALSE(good.isEmpty());
    const QString folder = QFileInfo(path).absolutePath();

    // A folder the user may not write into.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    withFilePermissions([&] {
        SavedSettings other;
        other.remember = true;
        EXPECT_FALSE(writeSavedSettings(other));
        EXPECT_FALSE(clearSavedSettings());
    });
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    EXPECT_EQ(fileBytes(path), good);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Larkspan.conf")});
    SavedSettings read;
    EXPECT_EQ(readSavedSettings(read), SavedSettingsStatus::Found);
    EXPECT_EQ(read, changed());

    // A settings file linked from elsewhere stays linked; the file it links
    // to takes the new settings.
    clean();
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("larkspan.conf"));
    writeTestFile(target, "Remember=false\n");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(target, path));
    ASSERT_TRUE(writeSavedSettings(changed()));
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(fileBytes(target), fileBytes(path));
    EXPECT_EQ(readSavedSettings(read), SavedSettingsStatus::Found);
    EXPECT_EQ(read, changed());

    // No folder can be made: a file stands where it would go.
    clean();
    writeTestFile(folder, "not a folder");
    EXPECT_FALSE(writeSavedSettings(changed()));
    EXPECT_EQ(readSavedSettings(read), SavedSettingsStatus::NotFound);
}

}  // namespace
