#include "PageText.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <zip.h>

#include <memory>

namespace {

// Headers and encryption overhead on top of a largest stored entry; a bigger archive cannot hold a page we
// would accept, and refusing it early keeps libzip from loading a huge central directory.
constexpr qint64 MaxArchiveBytes = MaxPageTextBytes + 1024 * 1024;

struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipDiscard>;

struct ZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFile = std::unique_ptr<zip_file_t, ZipFileClose>;

struct ZipSourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using ZipSource = std::unique_ptr<zip_source_t, ZipSourceFree>;

bool isWinZipAes(zip_uint16_t method)
{
    return method == ZIP_EM_AES_128 || method == ZIP_EM_AES_192 || method == ZIP_EM_AES_256;
}

// The first entry that is not a directory; -1 when there is none.
zip_int64_t firstFileEntry(zip_t* archive)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (name && !QByteArray(name).endsWith('/'))
            return i;
    }
    return -1;
}

// Reads exactly the declared size. Asking for one byte more makes libzip reach the end of the stream, where it
// checks the CRC or the AES authentication code, and shows an entry that holds more than it declares without
// ever reading past the declared size.
QByteArray readDeclaredSize(zip_file_t* file, qint64 declared, PageFileStatus& status)
{
    QByteArray bytes(declared + 1, Qt::Uninitialized);
    qint64 filled = 0;
    while (filled < bytes.size()) {
        const zip_int64_t n = zip_fread(file, bytes.data() + filled, zip_uint64_t(bytes.size() - filled));
        if (n < 0) {
            status = PageFileStatus::Damaged;
            return {};
        }
        if (n == 0)
            break;
        filled += n;
    }
    if (filled != declared) {
        status = PageFileStatus::Damaged;
        return {};
    }
    bytes.truncate(filled);
    status = PageFileStatus::Ok;
    return bytes;
}

QByteArray buildArchive(const QByteArray& bytes, const QByteArray& password, const QByteArray& entryName)
{
    zip_error_t error;
    zip_error_init(&error);
    ZipSource memory(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!memory) {
        zip_error_fini(&error);
        return {};
    }
    // The archive takes one reference; keep ours so the bytes outlive zip_close.
    zip_source_keep(memory.get());
    zip_t* archive = zip_open_from_source(memory.get(), ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(memory.get()); // the reference the archive would have taken
        return {};
    }

    bool built = false;
    if (zip_source_t* data = zip_source_buffer(archive, bytes.constData(), zip_uint64_t(bytes.size()), 0)) {
        const zip_int64_t index = zip_file_add(archive, entryName.constData(), data, ZIP_FL_ENC_UTF_8);
        if (index < 0)
            zip_source_free(data);
        else
            built = zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0) == 0 &&
                    zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_AES_256, password.constData()) == 0;
    }
    if (!built || zip_close(archive) != 0) {
        zip_discard(archive);
        return {};
    }

    if (zip_source_open(memory.get()) != 0)
        return {};
    QByteArray out;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(memory.get(), &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
        stat.size <= zip_uint64_t(MaxArchiveBytes)) {
        out.resize(qsizetype(stat.size));
        if (zip_source_read(memory.get(), out.data(), stat.size) != zip_int64_t(stat.size))
            out.clear();
    }
    zip_source_close(memory.get());
    return out;
}

} // namespace

QByteArray readPageEntry(const QString& path, const QString& password, PageFileStatus& status)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        status = PageFileStatus::Missing;
        return {};
    }
    if (info.size() > MaxArchiveBytes) {
        status = PageFileStatus::TooLarge;
        return {};
    }

    int openError = 0;
    const ZipArchive archive(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &openError));
    if (!archive) {
        status = PageFileStatus::NotAnArchive;
        return {};
    }
    const zip_int64_t index = firstFileEntry(archive.get());
    if (index < 0) {
        status = PageFileStatus::NoEntry;
        return {};
    }

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), zip_uint64_t(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        !(stat.valid & ZIP_STAT_ENCRYPTION_METHOD)) {
        status = PageFileStatus::Damaged;
        return {};
    }
    if (stat.size > zip_uint64_t(MaxPageTextBytes)) {
        status = PageFileStatus::TooLarge;
        return {};
    }
    // Plain entries are read as they are: reading is no security boundary, and an author's unprotected test
    // file should still show. ZipCrypto is refused: its one-byte password check lets a wrong password through
    // as garbage one time in 256, and nothing we make or document produces it.
    const bool encrypted = stat.encryption_method != ZIP_EM_NONE;
    if (encrypted && !isWinZipAes(stat.encryption_method)) {
        status = PageFileStatus::UnsupportedEncryption;
        return {};
    }

    const QByteArray secret = password.toUtf8();
    const ZipFile file(zip_fopen_index_encrypted(archive.get(), zip_uint64_t(index), 0,
                                                 encrypted && !secret.isEmpty() ? secret.constData() : nullptr));
    if (!file) {
        const int code = zip_error_code_zip(zip_get_error(archive.get()));
        status = (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD) ? PageFileStatus::WrongPassword
                                                                         : PageFileStatus::Damaged;
        return {};
    }
    return readDeclaredSize(file.get(), qint64(stat.size), status);
}

QByteArray readPageBytes(const QString& path, const QString& password, bool* ok)
{
    PageFileStatus status = PageFileStatus::Missing;
    QByteArray bytes = readPageEntry(path, password, status);
    if (ok)
        *ok = status == PageFileStatus::Ok;
    return bytes;
}

QString decodePageText(const QByteArray& bytes)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    if (bytes.startsWith(bom))
        return QString::fromUtf8(QByteArrayView(bytes).sliced(bom.size()));
    QStringDecoder gbk("GB18030", QStringDecoder::Flag::Stateless);
    return gbk.isValid() ? gbk.decode(bytes) : QString();
}

QString readPageText(const QString& path, const QString& password)
{
    return decodePageText(readPageBytes(path, password));
}

bool writePageFile(const QString& path, const QByteArray& bytes, const QString& password, const QString& entryName)
{
    if (path.isEmpty() || password.isEmpty() || bytes.size() > MaxPageTextBytes || entryName.isEmpty() ||
        entryName.endsWith(QLatin1Char('/')))
        return false;
    const QByteArray archive = buildArchive(bytes, password.toUtf8(), entryName.toUtf8());
    if (archive.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(archive) != archive.size())
        return false; // QSaveFile drops its temporary file; path is untouched
    return file.commit();
}

QString pageFileStatusText(PageFileStatus status)
{
    switch (status) {
    case PageFileStatus::Ok:
        return QStringLiteral("ok");
    case PageFileStatus::Missing:
        return QStringLiteral("no such file");
    case PageFileStatus::NotAnArchive:
        return QStringLiteral("not a readable ZIP archive");
    case PageFileStatus::NoEntry:
        return QStringLiteral("the archive holds no file");
    case PageFileStatus::TooLarge:
        return QStringLiteral("larger than the 64 MiB limit");
    case PageFileStatus::UnsupportedEncryption:
        return QStringLiteral("encrypted with something other than WinZip AES");
    case PageFileStatus::WrongPassword:
        return QStringLiteral("wrong password");
    case PageFileStatus::Damaged:
        return QStringLiteral("damaged entry (or wrong password)");
    }
    return {};
}
