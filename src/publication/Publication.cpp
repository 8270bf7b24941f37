/*
 * Decodes stored name bytes for messages, falling back to GB18030 when UTF-8 reports an error, and
 * reads by path by finding the resource first.
 */
#include "Publication.h"

#include <QStringDecoder>

QString nameForMessages(const QByteArray& name)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(name);
    if (!utf8.hasError())
        return text;
    QStringDecoder gbk("GB18030");
    return gbk.decode(name);
}

QString Resource::foundText() const
{
    return nameForMessages(storedPath);
}

QByteArray Publication::read(const PublicationPath& path, qint64 maxBytes, ReadProblem* problem) const
{
    return read(find(path), maxBytes, problem);
}
