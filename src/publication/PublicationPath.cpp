/*
 * Splits a resource name into parts and marks the path invalid when a part could lead out of the
 * publication. The parts are kept even then, so callers must check isValid before using them.
 */
#include "PublicationPath.h"

PublicationPath PublicationPath::fromResourceName(const QString& name)
{
    QString slashed = name;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    PublicationPath path;
    path.m_parts = slashed.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    path.m_valid = true;
    for (const QString& part : std::as_const(path.m_parts))
        path.m_valid = path.m_valid && isValidPart(part);
    // "c:\x" names a drive, never a place inside the publication.
    if (!path.m_parts.isEmpty()) {
        // Only a first part of exactly a letter and a colon is a drive; "ab:" passes.
        const QString& first = path.m_parts.constFirst();
        if (first.size() == 2 && first[1] == u':' && first[0].isLetter())
            path.m_valid = false;
    }
    return path;
}

PublicationPath PublicationPath::fromText(const QString& text)
{
    return fromResourceName(text);
}

PublicationPath PublicationPath::child(const QString& name) const
{
    PublicationPath path = *this;
    path.m_parts.append(name);
    // name is appended whole, not split, so separators must be refused here. A child of an invalid
    // path is invalid too.
    path.m_valid = m_valid && isValidPart(name) && !name.contains(u'/') && !name.contains(u'\\');
    return path;
}

bool PublicationPath::isValidPart(const QString& part)
{
    return !part.isEmpty() && part != u"." && part != u".." && !part.contains(QChar(0));
}
