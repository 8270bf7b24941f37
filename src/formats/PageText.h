#pragma once

#include <QByteArray>
#include <QString>

// Page text files (.cug): a ZIP archive holding one entry, encrypted under the page-text password with WinZip AES
// (AE-1 or AE-2, any strength) or ZipCrypto, as 7-Zip, zip, bsdtar and the desktop's archivers make them. The
// entry is GBK text, or UTF-8 when it starts with a byte order mark.

// Largest entry we accept, whatever the headers claim. A page is a few KB; far longer texts only stall the text box.
inline constexpr qint64 MaxPageTextBytes = 1024 * 1024;

// Largest page file: the entry plus room for headers and for compressors that grow incompressible text.
inline constexpr qint64 MaxPageFileBytes = MaxPageTextBytes + MaxPageTextBytes / 4;

enum class PageFileStatus {
    Ok,
    Missing,               // no such file, or not a regular file
    NotAnArchive,          // unreadable, damaged directory, or not a ZIP at all
    NoEntry,               // the archive holds no file entry
    TooLarge,              // the archive or its entry is over the limit
    UnsupportedEncryption, // encrypted in a way the reader does not know
    WrongPassword,
    Damaged, // fails to decompress, to authenticate (AES) or its CRC (ZipCrypto, AE-1), or to match its size
};

// The raw entry bytes with the reason for failure; bytes are empty unless status is Ok.
QByteArray readPageEntry(const QString& path, const QString& password, PageFileStatus& status);

// The same from the bytes of a page file held in memory.
QByteArray readPageEntryFromBytes(const QByteArray& zipBytes, const QString& password, PageFileStatus& status);

// The raw entry bytes; empty on any failure, with *ok telling an empty entry from a failure.
QByteArray readPageBytes(const QString& path, const QString& password, bool* ok = nullptr);

// The decoded page text; empty on any failure. Never logs.
QString readPageText(const QString& path, const QString& password);

// GBK (read as GB18030), or UTF-8 after a byte order mark, which is dropped; without control characters other
// than tab, line feed and carriage return (a NUL, a DOS end-of-file mark).
QString decodePageText(const QByteArray& bytes);

// Writes bytes as a single AES-256 encrypted entry. Only path itself is replaced, and only once the whole
// archive is built; on failure nothing is left behind. Refuses an empty password or an entry over the limit.
bool writePageFile(const QString& path, const QByteArray& bytes, const QString& password,
                   const QString& entryName = QStringLiteral("page.txt"));

// A short English description of a status, for the authoring tool.
QString pageFileStatusText(PageFileStatus status);
