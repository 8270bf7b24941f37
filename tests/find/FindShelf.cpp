/*
 * Builds the small publication that the find tests search. Counts and titles are set first and
 * writeStartSml puts them into the start file; then the pages are written, some of them under
 * another password or beyond the counts. A test that changes a setting afterwards has to call
 * writeStartSml again.
 */
#include "FindShelf.h"

#include "PageFiles.h"
#include "PageText.h"
#include "TestPublication.h"

#include <QTest>

void writeShelf(TestPublication& publication)
{
    publication.setText(QStringLiteral("主目录/主目录数量"), QStringLiteral("2"));
    publication.setText(QStringLiteral("主目录/主目录1"), QStringLiteral("第一章"));
    publication.setAttribute(QStringLiteral("子目录/子目录数量"), QStringLiteral("主目录01"), QStringLiteral("2"));
    publication.setAttribute(QStringLiteral("子目录/子目录数量"), QStringLiteral("主目录02"), QStringLiteral("1"));
    publication.setText(QStringLiteral("内容页/栏目数量"), QStringLiteral("2"));
    publication.setText(QStringLiteral("内容页/栏目2"), QStringLiteral("注释"));
    publication.writeStartSml();

    addPage(publication, QStringLiteral("01-01-1"),
            QStringLiteral("静夜思\r\n床前明月光，疑是地上霜。\r\n举头望明月。"));
    QVERIFY(writePageFile(publication.file(QStringLiteral("cug/01-01-2.cug")),
                          "\xEF\xBB\xBF" + QStringLiteral("Hello World\nThe Quick brown fox, the quick end.").toUtf8(),
                          u"kpdwmv80694153"_qs));
    // The line break falls inside 风雨声, so a search for that phrase has to match across it.
    addPage(publication, QStringLiteral("01-02-1"),
            QStringLiteral("春眠不觉晓，处处闻啼鸟。夜来风\r\n雨声，花落知多少。"));
    QVERIFY(writePageFile(publication.file(QStringLiteral("cug/01-02-2.cug")), "secret page", u"another"_qs));
    addPage(publication, QStringLiteral("02-01-1"), QStringLiteral("ＡＢＣ全角字母与ｶﾀｶﾅ"));
    // 02-01-2 is missing: a page that does not open either.
    addPage(publication, QStringLiteral("01-03-1"), QStringLiteral("隐藏的子目录"));
    // Column 3 lies past the count of 2 set above: the file is there, but no road leads to it.
    addPage(publication, QStringLiteral("01-01-3"), QStringLiteral("隐藏的栏目"));
    addPage(publication, QStringLiteral("03-01-1"), QStringLiteral("隐藏的主目录"));
}
