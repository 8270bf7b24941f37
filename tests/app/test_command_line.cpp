// Which folder a publication argument names, when a folder holds a publication, and the folder chooser's
// check of the reader's choice, on real folders.
#include "CommandLine.h"
#include "PublicationChooser.h"
#include "TestPlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(QDir(m_root.path()).mkpath(u"作品/start.sml 的目录"_qs));
        QVERIFY(QDir(m_root.path()).mkpath(u"start.sml"_qs)); // a folder that happens to carry the name
        QFile file(m_root.filePath(u"作品/start.sml"_qs));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QFile other(m_root.filePath(u"作品/notes.txt"_qs));
        QVERIFY(other.open(QIODevice::WriteOnly));
    }

    void folderFromArgument_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("folder");
        QTest::newRow("a folder") << u"作品"_qs << u"作品"_qs;
        QTest::newRow("a trailing slash") << u"作品/"_qs << u"作品"_qs;
        QTest::newRow("dot steps") << u"./作品/../作品"_qs << u"作品"_qs;
        QTest::newRow("its start.sml") << u"作品/start.sml"_qs << u"作品"_qs;
        QTest::newRow("start.sml in other case") << u"作品/START.SML"_qs << u"作品"_qs;
        QTest::newRow("a start.sml that does not exist") << u"无/start.sml"_qs << u"无"_qs;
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
        QDir::setCurrent(previous);
        QCOMPARE(found, QDir::cleanPath(m_root.filePath(folder)));
        QCOMPARE(publicationFolderFromArgument(m_root.filePath(argument)), found);
    }

    void startFile_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("has");
        QTest::newRow("with start.sml") << u"作品"_qs << true;
        QTest::newRow("without") << u"作品/start.sml 的目录"_qs << false;
        QTest::newRow("start.sml is a folder") << u"start.sml/.."_qs << false;
        QTest::newRow("missing folder") << u"无"_qs << false;
    }

    void startFile()
    {
        QFETCH(QString, folder);
        QFETCH(bool, has);
        QCOMPARE(hasStartFile(QDir::cleanPath(m_root.filePath(folder))), has);
    }

    void programFileIsTheRealOne()
    {
        // Started again by this path, the process carries the program's own name.
        const QString program = programFile();
        QCOMPARE(program, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
        QVERIFY(!program.startsWith(u"/proc/"));
    }

    void chooserAsksUntilAPublication_data()
    {
        QTest::addColumn<QStringList>("choices"); // the folders the reader picks, in order; empty: cancel
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QStringList>("said"); // a part of each message, in order
        QTest::newRow("a publication at once") << QStringList{u"作品"_qs} << u"作品"_qs << QStringList();
        QTest::newRow("a folder without start.sml, then a publication")
            << QStringList{u"作品/start.sml 的目录"_qs, u"作品"_qs} << u"作品"_qs
            << QStringList{u"start.sml 的目录”里没有作品的描述文件 start.sml"_qs};
        QTest::newRow("start.sml that is a folder, then cancel")
            << QStringList{u"start.sml/.."_qs, QString()} << QString() << QStringList{u"start.sml 无法读取"_qs};
        QTest::newRow("cancel at once") << QStringList{QString()} << QString() << QStringList();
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
        const QString result = choosePublicationFolder(
            [&] {
                log.add(u"ask"_qs);
                const QString choice = choices.value(asked++);
                return choice.isEmpty() ? choice : QDir::cleanPath(m_root.filePath(choice));
            },
            messages);
        QCOMPARE(result, chosen.isEmpty() ? chosen : QDir::cleanPath(m_root.filePath(chosen)));
        QCOMPARE(asked, choices.size());
        QCOMPARE(messages.messages.size(), said.size());
        for (qsizetype i = 0; i < said.size(); ++i) {
            QVERIFY2(messages.messages[i].text.contains(said[i]), qPrintable(messages.messages[i].text));
            QCOMPARE(log.calls.value(2 * i + 1), u"message " + messages.messages[i].text);
            QCOMPARE(log.calls.value(2 * i + 2), u"ask"_qs);
        }
    }

private:
    QTemporaryDir m_root;
};

QTEST_MAIN(TestCommandLine)
#include "test_command_line.moc"
