/*
 * Turns XML bytes of at most 1 MB into a DOM tree and answers path queries on it. The bytes are
 * decoded to text first, a stream reader then scans that text for entities, deep nesting and
 * syntax errors, and only after that does the DOM builder see it. The tree is stored once every
 * step has succeeded, so a failed load leaves nothing loaded. Both getters go through find and
 * leave their output argument alone when they return false.
 */
#include "XmlDocument.h"

#include "Files.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace {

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
    // decode() returns a lazy result; turning it into a QString runs the decoder, without which
    // hasError() would have nothing to report.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

bool isGbkName(const QString& encoding)
{
    QString name = encoding.toUpper();
    // "GB_2312-80" becomes "GB231280" and "x-gbk" becomes "XGBK", so the list needs one spelling
    // for each name.
    name.remove(QLatin1Char('-')).remove(QLatin1Char('_'));
    static const QStringList names{u"GBK"_qs,      u"GB2312"_qs,   u"GB18030"_qs,    u"CP936"_qs,
                                   u"MS936"_qs,    u"XGBK"_qs,     u"WINDOWS936"_qs, u"EUCCN"_qs,
                                   u"CSGB2312"_qs, u"GB231280"_qs, u"XCP936"_qs};
    return names.contains(name);
}

QString decodeWith(const QString& encoding, QByteArrayView bytes, bool& ok)
{
    // GB2312 files in the wild hold GBK characters; GB18030 is a superset of both.
    QStringDecoder decoder(isGbkName(encoding) ? "GB18030" : encoding.toLatin1().constData());
    // ok tells only that a decoder exists for the name; malformed bytes do not clear it.
    ok = decoder.isValid();
    return ok ? decoder.decode(bytes) : QString();
}

// DOS and Windows tools end files with Ctrl-Z or pad them with NULs; neither is allowed in XML.
void dropTrailingJunk(QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == QChar(0x1A) || text[end - 1] == QChar(0) || text[end - 1].isSpace()))
        --end;
    text.truncate(end);
}

// The DOM builder takes quadratic time on deep nesting; no publication nests anywhere near this.
constexpr int MaxDepth = 256;

bool withinLimits(const QString& text)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // entityDeclarations() lists only unparsed external entities; the text search catches
            // the internal ones, which can expand.
            if (!reader.entityDeclarations().isEmpty() || reader.text().contains(u"<!ENTITY"))
                return false;
            break;
        case QXmlStreamReader::StartElement:
            if (++depth > MaxDepth)
                return false;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // A syntax error also ends the loop, so malformed text is refused here.
    return !reader.hasError();
}

} // namespace

bool decodeXmlBytes(const QByteArray& bytes, QString& text)
{
    const QByteArrayView view(bytes);
    bool ok = true;
    if (view.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(view.sliced(3));
    else if (view.startsWith("\xFF\xFE"))
        text = decodeWith(u"UTF-16LE"_qs, view.sliced(2), ok);
    else if (view.startsWith("\xFE\xFF"))
        text = decodeWith(u"UTF-16BE"_qs, view.sliced(2), ok);
    else if (const QString declared = declaredEncoding(bytes); !declared.isEmpty())
        text = decodeWith(declared, view, ok);
    else
        text = decodeWith(isValidUtf8(bytes) ? u"UTF-8"_qs : u"GBK"_qs, view, ok);
    if (!ok)
        return false;
    dropTrailingJunk(text);
    return true;
}

bool XmlDocument::load(const QString& path)
{
    release();
    return loadBytes(readWholeFile(path, MaxFileBytes));
}

bool XmlDocument::loadBytes(const QByteArray& bytes)
{
    release();
    if (bytes.isEmpty() || bytes.size() > MaxFileBytes)
        return false;
    QString text;
    if (!decodeXmlBytes(bytes, text))
        return false;
    // Must come before setContent, whose cost on deep nesting this check bounds.
    if (!withinLimits(text))
        return false;
    QDomDocument document;
    if (!document.setContent(text))
        return false;
    if (document.documentElement().isNull())
        return false;
    m_document = document;
    return true;
}

void XmlDocument::release()
{
    m_document = QDomDocument();
}

// Walks one step at a time without backtracking: for "page/title" only the first page is searched,
// even if a later one has a title. "list/@2" is the second child element of the first list,
// whatever its name.
QDomElement XmlDocument::find(const QString& path) const
{
    if (m_document.isNull())
        return {};
    QDomNode node = m_document;
    // Empty parts vanish, so "/a//b" equals "a/b", and "/" alone finds nothing.
    const QStringList steps = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (steps.isEmpty())
        return {};
    for (const QString& step : steps) {
        QDomElement next;
        if (step.startsWith(QLatin1Char('@'))) {
            bool ok = false;
            const int index = step.mid(1).toInt(&ok);
            if (!ok || index < 1)
                return {};
            int position = 0;
            for (QDomElement child = node.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
                // Counts elements only, so text and comments between them do not shift the index.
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
    }
    return node.toElement();
}

bool XmlDocument::getText(const QString& path, QString& text) const
{
    const QDomElement element = find(path);
    if (element.isNull())
        return false;
    // Joins the text of nested elements too; an empty element succeeds with an empty string.
    text = element.text();
    return true;
}

bool XmlDocument::getAttribute(const QString& path, const QString& name, QString& value) const
{
    const QDomElement element = find(path);
    // Keeps a missing attribute, which fails, apart from an empty one, which succeeds.
    if (element.isNull() || !element.hasAttribute(name))
        return false;
    value = element.attribute(name);
    return true;
}
