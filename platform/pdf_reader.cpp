#include "pdf_reader.h"

#include "pdf_reader_calls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace lk {

namespace {

QString loadFailure(const QString& path, const QString& why) {
    return QStringLiteral("无法加载 PDF 读取模块 %1：%2").arg(path, why);
}

}  // namespace

QString pdfReaderModulePath() {
    // The module's folder relative to the program's (or absolute), as the
    // build places it and the install rules install it.
    const QString folder = QStringLiteral(LARKSPAN_PDF_READER_DIR);
    if (QDir::isAbsolutePath(folder)) return folder + QStringLiteral("/" LARKSPAN_PDF_READER_FILE);
    // The program's own file, its links followed, wherever it was started from.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QDir::cleanPath(QFileInfo(program).absolutePath() + QLatin1Char('/') + folder +
                           QStringLiteral("/" LARKSPAN_PDF_READER_FILE));
}

const PdfReaderCalls* loadPdfReader(const QString& path, QString* error) {
    // Never closed: poppler keeps state of its own for the life of the program.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        *error = loadFailure(path, why ? QString::fromLocal8Bit(why) : QString());
        return nullptr;
    }
    using Entry = const PdfReaderCalls* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, LK_PDF_READER_ENTRY));
    if (!entry) {
        *error = loadFailure(path, QStringLiteral("缺少入口 " LK_PDF_READER_ENTRY));
        return nullptr;
    }
    const PdfReaderCalls* calls = entry();
    if (!calls || calls->version != kPdfReaderCallsVersion) {
        *error = loadFailure(path, QStringLiteral("模块与程序的版本不符"));
        return nullptr;
    }
    return calls;
}

const PdfReaderCalls* pdfReader(QString* error) {
    struct Loaded {
        const PdfReaderCalls* calls = nullptr;
        QString error;
    };
    // Loaded once, whichever thread asks first; the others wait for it.
    static const Loaded loaded = [] {
        Loaded l;
        l.calls = loadPdfReader(pdfReaderModulePath(), &l.error);
        return l;
    }();
    if (!loaded.calls && error) *error = loaded.error;
    return loaded.calls;
}

}  // namespace lk
