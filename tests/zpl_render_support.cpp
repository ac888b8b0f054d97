/*
 * Runs ZPL through zpl-renderer-js under Node and reads back one picture per label. It also
 * reports whether that can be done, counts a pixel as ink below mid-grey, and asks zbarimg which
 * symbols a picture holds. renderZpl writes the ZPL into a temporary folder, hands the script the
 * package, input, output stem, label size in millimetres and dots per millimetre, and reads the
 * labels' count from the script's standard output.
 */
#include "zpl_render_support.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

QString zplRendererUnavailable() {
    // Node is checked before the package, so a machine without Node reports that first.
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty()) return QStringLiteral("node is not installed");
    const QString package = QStringLiteral(ZPL_RENDERER_PACKAGE);
    if (!QFileInfo::exists(package + QStringLiteral("/package.json")))
        return QStringLiteral("zpl-renderer-js is not installed in %1 (scripts/setup installs it)").arg(package);
    return QString();
}

ZplRendering renderZpl(const QByteArray& zpl, QSize labelDots, int dotsPerMm) {
    ZplRendering out;
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("label.zpl"));
    QFile file(input);
    // A short write fails the rendering just as a failed open does.
    if (!file.open(QIODevice::WriteOnly) || file.write(zpl) != zpl.size()) {
        out.error = QStringLiteral("cannot write ") + input;
        return out;
    }
    file.close();
    // The label's size in millimetres that makes exactly that many dots.
    const QString width = QString::number(static_cast<double>(labelDots.width()) / dotsPerMm, 'g', 17);
    // Seventeen digits keep the quotient at full precision: 16 dots at 12 a millimetre goes as
    // 1.3333333333333333, not 1.33.
    const QString height = QString::number(static_cast<double>(labelDots.height()) / dotsPerMm, 'g', 17);
    QProcess node;
    node.start(QStringLiteral("node"), {QStringLiteral(ZPL_RENDER_SCRIPT), QStringLiteral(ZPL_RENDERER_PACKAGE), input,
                                        dir.filePath(QStringLiteral("label")), width, height,
                                        QString::number(dotsPerMm)});
    // After two minutes the process is killed and waited for before `dir` removes the folder.
    if (!node.waitForFinished(120000)) {
        node.kill();
        node.waitForFinished();
        out.error = QStringLiteral("the renderer did not end");
        return out;
    }
    if (node.exitStatus() != QProcess::NormalExit || node.exitCode() != 0) {
        out.error = QString::fromUtf8(node.readAllStandardError());
        return out;
    }
    // Output that is not a number gives 0 labels and no error.
    const int count = QString::fromUtf8(node.readAllStandardOutput()).trimmed().toInt();
    for (int i = 0; i < count; ++i) {
        // Pictures are read as label-0.png upward.
        QImage label(dir.filePath(QStringLiteral("label-%1.png").arg(i)));
        out.labels.push_back(label.convertToFormat(QImage::Format_RGB32));
    }
    return out;
}

// Grey 127 counts as ink and 128 as paper.
bool printed(const QImage& picture, int x, int y) { return qGray(picture.pixel(x, y)) < 128; }

QStringList decoded(const QImage& picture, const QString& folder) {
    const QString path = folder + QStringLiteral("/decode.png");
    if (!picture.save(path)) return {};
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), path});
    zbar.waitForFinished(60000);
    QFile::remove(path);
    QStringList symbols = QString::fromUtf8(zbar.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Sorting makes the list independent of where the symbols lie in the picture.
    symbols.sort();
    return symbols;
}
