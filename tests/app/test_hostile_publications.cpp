// Hostile and broken publications that once hurt the program, each as the reader met it: real message boxes
// that the reader closes, the page's own text box, the screens as the start sequence loads them.

#include "ApplicationSetup.h"
#include "ContentWindow.h"
#include "IntroWindow.h"
#include "MainMenuWindow.h"
#include "MessageService.h"
#include "MusicPlayer.h"
#include "OutroWindow.h"
#include "PageText.h"
#include "PageTextBox.h"
#include "PictureButton.h"
#include "StartSequence.h"
#include "SubMenuWindow.h"
#include "TestPlatform.h"
#include "TestPublication.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTimer>

namespace {

struct SeenBox {
    QString text;
    QString title;
    QString platformTitle;
    bool hasParent;
};

// Presses OK on every real message box once it has been open for a while, as a reader would.
class Reader : public QObject {
public:
    explicit Reader(int waitMilliseconds) : m_wait(waitMilliseconds)
    {
        connect(&m_timer, &QTimer::timeout, this, &Reader::look);
        m_timer.start(10);
    }
    QList<SeenBox> seen;

private:
    void look()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (box != m_current) {
            m_current = box;
            m_openSince.start();
            seen.append({box->text(), box->windowTitle(),
                         box->windowHandle() ? box->windowHandle()->title() : QString(),
                         box->parentWidget() != nullptr});
        }
        if (m_openSince.elapsed() >= m_wait)
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    }

    QTimer m_timer;
    QPointer<QMessageBox> m_current;
    QElapsedTimer m_openSince;
    int m_wait;
};

QStringList codesOf(const QList<SeenBox>& boxes)
{
    QStringList codes;
    for (const SeenBox& box : boxes) {
        const qsizetype at = box.text.indexOf(u"出错代码：");
        codes.append(at >= 0 ? box.text.mid(at + 5) : box.text);
    }
    return codes;
}

void addPage(const TestPublication& publication, const QString& name, const QString& text)
{
    QDir().mkpath(publication.file(QStringLiteral("cug")));
    QVERIFY(writePageFile(publication.file(u"cug/"_qs + name + u".cug"_qs), text.toUtf8().prepend("\xEF\xBB\xBF"),
                          QStringLiteral("kpdwmv80694153")));
}

// The longest stretch of a document's paragraphs without a line-break opportunity.
qsizetype longestUnbrokenRun(const QTextDocument& document)
{
    qsizetype longest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        QTextBoundaryFinder opportunities(QTextBoundaryFinder::Line, text);
        for (qsizetype last = 0, next; (next = opportunities.toNextBoundary()) > 0; last = next)
            longest = qMax(longest, next - last);
    }
    return longest;
}

// How a page's text shows in its box.
enum class Shown { AsWritten, Cut, Gathered };

} // namespace

