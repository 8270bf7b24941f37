/*
 * Loads small XML files of uncertain encoding and answers path queries on them. Bytes are decoded
 * to text, the text is checked by a streaming pass for entities, depth and syntax, and only then
 * is the DOM built. The document and its text are stored together after the last check, so a
 * failed load leaves nothing to query but keeps the reason and what was learnt of the encoding.
 * Queries share one path walk, find(); the two get methods also report to the observer.
 */
#include "XmlDocument.h"

#include "NativeFile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace {

// Works on raw bytes, before the encoding is known, so the declaration must be readable as ASCII
// and start at the very first byte. If no "?>" falls within the first 200 bytes, all of those
// bytes are searched.
QString declaredEncoding(const QByteArray& bytes)
{
    const QByteArray head = bytes.left(200);
    if (!head.startsWith("<?xml"))
        return {};
    const qsizetype end = head.indexOf("?>");
    const QString declaration = QString::fromLatin1(head.left(end < 0 ? head.size() : end));
    static const QRegularExpression pattern(QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
    const QRegularExpressionMatch match = pattern.match(declaration);
    return match.hasMatch() ? match.captured(1) : QString();
}

bool isValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode() returns a lazy object; making a QString of it runs the decoder, so hasError() means
    // something only after this line.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// Case, hyphens and underscores do not matter: "gb_2312-80" becomes "GB231280" and matches.
bool isGbkName(const QString& encoding)
{
    QString name = encoding.toUpper();
    name.remove(QLatin1Char('-')).remove(QLatin1Char('_'));
    static const QStringList names{u"GBK"_qs,      u"GB2312"_qs,   u"GB18030"_qs,    u"CP936"_qs,
                                   u"MS936"_qs,    u"XGBK"_qs,     u"WINDOWS936"_qs, u"EUCCN"_qs,
                                   u"CSGB2312"_qs, u"GB231280"_qs, u"XCP936"_qs};
    return names.contains(name);
}

QString decodeWith(const QString& encoding, QByteArrayView bytes, bool& ok, XmlDecoding& decoding,
                   QStringDecoder::Flags flags = QStringDecoder::Flag::Default)
{
    // GB2312 files in the wild hold GBK characters; GB18030 is a superset of both.
    QStringDecoder decoder(isGbkName(encoding) ? "GB18030" : encoding.toLatin1().constData(), flags);
    // ok tells only whether a decoder exists for the name. Invalid bytes do not clear it; they are
    // noted in firstInvalidLine and the text is still returned.
    ok = decoder.isValid();
    if (!ok)
        return {};
    decoding.encoding = QString::fromLatin1(decoder.name());
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        // Invalid sequences decode to the replacement character; its line is the one to look at.
        const qsizetype first = text.indexOf(QChar::ReplacementCharacter);
        decoding.firstInvalidLine = int(QStringView(text).left(qMax<qsizetype>(first, 0)).count(u'\n')) + 1;
    }
    return text;
}

// DOS and Windows tools end files with Ctrl-Z or pad them with NULs; neither is allowed in XML.
void dropTrailingJunk(QString& text)
{
    // Blanks go too, since they may stand between the junk characters: "</a>", a line feed, Ctrl-Z
    // and a NUL end up as "</a>".
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == QChar(0x1A) || text[end - 1] == QChar(0) || text[end - 1].isSpace()))
        --end;
    text.truncate(end);
}

// The DOM builder takes quadratic time on deep nesting; no publication nests anywhere near this.
constexpr int MaxDepth = 256;

// Empty when the text is within the limits; else why not, with where.
XmlLoadFailure limitsFailure(const QString& text)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    const auto failure = [&reader](const QString& reason) {
        return XmlLoadFailure{reason, int(reader.lineNumber()), int(reader.columnNumber())};
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // entityDeclarations() covers only unparsed external entities, so the text of the
            // document type is searched as well for the internal ones, which are those that
            // expand.
            if (!reader.entityDeclarations().isEmpty() || reader.text().contains(u"<!ENTITY"))
                return failure(u"entity declarations are refused"_qs);
            break;
        case QXmlStreamReader::StartElement:
            // The root counts as depth 1, so 256 levels pass and the 257th is refused.
            if (++depth > MaxDepth)
                return failure(u"elements nested deeper than %1"_qs.arg(MaxDepth));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // A syntax error also ends the loop, so it is reported from here, before the DOM parser sees
    // the text.
    if (reader.hasError())
        return failure(reader.errorString());
    return {};
}

} // namespace

