// Which publications get the shared OpenGL context: only those whose intro or outro is an animation.
#include "FolderPublication.h"
#include "GraphicsSetup.h"
#include "TestPublication.h"

#include <QFile>
#include <QTest>

namespace {

// The pointer is handed on unchecked, because publicationCanAnimate takes null and answers false,
// as unreadablePublicationsDoNotAnimate checks.
bool folderCanAnimate(const QString& folder)
{
    const std::unique_ptr<FolderPublication> publication = FolderPublication::open(QFile::encodeName(folder));
    return publicationCanAnimate(publication.get());
}

} // namespace

class TestGraphicsSetup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void canAnimate_data()
    {
        QTest::addColumn<QString>("introKind");
        QTest::addColumn<QString>("outroKind");
        QTest::addColumn<bool>("animates");
        // An empty kind stands for the node removed.
        QTest::newRow("pictures only") << u"1"_qs << u"1"_qs << false;
        QTest::newRow("animated intro") << u"2"_qs << u"1"_qs << true;
        // One animated end is enough, whatever the other one holds.
        QTest::newRow("animated outro") << u"0"_qs << u"2"_qs << true;
        QTest::newRow("both missing") << QString() << QString() << false;
        QTest::newRow("outro missing, intro animated") << u"2"_qs << QString() << true;
        // The kind must be exactly "2": blanks are not trimmed on either side, so neither node
        // counts.
        QTest::newRow("2 with a blank is no animation") << u" 2"_qs << u"2 "_qs << false;
    }

    void canAnimate()
    {
        QFETCH(QString, introKind);
        QFETCH(QString, outroKind);
        QFETCH(bool, animates);
        TestPublication publication;
        // The test is for null, not for empty: only a default QString() removes the node, while
        // u""_qs would be written as an empty text.
        for (const auto& [node, kind] : {std::pair{u"片头/片头类型"_qs, introKind}, {u"片尾/片尾类型"_qs, outroKind}}) {
            if (kind.isNull())
                publication.remove(node);
            else
                publication.setText(node, kind);
        }
        // Comes after both edits, since folderCanAnimate reads the file on disk and not the
        // object.
        publication.writeStartSml();
        QCOMPARE(folderCanAnimate(publication.path()), animates);
    }

    // Before the reader picks one of several publications below the top, any of them that animates counts.
    void rootsBelowTheTop()
    {
        TestPublication animated;
        animated.setText(u"片头/片头类型"_qs, u"2"_qs);
        animated.writeStartSml();
        // The first publication serves only as a source of bytes: its animated start.sml is copied
        // below the top of the second.
        QFile start(animated.file(u"start.sml"_qs));
        QVERIFY(start.open(QIODevice::ReadOnly));
        TestPublication image;
        image.remove(u"片头/片头类型"_qs);
        image.writeStartSml();
        image.writeRaw(u"卷二/作品/start.sml"_qs, start.readAll());
        const std::unique_ptr<FolderPublication> publication = FolderPublication::open(QFile::encodeName(image.path()));
        // Without a second argument only the start.sml at the top counts, so the animated one
        // further down changes nothing.
        QVERIFY(!publicationCanAnimate(publication.get()));
        QVERIFY(publicationCanAnimate(publication.get(), u"卷二/作品"_qs));
        // Nothing was written under 卷一 here, and a root without a publication does not animate.
        QVERIFY(!publicationCanAnimate(publication.get(), u"卷一"_qs));
    }

    void unreadablePublicationsDoNotAnimate()
    {
        QTemporaryDir empty;
        QVERIFY(!folderCanAnimate(empty.path()));
        QVERIFY(!publicationCanAnimate(nullptr));
        TestPublication broken;
        // The kind 2 is complete, but the outer elements are never closed. A value met before the
        // XML breaks off must not count.
        broken.writeRaw(u"start.sml"_qs, "<作品><设置><片头><片头类型>2</片头类型>");
        QVERIFY(!folderCanAnimate(broken.path()));
    }
};

QTEST_GUILESS_MAIN(TestGraphicsSetup)
#include "test_graphics_setup.moc"
