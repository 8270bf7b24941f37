/*
 * Checks which background picture the intro and outro windows show for each kind set in the
 * publication. Kind 1 shows the window's own bmp, and the other kinds tested show none. Each row
 * writes the whole set of pictures, sets the kind, loads the publication into the state and only
 * then builds and sets up one window. The background is traced back to its file through the
 * picture set.
 */
#include "ColourPictures.h"
#include "IntroWindow.h"
#include "OutroWindow.h"
#include "TestPlatform.h"
#include "TestPublication.h"

#include <QTest>

#include <memory>

// One data-driven test covers both windows; the window column decides which of them is built.
class TestFidelityIntroOutro : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Which background each kind of intro and outro shows, among every background of the publication.
    void backgrounds_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("file");
        QTest::newRow("intro picture") << u"intro"_qs << u"1"_qs << u"bmp/片头图片.bmp"_qs;
        QTest::newRow("intro animation") << u"intro"_qs << u"2"_qs << QString();
        // Kinds 4 here and 7 for the outro stand for values that are neither picture nor
        // animation: they must give no background and no message.
        QTest::newRow("intro of another kind") << u"intro"_qs << u"4"_qs << QString();
        QTest::newRow("outro picture") << u"outro"_qs << u"1"_qs << u"bmp/片尾图片.bmp"_qs;
        QTest::newRow("outro animation") << u"outro"_qs << u"2"_qs << QString();
        QTest::newRow("outro of another kind") << u"outro"_qs << u"7"_qs << QString();
    }

    void backgrounds()
    {
        QFETCH(QString, window);
        QFETCH(QString, kind);
        QFETCH(QString, file);
        TestPublication publication;
        // The other screens' backgrounds and jpg files of the same base name are written too, so a
        // wrong name or extension comes back as a different file.
        const ColourPictures colours(publication,
                                     {u"bmp/片头图片.bmp"_qs, u"bmp/片尾图片.bmp"_qs, u"bmp/主目录底图.bmp"_qs,
                                      u"bmp/子目录底图.bmp"_qs, u"bmp/内容页底图.bmp"_qs, u"jpg/片头图片.jpg"_qs,
                                      u"jpg/片尾图片.jpg"_qs});
        // Both nodes get the same kind, whichever window the row builds.
        publication.setText(QStringLiteral("片头/片头类型"), kind);
        publication.setText(QStringLiteral("片尾/片尾类型"), kind);
        TestPlatform test(publication.path());
        // The windows work from the loaded state, so loading has to follow the edits and come
        // before either window is built.
        QVERIFY(publication.loadInto(test.state));

        // Declared after test, so the window is destroyed before the platform and context it was
        // built with.
        std::unique_ptr<DesignWindow> shown;
        if (window == u"intro") {
            auto* intro = new IntroWindow(test.context, nullptr);
            // Ownership passes over before setUp runs; the plain pointer remains only to call
            // setUp on the concrete type.
            shown.reset(intro);
            intro->setUp();
        } else {
            auto* outro = new OutroWindow(test.context);
            shown.reset(outro);
            outro->setUp();
        }
        QCOMPARE(colours.fileOf(shown->backgroundPicture()), file);
        QVERIFY(test.messages.messages.isEmpty());
    }
};

QTEST_MAIN(TestFidelityIntroOutro)
#include "test_fidelity_intro_outro.moc"
