/*
 * Checks the content page against its design: where each control lies, which picture it shows, and
 * which codes are reported when a node of the publication is missing. Two tables hold the expected
 * rows, and the data functions turn them into test rows that carry a row number back into the same
 * table. Each test first changes a publication, then builds the fixture on it and opens the page,
 * so all edits must come before the fixture. A last test looks at the page during each message to
 * pin down the order of text, codes and music.
 */
#include "ContentPageFixture.h"
#include "PageFiles.h"
#include "PictureTable.h"
#include "PlacementTable.h"

#include <QPlainTextEdit>
#include <QTest>

#include <functional>

namespace {

// Built once, on first use, and then shared by the data function and the test, so a row number
// fetched by the test means the same placement in both.
const PlacementTable& placementTable()
{
    static const PlacementTable table = [] {
        QList<Placement> rows;
        // The four columns sit 60 pixels apart and their codes start four numbers apart: n = 3
        // gives top 200 and E050.
        for (int n = 1; n <= 4; ++n) {
            const QString name = u"栏目"_qs + QString::number(n);
            rows.append({u"内容页/"_qs + name, name, QRect(692, 80 + 60 * (n - 1), 104, 40),
                         codesFrom(QStringLiteral("E%1").arg(42 + 4 * (n - 1), 3, 10, QLatin1Char('0')))});
        }
        rows.append({u"内容页/播放按钮"_qs, u"播放按钮"_qs, QRect(558, 530, 40, 40), codesFrom(u"E058"_qs)});
        rows.append({u"内容页/停止按钮"_qs, u"停止按钮"_qs, QRect(598, 530, 40, 40), codesFrom(u"E062"_qs)});
        rows.append({u"内容页/静音按钮"_qs, u"静音按钮"_qs, QRect(374, 534, 30, 30), codesFrom(u"E066"_qs)});
        rows.append({u"内容页/音量调节"_qs, u"音量调节"_qs, QRect(464, 534, 10, 30), codesFrom(u"E070"_qs)});
        rows.append({u"内容页/音量底图"_qs, u"音量底图"_qs, QRect(416, 534, 100, 30), codesFrom(u"E074"_qs)});
        rows.append({u"内容页/运行按钮"_qs, u"运行按钮"_qs, QRect(692, 320, 104, 40), codesFrom(u"E080"_qs)});
        rows.append({u"内容页/文本框"_qs, u"文本框"_qs, QRect(53, 80, 632, 435), codesFrom(u"E085"_qs)});
        // The codes are spelled out because the first one, E0901, does not fit the numbering of
        // the other three.
        rows.append({u"内容页/播放进度底图"_qs, u"播放进度底图"_qs, QRect(53, 535, 300, 39),
                     QStringList{u"E0901"_qs, u"E091"_qs, u"E092"_qs, u"E093"_qs}});
        rows.append({u"内容页/播放进度调节"_qs, u"播放进度调节"_qs, QRect(53, 541, 13, 26), codesFrom(u"E094"_qs)});
        // The page's return and exit buttons take the sub-menu's nodes and 栏目1's codes: only their places
        // tell the three apart.
        rows.append({u"子目录/子目录返回"_qs, u"内容页返回按钮"_qs, QRect(672, 536, 48, 44), codesFrom(u"E042"_qs)});
        rows.append({u"子目录/子目录退出"_qs, u"内容页退出按钮"_qs, QRect(728, 536, 52, 44), codesFrom(u"E042"_qs)});
        return PlacementTable(rows);
    }();
    return table;
}

// The slider values the page keeps from its placements, as read.
struct KeptValue {
    QString node;
    QString attribute;
    QString AppState::*value;
};
// 音量底图 and 播放进度底图 appear twice, so leaving out one of these nodes must leave two values untouched.
// Only 左 and 宽 are used; the check in placement() takes anything other than 左 as a width.
const KeptValue KeptValues[] = {
    {u"内容页/音量调节"_qs, u"宽"_qs, &AppState::volumeKnobWidth},
    {u"内容页/音量底图"_qs, u"左"_qs, &AppState::volumeTrackLeft},
    {u"内容页/音量底图"_qs, u"宽"_qs, &AppState::volumeTrackWidth},
    {u"内容页/播放进度底图"_qs, u"左"_qs, &AppState::progressTrackLeft},
    {u"内容页/播放进度底图"_qs, u"宽"_qs, &AppState::progressTrackWidth},
    {u"内容页/播放进度调节"_qs, u"宽"_qs, &AppState::progressKnobWidth},
};

// Main entry 03, sub entry 02.
const PictureTable& pictureTable()
{
    static const PictureTable table = [] {
        // An empty file name means that no picture is expected in that state: the play and stop
        // buttons have nothing for hot.
        QList<PictureUse> rows{
            {u"bmp/内容页底图.bmp"_qs, QString(), u"background"_qs},
            {u"jpg/播放按钮1.jpg"_qs, u"播放按钮"_qs, u"normal"_qs},
            {QString(), u"播放按钮"_qs, u"hot"_qs},
            {u"jpg/停止按钮1.jpg"_qs, u"停止按钮"_qs, u"normal"_qs},
            {QString(), u"停止按钮"_qs, u"hot"_qs},
            {u"jpg/静音按钮-3.jpg"_qs, u"静音按钮"_qs, u"normal"_qs},
            {u"jpg/静音按钮-2.jpg"_qs, u"静音按钮"_qs, u"hot"_qs},
            {u"jpg/静音按钮-1.jpg"_qs, u"静音按钮"_qs, u"checked"_qs},
        };
        QStringList twoPictures{u"内容页退出按钮"_qs, u"内容页返回按钮"_qs, u"栏目1"_qs,    u"栏目2"_qs,
                                u"栏目3"_qs,          u"栏目4"_qs,          u"运行按钮"_qs, u"播放进度底图"_qs,
                                u"播放进度调节"_qs,   u"音量底图"_qs,       u"音量调节"_qs};
        // Adds a normal and a hot row for each control, for example jpg/栏目1-1.jpg and
        // jpg/栏目1-2.jpg.
        for (const QString& control : twoPictures) {
            rows.append({u"jpg/"_qs + control + u"-1.jpg", control, u"normal"_qs});
            rows.append({u"jpg/"_qs + control + u"-2.jpg", control, u"hot"_qs});
        }
        // The player's other states, dashed spellings, and the sub-menu's buttons whose nodes the page shares.
        const QStringList decoys{
            u"jpg/播放按钮2.jpg"_qs,        u"jpg/播放按钮3.jpg"_qs,        u"jpg/停止按钮2.jpg"_qs,
            u"jpg/播放按钮-1.jpg"_qs,       u"jpg/停止按钮-1.jpg"_qs,       u"jpg/静音按钮1.jpg"_qs,
            u"jpg/子目录返回按钮-1.jpg"_qs, u"jpg/子目录退出按钮-1.jpg"_qs, u"bmp/子目录底图.bmp"_qs};
        return PictureTable(rows, decoys);
    }();
    return table;
}

// The usual message double, which also lets the test look at the page at each message.
class WatchingMessages : public RecordingMessages {
public:
    WatchingMessages(CallLog& log, std::function<void()> watch) : RecordingMessages(log), m_watch(std::move(watch)) {}
    void showMessage(const QString& text, int style, const QString& title) override
    {
        // The message is recorded before the callback runs, so the callback already finds it among
        // the recorded ones.
        RecordingMessages::showMessage(text, style, title);
        m_watch();
    }

private:
    std::function<void()> m_watch;
};

} // namespace

class TestFidelityContentPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placement_data() { placementTable().addDataRows(); }

    void placement()
    {
        QFETCH(int, row);
        QFETCH(bool, present);
        const Placement& placement = placementTable().at(row);
        // The place in the file must differ from the design's, or a control that ignored the file
        // could not be told from one that followed it.
        QVERIFY(PlacementTable::filePlace(row) != placement.design);
        TestPublication publication;
        placementTable().writeRow(publication, row, present);
        ContentPageFixture fixture(publication);
        // Every value gets a marker before the page opens, so an untouched value shows up as the
        // marker and not as an empty string.
        for (const KeptValue& kept : KeptValues)
            fixture.test.state.*kept.value = QStringLiteral("held before");

        ContentWindow* page = fixture.open();
        QVERIFY(page);
        QCOMPARE(fixture.test.messages.codes(), present ? QStringList() : placement.codes);
        // There must be as many messages as codes, so a message that carries no code fails here
        // even when the codes match.
        QCOMPARE(fixture.test.messages.messages.size(), fixture.test.messages.codes().size());
        // With -1 no row counts as missing; otherwise the given row is the one left out of the
        // publication.
        QCOMPARE(placementTable().misplaced(page, present ? -1 : row), QStringList());

        // The slider values come from their own elements; a missing one keeps what it held.
        for (const KeptValue& kept : KeptValues) {
            const int keptRow = placementTable().rowOf(kept.node);
            const QRect place = PlacementTable::filePlace(keptRow);
            const int number = kept.attribute == u"左" ? place.left() : place.width();
            // Only values read from the missing node keep the marker. With 音量底图 absent,
            // volumeTrackLeft and volumeTrackWidth stay as they were, while volumeKnobWidth still
            // gets the width from its own node.
            const QString expected = present || keptRow != row ? QString::number(number) : u"held before"_qs;
            QCOMPARE(fixture.test.state.*kept.value, expected);
        }
    }

    void pictures_data() { pictureTable().addDataRows(); }

    void pictures()
    {
        QFETCH(int, row);
        TestPublication publication;
        // All pictures and decoys are written for every row, so a control that loads a wrong name
        // shows another file's colour instead of nothing.
        const ColourPictures colours = pictureTable().writeAll(publication);
        ContentPageFixture fixture(publication);

        ContentWindow* page = fixture.open();
        QVERIFY(page);
        QCOMPARE(pictureTable().shownFile(page, colours, row), pictureTable().at(row).file);
    }

    void codesComeBetweenTheTextAndTheMusic()
    {
        TestPublication publication;
        // 栏目数量 accounts for E041. 栏目1 and the exit button each account for a run that starts at
        // E042, which is why the same run is expected twice.
        publication.remove(QStringLiteral("内容页/栏目数量"));
        publication.remove(QStringLiteral("内容页/栏目1"));
        publication.remove(QStringLiteral("子目录/子目录退出"));
        addPage(publication, u"03-02-1"_qs, u"第一栏"_qs);
        ContentPageFixture fixture(publication);
        // What the text box holds and whether music was asked for, at each message.
        QStringList seen;
        // The callback runs inside showMessage, while the page is still opening. It therefore
        // looks the window up each time and copes with there being none yet.
        WatchingMessages messages(fixture.test.log, [&seen, &fixture] {
            auto* page = liveWindow<ContentWindow>();
            const QString text = page ? page->findChild<QPlainTextEdit*>(u"文本框"_qs)->toPlainText() : u"no page"_qs;
            seen.append(text + (fixture.test.log.only(u"mp3Play"_qs).isEmpty() ? u", silent" : u", music"));
        });
        // The double has to be in place before the page opens, because the codes are reported
        // during opening. From here on they are read from this object and not from
        // fixture.test.messages.
        fixture.test.platform.messages = &messages;

        QVERIFY(fixture.open());
        const QStringList run = codesFrom(u"E042"_qs);
        QCOMPARE(messages.codes(), QStringList{u"E041"_qs} + run + run);
        // E041 and two runs of four codes make nine messages. At each of them the text must
        // already be in the box and no music asked for.
        QCOMPARE(seen, QStringList(9, u"第一栏, silent"_qs));
        // The music starts once, after the last message.
        QCOMPARE(fixture.test.log.only(u"mp3Play"_qs).size(), 1);
        QVERIFY(fixture.test.log.calls.last().startsWith(u"mp3Play "_qs));
    }
};

QTEST_MAIN(TestFidelityContentPage)
#include "test_fidelity_content_page.moc"
