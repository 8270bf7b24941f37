/*
 * Checks XmlDocument by writing byte sequences to temporary files, loading them and querying text
 * and attributes by path. A path is a chain of steps separated by slashes, each either an element
 * name or @ with a position counted from 1, and its first step selects the root. Most tests share
 * one sample document, varied by encoding or declaration, while others feed damaged, huge or very
 * deep input. Failed queries and failed loads are expected to report false.
 */
#include "XmlDocument.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Positions in the paths below depend on the order here. Under 设置 the children are 片头, 主目录, 子目录,
// 内容页 and 片尾, so @4 is 内容页; the empty 子目录 counts too. Adding or moving an element shifts those
// rows.
const char* const Sample = "<作品><说明>示例</说明><设置>"
                           "<片头><片头类型>1</片头类型></片头>"
                           "<主目录><主目录数量>4</主目录数量><在线服务 左=\"10\" 顶=\"-3\">在线</在线服务></主目录>"
                           "<子目录/><内容页><栏目数量>3</栏目数量><正文 字号=\"12\"/></内容页><片尾/>"
                           "</设置></作品>";

// Takes the encoding by name because Qt's built-in encoding enumeration has no GB18030. The
// encoder works lazily, and the conversion to QByteArray in the return statement happens while it
// still exists.
QByteArray encoded(const QString& text, const char* encoding)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

} // namespace

