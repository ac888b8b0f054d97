#include "document_fixtures.h"

#include "child_process.h"

#include <QProcessEnvironment>
#include <QRandomGenerator>

bool convertWithLibreOffice(const QString& filter, const QStringList& sources, const QString& outDir,
                            const QString& profile) {
    lk::ChildProcessOptions o;
    o.program = QStringLiteral("soffice");
    o.arguments = {QStringLiteral("-env:UserInstallation=file://") + profile, QStringLiteral("--headless"),
                   QStringLiteral("--norestore"), QStringLiteral("--convert-to"), filter,
                   QStringLiteral("--outdir"), outDir};
    o.arguments << sources;
    QStringList env = QProcessEnvironment::systemEnvironment().toStringList();
    env << QStringLiteral("HOME=") + profile << QStringLiteral("XDG_CACHE_HOME=") + profile
        << QStringLiteral("TMPDIR=") + profile;
    o.environment = env;
    o.timeoutMs = 120000;
    return lk::runChildProcess(o).ok();
}

bool isPageYellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 165 && qGreen(c) < 240 && qBlue(c) < 70; }
bool isBarBlack(QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60; }

QByteArray documentNoise() {
    QByteArray noise(20000, '\0');
    QRandomGenerator rng(5);
    for (char& c : noise) c = static_cast<char>(rng.bounded(256));
    return noise;
}