bool decodeXmlBytes(const QByteArray& bytes, QString& text)
{
    XmlDecoding decoding;
    return decodeXmlBytes(bytes, text, decoding);
}

bool decodeXmlBytes(const QByteArray& bytes, QString& text, XmlDecoding& decoding)
{
    decoding = XmlDecoding();
    // Recorded even when a byte order mark decides, so a tool can compare the declaration with the
    // encoding used.
    decoding.declared = declaredEncoding(bytes);
    const QByteArrayView view(bytes);
    bool ok = true;
    decoding.source = XmlDecoding::Source::ByteOrderMark;
    if (view.startsWith("\xEF\xBB\xBF")) {
        // A second mark after the first stays in the text.
        text = decodeWith(u"UTF-8"_qs, view.sliced(3), ok, decoding, QStringDecoder::Flag::ConvertInitialBom);
    } else if (view.startsWith("\xFF\xFE")) {
        text = decodeWith(u"UTF-16LE"_qs, view.sliced(2), ok, decoding);
    } else if (view.startsWith("\xFE\xFF")) {
        text = decodeWith(u"UTF-16BE"_qs, view.sliced(2), ok, decoding);
    } else if (!decoding.declared.isEmpty()) {
        decoding.source = XmlDecoding::Source::Declaration;
        text = decodeWith(decoding.declared, view, ok, decoding);
    } else {
        decoding.source = XmlDecoding::Source::Guess;
        // UTF-8 is tried first because its strict byte patterns make it testable; GBK text seldom
        // passes as UTF-8. Plain ASCII counts as UTF-8.
        text = decodeWith(isValidUtf8(bytes) ? u"UTF-8"_qs : u"GBK"_qs, view, ok, decoding);
    }
    if (!ok)
        return false;
    dropTrailingJunk(text);
    return true;
}

bool XmlDocument::load(const QString& path)
{
    release();
    // The size is checked before reading, so an oversized file is not brought into memory.
    // release() has to come before fail(), as it clears the failure too.
    if (QFileInfo(path).size() > MaxFileBytes)
        return fail(u"larger than %1 bytes"_qs.arg(MaxFileBytes));
    return loadBytes(readWholeFile(path, MaxFileBytes));
}

bool XmlDocument::loadBytes(const QByteArray& bytes)
{
    release();
    if (bytes.isEmpty())
        return fail(u"empty or unreadable"_qs);
    if (bytes.size() > MaxFileBytes)
        return fail(u"larger than %1 bytes"_qs.arg(MaxFileBytes));
    QString text;
    if (!decodeXmlBytes(bytes, text, m_decoding))
        return fail(u"unknown encoding %1"_qs.arg(m_decoding.declared));
    // Must run before setContent, which would otherwise expand the entities or build the deep tree
    // this pass refuses.
    if (const XmlLoadFailure limits = limitsFailure(text); !limits.reason.isEmpty())
        return fail(limits.reason, limits.line, limits.column);
    QDomDocument document;
    QString error;
    int line = 0;
    int column = 0;
    if (!document.setContent(text, &error, &line, &column))
        return fail(error, line, column);
    if (document.documentElement().isNull())
        return fail(u"no root element"_qs);
    m_document = document;
    // Keep exactly the string given to setContent: placeOf() applies the DOM's line and column
    // numbers to it.
    m_text = text;
    return true;
}

// Returns false so that a loading step can record its reason and leave in one statement.
bool XmlDocument::fail(const QString& reason, int line, int column)
{
    m_failure = {reason, line, column};
    return false;
}

// The observer is kept, so it goes on hearing queries after another load.
void XmlDocument::release()
{
    m_document = QDomDocument();
    m_text.clear();
    m_decoding = XmlDecoding();
    m_failure = XmlLoadFailure();
}

