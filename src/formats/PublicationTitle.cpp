/*
 * Cuts the start file's description at its earliest punctuation mark or line feed and tidies the
 * blanks.
 */
#include "PublicationTitle.h"

#include "XmlDocument.h"

#include <QList>

QString publicationTitle(const XmlDocument& startFile)
{
    QString description;
    if (!startFile.getText(QStringLiteral("@1/说明"), description))
        return {};
    static const QList<QChar> ends{u'：', u':', u'。', u'，', u',', u'；', u'\n'};
    qsizetype end = description.size();
    // The earliest position wins, whatever the order of the list: "A，B：C" gives "A". Without a
    // mark the whole description stays.
    for (QChar mark : ends) {
        const qsizetype at = description.indexOf(mark);
        if (at >= 0)
            end = qMin(end, at);
    }
    return description.left(end).simplified();
}
