/*
 * Loads libarchive at run time and fills a table of its functions, so that a system without it
 * loses only 7z reading; callers get null then.
 */
#include "SevenZipLibrary.h"

#include <QtGlobal>

#include <dlfcn.h>

namespace {

const SevenZipLibrary* loadSevenZipLibrary()
{
    static SevenZipLibrary library;
    // The soname the headers belong to; never unloaded.
    void* handle = dlopen("libarchive.so.13", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        qWarning("7z archives cannot be read: %s", dlerror());
        return nullptr;
    }
// Returns from the enclosing function at the first missing name, so a table is handed out complete
// or not at all.
#define FOLIO_SEVEN_ZIP_RESOLVE(name)                                                                                  \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name));                                     \
    if (!library.name) {                                                                                               \
        qWarning("7z archives cannot be read: libarchive has no %s", #name);                                           \
        return nullptr;                                                                                                \
    }
    FOLIO_SEVEN_ZIP_FUNCTIONS(FOLIO_SEVEN_ZIP_RESOLVE)
#undef FOLIO_SEVEN_ZIP_RESOLVE
    return &library;
}

} // namespace

const SevenZipLibrary* sevenZipLibrary()
{
    // Loaded on the first call, once even among threads; a failure is remembered too and not tried
    // again.
    static const SevenZipLibrary* const library = loadSevenZipLibrary();
    return library;
}
