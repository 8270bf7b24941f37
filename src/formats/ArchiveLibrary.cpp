/*
 * Opens libarchive at run time and fills a table of function pointers from it by name. The table
 * is handed out only when each listed function was found, so a caller with a non-null result needs
 * no check per function.
 */
#include "ArchiveLibrary.h"

#include <QtGlobal>

#include <dlfcn.h>

namespace {

ArchiveLibrary* loadArchiveLibrary()
{
    static ArchiveLibrary library;
    // The soname the headers belong to; never unloaded.
    void* handle = dlopen("libarchive.so.13", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        qWarning("libarchive cannot be loaded: %s", dlerror());
        return nullptr;
    }
#define FOLIO_ARCHIVE_RESOLVE(name)                                                                                    \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name));                                     \
    if (!library.name) {                                                                                               \
        qWarning("libarchive cannot be used: it has no %s", #name);                                                    \
        return nullptr;                                                                                                \
    }
    FOLIO_ARCHIVE_FUNCTIONS(FOLIO_ARCHIVE_RESOLVE)
#undef FOLIO_ARCHIVE_RESOLVE
    return &library;
}

} // namespace

const ArchiveLibrary* archiveLibrary()
{
    // Initialized once, even with several threads calling. A failure is kept too: later calls
    // return nullptr without trying again.
    static const ArchiveLibrary* const library = loadArchiveLibrary();
    return library;
}
