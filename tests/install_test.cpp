// The install target: the program, its desktop entry and its icons land
// where a desktop's application menu finds them.

#include "larkspan_dlg.h"
#include "test_support.h"
#include "xvfb_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The keys of the desktop entry's main group.
QMap<QString, QString> desktopEntry(const QString& path) {
    // Lines are read one at a time after trimming; blank lines and '#' lines are skipped, and each
    // "[...]" header turns collection on only when it is exactly "[Desktop Entry]", so keys of any
    // other group are ignored. For "Name = X" the key is "Name" and the value "X". A line with no
    // '=' or one that starts with '=' (eq of -1 or 0) is dropped, and a repeated key keeps its
    // last value. A file that cannot be opened gives an empty map.
    QMap<QString, QString> keys;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return keys;
    bool inMain = false;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            inMain = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (inMain && eq > 0) keys.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return keys;
}

// Installs the build into the prefix; the install's output when it failed.
std::string installInto(const QString& prefix) {
    // Success returns an empty string, so ASSERT_EQ against "" prints the install's own output
    // when it fails. Merging the channels puts stderr into that output too. The install gets 120 s
    // before it counts as hung.
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(CMAKE_COMMAND_PATH),
                  {QStringLiteral("--install"), QStringLiteral(LARKSPAN_BUILD_DIR), QStringLiteral("--prefix"), prefix});
    if (!install.waitForFinished(120000)) return "the install did not finish";
    if (install.exitCode() != 0) return install.readAll().toStdString();
    return {};
}

TEST(Install, PutsTheProgramItsDesktopEntryAndIconsInPlace) {
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    ASSERT_EQ(installInto(prefix.path()), "");

    const QString root = prefix.path();
    // The program must be both a regular file and executable in bin/ under the prefix.
    const QFileInfo program(root + QStringLiteral("/bin/larkspan"));
    EXPECT_TRUE(program.isFile() && program.isExecutable());
    // The templates 新建空白唛头 offers, in the data folder beside bin/.
    for (const char* name : {"shipping-mark-main", "shipping-mark-side", "gs1-logistic-100x150", "gs1-logistic-a6"})
        EXPECT_TRUE(QFileInfo(root + QStringLiteral("/share/larkspan/templates/%1.larkspan").arg(QLatin1String(name))).isFile())
            << name;

    // Every later check reads the map, so an empty one (missing or unreadable file, or no main
    // group) stops the test at once rather than failing each key separately.
    const QString entryPath = root + QStringLiteral("/share/applications/larkspan.desktop");
    const QMap<QString, QString> entry = desktopEntry(entryPath);
    ASSERT_FALSE(entry.isEmpty()) << entryPath.toStdString();
    EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    // The menu shows the product's name: the window title up to its version.
    EXPECT_EQ(entry.value(QStringLiteral("Name")), QStringLiteral("Velmora唛头打印助手"));
    // The window title must begin with Name followed by a space, so Name equals the title up to
    // its version.
    EXPECT_TRUE(productTitle().startsWith(entry.value(QStringLiteral("Name")) + QLatin1Char(' ')));
    // The menu starts the program through the installed launcher.
    const QFileInfo launcher(root + QStringLiteral("/bin/") +
                             entry.value(QStringLiteral("Exec")).section(QLatin1Char(' '), 0, 0));
    // Only the first word of Exec is taken and looked up in the prefix's bin/, so Exec has to name
    // the launcher by its bare file name.
    EXPECT_TRUE(launcher.isFile() && launcher.isExecutable()) << launcher.filePath().toStdString();
    // Exec must name a launcher, not the program itself.
    EXPECT_NE(launcher.fileName(), program.fileName());
    EXPECT_EQ(entry.value(QStringLiteral("Terminal")), QStringLiteral("false"));
    EXPECT_FALSE(entry.value(QStringLiteral("Categories")).isEmpty());
    EXPECT_EQ(entry.value(QStringLiteral("GenericName[zh_CN]")), QStringLiteral("唛头打印"));
    EXPECT_EQ(entry.value(QStringLiteral("StartupNotify")), QStringLiteral("true"));
    // The list is split on ';', and SkipEmptyParts drops the empty piece after the trailing ';'
    // that desktop entries end lists with.
    const QStringList keywords = entry.value(QStringLiteral("Keywords")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const char* k : {"唛头", "箱号", "标签", "打印", "shipping mark", "carton", "label"})
        EXPECT_TRUE(keywords.contains(QString::fromUtf8(k))) << k;

    const QString icon = entry.value(QStringLiteral("Icon"));
    ASSERT_FALSE(icon.isEmpty());
    // For size 256 the path is share/icons/hicolor/256x256/apps/<Icon>.png. Each PNG must load at
    // exactly that square size.
    for (int size : {256, 128, 48}) {
        const QString path =
            root + QStringLiteral("/share/icons/hicolor/%1x%1/apps/").arg(size) + icon + QStringLiteral(".png");
        const QImage img(path);
        EXPECT_EQ(img.size(), QSize(size, size)) << path.toStdString();
        // A mark on a transparent ground, not an empty square.
        EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(img.pixel(size / 2, size / 2)), 255);
    }

    // The desktop's own checker, where it is installed.
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    // The validator is optional, and this step is skipped where it is not installed.
    if (!validator.isEmpty()) {
        QProcess check;
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(validator, {entryPath});
        ASSERT_TRUE(check.waitForFinished(30000));
        EXPECT_EQ(check.exitCode(), 0);
        // A zero exit is not enough; any printed output fails the test.
        EXPECT_EQ(check.readAll().trimmed(), QByteArray()) << "warnings and hints count too";
    }
}

