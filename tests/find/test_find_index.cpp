/*
 * Tests the page index at three levels: searched directly, compared with the roads the checker
 * walks, and through the command line tool run as a separate process. The search tests and the
 * tool read one shelf written at the start and leave it as it is, while the road test builds and
 * edits a publication of its own for each row. Direct searches pass through foldQuery first, so
 * what is tested is folding and matching together.
 */
#include "AppState.h"
#include "Checker.h"
#include "FindShelf.h"
#include "FolderPublication.h"
#include "PageIndex.h"
#include "PageText.h"
#include "PlayerSettings.h"
#include "TestPublication.h"

#include <QProcess>
#include <QSet>
#include <QTest>

#include <functional>

using Edit = std::function<void(TestPublication&)>;
// A row of the road test carries its change to the publication as a function, so QTest has to be
// able to keep an Edit in its data table.
Q_DECLARE_METATYPE(Edit)

namespace {

// Goes the whole way from start file to index: the document gives the roads, the folder gives the
// pages. If the start file does not load, the result is an empty index, which the page counts in
// search() then catch. The folder is closed on return, so the index must not need it afterwards.
PageIndex readShelf(const TestPublication& publication)
{
    ProjectDocument document;
    if (!document.load(publication.file(QStringLiteral("start.sml"))))
        return {};
    const std::unique_ptr<FolderPublication> folder = FolderPublication::open(QFile::encodeName(publication.path()));
    return PageIndex::read(readerRoads(document), folder.get(), QStringLiteral("kpdwmv80694153"));
}

struct ToolRun {
    int code;
    QString out;
    QString err;
};

// Runs the tool to its end, for at most 60 seconds, and decodes both outputs as UTF-8. A crash
// gives -1, which cannot be mistaken for the exit codes 0, 1 and 2 the tests expect.
ToolRun runFind(const QString& folder, const QString& text)
{
    QProcess process;
    process.start(QStringLiteral(FOLIO_CHECK_TOOL), {folder, u"--find"_qs, text});
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

class TestFindIndex : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { writeShelf(m_shelf); }

    // The pages column has one code per hit, in order, so a page with two hits is listed twice. An
    // empty firstContext means the context is not compared.
    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QString>("firstContext");

        QTest::newRow("GBK page") << u"明月"_qs << QStringList{u"01-01-1"_qs, u"01-01-1"_qs}
                                  << u"静夜思 床前【明月】光，疑是地上霜。 举头望明月。"_qs;
        // The expected contexts have up to 15 characters before the hit and up to 25 counted from
        // its start, with … where text is cut. Here "ello World The " is 15, and "Quick" with the
        // 20 characters after it is 25.
        QTest::newRow("UTF-8 page, any case") << u"QUICK"_qs << QStringList{u"01-01-2"_qs, u"01-01-2"_qs}
                                              << u"…ello World The 【Quick】 brown fox, the quic…"_qs;
        QTest::newRow("full-width query, half-width page")
            << u"ｑｕｉｃｋ ｅｎｄ"_qs << QStringList{u"01-01-2"_qs} << u"…brown fox, the 【quick end】."_qs;
        QTest::newRow("half-width query, full-width page")
            << u"abc"_qs << QStringList{u"02-01-1"_qs} << u"【ＡＢＣ】全角字母与ｶﾀｶﾅ"_qs;
        QTest::newRow("half-width kana") << u"カタカナ"_qs << QStringList{u"02-01-1"_qs}
                                         << u"ＡＢＣ全角字母与【ｶﾀｶﾅ】"_qs;
        // The page has a line break between 风 and 雨. Matching ignores it, and the context shows it
        // as a space inside the brackets.
        QTest::newRow("phrase across a line break") << u"风雨声"_qs << QStringList{u"01-02-1"_qs}
                                                    << u"春眠不觉晓，处处闻啼鸟。夜来【风 雨声】，花落知多少。"_qs;
        QTest::newRow("spaces in the query") << u"风 雨 声"_qs << QStringList{u"01-02-1"_qs} << QString();
        QTest::newRow("one Chinese character") << u"晓"_qs << QStringList{u"01-02-1"_qs} << QString();
        QTest::newRow("one Latin letter waits for a second") << u"q"_qs << QStringList{} << QString();
        QTest::newRow("hidden entries and columns are not searched") << u"隐藏"_qs << QStringList{} << QString();
        QTest::newRow("a page under another password is skipped") << u"secret"_qs << QStringList{} << QString();
        QTest::newRow("no hit") << u"不存在的话"_qs << QStringList{} << QString();
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, pages);
        QFETCH(QString, firstContext);
        const PageIndex index = readShelf(m_shelf);
        // Two sub entries and one, with two columns each, make 6 roads. Four pages open; 01-02-2
        // (another password) and 02-01-2 (no file) do not.
        QCOMPARE(index.pageCount(), 4);
        QCOMPARE(index.unopened(), 2);

