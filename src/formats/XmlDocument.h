#pragma once

#include <QDomDocument>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the decoder of an XML file decided, for authors' tools.
struct XmlDecoding {
    enum class Source { ByteOrderMark, Declaration, Guess };
    Source source = Source::Guess;
    QString encoding;         // "UTF-8", "UTF-16LE", "GB18030", ... as decoded
    QString declared;         // the declaration's encoding name as written; empty without one
    int firstInvalidLine = 0; // line of the first byte sequence not valid in that encoding; 0 when all are
};

// Why a file did not load, and where when the parser said so (line and column from 1, else 0).
struct XmlLoadFailure {
    QString reason;
    int line = 0;
    int column = 0;
};

// The deepest element that exists along a query path, with where it starts in the file.
struct XmlElementPlace {
    QString path; // the steps that exist, e.g. "@1/@2/主目录"; empty when not even the first does
    QString name; // that element's name, e.g. "主目录"
    int line = 0;
    int column = 0;
};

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

    // Told of every query: the path, the attribute (empty for a node text) and whether it was found.
    using QueryObserver = std::function<void(const QString& path, const QString& attribute, bool found)>;
    void setQueryObserver(QueryObserver observer) { m_observer = std::move(observer); }
    XmlElementPlace nearestElement(const QString& path) const;
    // The names of the child elements of the element at path, in file order; none where path finds no element.
    QStringList childElementNames(const QString& path) const;
    // The node text (attribute empty) or attribute a query would read, without telling the observer.
    std::optional<QString> peek(const QString& path, const QString& attribute) const;
    // From the last load.
    const XmlDecoding& decoding() const { return m_decoding; }
    const XmlLoadFailure& loadFailure() const { return m_failure; }

    // Largest file accepted; anything larger does not load. A start.sml is a few KB.
    static constexpr qint64 MaxFileBytes = 1024 * 1024;

private:
    // deepest and depth: the last element found on the way and how many steps led to it.
    QDomElement find(const QString& path, QDomElement* deepest = nullptr, int* depth = nullptr) const;
    bool fail(const QString& reason, int line = 0, int column = 0);
    XmlElementPlace placeOf(const QDomElement& element, const QString& path) const;

    QDomDocument m_document;
    QString m_text; // as parsed, to tell where elements start
    QueryObserver m_observer;
    XmlDecoding m_decoding;
    XmlLoadFailure m_failure;
};

// Decodes XML bytes: a UTF-8 or UTF-16 byte order mark decides, else the declaration (any spelling of GBK,
// GB2312, GB18030 or CP936 reads as GB18030), else UTF-8 when the bytes are valid UTF-8, else GBK. Ctrl-Z and
// NUL characters that old editors leave after the root element are dropped. Returns false for an encoding that
// cannot be decoded.
bool decodeXmlBytes(const QByteArray& bytes, QString& text);
// The same, also telling what it decided.
bool decodeXmlBytes(const QByteArray& bytes, QString& text, XmlDecoding& decoding);