// The desktop entry's Exec line as a menu runs it: its field codes (%f, %U
// ...) dropped, the words split, the program looked up in the prefix's bin.
QStringList execLine(const QString& exec, const QString& bin) {
    // Words are split on spaces. Any two-character word starting with '%' is dropped, and a first
    // word without '/' is prefixed with bin. For example, "larkspan-launcher %U" with bin "/p/bin"
    // gives ["/p/bin/larkspan-launcher"]. A first word containing '/' is kept as is.
    QStringList words;
    for (const QString& w : exec.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (!(w.size() == 2 && w.startsWith(QLatin1Char('%')))) words << w;
    if (!words.isEmpty() && !words[0].contains(QLatin1Char('/'))) words[0] = bin + QLatin1Char('/') + words[0];
    return words;
}

// The installed Exec line is run the way a menu runs it, and a picture is imported through the
// file dialog. The page cache must then appear under the data folder and not in the working
// folder.
TEST(Install, AMenuStartKeepsThePageCacheInTheDataFolderNotInHome) {
    QTemporaryDir prefix, pictures;
    ASSERT_EQ(installInto(prefix.path()), "");
    const QMap<QString, QString> entry = desktopEntry(prefix.filePath(QStringLiteral("share/applications/larkspan.desktop")));
    const QStringList command = execLine(entry.value(QStringLiteral("Exec")), prefix.filePath(QStringLiteral("bin")));
    ASSERT_FALSE(command.isEmpty());
    // The picture is a plain 300x200 image saved as PNG, used only as something to import.
    QImage design(300, 200, QImage::Format_RGB32);
    design.fill(QColor(255, 255, 0));
    const QString picture = pictures.filePath(QStringLiteral("label.png"));
    ASSERT_TRUE(design.save(picture));

    // With the default data directory, and with XDG_DATA_HOME set.
    for (bool ownDataHome : {false, true}) {
        // Each pass gets a fresh home and display. Without XDG_DATA_HOME the data folder is
        // expected at ~/.local/share; with it, at home/data.
        SCOPED_TRACE(ownDataHome ? "XDG_DATA_HOME set" : "default data directory");
        QTemporaryDir home;
        XvfbSession x;
        ASSERT_TRUE(x.ok());
        QProcessEnvironment env = x.environment();
        env.insert(QStringLiteral("HOME"), home.path());
        const QString dataHome = ownDataHome ? home.filePath(QStringLiteral("data")) : home.filePath(QStringLiteral(".local/share"));
        if (ownDataHome) env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        else env.remove(QStringLiteral("XDG_DATA_HOME"));
        // A menu starts programs in the home folder.
        QProcess* p = x.startCommand(command[0], command.mid(1), home.path(), env);
        // The program is started with home as its working folder, so a cache written relative to
        // the working folder would show up as home/temp.
        const QString id = x.findWindow(productTitle());
        ASSERT_FALSE(id.isEmpty()) << "the menu start showed no window";
        // A short pause before driving the file dialog.
        settle(500);
        ASSERT_TRUE(x.importThroughFileDialog(id, picture));

        const QString cache = dataHome + QStringLiteral("/larkspan/temp/temp.jpg");
        // The cache is polled every 200 ms for up to 30 s, since it is written some time after the
        // import.
        QElapsedTimer t;
        t.start();
        while (!QFileInfo::exists(cache) && t.elapsed() < 30000) settle(200);
        EXPECT_TRUE(QFileInfo::exists(cache)) << cache.toStdString();
        // The program must not have created a temp folder in its working folder.
        EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("temp"))));
        // The program must still be running after the import.
        EXPECT_EQ(p->state(), QProcess::Running);
    }
}

