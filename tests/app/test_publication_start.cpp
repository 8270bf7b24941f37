// What main does with the publication named on the command line, on images made by the real tools: each kind
// opens from its path as given, an image without a publication or a damaged one ends the program with code 2 and
// a message naming it, and the list of several publications is answered by keys.
#include "CommandLine.h"
#include "FolderPublication.h"
#include "ImageMaker.h"
#include "PublicationStart.h"
#include "TestPlatform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the test tree");
}

// The publication main gets for the words after the program's name.
OpenedPublication openFromCommandLine(const QString& argument)
{
    // The two byte arrays own the characters argv points to, so they must live until
    // readCommandLine() has returned. The count of 2 leaves out the closing nullptr, as for a real
    // main.
    QByteArray program("folio");
    QByteArray word = QFile::encodeName(argument);
    char* argv[] = {program.data(), word.data(), nullptr};
    const StartRequest request = readCommandLine(2, argv);
    // A request that already carries an exit code opens nothing and comes back as a default
    // OpenedPublication.
    return request.exitCode ? OpenedPublication() : openPublication(request.publication);
}

} // namespace

class TestPublicationStart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests and builds what they share: three source trees, the images made
    // from them, and one cut image. An image is named by its tree, so disc.cue made from the tree
    // one lies at of-one/disc.cue.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        write(m_dir.filePath(u"one/START.SML"_qs), "<one/>");
        write(m_dir.filePath(u"one/BMP/A.BMP"_qs), "BM");
        write(m_dir.filePath(u"two/VOL1/START.SML"_qs), "<first/>");
        write(m_dir.filePath(u"two/VOL2/PUB/START.SML"_qs), "<second/>");
        write(m_dir.filePath(u"none/DOCS/README.TXT"_qs), "no publication");
        // Each tree's images in a folder of its own: the maker knows its images by their file names.
        for (const auto& [tree, images] :
             {std::pair{u"one"_qs, QStringList{u"jr.iso"_qs, u"deflated.zip"_qs, u"solid.7z"_qs, u"disc.cue"_qs,
                                               u"disc.nrg"_qs, u"encrypted.zip"_qs}},
              {u"two"_qs, QStringList{u"deflated.zip"_qs}},
              {u"none"_qs, QStringList{u"jr.iso"_qs}}}) {
            QVERIFY(QDir(m_dir.path()).mkpath(u"of-"_qs + tree));
            for (const QString& image : images) {
                // An empty string means the image was made; otherwise the text is the reason and
                // becomes the failure message.
                const QString made =
                    ImageMaker::makeImage(m_dir.filePath(tree), m_dir.filePath(u"of-"_qs + tree + u'/' + image));
                QVERIFY2(made.isEmpty(), qPrintable(made));
            }
        }
        // The damaged image for refusal() is at most the first 40 * 1024 = 40960 bytes of jr.iso,
        // so this has to follow the loop that makes it. The volume descriptors of ISO 9660 start
        // at byte 32768, so the cut still reaches them while later content is gone.
        QFile cut(m_dir.filePath(u"of-one/cut.iso"_qs));
        QFile whole(m_dir.filePath(u"of-one/jr.iso"_qs));
        QVERIFY(whole.open(QIODevice::ReadOnly) && cut.open(QIODevice::WriteOnly));
        QVERIFY(cut.write(whole.read(40 * 1024)) > 0);
    }

    void imageArguments_data()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("iso, Joliet and Rock Ridge") << u"jr.iso"_qs;
        QTest::newRow("zip") << u"deflated.zip"_qs;
        QTest::newRow("7z") << u"solid.7z"_qs;
        QTest::newRow("cue with its bin") << u"disc.cue"_qs;
        QTest::newRow("nrg") << u"disc.nrg"_qs;
    }

    void imageArguments()
    {
        QFETCH(QString, image);
        const OpenedPublication opened = openFromCommandLine(m_dir.filePath(u"of-one/"_qs + image));
        QVERIFY2(opened.problem.kind == PublicationProblem::None, qPrintable(opened.problem.text));
        QVERIFY(!endsAtOnce(opened));
        QVERIFY(opened.publication);
        // The tree holds START.SML but the read asks for start.sml, so a row passes only if letter
        // case makes no difference. The bytes also show that the tree's own file was reached and
        // not merely that the image opened.
        QCOMPARE(opened.publication->read(PublicationPath::fromText(u"start.sml"_qs), 100), QByteArray("<one/>"));
    }

    // Code 2 with the problem's text, or the start sequence's own fatal message (code 0) for folders.
    void refusal_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<QString>("named"); // a part of the text; empty: no problem at all
        QTest::newRow("an image without start.sml") << u"of-none/jr.iso"_qs << true << u"of-none/jr.iso"_qs;
        QTest::newRow("a damaged image") << u"of-one/cut.iso"_qs << true << u"of-one/cut.iso"_qs;
        QTest::newRow("an encrypted archive") << u"of-one/encrypted.zip"_qs << true << u"of-one/encrypted.zip"_qs;
        QTest::newRow("a cue without its bin") << u"lonely.cue"_qs << true << u"lonely.cue"_qs;
        QTest::newRow("a file of another kind") << u"one/BMP/A.BMP"_qs << true << u"A.BMP"_qs;
        QTest::newRow("a folder without start.sml") << u"none"_qs << false << u"none"_qs;
        QTest::newRow("a missing folder") << u"nowhere"_qs << false << u"nowhere"_qs;
        // Several publications are no problem: the text stays empty and the program goes on, since
        // the choice is still to be made by chooseRoot().
        QTest::newRow("two publications") << u"of-two/deflated.zip"_qs << false << QString();
    }

    void refusal()
    {
        QFETCH(QString, argument);
        QFETCH(bool, ends);
        QFETCH(QString, named);
        // The cue sheet is written for its own row only and names lonely.bin, which no test
        // creates.
        if (argument == u"lonely.cue")
            write(m_dir.filePath(argument), "FILE \"lonely.bin\" BINARY\n  TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n");
        const OpenedPublication opened = openFromCommandLine(m_dir.filePath(argument));
        QCOMPARE(::endsAtOnce(opened), ends);
        QVERIFY2(opened.problem.text.contains(named), qPrintable(opened.problem.text));
        // An empty string is contained in every text, so for the row without a problem the check
        // above proves nothing; this one demands that the text is empty exactly when no name is
        // expected.
        QCOMPARE(opened.problem.text.isEmpty(), named.isEmpty());
        // The folder rows and the row with two publications stop here, as refusePublication() is
        // tried only on openings that end the program.
        if (!ends)
            return;
        CallLog log;
        RecordingMessages messages(log);
        // The code is returned, not acted on, so the test can go on to check that the reader got
        // exactly one message with the problem's own text.
        QCOMPARE(refusePublication(opened, messages), 2);
        QCOMPARE(messages.messages.size(), 1);
        QCOMPARE(messages.messages[0].text, opened.problem.text);
    }

    void chooseRootByKeys_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QByteArray>("start"); // the chosen publication's start.sml; empty: none chosen
        QTest::newRow("Enter: the first") << QList<int>{Qt::Key_Return} << QByteArray("<first/>");
        QTest::newRow("Down, Enter: the second") << QList<int>{Qt::Key_Down, Qt::Key_Return} << QByteArray("<second/>");
        QTest::newRow("Escape: none") << QList<int>{Qt::Key_Escape} << QByteArray();
    }

    void chooseRootByKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QByteArray, start);
        OpenedPublication opened = openFromCommandLine(m_dir.filePath(u"of-two/deflated.zip"_qs));
        QCOMPARE(opened.roots.size(), 2);
        // Armed before chooseRoot(), which blocks until the list closes; the keys are sent from
        // within that wait.
        QTimer::singleShot(0, this, [&] {
            QWidget* list = QApplication::activeModalWidget();
            if (!list)
                return;
            (void)QTest::qWaitForWindowActive(list);
            for (int key : keys)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : list, Qt::Key(key));
            // If the keys did not close the list, chooseRoot() would go on waiting, so it is
            // closed here.
            if (QApplication::activeModalWidget() == list)
                list->close();
        });
        // The opening is moved into the call, so opened must not be used after this line.
        const std::optional<OpenedPublication> chosen = chooseRoot(std::move(opened));
        QCOMPARE(chosen.has_value(), !start.isEmpty());
        if (!chosen)
            return;
        QVERIFY2(chosen->problem.kind == PublicationProblem::None, qPrintable(chosen->problem.text));
        // The same path, start.sml, gives <first/> or <second/> depending on the row, so paths are
        // read relative to the chosen root and not to the whole archive.
        QCOMPARE(chosen->publication->read(PublicationPath::fromText(u"start.sml"_qs), 100), start);
    }

private:
    // Holds all trees and images for the life of the test object and removes them with it.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestPublicationStart)
#include "test_publication_start.moc"
