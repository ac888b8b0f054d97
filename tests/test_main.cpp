// Runs the tests with Qt's offscreen platform and with the runtime, config,
// cache and data folders of the freedesktop standard in a temporary folder, so no
// run depends on or changes the user's own settings. The test process takes
// in the orphans of the programs it starts, so that a test sees a helper
// left running after its parent (descendantsWith in test_support.h).

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/prctl.h>

int main(int argc, char** argv) {
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    QTemporaryDir home;
    for (const char* var : {"XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
        const QString dir = home.path() + QLatin1Char('/') + QString::fromLatin1(var);
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(var, dir.toLocal8Bit());
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("larkspan"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