// Writes an executable shell script.
void writeScript(const QString& path, const QByteArray& body) {
    // The body gets a "#!/bin/sh" line in front and the owner execute bit. ASSERT_TRUE here only
    // returns from this function, so a failed open does not stop the calling test.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("#!/bin/sh\n" + body);
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

QByteArray readAllOf(const QString& path) {
    QFile f(path);
    // A missing file reads as empty, which lets the tests compare a never-written note with an
    // empty or expected string.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(Install, TheLauncherStartsTheProgramBesideItInTheDataFolderOrSaysWhyNot) {
    QTemporaryDir prefix;
    ASSERT_EQ(installInto(prefix.path()), "");
    const QString installed = prefix.filePath(QStringLiteral("bin/larkspan-launcher"));

    enum class Home { Set, Unset };
    // Each case gives the working folder, the shell command, whether HOME is set and what
    // XDG_DATA_HOME holds. It also says whether the program must start or which message must be
    // reported instead.
    const struct {
        const char* name;
        const char* folder;   // where it is started, in the case's folder
        const char* command;  // run by sh there
        Home home;
        const char* dataHome;  // XDG_DATA_HOME: "" unset, "file" a file in the case's folder
        bool starts;
        const char* says;  // the message, with %1 for the data folder
    } cases[] = {
        {"started by a relative path from its folder", "bin", "./larkspan-launcher a b", Home::Set, "", true, ""},
        {"started by a relative path from elsewhere", ".", "bin/larkspan-launcher a b", Home::Set, "", true, ""},
        {"started through a link on PATH", "/", "linked a b", Home::Set, "", true, ""},
        {"HOME unset, an absolute XDG_DATA_HOME", "bin", "./larkspan-launcher a b", Home::Unset, "data", true, ""},
        {"HOME unset", "bin", "./larkspan-launcher a b", Home::Unset, "", false,
         "未设置 HOME，Larkspan 无法找到数据文件夹"},
        {"HOME unset, a relative XDG_DATA_HOME", "bin", "./larkspan-launcher a b", Home::Unset, "data-relative", false,
         "未设置 HOME，Larkspan 无法找到数据文件夹"},
        {"a data folder that cannot be made", "bin", "./larkspan-launcher a b", Home::Set, "file", false,
         "无法使用数据文件夹 %1，Larkspan 无法启动"},
    };
    // Each case runs in its own temporary root holding bin, decoys, home and tmp, so notes from
    // one case never leak into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QString bin = root.filePath(QStringLiteral("bin")), decoys = root.filePath(QStringLiteral("decoys"));
        const QString home = root.filePath(QStringLiteral("home")), tmp = root.filePath(QStringLiteral("tmp"));
        for (const QString& d : {bin, decoys, home, tmp}) ASSERT_TRUE(QDir().mkpath(d));
        // Only the launcher is copied into bin. A symlink to it named "linked" goes in decoys,
        // which is on PATH, so the link case must resolve the link to find the program beside the
        // real file.
        ASSERT_TRUE(QFile::copy(installed, bin + QStringLiteral("/larkspan-launcher")));
        ASSERT_TRUE(QFile::link(bin + QStringLiteral("/larkspan-launcher"), decoys + QStringLiteral("/linked")));
        const QString started = root.filePath(QStringLiteral("started")), notified = root.filePath(QStringLiteral("notified"));
        // The program beside the launcher notes where it started and with
        // what; another "larkspan" comes first on PATH.
        writeScript(bin + QStringLiteral("/larkspan"), "printf '%s|%s' \"$(pwd -P)\" \"$*\" > \"$STARTED\"\n");
        // The decoy program comes first on PATH and writes "decoy", so a launcher that searches
        // PATH instead of its own folder fails the comparison.
        writeScript(decoys + QStringLiteral("/larkspan"), "echo decoy > \"$STARTED\"\n");
        // The notify-send stub writes only its last argument, which the failing cases compare with
        // the message.
        writeScript(decoys + QStringLiteral("/notify-send"), "for a; do last=$a; done; printf '%s' \"$last\" > \"$NOTIFIED\"\n");

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), decoys + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("STARTED"), started);
        env.insert(QStringLiteral("NOTIFIED"), notified);
        // TMPDIR points at a folder that must stay empty, which checks that the launcher creates
        // no temporary folder.
        env.insert(QStringLiteral("TMPDIR"), tmp);
        if (c.home == Home::Set) env.insert(QStringLiteral("HOME"), home);
        else env.remove(QStringLiteral("HOME"));
        // Without XDG_DATA_HOME the data folder is home/.local/share. In the "file" case
        // XDG_DATA_HOME names a regular file, so a larkspan folder cannot be made inside it. The
        // relative value "data" must be refused while HOME is unset.
        QString dataHome = home + QStringLiteral("/.local/share");
        const QString given = QString::fromUtf8(c.dataHome);
        if (given.isEmpty()) {
            env.remove(QStringLiteral("XDG_DATA_HOME"));
        } else if (given == QLatin1String("file")) {
            dataHome = root.filePath(QStringLiteral("file"));
            ASSERT_TRUE(QFile(dataHome).open(QIODevice::WriteOnly));
            env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        } else if (given == QLatin1String("data-relative")) {
            env.insert(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("data"));
        } else {
            dataHome = root.filePath(given);
            env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        }
        const QString folder = dataHome + QStringLiteral("/larkspan");

        QProcess p;
        p.setProcessEnvironment(env);
        // The "/" case runs from the filesystem root, so the command can only work through PATH.
        p.setWorkingDirectory(QString::fromUtf8(c.folder) == QLatin1String("/") ? QStringLiteral("/")
                                                                                 : root.filePath(QString::fromUtf8(c.folder)));
        // Commands go through sh -c so that relative paths and PATH lookup behave as they do in a
        // shell.
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(c.command)});
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        if (c.starts) {
            EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
            // The program's note is "<physical working folder>|<arguments>". Because pwd -P
            // resolves links, the expected folder is canonicalised, and "a b" shows the arguments
            // were passed on unchanged.
            EXPECT_EQ(QString::fromUtf8(readAllOf(started)),
                      QFileInfo(folder).canonicalFilePath() + QStringLiteral("|a b"));
        } else {
            QString message = QString::fromUtf8(c.says);
            // Only the unusable-folder message has %1, which becomes the larkspan folder inside
            // the chosen data folder.
            message.replace(QStringLiteral("%1"), folder);
            EXPECT_NE(p.exitCode(), 0);
            EXPECT_FALSE(QFileInfo::exists(started)) << "a program was started";
            // stderr must be exactly "larkspan: " plus the message and one newline, and the same
            // message without the prefix must be the last argument given to notify-send.
            EXPECT_EQ(err, QStringLiteral("larkspan: ") + message + QLatin1Char('\n'));
            EXPECT_EQ(QString::fromUtf8(readAllOf(notified)), message);
        }
        // Never a temporary folder of its own.
        EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
}

}  // namespace
