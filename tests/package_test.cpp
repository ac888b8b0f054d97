// The Debian package that `cpack -G DEB` makes: what it holds, what it
// depends on, and that apt installs it and the installed program starts.
// Installing touches the machine, so it is done only as root and only when no
// larkspan package is installed already, and the package is purged again
// afterwards; otherwise apt only works the install out (--simulate) and the
// program starts from the unpacked package.

#include "larkspan_dlg.h"
#include "test_support.h"
#include "xvfb_session.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <set>

#include <unistd.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QString output;
};

Outcome run(const QString& program, const QStringList& args, int timeoutMs = 300000) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    Outcome r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        r.output = QStringLiteral("did not finish: ") + program;
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

// The files (not folders) under a folder, as paths relative to it.
std::set<QString> filesUnder(const QString& root) {
    std::set<QString> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files.insert(QDir(root).relativeFilePath(it.next()));
    return files;
}

bool packageInstalled(const QString& name) {
    const Outcome r = run(QStringLiteral("dpkg-query"), {QStringLiteral("-W"), QStringLiteral("-f=${Status}"), name});
    return r.exitCode == 0 && r.output.contains(QStringLiteral("install ok installed"));
}

// Starts the program under Xvfb in a folder of its own; true when its window appeared.
bool startsUnderXvfb(const QString& program) {
    XvfbSession x;
    if (!x.ok()) return false;
    QTemporaryDir work;
    x.startCommand(program, {}, work.path());
    return !x.findWindow(productTitle()).isEmpty();
}

// Purges the package when the test ends, however it ends.
struct Purge {
    bool armed = false;
    ~Purge() {
        if (armed)
            run(QStringLiteral("apt-get"), {QStringLiteral("-o"), QStringLiteral("DPkg::Lock::Timeout=120"),
                                            QStringLiteral("purge"), QStringLiteral("-y"), QStringLiteral("larkspan")});
    }
};

TEST(Package, HoldsWhatTheInstallInstallsAndAptInstallsItAndTheProgramStarts) {
    QTemporaryDir out, prefix, unpacked;
    ASSERT_TRUE(out.isValid() && prefix.isValid() && unpacked.isValid());

    const Outcome pack = run(QStringLiteral(CPACK_COMMAND_PATH),
                         {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                          QStringLiteral(LARKSPAN_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), out.path()});
    ASSERT_EQ(pack.exitCode, 0) << pack.output.toStdString();
    const QStringList debs = QDir(out.path()).entryList({QStringLiteral("larkspan_*.deb")}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << pack.output.toStdString();
    const QString deb = out.filePath(debs.first());
    EXPECT_TRUE(debs.first().startsWith(QStringLiteral("larkspan_8.3_"))) << debs.first().toStdString();

    // Library dependencies worked out by dpkg-shlibdeps; LibreOffice Writer recommended.
    const Outcome fields = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, QStringLiteral("Depends"),
                                                      QStringLiteral("Recommends")});
    ASSERT_EQ(fields.exitCode, 0) << fields.output.toStdString();
    for (const char* lib : {"libqt6widgets6", "libqt6printsupport6", "libpoppler-qt6-3", "libcups2", "libc6"})
        EXPECT_TRUE(fields.output.contains(QLatin1String(lib))) << lib << "\n" << fields.output.toStdString();
    EXPECT_TRUE(fields.output.contains(QStringLiteral("Recommends: libreoffice-writer")))
        << fields.output.toStdString();

    // Everything the install rules install, under /usr.
    const Outcome install = run(QStringLiteral(CMAKE_COMMAND_PATH), {QStringLiteral("--install"),
                                                                 QStringLiteral(LARKSPAN_BUILD_DIR),
                                                                 QStringLiteral("--prefix"), prefix.path()});
    ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
    const Outcome extract = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, unpacked.path()});
    ASSERT_EQ(extract.exitCode, 0) << extract.output.toStdString();
    std::set<QString> expected;
    for (const QString& f : filesUnder(prefix.path())) expected.insert(QStringLiteral("usr/") + f);
    EXPECT_EQ(filesUnder(unpacked.path()), expected);

    // The software centre's description passes AppStream's checker.
    const QStringList metainfo =
        QDir(unpacked.filePath(QStringLiteral("usr/share/metainfo"))).entryList({QStringLiteral("*.metainfo.xml")});
    ASSERT_EQ(metainfo.size(), 1);
    const QString id = QFileInfo(metainfo.first()).fileName().chopped(QStringLiteral(".metainfo.xml").size());
    const Outcome validate = run(QStringLiteral("appstreamcli"),
                             {QStringLiteral("validate"), QStringLiteral("--no-net"),
                              unpacked.filePath(QStringLiteral("usr/share/metainfo/")) + metainfo.first()});
    EXPECT_EQ(validate.exitCode, 0) << validate.output.toStdString();
    EXPECT_FALSE(id.isEmpty());

    if (geteuid() != 0 || packageInstalled(QStringLiteral("larkspan"))) {
        // apt works out the install without making it; the unpacked program starts.
        const Outcome simulate = run(QStringLiteral("apt-get"), {QStringLiteral("install"), QStringLiteral("--simulate"),
                                                             QStringLiteral("--no-install-recommends"), deb});
        EXPECT_EQ(simulate.exitCode, 0) << simulate.output.toStdString();
        EXPECT_TRUE(simulate.output.contains(QStringLiteral("Inst larkspan"))) << simulate.output.toStdString();
        EXPECT_TRUE(startsUnderXvfb(unpacked.filePath(QStringLiteral("usr/bin/larkspan"))));
        return;
    }

    Purge purge;
    purge.armed = true;
    const Outcome apt = run(QStringLiteral("apt-get"), {QStringLiteral("-o"), QStringLiteral("DPkg::Lock::Timeout=120"),
                                                    QStringLiteral("install"), QStringLiteral("-y"),
                                                    QStringLiteral("--no-install-recommends"), deb});
    ASSERT_EQ(apt.exitCode, 0) << apt.output.toStdString();
    ASSERT_TRUE(packageInstalled(QStringLiteral("larkspan")));
    EXPECT_TRUE(QFileInfo(QStringLiteral("/usr/share/applications/larkspan.desktop")).isFile());
    EXPECT_TRUE(QFileInfo(QStringLiteral("/usr/bin/larkspan-launcher")).isExecutable());
    EXPECT_TRUE(startsUnderXvfb(QStringLiteral("/usr/bin/larkspan")));
}

}  // namespace
