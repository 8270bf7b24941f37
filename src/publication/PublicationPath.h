#pragma once

#include <QString>
#include <QStringList>

// A resource's place inside a publication, as the screens name it ("\jpg\a-1.jpg"). It can only point below
// the publication's top: a name that would climb out or name another drive is invalid.
class PublicationPath {
public:
    PublicationPath() = default;

    // "\" and "/" both separate; empty parts are dropped; ".", "..", NUL or a drive ("c:") make it invalid.
    // No parts at all name the publication's top folder.
    static PublicationPath fromResourceName(const QString& name);
    // What text() gave.
    static PublicationPath fromText(const QString& text);

    bool isValid() const { return m_valid; }
    const QStringList& parts() const { return m_parts; }
    // "jpg/a-1.jpg": for messages, the checker and the hidden edits.
    QString text() const { return m_parts.join(QLatin1Char('/')); }
    // One more part below this one; invalid when name is not a valid single part.
    PublicationPath child(const QString& name) const;

    bool operator==(const PublicationPath& other) const = default;

private:
    static bool isValidPart(const QString& part);

    QStringList m_parts;
    bool m_valid = false;
};
