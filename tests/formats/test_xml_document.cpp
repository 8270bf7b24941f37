/*
 * Checks the road from raw file bytes to answered queries: decoding, parsing, and looking up text
 * and attributes by path. A slot ending in _data fills a table, and its partner runs once per row
 * with a fresh document. Documents are loaded through temporary files or straight from memory, and
 * both roads are held to the same refusals. A load has to succeed before a path can resolve; after
 * a refused load or a release the queries must find nothing. The later slots cover what the
 * document reports about itself: nearest element, chosen encoding, failure reason and observed
 * queries.
 */
#include "XmlDocument.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The order of elements matters, because the tests address them by position as well as by name.
// The root holds 说明 and 设置, and 设置 holds 片头, 主目录, 子目录, 内容页 and 片尾, so @1/@2/@4 is 内容页. Inserting
// or moving a section shifts those paths. There is no declaration and no whitespace between tags;
// tests add these where they need them.
const char* const Sample = "<作品><说明>示例</说明><设置>"
                           "<片头><片头类型>1</片头类型></片头>"
                           "<主目录><主目录数量>4</主目录数量><在线服务 左=\"10\" 顶=\"-3\">在线</在线服务></主目录>"
                           "<子目录/><内容页><栏目数量>3</栏目数量><正文 字号=\"12\"/></内容页><片尾/>"
                           "</设置></作品>";

// Turns text into the bytes of the named encoding without a byte order mark; rows that need a mark
// put it in front themselves.
QByteArray encoded(const QString& text, const char* encoding)
{
    QStringEncoder encoder(encoding);
    // The encoder's result is converted to a QByteArray here, while the encoder it depends on
    // still exists.
    return encoder.encode(text);
}

} // namespace

class TestXmlDocument : public QObject {
    Q_OBJECT

private:
    // Shared by all slots and removed with its files when the test object goes.
    QTemporaryDir m_dir;

    // Stores the bytes under a fresh name and returns the path. The QFile closes on return, so the
    // content is flushed before the caller loads it.
    QString write(const QByteArray& bytes)
    {
        // Static, so the number keeps rising across rows (f1.sml, f2.sml and so on) and no
        // document reads a file left by an earlier row.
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
        // Positions and names mix within one path: the root, its second child 设置, the fourth child
        // of that, 内容页, then a child by name, which holds 3.
        QTest::newRow("fourth child by position") << u"@1/@2/@4/栏目数量"_qs << true << u"3"_qs;
        QTest::newRow("node text with attributes") << u"@1/@2/主目录/在线服务"_qs << true << u"在线"_qs;
        QTest::newRow("name from the document") << u"作品/设置/片头/片头类型"_qs << true << u"1"_qs;
        QTest::newRow("missing name") << u"@1/@2/主目录/主目录底图"_qs << false << QString();
        // The root has two children, so position 9 is simply not found, not clamped to the last
        // one.
        QTest::newRow("position past the end") << u"@1/@9"_qs << false << QString();
        // Positions count from 1, so zero matches nothing.
        QTest::newRow("position zero") << u"@0"_qs << false << QString();
        QTest::newRow("position not a number") << u"@x/@2"_qs << false << QString();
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
        // A marker value shows that a failed query leaves the caller's string alone; an empty
        // string could not tell "untouched" from "cleared".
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
        // Attribute values come back as the text in the file; turning -3 into a number is left to
        // the caller.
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
        // In the missing rows the expected value is a null string, which compares equal to the
        // empty string that out started as.
        QCOMPARE(out, value);
    }

