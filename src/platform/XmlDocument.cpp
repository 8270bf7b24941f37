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
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// The DOM builder takes quadratic time on deep nesting; no publication nests anywhere near this.
constexpr int MaxDepth = 256;

bool nestsWithinLimit(const QString& text)
{
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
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
    return !reader.hasError();
}

} // namespace

bool decodeXmlBytes(const QByteArray& bytes, QString& text)
{
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(body.mid(3));
        return true;
    }
    QString encoding = declaredEncoding(body);
    if (encoding.isEmpty())
        encoding = isValidUtf8(body) ? QStringLiteral("UTF-8") : QStringLiteral("GBK");
    // GB2312 files in the wild hold GBK characters; GB18030 is a superset of both.
    const QString upper = encoding.toUpper();
    if (upper == u"GBK" || upper == u"GB2312" || upper == u"CP936" || upper == u"GB18030")
        encoding = QStringLiteral("GB18030");
    QStringDecoder decoder(encoding.toLatin1().constData());
    if (!decoder.isValid())
        return false;
    text = decoder.decode(body);
    return true;
}

bool XmlDocument::load(const QString& path)
{
    release();
    const QByteArray bytes = readWholeFile(path, MaxFileBytes);
    if (bytes.isEmpty())
        return false;
    QString text;
    if (!decodeXmlBytes(bytes, text))
        return false;
    if (!nestsWithinLimit(text))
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

QDomElement XmlDocument::find(const QString& path) const
{
    if (m_document.isNull())
        return {};
    QDomNode node = m_document;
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
    text = element.text();
    return true;
}

bool XmlDocument::getAttribute(const QString& path, const QString& name, QString& value) const
{
    const QDomElement element = find(path);
    if (element.isNull() || !element.hasAttribute(name))
        return false;
    value = element.attribute(name);
    return true;
}
