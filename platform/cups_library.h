#pragma once
// libcups, loaded the first time the print system is asked for something
// rather than when the program starts: a run that only writes a file never
// pays for loading it and the thirty-odd libraries it brings (gnutls,
// Kerberos, Avahi …). The calls keep libcups's own names and types.

#include <QString>

#include <memory>

#include <cups/cups.h>
#include <cups/ppd.h>

// Every libcups call the print system's code makes.
#define LK_CUPS_CALLS(X)                                                                                        \
    X(cupsAddOption) X(cupsCancelJob2) X(cupsCopyDestInfo) X(cupsCreateJob) X(cupsDoRequest) X(cupsFinishDocument) \
    X(cupsFreeDestInfo) X(cupsFreeDests) X(cupsFreeJobs) X(cupsFreeOptions) X(cupsGetDest) X(cupsGetDestMediaDefault) \
    X(cupsGetDests2) X(cupsGetJobs2) X(cupsGetPPD) X(cupsLastError) X(cupsLastErrorString) X(cupsPrintFile)          \
    X(cupsStartDocument) X(cupsUser) X(cupsWriteRequestData) X(ippAddString) X(ippDelete) X(ippNewRequest)            \
    X(ppdClose) X(ppdMarkDefaults) X(ppdOpenFile) X(ppdPageSize)

namespace lk {

// libcups marks its PPD calls deprecated; they are what describes a
// driver's paper (see cups_queue.cpp).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
struct CupsLibrary {
#define LK_CUPS_MEMBER(name) decltype(&::name) name = nullptr;
    LK_CUPS_CALLS(LK_CUPS_MEMBER)
#undef LK_CUPS_MEMBER
};
#pragma GCC diagnostic pop

// The file the print system's library is loaded from.
inline constexpr char kCupsLibraryFile[] = "libcups.so.2";

// libcups's calls, loaded on the first call from any thread and kept for the
// rest of the program. Null when it cannot be loaded, with *error (when
// given) saying why in the user's words, on this call and every later one.
const CupsLibrary* cupsLibrary(QString* error = nullptr);

// Loads the library of that file and looks up every call, each time it is
// called; cupsLibrary() loads kCupsLibraryFile once. Null, with the reason
// in *error, when the file cannot be loaded or lacks a call. The library
// stays loaded.
std::unique_ptr<const CupsLibrary> loadCupsLibrary(const char* file, QString* error);

}  // namespace lk
