// Which folder a publication argument names, and when a folder holds a publication, on real folders.
#include "CommandLine.h"

#include <QDir>
#include <QFile>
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

private:
    QTemporaryDir m_root;
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
