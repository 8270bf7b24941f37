/*
 * Runs the start sequence on small publications written to disk and reads the outcome from the
 * windows, the shared state and the recorded calls and messages. A test first edits a
 * TestPublication, then writes its start.sml, builds a TestPlatform on that folder and passes its
 * context to loadStartWindow(). Edits made to the document after the writing would not reach the
 * file. A null window means the publication was refused; otherwise the main menu comes back even
 * when another screen is shown first.
 */
#include "ContentWindow.h"
#include "IntroWindow.h"
#include "MainMenuWindow.h"
#include "OutroWindow.h"
#include "PictureButton.h"
#include "Sliders.h"
#include "StartSequence.h"
#include "SubMenuWindow.h"
#include "TestPlatform.h"
#include "TestPublication.h"

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

namespace {

// Both ends are included and numbers are padded to three digits: range(u'A', 9, 16) gives the
// eight codes A009 to A016. With first above last the list is empty.
QStringList range(QChar letter, int first, int last)
{
    QStringList codes;
    for (int n = first; n <= last; ++n)
        codes.append(letter + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')));
    return codes;
}

// Qt also lists hidden top-level windows, so visibility is checked as well as the type. Gives null
// while no submenu shows, which callers must test before using it.
SubMenuWindow* visibleSubMenu()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* subMenu = qobject_cast<SubMenuWindow*>(window); subMenu && subMenu->isVisible())
            return subMenu;
    return nullptr;
}

} // namespace