    // Every way real editors save start.sml gives the node texts of the GBK original.
    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString body = QString::fromUtf8(Sample);
        // Line breaks go between adjacent tags and never into a text, so the expected texts stay
        // the same. The positions must stay the same too: the blanks between elements may not
        // count as children, or @1/@2 would no longer be 设置.
        const QString crlfBody = QString(body).replace(u"><"_qs, u">\r\n<"_qs);
        // The bytes are GB18030 whichever label the declaration carries. That encoding extends GBK
        // and GB2312, so the sample's characters have the same bytes under all these names.
        auto declared = [&](const QString& declaration) { return encoded(declaration + body, "GB18030"); };
        for (const char* name : {"gbk", "GBK", "gb2312", "GB2312", "GB18030", "cp936", "CP936", "windows-936"}) {
            const QString encoding = QString::fromLatin1(name);
            QTest::newRow(name) << declared(u"<?xml version=\"1.0\" encoding=\"" + encoding + u"\"?>");
            QTest::newRow(qPrintable(encoding + u" in single quotes"_qs))
                << declared(u"<?xml version='1.0' encoding='" + encoding + u"'?>");
        }
        const QString gbkDeclaration = u"<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n"_qs;
        QTest::newRow("GBK with CRLF") << encoded(gbkDeclaration + crlfBody + u"\r\n"_qs, "GB18030");
        // The stray byte comes after the root has closed; the same byte inside an element makes
        // the file bad, as badFiles checks.
        QTest::newRow("trailing Ctrl-Z") << encoded(gbkDeclaration + crlfBody + u"\r\n"_qs, "GB18030") + "\x1A";
        QTest::newRow("trailing NULs") << encoded(gbkDeclaration + body, "GB18030") + QByteArray(300, '\0');
        QTest::newRow("Ctrl-Z then NULs")
            << encoded(gbkDeclaration + body, "GB18030") + "\r\n\x1A" + QByteArray(7, '\0');
        // With neither mark nor declaration, the bytes themselves have to tell GBK from UTF-8; the
        // undeclared UTF-8 row is the other half of the pair.
        QTest::newRow("undeclared GBK") << encoded(body, "GB18030");
        QTest::newRow("declaration without encoding") << encoded(u"<?xml version=\"1.0\"?>" + body, "GB18030");
        QTest::newRow("undeclared UTF-8") << body.toUtf8();
        QTest::newRow("UTF-8 declared") << (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + crlfBody).toUtf8();
        QTest::newRow("UTF-8 with byte order mark") << (QByteArray("\xEF\xBB\xBF") + Sample);
        // The mark and the declaration contradict each other. The content really is UTF-8, so the
        // mark has to win for the texts to come out right.
        QTest::newRow("UTF-8 byte order mark over a GBK declaration")
            << QByteArray("\xEF\xBB\xBF") + (gbkDeclaration + body).toUtf8();
        QTest::newRow("UTF-16 LE byte order mark (Notepad Unicode)")
            << QByteArray("\xFF\xFE") +
                   encoded(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n" + crlfBody, "UTF-16LE");
        QTest::newRow("UTF-16 BE byte order mark")
            << QByteArray("\xFE\xFF") + encoded(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body, "UTF-16BE");
        // Here the trailing Ctrl-Z is a 16-bit unit, 1A 00, so it can't be found by looking at the
        // last byte alone.
        QTest::newRow("UTF-16 LE over a GBK declaration, Ctrl-Z")
            << QByteArray("\xFF\xFE") + encoded(gbkDeclaration + crlfBody + QChar(0x1A), "UTF-16LE");
    }

