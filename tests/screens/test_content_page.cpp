/*
 * Opens a ContentWindow on a temporary publication and checks what the reader sees, what the
 * shared AppState keeps, which message codes appear and which music, volume and file calls are
 * made. A window test first changes its TestPublication, then builds a Fixture on it, opens the
 * page and clicks buttons found by object name. The fixture's log holds the calls as text, such as
 * "mp3Play mp3/03-02-1.mp3 0", so a test can compare their order and arguments; it is cleared
 * where earlier calls would get in the way. Leaving a page deletes its window later, from the
 * event loop, so those tests wait for that before they look for the next window.
 */
#include "ContentPageFixture.h"
#include "ContentWindow.h"
#include "FontSettingsWindow.h"
#include "MusicPlayer.h"
#include "OutroWindow.h"
#include "PageFiles.h"
#include "PageText.h"
#include "PictureButton.h"
#include "SubMenuWindow.h"
#include "TestPlatform.h"
#include "TestPublication.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QTest>

#include <unistd.h>

namespace {

using Fixture = ContentPageFixture;

// Pictures are JPEG: colours come back close, not exact.
bool looksLike(const QPixmap& picture, QColor colour)
{
    // One corner pixel is enough because the test pictures are filled with a single colour.
    const QColor seen = picture.toImage().pixelColor(0, 0);
    // A channel may be off by up to 7, far less than the distance between the red and the green
    // compared below.
    return qAbs(seen.red() - colour.red()) < 8 && qAbs(seen.green() - colour.green()) < 8 &&
           qAbs(seen.blue() - colour.blue()) < 8;
}

// The name is the widget's object name. An unknown name, or a widget of another type, gives null,
// and the callers use the result without a check.
PictureButton* button(QWidget* window, const QString& name)
{
    return window->findChild<PictureButton*>(name);
}

} // namespace

class TestContentPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A character that is not a hex digit still takes a place and counts 0, and the sum is kept in
    // 32 bits.
    void hexTextToNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("FFFFFF") << u"FFFFFF"_qs << 16777215;
        // Seven places, the first of them 0: the value is that of 00FF00, 255 * 256 = 65280.
        QTest::newRow("# takes a place") << u"#00FF00"_qs << 65280;
        QTest::newRow("lower case") << u"00ff00"_qs << 65280;
        // All 32 bits set, which is -1 in a signed int.
        QTest::newRow("FFFFFFFF wraps") << u"FFFFFFFF"_qs << -1;
        // The ninth digit from the right is shifted out of the 32 bits, so the leading 1 is lost.
        QTest::newRow("nine digits keep the last eight") << u"123456789"_qs << 0x23456789;
        QTest::newRow("empty") << QString() << 0;
        // G gives 0 * 16, then 1 is added.
        QTest::newRow("other characters count 0") << u"G1"_qs << 1;
    }

    void hexTextToNumber()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(ContentWindow::hexTextToNumber(text), value);
    }

    // The count is compared as text, not as a number: "04" and " 4" show no column, although both
    // would read as 4. Values outside 2 to 4 hide the buttons without a message; a missing node is
    // the one case with a code.
    void columnCount_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("visible");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("1 shows none") << u"1"_qs << 0 << QStringList();
        QTest::newRow("2") << u"2"_qs << 2 << QStringList();
        QTest::newRow("3") << u"3"_qs << 3 << QStringList();
        QTest::newRow("4") << u"4"_qs << 4 << QStringList();
        QTest::newRow("04") << u"04"_qs << 0 << QStringList();
        QTest::newRow("space 4") << u" 4"_qs << 0 << QStringList();
        QTest::newRow("5") << u"5"_qs << 0 << QStringList();
        QTest::newRow("empty") << QString() << 0 << QStringList();
        // "-" is a marker for columnCount, which removes the node. An empty node is a different
        // case, tested in the row above.
        QTest::newRow("missing") << u"-"_qs << 0 << QStringList{u"E041"_qs};
    }

    void columnCount()
    {
        QFETCH(QString, count);
        QFETCH(int, visible);
        QFETCH(QStringList, codes);
        TestPublication publication;
        if (count == u"-")
            publication.remove(QStringLiteral("内容页/栏目数量"));
        else
            publication.setText(QStringLiteral("内容页/栏目数量"), count);
        Fixture fixture(publication);
        ContentWindow* page = fixture.open();
        QVERIFY(page);
        QCOMPARE(fixture.test.messages.codes(), codes);
        // isVisibleTo looks at whether the button itself was hidden within the page, so the answer
        // does not depend on the page being on screen.
        for (int n = 1; n <= 4; ++n)
            QCOMPARE(button(page, u"栏目"_qs + QString::number(n))->isVisibleTo(page), n <= visible);
    }

    void columnCountIsReadByPosition()
    {
        // The column count is found under the fourth section, whatever that section is called.
        TestPublication publication;
        // Without this section the later ones move up by one, so the fourth is no longer the one
        // with the column count. The count then looks missing although its node is still there.
        publication.remove(QStringLiteral("子目录"));
        Fixture fixture(publication);
        ContentWindow* page = fixture.open();
        // Just looks for E041 among the codes, since removing a whole section may bring others as
        // well.
        QVERIFY(fixture.test.messages.codes().contains(u"E041"_qs));
        QVERIFY(!button(page, u"栏目1"_qs)->isVisibleTo(page));
    }

    // "1" alone shows the button. Other values hide it silently, and a missing node hides it with
    // E078.
    void runButton_data()
    {
        QTest::addColumn<QString>("use");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("1") << u"1"_qs << true << QStringList();
        QTest::newRow("0") << u"0"_qs << false << QStringList();
        QTest::newRow("2") << u"2"_qs << false << QStringList();
        QTest::newRow("missing") << QString() << false << QStringList{u"E078"_qs};
    }

    void runButton()
    {
        QFETCH(QString, use);
        QFETCH(bool, visible);
        QFETCH(QStringList, codes);
        TestPublication publication;
        // A null string marks the row that removes the node; isEmpty would also match a node whose
        // text is empty.
        if (use.isNull())
            publication.remove(QStringLiteral("内容页/运行使用"));
        else
            publication.setText(QStringLiteral("内容页/运行使用"), use);
        Fixture fixture(publication);
        ContentWindow* page = fixture.open();
        QCOMPARE(fixture.test.messages.codes(), codes);
        QCOMPARE(button(page, u"运行按钮"_qs)->isVisibleTo(page), visible);
    }

    // With the placement nodes gone, the page must still open, report the codes in a fixed order
    // and keep its built-in geometry.
    void placementCodesInOrder()
    {
        TestPublication publication;
        for (const char* node :
             {"栏目1", "栏目2", "栏目3", "栏目4", "播放按钮", "停止按钮", "静音按钮", "音量调节", "音量底图",
              "运行使用", "运行扩展名", "运行按钮", "文本框", "播放进度", "播放进度底图", "播放进度调节"})
            publication.remove(u"内容页/"_qs + QString::fromUtf8(node));
        publication.remove(QStringLiteral("子目录/子目录返回"));
        publication.remove(QStringLiteral("子目录/子目录退出"));
        Fixture fixture(publication);
        // A value no publication would give: if it is still there afterwards, the missing
        // attribute did not overwrite the state.
        fixture.test.state.progressTrackLeft = QStringLiteral("kept");
        ContentWindow* page = fixture.open();
        QStringList expected;
        // 42 to 77 makes 36 codes, padded to three digits: 42 becomes "E042".
        for (int code = 42; code <= 77; ++code)
            expected.append(QStringLiteral("E%1").arg(code, 3, 10, QLatin1Char('0')));
        // The list is compared exactly as the codes are written: E084 does not occur, and E0901
        // comes where E090 would be expected.
        expected << u"E078"_qs << u"E079"_qs << u"E080"_qs << u"E081"_qs << u"E082"_qs << u"E083"_qs;
        expected << u"E085"_qs << u"E086"_qs << u"E087"_qs << u"E088"_qs << u"E089"_qs;
        expected << u"E0901"_qs << u"E091"_qs << u"E092"_qs << u"E093"_qs;
        expected << u"E094"_qs << u"E095"_qs << u"E096"_qs << u"E097"_qs;
        // The same four codes come twice more at the end, after the two nodes of 子目录 were removed.
        // E042 alone therefore does not tell which node is missing.
        expected << u"E042"_qs << u"E043"_qs << u"E044"_qs << u"E045"_qs;
        expected << u"E042"_qs << u"E043"_qs << u"E044"_qs << u"E045"_qs;
        QCOMPARE(fixture.test.messages.codes(), expected);
        // Placement when the publication gives none; a change to the window's defaults has to be
        // followed here.
        QCOMPARE(button(page, u"播放进度调节"_qs)->geometry(), QRect(53, 541, 13, 26));
        QCOMPARE(page->findChild<QPlainTextEdit*>(u"文本框"_qs)->geometry(), QRect(53, 80, 632, 435));
        QCOMPARE(fixture.test.state.progressTrackLeft, u"kept"_qs);
        // Without a track width the music still starts, from its beginning.
        QCOMPARE(fixture.test.log.only(u"mp3Play"_qs), QStringList{u"mp3Play mp3/03-02-1.mp3 0"_qs});
    }

    // The state gets the attributes exactly as written, with fractions, stray letters and spaces,
    // while the same texts are turned into numbers for the geometry. Converting them before they
    // are stored would break this.
    void sliderValuesAreKeptAsText()
    {
        TestPublication publication;
        publication.setAttribute(QStringLiteral("内容页/播放进度底图"), QStringLiteral("左"), QStringLiteral("53.7"));
        publication.setAttribute(QStringLiteral("内容页/播放进度底图"), QStringLiteral("宽"), QStringLiteral("300"));
        publication.setAttribute(QStringLiteral("内容页/播放进度调节"), QStringLiteral("宽"), QStringLiteral("13x"));
        publication.setAttribute(QStringLiteral("内容页/音量底图"), QStringLiteral("左"), QStringLiteral("416"));
        publication.setAttribute(QStringLiteral("内容页/音量底图"), QStringLiteral("宽"), QStringLiteral("1e2"));
        publication.setAttribute(QStringLiteral("内容页/音量调节"), QStringLiteral("宽"), QStringLiteral(" 10"));
        Fixture fixture(publication);
        ContentWindow* page = fixture.open();
        const AppState& state = fixture.test.state;
        QCOMPARE(state.progressTrackLeft, u"53.7"_qs);
        QCOMPARE(state.progressTrackWidth, u"300"_qs);
        QCOMPARE(state.progressKnobWidth, u"13x"_qs);
        QCOMPARE(state.volumeTrackLeft, u"416"_qs);
        QCOMPARE(state.volumeTrackWidth, u"1e2"_qs);
        QCOMPARE(state.volumeKnobWidth, u" 10"_qs);
        // The left edge 53.7 is cut to 53, not rounded to 54.
        QCOMPARE(button(page, u"播放进度底图"_qs)->geometry(), QRect(53, 535, 300, 39));
        // "1e2" is read as a number with an exponent: a width of 100.
        QCOMPARE(button(page, u"音量底图"_qs)->geometry(), QRect(416, 534, 100, 30));
    }

    // Checks the page as a whole after opening: text, style, state, the two file name boxes and
    // the play button. The file names follow from chapter 03, sub-page 02 and column 1.
    void firstVisitShowsColumnOne()
    {
        TestPublication publication;
        addPage(publication, u"03-02-1"_qs, u"第一栏的文字"_qs);
        Fixture fixture(publication);
        ContentWindow* page = fixture.open();
        auto* text = page->findChild<QPlainTextEdit*>(u"文本框"_qs);
        QCOMPARE(text->toPlainText(), u"第一栏的文字"_qs);
        QCOMPARE(text->font().pointSize(), 14);
        QCOMPARE(text->font().family(), u"宋体"_qs);
        // Red in the lowest byte: 0000FF is red, #00ff00 green.
        QCOMPARE(text->palette().color(QPalette::Text), QColor(Qt::red));
        QCOMPARE(text->palette().color(QPalette::Base), QColor(Qt::green));
        QCOMPARE(fixture.test.state.currentColumnNo, u"1"_qs);
        QCOMPARE(fixture.test.state.currentMusicFile, u"mp3/03-02-1.mp3"_qs);
        QCOMPARE(page->findChild<QLineEdit*>(u"音乐文件编辑框"_qs)->text(), u"mp3/03-02-1.mp3"_qs);
        QCOMPARE(page->findChild<QLineEdit*>(u"运行文件编辑框"_qs)->text(), u"avi/03-02-1.avi"_qs);
        // Tag "1" means that the music is playing, so the next click on the button pauses it;
        // columnButtonsSwitchColumns shows "2" for paused.
        QCOMPARE(button(page, u"播放按钮"_qs)->tag(), u"1"_qs);
        QVERIFY(fixture.test.messages.messages.isEmpty());
    }

    void missingPageTextStillStartsTheMusic()
    {
        TestPublication publication;
        // A zip signature followed by rubbish, so column 2 has a page file that cannot be read,
        // while column 1 has none.
        publication.writeRaw(QStringLiteral("cug/03-02-2.cug"), QByteArray("PK\x03\x04 damaged"));
        Fixture fixture(publication);
        ContentWindow* page = fixture.open();
        auto* text = page->findChild<QPlainTextEdit*>(u"文本框"_qs);
        QVERIFY(text->toPlainText().isEmpty());
        QCOMPARE(fixture.test.log.only(u"mp3Play"_qs).size(), 1);
        QTest::mouseClick(button(page, u"栏目2"_qs), Qt::LeftButton);
        // The damaged page looks the same as the missing one: no text, no message, and the music
        // of the column starts.
        QVERIFY(text->toPlainText().isEmpty());
        QCOMPARE(fixture.test.log.only(u"mp3Play"_qs).size(), 2);
        QVERIFY(fixture.test.messages.messages.isEmpty());
    }

    void columnButtonsSwitchColumns()
    {
        TestPublication publication;
        addPage(publication, u"03-02-1"_qs, u"一"_qs);
        addPage(publication, u"03-02-3"_qs, u"三"_qs);
        // The number in the file name is not the tag: picture 1 belongs to tag "1", playing, and
        // picture 3 to tag "2", paused. Two plain colours make the two states easy to tell apart.
        publication.addPicture(QStringLiteral("jpg/播放按钮1.jpg"), Qt::green);
        publication.addPicture(QStringLiteral("jpg/播放按钮3.jpg"), Qt::red);
        Fixture fixture(publication);
        ContentWindow* page = fixture.open();
        PictureButton* play = button(page, u"播放按钮"_qs);
        QTest::mouseClick(play, Qt::LeftButton); // paused
        QCOMPARE(play->tag(), u"2"_qs);
        QVERIFY(looksLike(play->normalPicture(), Qt::red));
        // Drops the calls made by opening and pausing, so the counts below start from the switch
        // to column 3.
        fixture.test.log.clear();

        QTest::mouseClick(button(page, u"栏目3"_qs), Qt::LeftButton);
        auto* text = page->findChild<QPlainTextEdit*>(u"文本框"_qs);
        QCOMPARE(text->toPlainText(), u"三"_qs);
        QCOMPARE(fixture.test.state.currentColumnNo, u"3"_qs);
        QCOMPARE(fixture.test.log.only(u"mp3Play"_qs), QStringList{u"mp3Play mp3/03-02-3.mp3 0"_qs});
        QCOMPARE(page->findChild<QLineEdit*>(u"运行文件编辑框"_qs)->text(), u"avi/03-02-3.avi"_qs);
        // Switching columns starts the new music even though the old one was paused, so the button
        // must go back to its playing tag and picture.
        QCOMPARE(play->tag(), u"1"_qs);
        QVERIFY(looksLike(play->normalPicture(), Qt::green));

        // The column on screen reloads: typed text is discarded and its music starts again.
        text->setPlainText(QStringLiteral("typed"));
        QTest::mouseClick(button(page, u"栏目3"_qs), Qt::LeftButton);
        QCOMPARE(text->toPlainText(), u"三"_qs);
        // Two since the log was cleared: one for the switch, one for the reload.
        QCOMPARE(fixture.test.log.only(u"mp3Play"_qs).size(), 2);
    }

    void runButtonOpensTheColumnFile()
    {
        TestPublication publication;
        Fixture fixture(publication);
        ContentWindow* page = fixture.open();
        // Leaves column 1, so that the run button proves it follows the current column and not the
        // first.
        QTest::mouseClick(button(page, u"栏目2"_qs), Qt::LeftButton);
        fixture.test.log.clear();
        QTest::mouseClick(button(page, u"运行按钮"_qs), Qt::LeftButton);
        // The whole log is compared, so opening the file must not stop the music or touch the
        // volume.
        QCOMPARE(fixture.test.log.calls, QStringList{u"shellOpen avi/03-02-2.avi"_qs});
        QVERIFY(page->isVisible());
    }

    void returnUnmutesAndReloadsTheSubMenu()
    {
        TestPublication publication;
        Fixture fixture(publication);
        // A QPointer turns null once the window is deleted, which is how the tests see that the
        // page is really gone.
        QPointer<ContentWindow> page = fixture.open();
        fixture.test.log.clear();
        QTest::mouseClick(button(page, u"内容页返回按钮"_qs), Qt::LeftButton);
        // The order is part of the check: the music stops first, then the volume is opened,
        // unmuted and closed again.
        QCOMPARE(fixture.test.log.calls,
                 (QStringList{u"musicStop"_qs, u"volumeOpen 4"_qs, u"volumeMute off"_qs, u"volumeClose 2"_qs}));
        QTRY_VERIFY(!page);
        auto* subMenu = liveWindow<SubMenuWindow>();
        QVERIFY(subMenu && subMenu->isVisible());
        // Without a parent the new window does not depend on the life of the page that opened it.
        QVERIFY(!subMenu->parentWidget());
        QVERIFY(!fixture.mainMenu->isVisible());
    }

    void exitKeepsMuteAndLoadsTheOutro()
    {
        TestPublication publication;
        Fixture fixture(publication);
        QPointer<ContentWindow> page = fixture.open();
        fixture.test.log.clear();
        QTest::mouseClick(button(page, u"内容页退出按钮"_qs), Qt::LeftButton);
        QCOMPARE(fixture.test.log.calls.first(), u"musicStop"_qs);
        // Covers the open, mute and close calls alike. Returning lifts the mute, but leaving by
        // the exit must not touch the volume.
        QVERIFY(fixture.test.log.only(u"volume"_qs).isEmpty());
        QTRY_VERIFY(!page);
        QVERIFY(liveWindow<OutroWindow>());
    }

    // Column 4 is left in the state by the first visit, and a new page has to replace it with 1.
    void secondVisitStartsAgainOnColumnOne()
    {
        TestPublication publication;
        Fixture fixture(publication);
        QPointer<ContentWindow> page = fixture.open();
        QTest::mouseClick(button(page, u"栏目4"_qs), Qt::LeftButton);
        page->destroyWindow();
        // Waits for the deletion, so that the old page can no longer change the shared state after
        // the next one has opened.
        QTRY_VERIFY(!page);
        fixture.test.state.currentSubNo = QStringLiteral("05");
        ContentWindow* again = fixture.open();
        QCOMPARE(fixture.test.state.currentColumnNo, u"1"_qs);
        // Sub-page 05 and column 1 give 03-05-1: the new sub-page is used and the old column is
        // not.
        QCOMPARE(again->findChild<QLineEdit*>(u"音乐文件编辑框"_qs)->text(), u"mp3/03-05-1.mp3"_qs);
    }

    void fontSettingsWindowIsInert()
    {
        TestPublication publication;
        Fixture fixture(publication);
        ContentWindow* page = fixture.open();
        auto* opener = page->findChild<QPushButton*>(u"超级按钮1"_qs);
        QVERIFY(!opener->isVisibleTo(page));
        // Clicked through its own method, because the button is hidden from the reader and a
        // simulated mouse click is meant for visible widgets.
        opener->click();
        auto* settings = liveWindow<FontSettingsWindow>();
        QVERIFY(settings && settings->isVisible());
        QCOMPARE(settings->size(), QSize(363, 150));
        QCOMPARE(settings->windowTitle(), u"字体设置"_qs);
        QVERIFY(!settings->parentWidget());
        // From here on the log can hold just what the two buttons of the settings window cause,
        // which must be nothing.
        fixture.test.log.clear();
        settings->findChild<QPushButton*>(u"默认字体超级按钮"_qs)->click();
        settings->findChild<QPushButton*>(u"置默认字体超级按钮"_qs)->click();
        QVERIFY(fixture.test.log.calls.isEmpty());
        QCOMPARE(settings->findChild<QLineEdit*>(u"字体大小编辑框"_qs)->text(), QString());
    }

    void absurdStyleValues()
    {
        TestPublication publication;
        Fixture fixture(publication);
        // Set after the fixture is built, since the state lives in it, and before open, when the
        // page takes over its style.
        fixture.test.state.bodyFontSize = QStringLiteral("99999999");
        fixture.test.state.bodyTextColor = QStringLiteral("zz");
        ContentWindow* page = fixture.open();
        auto* text = page->findChild<QPlainTextEdit*>(u"文本框"_qs);
        // The size has to be capped: a font of 99999999 points could not be laid out.
        QVERIFY(text->font().pointSize() <= 200);
        // Both letters count 0, as in hexTextToNumber, which makes the colour 0, black.
        QCOMPARE(text->palette().color(QPalette::Text), QColor(Qt::black));
    }

    // A page file that is a link: one staying inside the publication is read, one leading out of it is not.
    void linkedPageText_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("shown");
        // A relative target is resolved from the link's own folder, cug, so the plain file name
        // leads to the page of column 3.
        QTest::newRow("inside") << u"03-02-3.cug"_qs << u"第三栏"_qs;
        QTest::newRow("outside, absolute") << u"<outside>/cug/page.cug"_qs << QString();
        // The first ".." goes from cug to the publication, the second to the folder around it.
        // This needs both temporary publications to lie side by side.
        QTest::newRow("outside, relative") << u"../../<outside name>/cug/page.cug"_qs << QString();
    }

    // The outside page is a proper one with text of its own, so an empty text box means that the
    // link was refused and not that the file was unreadable.
    void linkedPageText()
    {
        QFETCH(QString, target);
        QFETCH(QString, shown);
        TestPublication outside;
        addPage(outside, u"page"_qs, u"外面的文件"_qs);
        TestPublication publication;
        addPage(publication, u"03-02-3"_qs, u"第三栏"_qs);
        // The two placeholders do not overlap: the closing bracket keeps "<outside>" from matching
        // inside "<outside name>", so the order of the replacements does not matter.
        target.replace(u"<outside>"_qs, outside.path());
        target.replace(u"<outside name>"_qs, QFileInfo(outside.path()).fileName());
        QCOMPARE(::symlink(QFile::encodeName(target).constData(),
                           QFile::encodeName(publication.file(u"cug/03-02-1.cug"_qs)).constData()),
                 0);
        // Built after the link exists, so the page finds it at its first look for column 1.
        Fixture fixture(publication);
        ContentWindow* page = fixture.open();
        // A refused link looks like a missing page: the text box is simply empty.
        QCOMPARE(page->findChild<QPlainTextEdit*>(u"文本框"_qs)->toPlainText(), shown);
    }
};

// Widgets need a QApplication, which this macro creates; the GUI-less variant would not do here.
QTEST_MAIN(TestContentPage)
#include "test_content_page.moc"
