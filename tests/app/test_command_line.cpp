// Which folder a publication argument names, the argument kept as bytes up to the open, when a folder holds a
// publication, and the chooser's check of the reader's choice, on real folders.
#include "CommandLine.h"
#include "PublicationChooser.h"
#include "PublicationOpener.h"
#include "TestPlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "测试" in GBK: not valid UTF-8, so no QString holds it.
const QByteArray GbkName("\xb2\xe2\xca\xd4");

// The program's command line as main gets it.
struct Arguments {
    // The words are copied into the object, so the array argv() returns points at bytes that live
    // as long as the object does. A caller must keep it alive while anything still uses argv.
    explicit Arguments(const QList<QByteArray>& words) : m_words(words)
    {
        // Going through the member by non-const reference gives writable bytes of its own, which a
        // char** argument needs. The pointers hold only while m_words stays unchanged: adding or
        // editing a word afterwards could leave them dangling.
        for (QByteArray& word : m_words)
            m_pointers.push_back(word.data());
        // C promises that argv[argc] is null, and code that walks argv may stop there. The null is
        // not counted by argc(), which reads m_words: "folio" and "-v" give argc 2 and three
        // pointers.
        m_pointers.push_back(nullptr);
    }
    int argc() const { return int(m_words.size()); }
    char** argv() { return m_pointers.data(); }

private:
    QList<QByteArray> m_words;
    std::vector<char*> m_pointers;
};

