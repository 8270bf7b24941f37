/*
 * Declares a table of pointers to libarchive functions, so that they can be called without linking
 * the library. One macro lists the names and is expanded twice: here into the members of the
 * struct, and in the loader into the lookups that fill them. A function added to the list thus
 * gets both its pointer and its lookup, and the two cannot drift apart. The name must be declared
 * in the included headers and exported by the loaded library, or archiveLibrary() gives nullptr.
 */
#pragma once

#include <archive.h>
#include <archive_entry.h>

// The functions of libarchive the page-text and 7z readers use.
#define FOLIO_ARCHIVE_FUNCTIONS(X)                                                                                     \
    X(archive_read_new)                                                                                                \
    X(archive_read_free)                                                                                               \
    X(archive_read_support_format_zip_seekable)                                                                        \
    X(archive_read_support_format_7zip)                                                                                \
    X(archive_read_add_passphrase)                                                                                     \
    X(archive_read_open_memory)                                                                                        \
    X(archive_read_set_callback_data)                                                                                  \
    X(archive_read_set_read_callback)                                                                                  \
    X(archive_read_set_seek_callback)                                                                                  \
    X(archive_read_set_skip_callback)                                                                                  \
    X(archive_read_open1)                                                                                              \
    X(archive_read_next_header)                                                                                        \
    X(archive_read_data)                                                                                               \
    X(archive_read_has_encrypted_entries)                                                                              \
    X(archive_error_string)                                                                                            \
    X(archive_entry_pathname)                                                                                          \
    X(archive_entry_filetype)                                                                                          \
    X(archive_entry_perm)                                                                                              \
    X(archive_entry_symlink)                                                                                           \
    X(archive_entry_is_encrypted)                                                                                      \
    X(archive_entry_size)                                                                                              \
    X(archive_entry_size_is_set)

// Each member has the name of the function it points to, so a call through the table reads like a
// direct one: la.archive_read_free(reader). The pointers are null until the loader has filled
// them, so use the table from archiveLibrary() and not one of your own.
struct ArchiveLibrary {
// Takes the type from the header's declaration, so a call is checked against the real signature.
// decltype does not evaluate its operand, so no reference to the symbol is left for the linker.
// The :: is needed because the member has the same name as the function.
#define FOLIO_ARCHIVE_POINTER(name) decltype(&::name) name = nullptr;
    FOLIO_ARCHIVE_FUNCTIONS(FOLIO_ARCHIVE_POINTER)
#undef FOLIO_ARCHIVE_POINTER
};

// libarchive, loaded when the first page text or 7z archive is read rather than linked: linked, it and the
// libraries it needs would load on every start. nullptr when it cannot be loaded.
const ArchiveLibrary* archiveLibrary();
