// Where the publication in an image starts: start.sml at the top, or in the folders up to three down; with
// several, each is offered with its title; with none, the problem names the image.

#include "ImageMaker.h"
#include "PublicationOpener.h"

#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <unistd.h>

Q_DECLARE_METATYPE(PublicationProblem::Kind)

namespace {

// A start.sml whose description gives its title, except in folders named NOTITLE.
QByteArray startFile(const QString& folder)
{
    if (folder.endsWith(QStringLiteral("NOTITLE")))
        return QStringLiteral("<作品><设置/></作品>").toUtf8();
    return QStringLiteral("<作品><说明>书 %1：一本书</说明></作品>").arg(folder).toUtf8();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestPublicationFinder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsRoots_data();
    void findsRoots();
    void searchIsBounded_data();
    void searchIsBounded();

private:
    QTemporaryDir m_dir;
};

void TestPublicationFinder::findsRoots_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("starts"); // folders holding a START.SML; "" the top
    QTest::addColumn<QString>("linkTo");     // a link at the top, LINK, to this folder
    QTest::addColumn<QStringList>("roots");  // offered to choose from, "folder title"
    QTest::addColumn<QString>("opened");     // whose start.sml the publication opened has; empty: none opened
    QTest::addColumn<PublicationProblem::Kind>("problem");

    const auto none = PublicationProblem::None;
    for (const QString& kind : {QStringLiteral("deflated.zip"), QStringLiteral("r.iso")}) {
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::addRow("%s, %s", qPrintable(kind), name) << kind;
        };
        row("at the top") << QStringList{QString()} << QString() << QStringList() << QString() << none;
        row("at the top and below") << QStringList{QString(), QStringLiteral("BOOK")} << QString() << QStringList()
                                    << QString() << none;
        row("one folder down") << QStringList{QStringLiteral("BOOK")} << QString() << QStringList()
                               << QStringLiteral("BOOK") << none;
        row("two folders down") << QStringList{QStringLiteral("A/BOOK")} << QString() << QStringList()
                                << QStringLiteral("A/BOOK") << none;
        row("three folders down") << QStringList{QStringLiteral("A/B/BOOK")} << QString() << QStringList()
                                  << QStringLiteral("A/B/BOOK") << none;
        row("four folders down") << QStringList{QStringLiteral("A/B/C/BOOK")} << QString() << QStringList() << QString()
                                 << PublicationProblem::MissingPart;
        row("none") << QStringList() << QString() << QStringList() << QString() << PublicationProblem::MissingPart;
        row("two") << QStringList{QStringLiteral("X/NOTITLE"), QStringLiteral("ONE")} << QString()
                   << QStringList{QStringLiteral("ONE 书 ONE"), QStringLiteral("X/NOTITLE NOTITLE")} << QString()
                   << none;
    }
    // Rock Ridge keeps the link; followed, it would make the folder four down one down.
    QTest::newRow("r.iso, a link to a folder four down")
        << QStringLiteral("r.iso") << QStringList{QStringLiteral("A/B/C/BOOK")} << QStringLiteral("A/B/C/BOOK")
        << QStringList() << QString() << PublicationProblem::MissingPart;
}

