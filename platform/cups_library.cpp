#include "cups_library.h"

#include <dlfcn.h>

#include <memory>

namespace lk {

namespace {

QString loadFailure(const char* file, const QString& why) {
    return QStringLiteral("无法加载打印系统库 %1：%2").arg(QString::fromLocal8Bit(file), why);
}

}  // namespace

std::unique_ptr<const CupsLibrary> loadCupsLibrary(const char* file, QString* error) {
    // Never closed: libcups keeps per-thread state and connections that must
    // outlive any one call.
    void* handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        *error = loadFailure(file, why ? QString::fromLocal8Bit(why) : QString());
        return nullptr;
    }
    auto calls = std::make_unique<CupsLibrary>();
    const char* missing = nullptr;
#define LK_CUPS_LOOKUP(name)                                                                         \
    if (!missing) {                                                                                  \
        calls->name = reinterpret_cast<decltype(calls->name)>(::dlsym(handle, #name));               \
        if (!calls->name) missing = #name;                                                           \
    }
    LK_CUPS_CALLS(LK_CUPS_LOOKUP)
#undef LK_CUPS_LOOKUP
    if (missing) {
        *error = loadFailure(file, QStringLiteral("缺少函数 %1").arg(QLatin1String(missing)));
        return nullptr;
    }
    return calls;
}

const CupsLibrary* cupsLibrary(QString* error) {
    struct Loaded {
        std::unique_ptr<const CupsLibrary> calls;
        QString error;
    };
    // Loaded once, whichever thread asks first; the others wait for it.
    static const Loaded loaded = [] {
        Loaded l;
        l.calls = loadCupsLibrary(kCupsLibraryFile, &l.error);
        return l;
    }();
    if (!loaded.calls && error) *error = loaded.error;
    return loaded.calls.get();
}

}  // namespace lk
