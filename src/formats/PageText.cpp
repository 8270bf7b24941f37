#include "PageText.h"

#include <QStringDecoder>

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
        return QStringLiteral("larger than the 1 MiB limit of a page");
    case PageFileStatus::UnsupportedEncryption:
        return QStringLiteral("encrypted in a way the reader does not know");
    case PageFileStatus::WrongPassword:
        return QStringLiteral("wrong password");
    case PageFileStatus::Damaged:
        return QStringLiteral("damaged entry, wrong password, or BZip2/LZMA under encryption");
    }
    return {};
}