void TestPublicationFinder::findsRoots()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, starts);
    QFETCH(QString, linkTo);
    QFETCH(QStringList, roots);
    QFETCH(QString, opened);
    QFETCH(PublicationProblem::Kind, problem);

    QTemporaryDir work(m_dir.path() + QStringLiteral("/row-XXXXXX"));
    const QString source = work.path() + QStringLiteral("/source");
    QVERIFY(QDir().mkpath(source + QStringLiteral("/OTHER/EMPTY")));
    QVERIFY(writeFile(source + QStringLiteral("/OTHER/README.TXT"), "not a publication\n"));
    for (const QString& folder : starts) {
        QVERIFY(QDir(source).mkpath(folder.isEmpty() ? QStringLiteral(".") : folder));
        QVERIFY(writeFile(source + u'/' + folder + QStringLiteral("/START.SML"), startFile(folder)));
    }
    // A link from the publication's folder to a file of the image outside it.
    if (!opened.isEmpty()) {
        const QByteArray up = QByteArray("../").repeated(opened.count(u'/') + 1) + "OTHER/README.TXT";
        QCOMPARE(
            ::symlink(up.constData(), QFile::encodeName(source + u'/' + opened + QStringLiteral("/UP")).constData()),
            0);
    }
    if (!linkTo.isEmpty())
        QCOMPARE(::symlink(QFile::encodeName(linkTo).constData(),
                           QFile::encodeName(source + QStringLiteral("/LINK")).constData()),
                 0);
    const QString image = work.path() + u'/' + kind;
    const QString failure = ImageMaker::makeImage(source, image);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    OpenedPublication result = openPublication(QFile::encodeName(image));
    QCOMPARE(result.problem.kind, problem);
    QStringList offered;
    for (const PublicationRoot& root : std::as_const(result.roots))
        offered << root.folder.text() + u' ' + root.title;
    offered.sort();
    QCOMPARE(offered, roots);
    if (problem == PublicationProblem::MissingPart) {
        QVERIFY2(result.problem.text.contains(kind), qPrintable(result.problem.text));
        QVERIFY2(result.problem.text.contains(QStringLiteral("has no start.sml")), qPrintable(result.problem.text));
        return;
    }
    QVERIFY(result.publication);
    const PublicationPath start = PublicationPath::fromResourceName(QStringLiteral("start.sml"));
    if (roots.isEmpty()) {
        QCOMPARE(result.publication->read(start, 4096), startFile(opened));
        const QByteArray origin =
            opened.isEmpty() ? QFile::encodeName(image) : QFile::encodeName(image + u'/' + opened);
        QCOMPARE(result.publication->origin(), origin);
        // Its paths begin at its folder and never climb above it.
        const ResourceKind other =
            result.publication->find(PublicationPath::fromResourceName(QStringLiteral("OTHER"))).kind;
        QCOMPARE(other, opened.isEmpty() ? ResourceKind::Folder : ResourceKind::Missing);
        QCOMPARE(result.publication->find(PublicationPath::fromResourceName(QStringLiteral("UP"))).kind,
                 ResourceKind::Missing);
        return;
    }
    // The whole image stands until the reader chooses; then each root opens as its own publication.
    QCOMPARE(result.publication->find(start).kind, ResourceKind::Missing);
    for (const PublicationRoot& root : std::as_const(result.roots)) {
        OpenedPublication again = openPublication(QFile::encodeName(image));
        const OpenedPublication chosen = openPublicationRoot(std::move(again), root);
        QCOMPARE(chosen.problem.kind, PublicationProblem::None);
        QVERIFY(chosen.publication);
        QVERIFY(chosen.roots.isEmpty());
        QCOMPARE(chosen.publication->read(start, 4096), startFile(root.folder.text()));
        QCOMPARE(chosen.publication->list(PublicationPath::fromResourceName(QString())).size(), 1);
    }
}

void TestPublicationFinder::searchIsBounded_data()
{
    QTest::addColumn<int>("folders");     // F0000, F0001, ... at the top
    QTest::addColumn<bool>("loopToTop");  // every folder's record made to point at the top's own extent
    QTest::addColumn<QString>("problem"); // what the message says

    // Each of them would have been searched as the top again, three levels deep: 256^3 listings.
    QTest::newRow("256 folders that are the top") << 256 << true << QStringLiteral("has no start.sml");
    QTest::newRow("a start.sml past the 4096th folder") << 4100 << false << QStringLiteral("was cut short");
}

void TestPublicationFinder::searchIsBounded()
{
    QFETCH(int, folders);
    QFETCH(bool, loopToTop);
    QFETCH(QString, problem);

    QTemporaryDir work(m_dir.path() + QStringLiteral("/row-XXXXXX"));
    const QString source = work.path() + QStringLiteral("/source");
    for (int i = 0; i < folders; ++i)
        QVERIFY(QDir().mkpath(source + QStringLiteral("/F%1").arg(i, 4, 10, QLatin1Char('0'))));
    if (!loopToTop)
        QVERIFY(writeFile(source + QStringLiteral("/F%1/START.SML").arg(folders - 1, 4, 10, QLatin1Char('0')),
                          startFile(QStringLiteral("LAST"))));
    const QString image = work.path() + QStringLiteral("/r.iso");
    const QString failure = ImageMaker::makeImage(source, image);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    if (loopToTop) {
        QFile file(image);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The top's record in the primary volume descriptor, at byte 156 of block 16: its extent at +2 and its
        // size at +10, both-endian; the folders' records get both.
        QVERIFY(file.seek(16 * 2048 + 156 + 2));
        const QByteArray top = file.read(16);
        const qint64 extent = qFromLittleEndian<quint32>(top.constData());
        const qint64 topBytes = qFromLittleEndian<quint32>(top.constData() + 8);
        QVERIFY(file.seek(extent * 2048));
        const QByteArray records = file.read(topBytes);
        int patched = 0;
        for (qsizetype at = 0; at + 33 < records.size();) {
            const int length = quint8(records[at]);
            if (length == 0) {
                at = (at / 2048 + 1) * 2048;
                continue;
            }
            if (quint8(records[at + 32]) == 5 && records[at + 33] == 'F') {
                QVERIFY(file.seek(extent * 2048 + at + 2));
                QCOMPARE(file.write(top), qint64(16));
                ++patched;
            }
            at += length;
        }
        QCOMPARE(patched, folders);
    }

    const OpenedPublication result = openPublication(QFile::encodeName(image));
    QCOMPARE(result.problem.kind, PublicationProblem::MissingPart);
    QVERIFY2(result.problem.text.contains(problem), qPrintable(result.problem.text));
}

QTEST_GUILESS_MAIN(TestPublicationFinder)
#include "test_publication_finder.moc"