XmlElementPlace XmlDocument::nearestElement(const QString& path) const
{
    QDomElement deepest;
    int depth = 0;
    find(path, &deepest, &depth);
    if (deepest.isNull())
        return {};
    // The path is split as in find(), so depth counts the same steps: if "@1/@2/x" has no x, depth
    // is 2 and the path becomes "@1/@2".
    return placeOf(deepest, path.split(QLatin1Char('/'), Qt::SkipEmptyParts).mid(0, depth).join(QLatin1Char('/')));
}

QStringList XmlDocument::childElementNames(const QString& path) const
{
    QStringList names;
    // Where the path finds nothing, parent is null and has no children, so the list stays empty.
    const QDomElement parent = find(path);
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        names.append(child.tagName());
    return names;
}

// No value means the element or attribute is missing; an empty string means it is there but empty.
std::optional<QString> XmlDocument::peek(const QString& path, const QString& attribute) const
{
    const QDomElement element = find(path);
    if (element.isNull())
        return std::nullopt;
    if (attribute.isEmpty())
        return element.text();
    if (!element.hasAttribute(attribute))
        return std::nullopt;
    return element.attribute(attribute);
}

XmlElementPlace XmlDocument::placeOf(const QDomElement& element, const QString& path) const
{
    XmlElementPlace place;
    place.path = path;
    place.name = element.tagName();
    place.line = element.lineNumber();
    place.column = element.columnNumber();
    // The parser tells where the start tag ends; authors look for where it begins, maybe lines earlier.
    qsizetype offset = 0;
    // Moves offset to the first character of the parser's line, or to -1 if the text has fewer
    // lines.
    for (int line = 1; line < place.line && offset >= 0; ++line) {
        const qsizetype next = m_text.indexOf(u'\n', offset);
        offset = next < 0 ? -1 : next + 1;
    }
    const qsizetype tagEnd = offset + place.column - 1;
    const qsizetype tagStart = offset < 0 || tagEnd >= m_text.size() ? -1 : m_text.lastIndexOf(u'<', tagEnd);
    // When no '<' can be found, the parser's own line and column stay.
    if (tagStart >= 0) {
        const QStringView before = QStringView(m_text).left(tagStart);
        place.line = int(before.count(u'\n')) + 1;
        place.column = int(tagStart - (before.lastIndexOf(u'\n') + 1)) + 1;
    }
    return place;
}

QDomElement XmlDocument::find(const QString& path, QDomElement* deepest, int* depth) const
{
    if (m_document.isNull())
        return {};
    // The walk starts at the document itself, so a first step "@1" is the root element.
    QDomNode node = m_document;
    const QStringList steps = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (steps.isEmpty())
        return {};
    for (const QString& step : steps) {
        QDomElement next;
        if (step.startsWith(QLatin1Char('@'))) {
            bool ok = false;
            const int index = step.mid(1).toInt(&ok);
            // "@", "@0" and "@x" find nothing; they are not tried as element names.
            if (!ok || index < 1)
                return {};
            int position = 0;
            for (QDomElement child = node.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
                // Only elements are counted; text and comments between them do not shift the
                // index.
                if (++position == index) {
                    next = child;
                    break;
                }
            }
        } else {
            next = node.firstChildElement(step);
        }
        if (next.isNull())
            return {};
        node = next;
        // On a later miss these keep the last element reached. Whoever passes deepest must also
        // pass depth, set to 0, since it is counted up here unchecked.
        if (deepest) {
            *deepest = next;
            ++*depth;
        }
    }
    return node.toElement();
}

bool XmlDocument::getText(const QString& path, QString& text) const
{
    const QDomElement element = find(path);
    // The observer hears of misses too, so it is called before the early return. On a miss text
    // keeps its old value.
    if (m_observer)
        m_observer(path, QString(), !element.isNull());
    if (element.isNull())
        return false;
    text = element.text();
    return true;
}

bool XmlDocument::getAttribute(const QString& path, const QString& name, QString& value) const
{
    const QDomElement element = find(path);
    // A missing element and a missing attribute both count as not found, while an attribute with
    // an empty value is found.
    const bool found = !element.isNull() && element.hasAttribute(name);
    if (m_observer)
        m_observer(path, name, found);
    if (!found)
        return false;
    value = element.attribute(name);
    return true;
}
