/*
 * Encodes a page's text as GB18030 and hands it to writePageFile, after making the cug folder it
 * goes into.
 */
#include "PageFiles.h"

#include "PageText.h"
#include "TestPublication.h"

#include <QDir>
#include <QStringEncoder>
#include <QTest>

void addPage(const TestPublication& publication, const QString& name, const QString& text)
{
    QStringEncoder gbk("GB18030");
    QDir().mkpath(publication.file(QStringLiteral("cug")));
    // A failed check returns from this helper only; the calling test runs on.
    QVERIFY(writePageFile(publication.file(u"cug/"_qs + name + u".cug"_qs), gbk.encode(text),
                          QStringLiteral("kpdwmv80694153")));
}