class TestXmlDocument : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object and removes the written files when that is destroyed.
    QTemporaryDir m_dir;

    // Returns the path of a new file holding exactly these bytes. The counter gives each call its
    // own name, so data rows never overwrite one another, and the file is flushed and closed by
    // its destructor before the caller loads it.
    QString write(const QByteArray& bytes)
    {
        static int counter = 0;
        const QString path = m_dir.filePath(QStringLiteral("f%1.sml").arg(++counter));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

private Q_SLOTS:
    void pathQueries_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("text");
        QTest::newRow("root by position") << u"@1/@1"_qs << true << u"示例"_qs;
        QTest::newRow("section by name") << u"@1/@2/主目录/主目录数量"_qs << true << u"4"_qs;
        // @4 steps over three siblings, among them the self-closed 子目录.
        QTest::newRow("fourth child by position") << u"@1/@2/@4/栏目数量"_qs << true << u"3"_qs;
        QTest::newRow("node text with attributes") << u"@1/@2/主目录/在线服务"_qs << true << u"在线"_qs;
        QTest::newRow("name from the document") << u"作品/设置/片头/片头类型"_qs << true << u"1"_qs;
        QTest::newRow("missing name") << u"@1/@2/主目录/主目录底图"_qs << false << QString();
        QTest::newRow("position past the end") << u"@1/@9"_qs << false << QString();
        // Positions start at 1, so zero matches nothing instead of meaning the first element.
        QTest::newRow("position zero") << u"@0"_qs << false << QString();
        QTest::newRow("position not a number") << u"@x/@2"_qs << false << QString();
        // A document has a single root, so at the top level only @1 can match.
        QTest::newRow("only the root exists at the top") << u"@2"_qs << false << QString();
        QTest::newRow("empty path") << QString() << false << QString();
    }

    void pathQueries()
    {
        QFETCH(QString, path);
        QFETCH(bool, found);
        QFETCH(QString, text);
        XmlDocument document;
        QVERIFY(document.load(write(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + Sample)));
        // The marker shows that a failed query leaves the caller's string as it was, instead of
        // clearing it.
        QString out = QStringLiteral("unchanged");
        QCOMPARE(document.getText(path, out), found);
        QCOMPARE(out, found ? text : QStringLiteral("unchanged"));
    }

    void attributes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("value");
        QTest::newRow("present") << u"@1/@2/主目录/在线服务"_qs << u"左"_qs << true << u"10"_qs;
        // Attribute values come back as written; turning "-3" into a number is left to the caller.
        QTest::newRow("negative kept as text") << u"@1/@2/主目录/在线服务"_qs << u"顶"_qs << true << u"-3"_qs;
        QTest::newRow("missing attribute") << u"@1/@2/主目录/在线服务"_qs << u"宽"_qs << false << QString();
        QTest::newRow("missing element") << u"@1/@2/主目录/主目录退出"_qs << u"左"_qs << false << QString();
        QTest::newRow("by position") << u"@1/@2/@4/正文"_qs << u"字号"_qs << true << u"12"_qs;
    }

    void attributes()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(bool, found);
        QFETCH(QString, value);
        XmlDocument document;
        QVERIFY(document.load(write(Sample)));
        QString out;
        QCOMPARE(document.getAttribute(path, name, out), found);
        QCOMPARE(out, value);
    }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString body = QString::fromUtf8(Sample);
        // GB18030 extends GBK and GB2312, so one encoder produces valid bytes for every declared
        // name. The lower-case row checks that the name's case does not matter.
        for (const char* name : {"GBK", "GB2312", "GB18030", "gbk"}) {
            const QString declared = u"<?xml version=\"1.0\" encoding=\"" + QString::fromLatin1(name) + u"\"?>";
            QTest::newRow(name) << encoded(declared + body, "GB18030");
        }
        // With no encoding named, the bytes are not valid UTF-8, so the loader has to settle on
        // the Chinese encoding from the content itself.
        QTest::newRow("undeclared GBK") << encoded(body, "GB18030");
        QTest::newRow("declaration without encoding") << encoded(u"<?xml version=\"1.0\"?>" + body, "GB18030");
        QTest::newRow("UTF-8 with byte order mark") << (QByteArray("\xEF\xBB\xBF") + Sample);
    }

    void encodings()
    {
        QFETCH(QByteArray, bytes);
        XmlDocument document;
        QVERIFY(document.load(write(bytes)));
        QString text;
        // The element names in the path are Chinese, so a wrongly decoded file already fails at
        // the lookup, even though the text found is plain ASCII.
        QVERIFY(document.getText(u"@1/@2/片头/片头类型"_qs, text));
        QCOMPARE(text, u"1"_qs);
        QVERIFY(document.getText(u"@1/@1"_qs, text));
        QCOMPARE(text, u"示例"_qs);
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not xml") << QByteArray("this is not xml at all");
        // The length is given because the data begins with a zero byte. Without it QByteArray
        // would stop there and this row would repeat the empty one.
        QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe\x80<a>\x00", 9);
        QTest::newRow("unclosed") << QByteArray("<作品><设置>");
        // The body is plain ASCII and would parse under many encodings, yet an unknown declared
        // name must still refuse the file.
        QTest::newRow("unknown encoding") << QByteArray("<?xml version=\"1.0\" encoding=\"x-nothing\"?><a/>");
        QTest::newRow("only a declaration") << QByteArray("<?xml version=\"1.0\"?>");
    }

    void badFiles()
    {
        QFETCH(QByteArray, bytes);
        XmlDocument document;
        QVERIFY(!document.load(write(bytes)));
        QString text;
        // After a refused load not even the root may be reachable, so no partly parsed tree is
        // exposed.
        QVERIFY(!document.getText(u"@1"_qs, text));
    }

    void missingFileDoesNotLoad()
    {
        XmlDocument document;
        QVERIFY(!document.load(m_dir.filePath(QStringLiteral("none.sml"))));
        // A directory exists but cannot be read as a file, so it has to fail like a missing one.
        QVERIFY(!document.load(m_dir.path()));
    }

    void largeAndDeepFiles()
    {
        // 50 MB of elements loads; a deeply nested file is parsed or refused, never a crash.
        QByteArray big = "<作品><说明>";
        const QByteArray filler(1024, 'x');
        // Each round adds 1031 bytes, 1024 of filler and 7 of tags, giving roughly 50,850
        // elements. They all sit in the first child, so the query below only succeeds if parsing
        // got past them.
        while (big.size() < 50 * 1024 * 1024)
            big += "<a>" + filler + "</a>";
        big += "</说明><设置><片头><片头类型>2</片头类型></片头></设置></作品>";
        XmlDocument document;
        QVERIFY(document.load(write(big)));
        QString text;
        QVERIFY(document.getText(u"@1/@2/片头/片头类型"_qs, text));
        QCOMPARE(text, u"2"_qs);

        QByteArray deep;
        for (int i = 0; i < 200000; ++i)
            deep += "<a>";
        XmlDocument nested;
        // This one is both too deep and unclosed. The closed variant below is well formed, so
        // there the depth of 200,000 is the only reason left to refuse it.
        QVERIFY(!nested.load(write(deep)));
        QByteArray closedDeep = deep;
        for (int i = 0; i < 200000; ++i)
            closedDeep += "</a>";
        XmlDocument closed;
        QVERIFY(!closed.load(write(closedDeep)));
        QByteArray shallow = "<作品>";
        for (int i = 0; i < 100; ++i)
            shallow += "<a>";
        for (int i = 0; i < 100; ++i)
            shallow += "</a>";
        XmlDocument reasonable;
        // A hundred levels inside the root must still load, so the depth limit has to lie above
        // 101 and below 200,000.
        QVERIFY(reasonable.load(write(shallow + "</作品>")));
    }

    void releaseForgetsEverything()
    {
        XmlDocument document;
        QVERIFY(document.load(write(Sample)));
        // The same query would have succeeded just before, so its failure shows that the loaded
        // tree is gone.
        document.release();
        QString text;
        QVERIFY(!document.getText(u"@1/@1"_qs, text));
    }
};

QTEST_GUILESS_MAIN(TestXmlDocument)
#include "test_xml_document.moc"