// The publication the command line names, opened from the folder cwd (relative to the root; empty: stay).
OpenedPublication openFromCommandLine(const QByteArray& root, const QByteArray& cwd, const QList<QByteArray>& words)
{
    // With a null buffer getcwd allocates one itself, which is why free() follows below. The
    // folder is saved as bytes because the current folder belongs to the whole process and the
    // later tests need it back.
    char* before = ::getcwd(nullptr, 0);
    // chdir takes bytes, so it can enter the GBK folder, which a QString could not name. A cwd of
    // "." enters the root itself. Going on after a failure would resolve relative words against
    // the wrong folder, so the run ends here.
    if (!cwd.isEmpty() && ::chdir(QByteArray(root + '/' + cwd).constData()) != 0)
        qFatal("cannot enter the folder");
    // The first word stands for argv[0], the program's own name, so the tests list only what the
    // reader types after it.
    Arguments arguments(QList<QByteArray>{"folio"} + words);
    const StartRequest request = readCommandLine(arguments.argc(), arguments.argv());
    OpenedPublication opened;
    // An exit code means the command line already settles how the program ends, so nothing is
    // opened and the default result goes back.
    if (!request.exitCode)
        opened = openPublication(request.publication);
    // Going back comes only after the open: a relative word such as "." has to be resolved while
    // cwd is still the current folder, whichever of the two calls does it.
    if (::chdir(before) != 0)
        qFatal("cannot go back");
    ::free(before);
    return opened;
}

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Builds one folder tree that the tests below share and only read. The data functions build
    // paths from it too, which works because Qt Test runs initTestCase before them.
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // This also makes 作品, which the files below need. The inner folder stays empty: its name
        // begins with start.sml, yet it holds no such file.
        QVERIFY(QDir(m_root.path()).mkpath(u"作品/start.sml 的目录"_qs));
        QVERIFY(QDir(m_root.path()).mkpath(u"start.sml"_qs)); // a folder that happens to carry the name
        QFile file(m_root.filePath(u"作品/start.sml"_qs));
        // Opening for writing creates the file, and it stays empty. That is enough for the checks
        // of names and existence, and it sets this start.sml apart from the one in the GBK folder,
        // which has content.
        QVERIFY(file.open(QIODevice::WriteOnly));
        QFile other(m_root.filePath(u"作品/notes.txt"_qs));
        QVERIFY(other.open(QIODevice::WriteOnly));

        // QFile cannot name the GBK folder: it is made by its bytes.
        const QByteArray gbk = QFile::encodeName(m_root.path()) + '/' + GbkName;
        QCOMPARE(::mkdir(gbk.constData(), 0700), 0);
        const int fd = ::open(QByteArray(gbk + "/start.sml").constData(), O_WRONLY | O_CREAT, 0600);
        QVERIFY(fd >= 0);
        const QByteArray start("<作品/>");
        QCOMPARE(::write(fd, start.constData(), size_t(start.size())), ssize_t(start.size()));
        ::close(fd);
    }

    // The expected folder is given relative to the root; the test makes it absolute and cleans it
    // before comparing.
    void folderFromArgument_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("folder");
        QTest::newRow("a folder") << u"作品"_qs << u"作品"_qs;
        QTest::newRow("a trailing slash") << u"作品/"_qs << u"作品"_qs;
        QTest::newRow("dot steps") << u"./作品/../作品"_qs << u"作品"_qs;
        QTest::newRow("its start.sml") << u"作品/start.sml"_qs << u"作品"_qs;
        QTest::newRow("start.sml in other case") << u"作品/START.SML"_qs << u"作品"_qs;
        // The name alone decides here: the last part is dropped although neither the file nor its
        // folder exists.
        QTest::newRow("a start.sml that does not exist") << u"无/start.sml"_qs << u"无"_qs;
        // A real folder wins over the name, so start.sml is not cut off and the root is not
        // returned in its place.
        QTest::newRow("a folder named start.sml") << u"start.sml"_qs << u"start.sml"_qs;
        QTest::newRow("another file is no folder of its own") << u"作品/notes.txt"_qs << u"作品/notes.txt"_qs;
        QTest::newRow("a missing folder") << u"无"_qs << u"无"_qs;
    }

    void folderFromArgument()
    {
        QFETCH(QString, argument);
        QFETCH(QString, folder);
        // Relative arguments are read against the current folder, as a shell gives them.
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_root.path()));
        const QString found = publicationFolderFromArgument(argument);
        // The current folder is put back before the comparisons, because a failing QCOMPARE
        // returns at once and would leave the later tests in the root.
        QDir::setCurrent(previous);
        QCOMPARE(found, QDir::cleanPath(m_root.filePath(folder)));
        // The same argument made absolute must give the same folder, now that the current folder
        // is a different one.
        QCOMPARE(publicationFolderFromArgument(m_root.filePath(argument)), found);
    }

    void startFile_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("has");
        QTest::newRow("with start.sml") << u"作品"_qs << true;
        QTest::newRow("without") << u"作品/start.sml 的目录"_qs << false;
        // Cleaned, this path is the root itself, where the entry named start.sml is a folder.
        // Checking only that the name exists would wrongly give true.
        QTest::newRow("start.sml is a folder") << u"start.sml/.."_qs << false;
        QTest::newRow("missing folder") << u"无"_qs << false;
    }

    void startFile()
    {
        QFETCH(QString, folder);
        QFETCH(bool, has);
        QCOMPARE(hasStartFile(QFile::encodeName(QDir::cleanPath(m_root.filePath(folder)))), has);
    }

    void publicationArgument_data()
    {
        QTest::addColumn<QList<QByteArray>>("words");
        QTest::addColumn<QByteArray>("publication");
        QTest::newRow("alone") << QList<QByteArray>{"作品"} << QByteArray("作品");
        QTest::newRow("after an option") << QList<QByteArray>{"-v", "作品"} << QByteArray("作品");
        // After "--" a leading dash no longer marks an option, so a folder called -reverse can be
        // named.
        QTest::newRow("after --") << QList<QByteArray>{"--", "-reverse"} << QByteArray("-reverse");
        // Only the first "--" ends the options; the second is an ordinary word and so the
        // publication.
        QTest::newRow("-- after it is its own") << QList<QByteArray>{"--", "--"} << QByteArray("--");
        QTest::newRow("GBK bytes") << QList<QByteArray>{"/x/" + GbkName} << "/x/" + GbkName;
        QTest::newRow("none") << QList<QByteArray>{"--help"} << QByteArray();
    }

    void publicationArgument()
    {
        QFETCH(QList<QByteArray>, words);
        QFETCH(QByteArray, publication);
        Arguments arguments(QList<QByteArray>{"folio"} + words);
        // The leading :: is needed: inside the class the plain name would find the test method,
        // not the function under test.
        QCOMPARE(::publicationArgument(arguments.argc(), arguments.argv()), publication);
    }

    // A folder named in GBK bytes opens from the command line: by its path, its start.sml, or as "." inside it.
    void gbkFolderOpens_data()
    {
        QTest::addColumn<QByteArray>("cwd");
        QTest::addColumn<QList<QByteArray>>("words");
        const QByteArray gbk = QFile::encodeName(m_root.path()) + '/' + GbkName;
        QTest::newRow("its path") << QByteArray() << QList<QByteArray>{gbk};
        QTest::newRow("its start.sml") << QByteArray() << QList<QByteArray>{gbk + "/start.sml"};
        QTest::newRow("after --") << QByteArray() << QList<QByteArray>{"--", gbk};
        QTest::newRow(". inside it") << GbkName << QList<QByteArray>{"."};
        QTest::newRow("./start.sml inside it") << GbkName << QList<QByteArray>{"./start.sml"};
        // With "." the run starts in the root, so the bare GBK bytes are a relative path to the
        // folder.
        QTest::newRow("its name from beside it") << QByteArray(".") << QList<QByteArray>{GbkName};
    }

    void gbkFolderOpens()
    {
        QFETCH(QByteArray, cwd);
        QFETCH(QList<QByteArray>, words);
        const OpenedPublication opened = openFromCommandLine(QFile::encodeName(m_root.path()), cwd, words);
        QVERIFY2(opened.problem.kind == PublicationProblem::None, qPrintable(opened.problem.text));
        QVERIFY(opened.publication);
        // The start.sml in 作品 is empty, so getting these bytes back shows that the file in the GBK
        // folder was read.
        QCOMPARE(opened.publication->read(PublicationPath::fromText(u"start.sml"_qs), 100), QByteArray("<作品/>"));
    }

    void chosenPath_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QByteArray>("path");
        const QByteArray root = QFile::encodeName(m_root.path());
        const QByteArray start = root + '/' + GbkName + "/start.sml";
        QTest::newRow("UTF-8 names") << QUrl::fromLocalFile(m_root.filePath(u"作品/start.sml"_qs))
                                     << root + "/作品/start.sml";
        // Slashes are left as they are and the GBK bytes become %B2%E2%CA%D4, so this URL still
        // carries the exact name.
        QTest::newRow("GBK bytes percent-encoded")
            << QUrl::fromEncoded("file://" + start.toPercentEncoding("/")) << start;
        // decodeName has already lost the GBK bytes, so the URL alone cannot give them back; the
        // expected path still has them, as the folder on disk does.
        QTest::newRow("GBK bytes decoded with replacement characters")
            << QUrl::fromLocalFile(QFile::decodeName(start)) << start;
        QTest::newRow("a missing file stays as given")
            << QUrl::fromLocalFile(m_root.filePath(u"无/start.sml"_qs)) << root + "/无/start.sml";
    }

    void chosenPath()
    {
        QFETCH(QUrl, url);
        QFETCH(QByteArray, path);
        QCOMPARE(::chosenPath(url), path);
    }

    void programFileIsTheRealOne()
    {
        // Started again by this path, the process carries the program's own name.
        const QString program = programFile();
        // The canonical path has its symbolic links resolved, so a link to the program would not
        // compare equal.
        QCOMPARE(program, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
        QVERIFY(!program.startsWith(u"/proc/"));
    }

    void chooserAsksUntilAPublication_data()
    {
        QTest::addColumn<QStringList>("choices"); // what the reader picks, in order; empty: cancel
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("said"); // a part of each message, in order
        QTest::newRow("a publication at once") << QStringList{u"作品"_qs} << u"作品"_qs << QStringList();
        QTest::newRow("a folder without start.sml, then a publication")
            << QStringList{u"作品/start.sml 的目录"_qs, u"作品"_qs} << u"作品"_qs
            << QStringList{u"start.sml 的目录”里没有作品的描述文件 start.sml"_qs};
        QTest::newRow("start.sml that is a folder, then cancel")
            << QStringList{u"start.sml/.."_qs, QString()} << QString() << QStringList{u"start.sml 无法读取"_qs};
        QTest::newRow("cancel at once") << QStringList{QString()} << QString() << QStringList();
        // The chosen file comes back as it is, not shortened to its folder.
        QTest::newRow("a publication's start.sml")
            << QStringList{u"作品/start.sml"_qs} << u"作品/start.sml"_qs << QStringList();
        QTest::newRow("a file of another kind, then a publication")
            << QStringList{u"作品/notes.txt"_qs, u"作品"_qs} << u"作品"_qs << QStringList{u"notes.txt"_qs};
    }

    void chooserAsksUntilAPublication()
    {
        QFETCH(QStringList, choices);
        QFETCH(QString, chosen);
        QFETCH(QStringList, said);
        CallLog log;
        RecordingMessages messages(log);
        // A real box runs the event loop until the reader closes it; the question comes only after.
        messages.stayOpen(20);
        int asked = 0;
        // An empty choice has to become empty bytes, the sign of a cancel; without this case it
        // would turn into the path of the root.
        const auto path = [this](const QString& choice) {
            return choice.isEmpty() ? QByteArray() : QFile::encodeName(QDir::cleanPath(m_root.filePath(choice)));
        };
        const QByteArray result = choosePublication(
            [&] {
                log.add(u"ask"_qs);
                // Past the end of the list value() gives an empty string, so a chooser that asks
                // too often meets a cancel instead of looping on, and the count below then fails.
                return path(choices.value(asked++));
            },
            messages);
        QCOMPARE(result, path(chosen));
        QCOMPARE(asked, choices.size());
        QCOMPARE(messages.messages.size(), said.size());
        for (qsizetype i = 0; i < said.size(); ++i) {
            QVERIFY2(messages.messages[i].text.contains(said[i]), qPrintable(messages.messages[i].text));
            // Asks and messages alternate, beginning with an ask at 0. Message 0 is therefore
            // entry 1 and the ask after it entry 2; a message 1 would be entry 3, followed by an
            // ask at 4.
            QCOMPARE(log.calls.value(2 * i + 1), u"message " + messages.messages[i].text);
            QCOMPARE(log.calls.value(2 * i + 2), u"ask"_qs);
        }
    }

private:
    // Removed from the disk with its contents when the test object is destroyed.
    QTemporaryDir m_root;
};

QTEST_MAIN(TestCommandLine)
#include "test_command_line.moc"