    void encodings()
    {
        QFETCH(QByteArray, bytes);
        // The reference is the GBK form loaded by the same class. Comparing against it shows that
        // the variants agree, and the literal checks at the end show that the shared answer is
        // also the right one.
        XmlDocument original;
        QVERIFY(original.load(
            write(encoded(u"<?xml version=\"1.0\" encoding=\"GBK\"?>" + QString::fromUtf8(Sample), "GB18030"))));
        XmlDocument document;
        QVERIFY(document.load(write(bytes)));
        for (const QString& path :
             {u"@1/@1"_qs, u"@1/@2/片头/片头类型"_qs, u"@1/@2/主目录/在线服务"_qs, u"@1/@2/@4/栏目数量"_qs}) {
            QString expected;
            QString text;
            QVERIFY(original.getText(path, expected));
            QVERIFY2(document.getText(path, text), qPrintable(path));
            QCOMPARE(text, expected);
        }
        QString left;
        QVERIFY(document.getAttribute(u"@1/@2/主目录/在线服务"_qs, u"左"_qs, left));
        QCOMPARE(left, u"10"_qs);
        // The variable is reused for a text. A failed query is mapped to an empty string, so the
        // value 10 left from the attribute can't hide the failure in the comparison.
        QCOMPARE(document.getText(u"@1/@1"_qs, left) ? left : QString(), u"示例"_qs);
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not xml") << QByteArray("this is not xml at all");
        // The length is given because the data begins with a NUL, where a plain C string would
        // end: five bytes, then the three of the tag, then a NUL make 9.
        QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe\x80<a>\x00", 9);
        QTest::newRow("unclosed") << QByteArray("<作品><设置>");
        QTest::newRow("unknown encoding") << QByteArray("<?xml version=\"1.0\" encoding=\"x-nothing\"?><a/>");
        QTest::newRow("only a declaration") << QByteArray("<?xml version=\"1.0\"?>");
        QTest::newRow("undeclared entity") << QByteArray("<作品>&x;</作品>");
        // One 4,000-character entity used 200,000 times took 29 s and 3.1 GB before the first window.
        QByteArray expansion =
            "<?xml version=\"1.0\"?><!DOCTYPE 作品 [<!ENTITY e \"" + QByteArray(4000, 'x') + "\">]><作品><说明>";
        // Each reference takes 3 bytes, so filling up to 600,000 gives close to 200,000 of them,
        // or some 800 million characters if expanded. The file itself stays below the size limit,
        // so that limit is not what refuses it.
        while (expansion.size() < 600 * 1000)
            expansion += "&e;";
        QTest::newRow("entity used 200,000 times") << expansion + "</说明></作品>";
        // Refused although it would expand to a single character: the rule is about entities as
        // such, not about how large they grow.
        QTest::newRow("one small internal entity") << QByteArray(
            "<!DOCTYPE 作品 [<!ENTITY n \"1\">]><作品><设置><片头><片头类型>&n;</片头类型></片头></设置></作品>");
        QTest::newRow("external entity") << QByteArray(
            "<!DOCTYPE 作品 [<!ENTITY f SYSTEM \"/etc/passwd\">]><作品>&f;</作品>");
        QTest::newRow("parameter entity")
            << QByteArray("<!DOCTYPE 作品 [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]><作品>&e;</作品>");
        // The length is 8 bytes for the start tag, 1 for the NUL and 9 for the end tag. NULs are
        // accepted as trailing padding, but not here between the tags.
        QTest::newRow("NUL inside the document") << QByteArray("<作品>\0</作品>", 18);
        QTest::newRow("Ctrl-Z inside the document") << QByteArray("<作品>\x1A</作品>");
    }

    void badFiles()
    {
        QFETCH(QByteArray, bytes);
        XmlDocument document;
        QVERIFY(!document.load(write(bytes)));
        QString text;
        // Even the root must not resolve, so nothing of a half-parsed file remains. The same bytes
        // then go through loadBytes, which has to refuse them without the help of the file
        // reading.
        QVERIFY(!document.getText(u"@1"_qs, text));
        QVERIFY(!document.loadBytes(bytes));
        QVERIFY(!document.getText(u"@1"_qs, text));
    }

    void doctypeWithoutEntitiesLoads()
    {
        XmlDocument document;
        // The counterpart of the entity rows in badFiles: a DOCTYPE alone is accepted, so refusing
        // entities must not turn into refusing every DOCTYPE.
        QVERIFY(document.loadBytes("<!DOCTYPE 作品><作品><说明>示例</说明></作品>"));
        QString text;
        QVERIFY(document.getText(u"@1/@1"_qs, text));
        QCOMPARE(text, u"示例"_qs);
    }

    void missingFileDoesNotLoad()
    {
        XmlDocument document;
        QVERIFY(!document.load(m_dir.filePath(QStringLiteral("none.sml"))));
        // The path exists but is a folder, which has to fail like a missing file.
        QVERIFY(!document.load(m_dir.path()));
    }

