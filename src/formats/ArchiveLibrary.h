#pragma once

#include <archive.h>
#include <archive_entry.h>

// The functions of libarchive the page-text reader uses.
#define FOLIO_ARCHIVE_FUNCTIONS(X)                                                                                     \
    X(archive_read_new)                                                                                                \
    X(archive_read_free)                                                                                               \
    X(archive_read_support_format_zip_seekable)                                                                        \
    X(archive_read_add_passphrase)                                                                                     \
    X(archive_read_open_memory)                                                                                        \
    X(archive_read_next_header)                                                                                        \
    X(archive_read_data)                                                                                               \
    X(archive_error_string)                                                                                            \
    X(archive_entry_filetype)                                                                                          \
    X(archive_entry_is_encrypted)                                                                                      \
    X(archive_entry_size)                                                                                              \
    X(archive_entry_size_is_set)

struct ArchiveLibrary {
#define FOLIO_ARCHIVE_POINTER(name) decltype(&::name) name = nullptr;
    FOLIO_ARCHIVE_FUNCTIONS(FOLIO_ARCHIVE_POINTER)
#undef FOLIO_ARCHIVE_POINTER
};

// libarchive, loaded when the first page text is read rather than linked: linked, it and the libraries it
// needs would load on every start. nullptr when it cannot be loaded.
const ArchiveLibrary* archiveLibrary();
