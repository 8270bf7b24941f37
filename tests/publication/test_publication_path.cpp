/*
 * Checks how names written with backslashes or slashes become one normal form, joined by single
 * slashes with none at either end, and which results are refused. An invalid path still keeps its
 * text, so validity and text are tested apart. Nothing here touches a disk.
 */
#include "PublicationPath.h"

#include <QTest>

class TestPublicationPath : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fromResourceName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("text");
        QTest::newRow("backslashes") << u"\\jpg\\a-1.jpg"_qs << true << u"jpg/a-1.jpg"_qs;
        QTest::newRow("slashes, mixed and doubled") << u"/jpg\\\\sub//a-1.jpg/"_qs << true << u"jpg/sub/a-1.jpg"_qs;
        QTest::newRow("no leading separator") << u"start.sml"_qs << true << u"start.sml"_qs;
        QTest::newRow("the top") << u"\\"_qs << true << QString();
        QTest::newRow("dots inside a name") << u"\\a..b\\.hidden"_qs << true << u"a..b/.hidden"_qs;
        QTest::newRow("climbing") << u"\\jpg\\..\\..\\x"_qs << false << u"jpg/../../x"_qs;
        QTest::newRow("a dot part") << u"\\.\\x"_qs << false << u"./x"_qs;
        // The NUL is added as a QChar, and the text keeps it and what follows: the name is
        // refused, not cut short.
        QTest::newRow("NUL") << u"\\jpg\\a"_qs + QChar(0) + u".jpg"_qs << false << u"jpg/a"_qs + QChar(0) + u".jpg";
        // A colon is refused after a leading drive letter, but allowed in a later part, as the
        // next row shows.
        QTest::newRow("a drive") << u"c:\\jpg\\a.jpg"_qs << false << u"c:/jpg/a.jpg"_qs;
        QTest::newRow("a colon elsewhere") << u"\\jpg\\c:"_qs << true << u"jpg/c:"_qs;
    }

    void fromResourceName()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QFETCH(QString, text);
        const PublicationPath path = PublicationPath::fromResourceName(name);
        QCOMPARE(path.isValid(), valid);
        QCOMPARE(path.text(), text);
        // The round trip must hold for invalid paths too.
        QCOMPARE(PublicationPath::fromText(path.text()), path);
    }

    void child()
    {
        const PublicationPath folder = PublicationPath::fromResourceName(u"\\jpg"_qs);
        QCOMPARE(folder.child(u"a.jpg"_qs).text(), u"jpg/a.jpg"_qs);
        QVERIFY(folder.child(u"a.jpg"_qs).isValid());
        QVERIFY(!folder.child(u".."_qs).isValid());
        QVERIFY(!folder.child(u"a/b"_qs).isValid());
        QVERIFY(!folder.child(u"a\\b"_qs).isValid());
        // A default path is invalid, unlike the top, and so are its children.
        QVERIFY(!PublicationPath().child(u"a"_qs).isValid());
    }
};

QTEST_GUILESS_MAIN(TestPublicationPath)
#include "test_publication_path.moc"