class TestHostilePublications : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // As the program sets itself up.
    void initTestCase() { prepareApplication(); }

    void hostilePublications_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("shown");

        // Closing a parentless box counted as closing the last window: Qt closed every window and the
        // screens' close handlers took the exit road through the outro.
        QTest::newRow("closing a message on the sub-menu")
            << u"sub-menu"_qs << QStringList{u"子目录/子目录1@左"_qs} << QString() << QStringList{u"A019"_qs};
        QTest::newRow("closing a message on the content page")
            << u"page"_qs << QStringList{u"内容页/停止按钮@高"_qs} << QString() << QStringList{u"E065"_qs};
        QStringList twelve;
        QStringList twelveCodes;
        for (const char* node : {"播放按钮", "停止按钮", "静音按钮"}) {
            for (const char* attribute : {"左", "顶", "宽", "高"})
                twelve << u"内容页/"_qs + QString::fromUtf8(node) + u'@' + QString::fromUtf8(attribute);
        }
        for (int code = 58; code <= 69; ++code)
            twelveCodes << QStringLiteral("E%1").arg(code, 3, 10, QLatin1Char('0'));
        QTest::newRow("a page missing twelve attributes shows all twelve")
            << u"page"_qs << twelve << QString() << twelveCodes;
        QTest::newRow("closing the volume message after mute without a sound server")
            << u"page"_qs << QStringList() << u"mute"_qs << QStringList{MusicPlayer::VolumeFailedMessage};
        QTest::newRow("closing the volume message after a volume jump without a sound server")
            << u"page"_qs << QStringList() << u"volume jump"_qs << QStringList{MusicPlayer::VolumeFailedMessage};
        // The intro's close timer fired while its own message was open; OK then used the freed intro.
        QTest::newRow("the intro closes itself while its message is open")
            << u"start"_qs << QStringList{u"片头/片头窗口类型"_qs} << QString()
            << QStringList{u"A004+"_qs, u"A004++"_qs};
        QTest::newRow("the intro closes itself while its message is open, no main menu")
            << u"start"_qs << QStringList{u"片头/片头窗口类型"_qs, u"主目录/使用主目录"_qs} << QString()
            << QStringList{u"A004+"_qs, u"A004++"_qs, u"X003"_qs};
    }

    void hostilePublications()
    {
        QFETCH(QString, screen);
        QFETCH(QStringList, removed);
        QFETCH(QString, action);
        QFETCH(QStringList, shown);

        TestPublication publication;
        publication.setText(QStringLiteral("片头/片头类型"), QStringLiteral("1"));
        publication.setText(QStringLiteral("片头/片头关闭时间"), QStringLiteral("0.05"));
        for (const QString& what : removed) {
            const qsizetype at = what.indexOf(u'@');
            if (at < 0)
                publication.remove(what);
            else
                publication.removeAttribute(what.left(at), what.mid(at + 1));
        }
        publication.writeStartSml();
        TestPlatform test(publication.path());
        QtMessageService boxes;
        test.platform.messages = &boxes;
        // A reader who leaves each box open for a moment: the intro's 50 ms timer fires meanwhile.
        Reader reader(300);

        QPointer<DesignWindow> screenShown;
        if (screen == u"start") {
            screenShown = loadStartWindow(test.context);
            if (test.state.useMainMenu != u"1")
                screenShown = liveWindow<SubMenuWindow>();
        } else {
            // As the program has them: owned by the hidden start window.
            QVERIFY(test.state.document.load(publication.file(QStringLiteral("start.sml"))));
            test.state.currentMainNo = QStringLiteral("01");
            test.state.currentSubNo = QStringLiteral("01");
            test.state.useMainMenu = QStringLiteral("1");
            DesignWindow* owner = test.standInMainMenu();
            if (screen == u"sub-menu")
                screenShown = SubMenuWindow::load(test.context, owner);
            else
                screenShown = ContentWindow::load(test.context, owner);
        }
        QVERIFY(screenShown);
        QTRY_VERIFY(!screenShown || screenShown->firstActivationDone());
        if (action == u"mute" || action == u"volume jump") {
            test.volume.openResult = 0;
            const QString name = action == u"mute" ? u"静音按钮"_qs : u"音量底图"_qs;
            QTest::mouseClick(screenShown->findChild<PictureButton*>(name), Qt::LeftButton, {}, QPoint(20, 5));
        }
        QTRY_COMPARE_WITH_TIMEOUT(codesOf(reader.seen).size(), shown.size(), 20000);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTest::qWait(100);

        QCOMPARE(codesOf(reader.seen), shown);
        // The screen is still there and the program goes on.
        QVERIFY(screenShown);
        QVERIFY(screenShown->isVisible());
        QVERIFY(!liveWindow<OutroWindow>());
        QVERIFY(!liveWindow<IntroWindow>());
        QVERIFY(!test.process.hasEnded());
        for (const SeenBox& box : std::as_const(reader.seen)) {
            // No title: a blank one, which the window system shows as it is.
            if (box.text.contains(u"出错代码") || box.text == MusicPlayer::VolumeFailedMessage) {
                QCOMPARE(box.title, u" "_qs);
                QCOMPARE(box.platformTitle, u" "_qs);
            }
            // Over the screen that asked; the start sequence's messages come before any screen shows.
            QCOMPARE(box.hasParent, screen != u"start");
        }
        if (screen == u"page")
            QCOMPARE(test.log.only(u"mp3Play"_qs).size(), 1);
    }

    // A run with no break opportunity, or a million short lines, held the UI for minutes. Such a run shows cut
    // into pieces a paragraph can hold; very many lines are gathered into paragraphs; anything else shows as
    // it is written, every line a paragraph of its own.

    void pageWithLongUnbrokenRuns_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Shown>("shown");
        QTest::newRow("900 000 A") << QString(900000, u'A') << Shown::Cut;
        QTest::newRow("a run of A between words")
            << u"word "_qs.repeated(20) + QString(10000, u'A') + u" end"_qs << Shown::Cut;
        QTest::newRow("surrogate pairs without a break, one unit off")
            << u"a"_qs + u"\U0001D400"_qs.repeated(60000) << Shown::Cut;
        QTest::newRow("5000 汉 in one paragraph") << QString(5000, u'汉') << Shown::AsWritten;
        QTest::newRow("300 000 汉 in one paragraph") << QString(300000, u'汉') << Shown::AsWritten;
        QTest::newRow("words on one line") << u"word "_qs.repeated(40000) << Shown::AsWritten;
        QTest::newRow("a page of ordinary lines")
            << u"床前明月光，疑是地上霜。\n举头望明月，\r\n低头思故乡。\n\n"_qs.repeated(350) << Shown::AsWritten;
        QTest::newRow("500 000 empty lines") << QString(500000, u'\n') << Shown::Gathered;
        QTest::newRow("many ordinary lines") << u"床前明月光，\n疑是地上霜。\n"_qs.repeated(20000) << Shown::Gathered;
        QTest::newRow("many Windows line ends")
            << u"举头望明月，\r\n低头思故乡。\r\n\r\n"_qs.repeated(20000) << Shown::Gathered;
    }

    void pageWithLongUnbrokenRuns()
    {
        QFETCH(QString, text);
        QFETCH(Shown, shown);
        TestPublication publication;
        publication.writeStartSml();
        addPage(publication, u"01-01-1"_qs, text);
        TestPlatform test(publication.path());
        QVERIFY(test.state.document.load(publication.file(QStringLiteral("start.sml"))));
        test.state.currentMainNo = QStringLiteral("01");
        test.state.currentSubNo = QStringLiteral("01");
        ContentWindow* page = activated(ContentWindow::load(test.context, test.standInMainMenu()));
        QVERIFY(page);
        auto* box = page->findChild<QPlainTextEdit*>(u"文本框"_qs);
        const QString seen = box->toPlainText();
        const QString written = QString(text).replace(u"\r\n"_qs, u"\n"_qs);
        int longest = 0;
        for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next())
            longest = qMax(longest, block.length() - 1);
        const int blocks = box->document()->blockCount();
        switch (shown) {
        case Shown::AsWritten:
            QCOMPARE(seen, written);
            QCOMPARE(blocks, written.count(u'\n') + 1);
            break;
        case Shown::Gathered:
            QCOMPARE(seen, written);
            QVERIFY(blocks <= PageTextBox::MostParagraphs);
            QVERIFY(longest <= PageTextBox::LongestParagraph);
            break;
        case Shown::Cut:
            // Nothing is lost or changed but the added line ends, and a pair stays whole.
            QCOMPARE(QString(seen).remove(u'\n'), text);
            QVERIFY(longestUnbrokenRun(*box->document()) <= PageTextBox::LongestParagraph);
            for (qsizetype i = 0; i + 1 < seen.size(); ++i) {
                if (seen.at(i).isHighSurrogate() && !seen.at(i + 1).isLowSurrogate())
                    QFAIL("a surrogate pair was split");
            }
            break;
        }
    }
};

QTEST_MAIN(TestHostilePublications)
#include "test_hostile_publications.moc"
