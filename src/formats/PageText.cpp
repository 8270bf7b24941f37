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

namespace {

// Control characters but tab and line ends mean nothing in a page: the text box would draw a box for each, a
// screen reader's copy ends at a NUL, and a book cannot hold them. So all three read the page without them.
QString withoutControls(QString text)
{
    text.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r'; });
    return text;
}

} // namespace

QString decodePageText(const QByteArray& bytes)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    if (bytes.startsWith(bom))
        return withoutControls(QString::fromUtf8(QByteArrayView(bytes).sliced(bom.size())));
    QStringDecoder gbk("GB18030", QStringDecoder::Flag::Stateless);
    return gbk.isValid() ? withoutControls(gbk.decode(bytes)) : QString();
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