class TestStartSequence : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void completeFileShowsTheMainMenuSilently()
    {
        TestPublication publication;
        publication.writeStartSml();
        publication.addPicture(QStringLiteral("bmp/主目录底图.bmp"), Qt::blue);
        // The numbers in the file names have two digits, from 主目录01-1.jpg to 主目录10-1.jpg.
        for (int n = 1; n <= 10; ++n)
            publication.addPicture(QStringLiteral("jpg/主目录%1-1.jpg").arg(n, 2, 10, QLatin1Char('0')), Qt::red);
        TestPlatform test(publication.path());

        MainMenuWindow* mainMenu = loadStartWindow(test.context);
        QVERIFY(mainMenu);
        QVERIFY(test.messages.messages.isEmpty());
        QVERIFY(mainMenu->isVisible());
        QCOMPARE(mainMenu->pos(), QPoint(50, 50));
        QCOMPARE(mainMenu->size(), QSize(800, 600));
        QVERIFY(!mainMenu->backgroundPicture().isNull());
        for (int n = 1; n <= 10; ++n) {
            QVERIFY(!mainMenu->entry(n)->normalPicture().isNull());
            // All ten entries have their picture, but only 1 to 4 are shown, so loading a picture
            // does not depend on the entry being visible.
            QCOMPARE(mainMenu->entry(n)->isVisibleTo(mainMenu), n <= 4);
        }
        QCOMPARE(test.state.bodyFontSize, u"12"_qs);
        QCOMPARE(test.state.bodyTextColor, u"000000"_qs);
        QCOMPARE(test.state.bodyBackColor, u"FFFFFF"_qs);
        QVERIFY(test.log.only(u"musicPlay"_qs).isEmpty());
        QVERIFY(!test.process.hasEnded());
    }

    void unloadableFileIsTheOneFatalError_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The rows missing and empty have the same bytes; this flag tells a file that does not
        // exist from one of zero length.
        QTest::addColumn<bool>("write");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("not xml") << QByteArray("主目录 not xml") << true;
        // The length is given because the bytes contain zeros: 8 up to the second newline and 3
        // zeros make 11. Without it the array would end before the first zero.
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00", 11) << true;
        QTest::newRow("unclosed") << QByteArray("<作品><设置><片头>") << true;
    }

    void unloadableFileIsTheOneFatalError()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, write);
        TestPublication publication;
        if (write)
            publication.writeRaw(QStringLiteral("start.sml"), bytes);
        TestPlatform test(publication.path());

        QVERIFY(!loadStartWindow(test.context));
        QCOMPARE(test.messages.messages.size(), 1);
        const RecordedMessage& message = test.messages.messages.first();
        QCOMPARE(message.text, u"导入SML树失败"_qs);
        QCOMPARE(message.style, 16);
        QCOMPARE(message.title, u"错误"_qs);
        QVERIFY(test.process.hasEnded());
        // A refused file must not leave a half-built window on the screen, so every top-level
        // window is checked and not just the missing return value.
        for (QWidget* window : QApplication::topLevelWidgets())
            QVERIFY(!window->isVisible());
    }

    // Each row removes one whole section and lists the codes that must be reported, in order and
    // with repeats.
    void missingSectionsReportTheirCodesInOrder_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("片头") << u"片头"_qs << QStringList{u"A001"_qs, u"X004"_qs};
        QStringList menu{u"A006"_qs, u"A007"_qs, u"A008"_qs};
        // The sequence has gaps: A017 is not reported. In all it is 3 + 8 + 1 + 40 + 1 = 53 codes,
        // closed by X003, which firstScreen() also expects when only 使用主目录 is missing.
        menu << range(u'A', 9, 16) << u"A018"_qs << range(u'A', 19, 58) << u"X003"_qs;
        QTest::newRow("主目录") << u"主目录"_qs << menu;
        QTest::newRow("子目录") << u"子目录"_qs << QStringList();
        // The same code is expected twice, so the reports are compared as a list and must not be
        // merged.
        QTest::newRow("内容页") << u"内容页"_qs << QStringList{u"X001"_qs, u"X001"_qs};
        QTest::newRow("片尾") << u"片尾"_qs << QStringList();
    }

    void missingSectionsReportTheirCodesInOrder()
    {
        QFETCH(QString, section);
        QFETCH(QStringList, codes);
        TestPublication publication;
        publication.remove(section);
        publication.writeStartSml();
        TestPlatform test(publication.path());

        // A missing section is reported but does not stop the start, unlike a file that cannot be
        // loaded at all.
        QVERIFY(loadStartWindow(test.context));
        QCOMPARE(test.messages.codes(), codes);
        // Equal sizes make sure that no message was shown beyond those that codes() lists.
        QCOMPARE(test.messages.messages.size(), codes.size());
        for (const RecordedMessage& message : test.messages.messages) {
            QCOMPARE(message.style, 0);
            QVERIFY(message.title.isEmpty());
            QVERIFY(message.text.startsWith(u"请于QQ：123456789，告诉我这里的出错代码："_qs));
        }
    }

    // Only 0 and 3 leave the intro window out. Any other text shows it, here the unknown 5 and the
    // empty string.
    void introTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("introShown");
        QTest::addColumn<bool>("runsProgram");
        QTest::newRow("0 none") << u"0"_qs << false << false;
        QTest::newRow("1 picture") << u"1"_qs << true << false;
        QTest::newRow("2 animation") << u"2"_qs << true << false;
        QTest::newRow("3 program") << u"3"_qs << false << true;
        QTest::newRow("5 other") << u"5"_qs << true << false;
        QTest::newRow("empty") << QString() << true << false;
    }

    void introTypes()
    {
        QFETCH(QString, type);
        QFETCH(bool, introShown);
        QFETCH(bool, runsProgram);
        TestPublication publication;
        publication.setText(QStringLiteral("片头/片头类型"), type);
        publication.writeStartSml();
        TestPlatform test(publication.path());

        MainMenuWindow* mainMenu = loadStartWindow(test.context);
        QVERIFY(mainMenu);
        QVERIFY(test.messages.messages.isEmpty());
        const QString introMusic = u"musicPlay -1 mp3/片头音乐.mp3"_qs;
        QCOMPARE(test.log.calls.contains(introMusic), introShown);
        // Both entries are already in the log when loadStartWindow() has returned, so music begun
        // by the intro is stopped before the start sequence ends.
        if (introShown)
            QCOMPARE(test.log.only(u"music"_qs), (QStringList{introMusic, u"musicStop"_qs}));
        QCOMPARE(test.state.introRunsProgram, runsProgram);

        // The intro program starts at the main menu's first activation, not during the start sequence.
        QVERIFY(test.log.only(u"runProgram"_qs).isEmpty());
        // The activation arrives through the event loop, so this waits for it; checking the log at
        // once would find no program in any row.
        QTRY_VERIFY(mainMenu->firstActivationDone());
        const QStringList expected = runsProgram ? QStringList{u"runProgram exe/片头执行.exe"_qs} : QStringList();
        QCOMPARE(test.log.only(u"runProgram"_qs), expected);
    }

    void introProgramWithoutMainMenuNeverStarts()
    {
        TestPublication publication;
        publication.setText(QStringLiteral("片头/片头类型"), QStringLiteral("3"));
        publication.setText(QStringLiteral("主目录/使用主目录"), QStringLiteral("0"));
        publication.writeStartSml();
        TestPlatform test(publication.path());

        MainMenuWindow* mainMenu = loadStartWindow(test.context);
        QVERIFY(mainMenu);
        // The submenu is looked up again on every try, and the first half of the condition guards
        // the second against null.
        QTRY_VERIFY(visibleSubMenu() && visibleSubMenu()->firstActivationDone());
        // A little more time in the event loop, so that a program started late would still be
        // caught by the check below.
        QTest::qWait(20);
        QVERIFY(!mainMenu->isVisible());
        QVERIFY(test.log.only(u"runProgram"_qs).isEmpty());
    }

    // Only the exact text 1 opens the main menu first. A leading space, another number or a
    // missing element leads to the submenu.
    void firstScreen_data()
    {
        QTest::addColumn<QString>("useMainMenu");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("mainMenuFirst");
        QTest::newRow("1") << u"1"_qs << true << true;
        QTest::newRow("0") << u"0"_qs << true << false;
        QTest::newRow("2") << u"2"_qs << true << false;
        QTest::newRow("space before 1") << u" 1"_qs << true << false;
        QTest::newRow("missing") << QString() << false << false;
    }

    void firstScreen()
    {
        QFETCH(QString, useMainMenu);
        QFETCH(bool, present);
        QFETCH(bool, mainMenuFirst);
        TestPublication publication;
        if (present)
            publication.setText(QStringLiteral("主目录/使用主目录"), useMainMenu);
        else
            publication.remove(QStringLiteral("主目录/使用主目录"));
        publication.addPicture(QStringLiteral("bmp/主目录底图.bmp"), Qt::blue);
        publication.writeStartSml();
        TestPlatform test(publication.path());

        MainMenuWindow* mainMenu = loadStartWindow(test.context);
        QVERIFY(mainMenu);
        // A missing element costs one message, yet the start goes on as it does for 0.
        QCOMPARE(test.messages.codes(), present ? QStringList() : QStringList{u"X003"_qs});
        QCOMPARE(mainMenu->isVisible(), mainMenuFirst);
        // The picture file exists in every row, so a null picture here means that it was not
        // loaded because the main menu is not the first screen.
        QCOMPARE(mainMenu->backgroundPicture().isNull(), !mainMenuFirst);
        SubMenuWindow* subMenu = visibleSubMenu();
        QCOMPARE(subMenu != nullptr, !mainMenuFirst);
        if (!mainMenuFirst) {
            // Without a main menu no entry was chosen by the reader, so the start sequence itself
            // must set 01.
            QCOMPARE(test.state.currentMainNo, u"01"_qs);
            QCOMPARE(subMenu->parentWidget(), mainMenu);
        }
    }

    void layoutPrecedesIntroAndPicturesFollowIt()
    {
        TestPublication publication;
        publication.setText(QStringLiteral("片头/片头类型"), QStringLiteral("1"));
        publication.addPicture(QStringLiteral("bmp/主目录底图.bmp"), Qt::blue);
        publication.writeStartSml();
        TestPlatform test(publication.path());

        // Set from the timer while loadStartWindow() is still running. It stays false if the timer
        // never fires during the intro or if one of the three conditions fails.
        bool checkedDuringIntro = false;
        MainMenuWindow* seen = nullptr;
        // While the intro shows, the layout is done but no picture is loaded yet.
        QTimer::singleShot(10, [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* mainMenu = qobject_cast<MainMenuWindow*>(window)) {
                    seen = mainMenu;
                    checkedDuringIntro = mainMenu->entry(1)->geometry() == QRect(60, 60, 290, 41) &&
                                         mainMenu->entry(4)->isVisibleTo(mainMenu) &&
                                         mainMenu->backgroundPicture().isNull();
                }
            }
        });
        MainMenuWindow* mainMenu = loadStartWindow(test.context);
        // Fails with null if the timer saw no main menu, and otherwise proves that the window laid
        // out during the intro is the one returned.
        QCOMPARE(seen, mainMenu);
        QVERIFY(checkedDuringIntro);
        QVERIFY(!mainMenu->backgroundPicture().isNull());
    }

    void damagedFilesNeverCrash()
    {
        // Cut, scrambled and absurdly valued copies of a complete file go through the start and every
        // screen's queries: messages or the fatal load, never a crash or a hang.
        QRandomGenerator random(7);
        // Texts that are hard for number parsing: empty, negative, close to the largest double, no
        // number at all, hexadecimal, a full-width digit, a fraction, a leading space, and twenty
        // digits, which do not fit in 64 bits.
        const QStringList absurd{QString(),
                                 u"-99999999"_qs,
                                 u"1e308"_qs,
                                 u"abc"_qs,
                                 u"0x10"_qs,
                                 u"２"_qs,
                                 u"3.9"_qs,
                                 u" 7"_qs,
                                 u"nan"_qs,
                                 u"-0.5"_qs,
                                 u"99999999999999999999"_qs};

        // An intro whose close time was damaged would wait for a click; give it one.
        QTimer closer;
        // Fires in whatever event loop is running, including the one in which the intro holds up
        // the start sequence. Between intros there is no window to close, hence the null check.
        connect(&closer, &QTimer::timeout, [] {
            if (auto* intro = liveWindow<IntroWindow>())
                intro->close();
        });
        closer.start(5);

        // A round that gets through adds to exactly one of the two counters, so at the end they
        // sum to 40. The limits below keep the test from passing when nearly all files are refused
        // or none are.
        int loaded = 0;
        int refused = 0;
        for (int round = 0; round < 40; ++round) {
            TestPublication publication;
            publication.setText(QStringLiteral("片头/片头类型"), QStringLiteral("1"));
            // Every fourth round, 10 of 40, damages the bytes of the written file: rounds 0, 8,
            // 16, 24 and 32 cut it, rounds 4, 12, 20, 28 and 36 overwrite bytes. The other 30
            // rounds edit the document tree, so their file is written out as XML again.
            if (round % 4 == 0) {
                publication.writeStartSml();
                QFile file(publication.file(QStringLiteral("start.sml")));
                QVERIFY(file.open(QIODevice::ReadOnly));
                QByteArray damaged = file.readAll();
                file.close();
                // bounded(n) gives 0 to n - 1, so a cut always takes at least one byte and may
                // leave an empty file.
                if (round % 8 == 0)
                    damaged.truncate(random.bounded(damaged.size()));
                else
                    for (int flips = 0; flips < 8; ++flips)
                        damaged[random.bounded(damaged.size())] = char(random.bounded(256));
                publication.writeRaw(QStringLiteral("start.sml"), damaged);
            } else {
                // Every element of the sections: drop some, give others absurd texts and attributes.
                QList<QDomElement> elements;
                QDomElement settings = publication.document().documentElement().firstChildElement();
                // The sections are children of the root's second element. Their nodes are gathered
                // before any is changed, because a node taken out of the tree no longer has a next
                // sibling to walk on to.
                for (QDomElement section = settings.nextSiblingElement().firstChildElement(); !section.isNull();
                     section = section.nextSiblingElement())
                    for (QDomElement node = section.firstChildElement(); !node.isNull();
                         node = node.nextSiblingElement())
                        elements.append(node);
                for (QDomElement& node : elements) {
                    // One roll decides the node's fate: 0 to 4 removes it, 5 to 29 replaces its
                    // text if it has no attributes, and from 30 on the text stays. Each attribute
                    // of a node that is kept draws separately, with a chance of 30 in 100.
                    const int roll = random.bounded(100);
                    if (roll < 5) {
                        node.parentNode().removeChild(node);
                        continue;
                    }
                    const QDomNamedNodeMap attributes = node.attributes();
                    // Setting an attribute that already exists replaces its value, so the map
                    // keeps its size while it is being walked.
                    for (int i = 0; i < attributes.count(); ++i)
                        if (random.bounded(100) < 30)
                            node.setAttribute(attributes.item(i).nodeName(), absurd.at(random.bounded(absurd.size())));
                    if (roll < 30 && attributes.isEmpty()) {
                        // The old children go first, so that the absurd text replaces the content
                        // instead of being added to it.
                        while (node.hasChildNodes())
                            node.removeChild(node.firstChild());
                        node.appendChild(
                            publication.document().createTextNode(absurd.at(random.bounded(absurd.size()))));
                    }
                }
                publication.writeStartSml();
            }
            TestPlatform test(publication.path());
            MainMenuWindow* mainMenu = loadStartWindow(test.context);
            // A refusal must come with exactly one message, as in
            // unloadableFileIsTheOneFatalError(). The remaining screens are skipped because there
            // is no main menu to be their parent.
            if (!mainMenu) {
                QCOMPARE(test.messages.messages.size(), 1);
                ++refused;
                continue;
            }
            ++loaded;
            // Set by hand so that every loaded round opens the same submenu and page, whichever
            // screen the damaged file led to.
            test.state.currentMainNo = QStringLiteral("01");
            test.state.currentSubNo = QStringLiteral("01");
            QVERIFY(activated(SubMenuWindow::load(test.context, mainMenu)));
            ContentWindow* page = activated(ContentWindow::load(test.context, mainMenu));
            QVERIFY(page);
            // The positions are drawn too, 0 to 399 for the progress and 0 to 99 for the volume,
            // so that odd slider geometry from a damaged file meets varied jumps.
            page->sliders()->progressJump(random.bounded(400));
            page->sliders()->volumeJump(random.bounded(100));
            test.media.report(random.bounded(100));
            OutroWindow::load(test.context);
        }
        // Both roads were taken.
        QVERIFY(loaded > 20);
        QVERIFY(refused > 3);
    }
};

QTEST_MAIN(TestStartSequence)
#include "test_start_sequence.moc"