    // A start.sml is a few KB; 1 MiB is ample, and 50 MB of empty elements once cost 33 s and 3.6 GB.
    void sizeLimit_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("loads");
        QTest::newRow("at the limit") << qsizetype(XmlDocument::MaxFileBytes) << true;
        QTest::newRow("one byte past") << qsizetype(XmlDocument::MaxFileBytes + 1) << false;
        QTest::newRow("50 MB") << qsizetype(50 * 1000 * 1000) << false;
    }

    void sizeLimit()
    {
        QFETCH(qsizetype, size);
        QFETCH(bool, loads);
        // Empty elements up to the size, then the sections; padded with blanks to the exact byte.
        const QByteArray tail = "</说明><设置><片头><片头类型>2</片头类型></片头></设置></作品>";
        QByteArray bytes = "<作品><说明>";
        bytes.reserve(size);
        // The 4 is the length of one empty element. The loop stops when another would no longer
        // fit before the tail, which leaves 0 to 3 bytes to fill.
        while (bytes.size() + 4 + tail.size() <= size)
            bytes += "<a/>";
        // The blanks land inside 说明, before its end tag, so they change neither the structure nor
        // the position of 设置.
        bytes += QByteArray(size - bytes.size() - tail.size(), ' ') + tail;
        QCOMPARE(bytes.size(), size);

        XmlDocument document;
        QCOMPARE(document.load(write(bytes)), loads);
        QCOMPARE(document.loadBytes(bytes), loads);
        QString text;
        // On the accepted side this reaches an element at the very end of the file, so a document
        // cut short at the limit would not pass.
        QCOMPARE(document.getText(u"@1/@2/片头/片头类型"_qs, text), loads);
        QCOMPARE(text, loads ? u"2"_qs : QString());
    }

    void deepFiles()
    {
        // 200,000 start tags make 600,000 bytes, which is below the size limit, so this input gets
        // past that check.
        QByteArray deep;
        for (int i = 0; i < 200000; ++i)
            deep += "<a>";
        XmlDocument nested;
        QVERIFY(!nested.load(write(deep)));
        QByteArray closedDeep = deep;
        for (int i = 0; i < 200000; ++i)
            closedDeep += "</a>";
        XmlDocument closed;
        QVERIFY(!closed.load(write(closedDeep)));
        // Ordinary nesting has to keep loading: 100 levels below the root, 101 elements deep in
        // all.
        QByteArray shallow = "<作品>";
        for (int i = 0; i < 100; ++i)
            shallow += "<a>";
        for (int i = 0; i < 100; ++i)
            shallow += "</a>";
        XmlDocument reasonable;
        QVERIFY(reasonable.load(write(shallow + "</作品>")));
    }

    void releaseForgetsEverything()
    {
        XmlDocument document;
        QVERIFY(document.load(write(Sample)));
        // The load before it succeeded, so the failed query below can only come from the release.
        document.release();
        QString text;
        QVERIFY(!document.getText(u"@1/@1"_qs, text));
    }

    // The deepest element of a query path that exists, where its start tag begins.
    void nearestElement_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("nearest");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::newRow("missing node") << u"@1/@1/主目录/主目录3"_qs << u"@1/@1/主目录"_qs << u"主目录"_qs << 4 << 5;
        QTest::newRow("the element itself") << u"@1/@1/主目录"_qs << u"@1/@1/主目录"_qs << u"主目录"_qs << 4 << 5;
        QTest::newRow("missing section") << u"@1/@1/片尾/片尾类型"_qs << u"@1/@1"_qs << u"设置"_qs << 3 << 3;
        QTest::newRow("position past the end") << u"@1/@4/栏目数量"_qs << u"@1"_qs << u"作品"_qs << 2 << 1;
        // With not even a first step resolved, path and name are empty and line and column are 0,
        // a value no real place has.
        QTest::newRow("nothing") << u"@2/x"_qs << QString() << QString() << 0 << 0;
    }

    void nearestElement()
    {
        QFETCH(QString, path);
        QFETCH(QString, nearest);
        QFETCH(QString, name);
        QFETCH(int, line);
        QFETCH(int, column);
        XmlDocument document;
        // The start tag of 主目录 runs over two lines; the parser only tells where it ends.
        QVERIFY(document.loadBytes(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<作品>\n  <设置>\n    <主目录\n"
                                   "        左=\"1\">x</主目录>\n  </设置>\n</作品>\n"_qs.toUtf8()));
        const XmlElementPlace place = document.nearestElement(path);
        QCOMPARE(place.path, nearest);
        QCOMPARE(place.name, name);
        QCOMPARE(place.line, line);
        QCOMPARE(place.column, column);
    }

    void decodingDecision_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<XmlDecoding::Source>("source");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<int>("invalidLine");
        const QString body = u"<作品>\n<说明>示例</说明>\n</作品>"_qs;
        // The declaration says GBK, but the decision is reported as GB18030, the encoding used to
        // read it.
        QTest::newRow("declared GBK") << QByteArray("<?xml version=\"1.0\" encoding=\"GBK\"?>\n" +
                                                    encoded(body, "GB18030"))
                                      << XmlDecoding::Source::Declaration << u"GB18030"_qs << 0;
        QTest::newRow("undeclared GBK") << QByteArray(encoded(body, "GB18030")) << XmlDecoding::Source::Guess
                                        << u"GB18030"_qs << 0;
        QTest::newRow("undeclared UTF-8") << body.toUtf8() << XmlDecoding::Source::Guess << u"UTF-8"_qs << 0;
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF" + body.toUtf8())
                                         << XmlDecoding::Source::ByteOrderMark << u"UTF-8"_qs << 0;
        QByteArray broken = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n" + encoded(body, "GB18030");
        broken.insert(broken.indexOf("</"), "\xFF\xFF");
        QTest::newRow("invalid bytes on line 3") << broken << XmlDecoding::Source::Declaration << u"GB18030"_qs << 3;
    }

    void decodingDecision()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(XmlDecoding::Source, source);
        QFETCH(QString, encoding);
        QFETCH(int, invalidLine);
        XmlDocument document;
        // This holds for the row with invalid bytes too: they are reported through
        // firstInvalidLine, where 0 means none, and the document still loads and answers.
        QVERIFY(document.loadBytes(bytes));
        QCOMPARE(document.decoding().source, source);
        QCOMPARE(document.decoding().encoding, encoding);
        QCOMPARE(document.decoding().firstInvalidLine, invalidLine);
        QString text;
        QVERIFY(document.getText(u"@1/@1"_qs, text));
    }

    void loadFailureSaysWhere()
    {
        XmlDocument document;
        QVERIFY(!document.loadBytes("<a>\n<b>\n</a>"));
        QVERIFY(!document.loadFailure().reason.isEmpty());
        // The mismatch shows at the end tag on the third line, where b is still open, not where b
        // was opened.
        QCOMPARE(document.loadFailure().line, 3);
        QVERIFY(document.load(write(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + Sample)));
        // A successful load clears the reason of the failure before it, so one object can be
        // loaded again and again.
        QVERIFY(document.loadFailure().reason.isEmpty());
        // One byte over the limit, and all blanks: the reason must name the size, not the lack of
        // XML.
        QVERIFY(!document.load(write(QByteArray(XmlDocument::MaxFileBytes + 1, ' '))));
        QCOMPARE(document.loadFailure().reason, u"larger than 1048576 bytes"_qs);
    }

    void queriesAreObserved()
    {
        XmlDocument document;
        QStringList seen;
        // The observer hears of queries that fail as well as those that succeed. A text query
        // reports an empty attribute, which gives the doubled bar in the first expected entry.
        document.setQueryObserver([&seen](const QString& path, const QString& attribute, bool found) {
            seen.append(path + u'|' + attribute + u'|' + (found ? u"found" : u"missing"));
        });
        QVERIFY(document.load(write(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + Sample)));
        QString value;
        document.getText(u"@1/@2/主目录/主目录数量"_qs, value);
        document.getAttribute(u"@1/@2/主目录/在线服务"_qs, u"宽"_qs, value);
        document.getAttribute(u"@1/@2/主目录/主目录退出"_qs, u"左"_qs, value);
        // Three entries for three queries, in the order asked; the load adds none.
        QCOMPARE(seen, (QStringList{u"@1/@2/主目录/主目录数量||found"_qs, u"@1/@2/主目录/在线服务|宽|missing"_qs,
                                    u"@1/@2/主目录/主目录退出|左|missing"_qs}));
    }
};

QTEST_GUILESS_MAIN(TestXmlDocument)
#include "test_xml_document.moc"
