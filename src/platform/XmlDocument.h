#pragma once

#include <QDomDocument>
#include <QString>

// A loaded XML file answering path queries: "/"-separated steps from the document, "@n" the n-th child
// element (from 1), a name the first child element with that name.
class XmlDocument {
public:
    // True when the file was read and parsed; see decodeXmlBytes for its encoding. A document type that
    // declares entities is refused: no publication needs one, and expanding them can take gigabytes.
    bool load(const QString& path);
    bool loadBytes(const QByteArray& bytes);
    bool getText(const QString& path, QString& text) const;
    bool getAttribute(const QString& path, const QString& name, QString& value) const;
    void release();
    bool isLoaded() const { return !m_document.isNull(); }

    // Largest file accepted; anything larger does not load. A start.sml is a few KB.
    static constexpr qint64 MaxFileBytes = 1024 * 1024;

private:
    QDomElement find(const QString& path) const;

    QDomDocument m_document;
};

// Decodes XML bytes: a UTF-8 or UTF-16 byte order mark decides, else the declaration (any spelling of GBK,
// GB2312, GB18030 or CP936 reads as GB18030), else UTF-8 when the bytes are valid UTF-8, else GBK. Ctrl-Z and
// NUL characters that old editors leave after the root element are dropped. Returns false for an encoding that
// cannot be decoded.
bool decodeXmlBytes(const QByteArray& bytes, QString& text);
