/*
 * Picks the stored name that a path part means by trying looser rules in turn, each over the whole
 * list, so an exact name late in a listing beats a case variant before it.
 */
#include "NameMatcher.h"

#include <QFile>
#include <QStringEncoder>

QByteArray gbkBytesOf(const QString& part)
{
    QStringEncoder gbk("GB18030");
    const QByteArray legacy = gbk.encode(part);
    if (gbk.hasError() || legacy == part.toUtf8())
        return {};
    return legacy;
}

NameMatch matchName(const QList<QByteArray>& storedNames, const QString& part)
{
    const QByteArray utf8 = part.toUtf8();
    for (qsizetype i = 0; i < storedNames.size(); ++i) {
        if (storedNames[i] == utf8)
            return {i, ResourceMatch::Exact};
    }
    for (qsizetype i = 0; i < storedNames.size(); ++i) {
        if (QFile::decodeName(storedNames[i]).compare(part, Qt::CaseInsensitive) == 0)
            return {i, ResourceMatch::IgnoringCase};
    }
    const QByteArray legacy = gbkBytesOf(part);
    if (legacy.isEmpty())
        return {};
    for (qsizetype i = 0; i < storedNames.size(); ++i) {
        const QByteArray& name = storedNames[i];
        // Sizes are compared first because qstrnicmp stops after name.size() bytes: a shorter
        // stored name would otherwise match as a mere beginning of legacy.
        if (name.size() == legacy.size() && qstrnicmp(name.constData(), legacy.constData(), size_t(name.size())) == 0)
            return {i, ResourceMatch::GbkBytes};
    }
    return {};
}
