#pragma once

#include <QDomDocument>
#include <QString>

// A loaded XML file answering path queries: "/"-separated steps from the document, "@n" the n-th child
// element (from 1), a name the first child element with that name.
class XmlDocument {
public:
    // True when the file was read and parsed. GBK, GB2312 and GB18030 declarations are honoured;
    // a file that declares nothing and is not UTF-8 is read as GBK.
    bool load(const QString& path);
    bool getText(const QString& path, QString& text) const;
    bool getAttribute(const QString& path, const QString& name, QString& value) const;
    void release();
    bool isLoaded() const { return !m_document.isNull(); }

    // Largest file accepted; anything larger does not load.
    static constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;

private:
    QDomElement find(const QString& path) const;

    QDomDocument m_document;
};

// Decodes XML bytes as their declaration says, or as UTF-8 or GBK when it says nothing.
// Returns false for an encoding that cannot be decoded.
bool decodeXmlBytes(const QByteArray& bytes, QString& text);