        // The limit of 100 is far above the hits of any row, so the list is complete and must
        // agree with the total.
        const SearchResults results = index.search(foldQuery(query), 100);
        QStringList found;
        for (const PageHit& hit : results.hits)
            found.append(hit.road.code());
        QCOMPARE(found, pages);
        QCOMPARE(results.total, pages.size());
        if (!firstContext.isEmpty())
            QCOMPARE(results.hits.first().context, firstContext);
    }

    void hitsNamedAsAReaderSeesThem()
    {
        // With a limit of 1 the list is cut to one hit, but the total still counts both. The index
        // is a temporary that is gone after this statement, so the results must not point into it.
        const SearchResults results = readShelf(m_shelf).search(foldQuery(u"quick"_qs), 1);
        QCOMPARE(results.total, 2);
        QCOMPARE(results.hits.size(), 1);
        QCOMPARE(results.hits[0].road.placeName(), u"第一章 › 1 › 注释"_qs);
        QCOMPARE(results.hits[0].ordinal, 0);
        const SearchResults second = readShelf(m_shelf).search(foldQuery(u"abc"_qs), 5);
        // Main entry 2 and column 1 have no title on the shelf, so the name falls back to 目录 or 栏目
        // with the number.
        QCOMPARE(second.hits[0].road.placeName(), u"目录 2 › 1 › 栏目 1"_qs);
    }

    // The roads of the index are those the checker walks through the player's own screens.
    void roadsAsTheCheckerWalks_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QStringList>("unreachable"); // pages behind a button no click can land on
        const QStringList none;
        // The rows state no list of roads: both sides work theirs out from the same edited file
        // and have to agree. This one, without an edit, is the base case.
        QTest::newRow("shelf") << Edit([](TestPublication&) {}) << none;
        QTest::newRow("no main menu") << Edit([](TestPublication& p) {
            p.setText(QStringLiteral("主目录/使用主目录"), QStringLiteral("0"));
        }) << none;
        QTest::newRow("main count out of range")
            << Edit([](TestPublication& p) { p.setText(QStringLiteral("主目录/主目录数量"), QStringLiteral("11")); })
            << none;
        QTest::newRow("no 作品目录") << Edit([](TestPublication& p) { p.remove(QStringLiteral("片头/作品目录")); })
                                     << none;
        QTest::newRow("sub count missing") << Edit([](TestPublication& p) {
            p.removeAttribute(QStringLiteral("子目录/子目录数量"), QStringLiteral("主目录02"));
        }) << none;
        QTest::newRow("one column") << Edit([](TestPublication& p) {
            p.setText(QStringLiteral("内容页/栏目数量"), QStringLiteral("1"));
        }) << none;
        QTest::newRow("column count not a count")
            << Edit([](TestPublication& p) { p.setText(QStringLiteral("内容页/栏目数量"), QStringLiteral("four")); })
            << none;
        QTest::newRow("no content pages")
            << Edit([](TestPublication& p) { p.setText(QStringLiteral("内容页/使用内容页"), QStringLiteral("0")); })
            << none;
        // From here on the counts are intact but a button cannot be clicked, so the pages behind
        // it must drop out of the roads. Main entry 2 has one sub entry, hence just two pages.
        QTest::newRow("main entry 2 of no width") << Edit([](TestPublication& p) {
            p.setAttribute(QStringLiteral("主目录/主目录2"), QStringLiteral("宽"), QStringLiteral("0"));
        }) << QStringList{u"02-01-1"_qs, u"02-01-2"_qs};
        QTest::newRow("sub entry 2 left of the window") << Edit([](TestPublication& p) {
            p.setAttribute(QStringLiteral("子目录/子目录2"), QStringLiteral("左"), QStringLiteral("-700"));
        }) << QStringList{u"01-02-1"_qs, u"01-02-2"_qs};
        // Column 2 is lost under all three sub entries, so one page of each goes.
        QTest::newRow("column 2 right of the window") << Edit([](TestPublication& p) {
            p.setAttribute(QStringLiteral("内容页/栏目2"), QStringLiteral("左"), QStringLiteral("900"));
        }) << QStringList{u"01-01-2"_qs, u"01-02-2"_qs, u"02-01-2"_qs};
    }

    void roadsAsTheCheckerWalks()
    {
        QFETCH(Edit, edit);
        QFETCH(QStringList, unreachable);
        TestPublication publication;
        writeShelf(publication);
        edit(publication);
        // writeShelf has already written the start file, so the edit reaches the disk only with
        // this second write.
        publication.writeStartSml();

        QStringList walked;
        QString problem;
        // The callback runs for the content windows the checker opens and notes where the player's
        // state says it is. The lists are compared as they stand, so the order of the roads counts
        // too.
        const auto result = checkPublication(
            publication.path(), PlayerSettings{}, problem, [&walked](const ContentWindow&, const AppState& state) {
                walked.append(state.currentMainNo + u'-' + state.currentSubNo + u'-' + state.currentColumnNo);
            });
        QVERIFY2(result, qPrintable(problem));
        ProjectDocument document;
        QVERIFY(document.load(publication.file(QStringLiteral("start.sml"))));
        QStringList roads;
        for (const PageRoad& road : readerRoads(document))
            roads.append(road.code());
        QCOMPARE(roads, walked);
        bool reported = false;
        for (const Road& road : result->roads) {
            for (const Finding& finding : road.findings)
                reported = reported || finding.kind == Finding::Kind::Reach;
        }
        // A Reach finding must appear exactly when the row names unreachable pages: a missing one
        // fails the test, and so does one too many.
        QCOMPARE(reported, !unreachable.isEmpty());
        for (const QString& page : std::as_const(unreachable))
            QVERIFY2(!roads.contains(page), qPrintable(page));
    }

    void folioCheckFind_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::newRow("hits") << u"明月"_qs << 0
                              << u"01-01-1: 静夜思 床前【明月】光，疑是地上霜。 举头望明月。\n"
                                 "01-01-1: …前明月光，疑是地上霜。 举头望【明月】。\n"_qs;
        // The tool searches for a single Latin letter, while the same kind of query gives nothing
        // in the "q" row of search().
        QTest::newRow("one letter, any case") << u"W"_qs << 0
                                              << u"01-01-2: Hello 【W】orld The Quick brown fox…\n"
                                                 "01-01-2: …d The Quick bro【w】n fox, the quick end.\n"_qs;
        QTest::newRow("no hit") << u"隐藏"_qs << 1 << QString();
    }

    // Output is compared to the last line break. The exit code is 0 with hits and 1 without, and
    // the note about the two unopened pages goes to the error output in both cases, so it never
    // mixes with the hits.
    void folioCheckFind()
    {
        QFETCH(QString, text);
        QFETCH(int, code);
        QFETCH(QString, out);
        const ToolRun run = runFind(m_shelf.path(), text);
        QCOMPARE(run.out, out);
        QCOMPARE(run.code, code);
        QVERIFY2(run.err.contains(u"2 page(s) did not open"_qs), qPrintable(run.err));
    }

    void folioCheckFindWithoutAPublication()
    {
        const ToolRun run = runFind(m_shelf.path() + u"/nothing"_qs, u"明月"_qs);
        // A folder that holds no publication has its own code, 2, so that a script can tell it
        // from a search without hits.
        QCOMPARE(run.code, 2);
        QVERIFY(run.out.isEmpty());
    }

private:
    TestPublication m_shelf;
};

QTEST_MAIN(TestFindIndex)
#include "test_find_index.moc"
