/*
 * Checks, against a real folder filled once before the first test, how a publication's backslash
 * paths are matched to files on disk and how whole files are read.
 */
#include "Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    void put(const QString& relative, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(relative);
        // Creates the subfolder first, since opening a file for writing does not.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private Q_SLOTS:
    void initTestCase()
    {
        put(u"jpg/退出按钮-1.jpg"_qs, "exact");
        put(u"MP3/Intro.MP3"_qs, "upper");
        put(u"bmp/a.bmp"_qs, "a");
    }

    void resolve_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exact") << u"\\jpg\\退出按钮-1.jpg"_qs << u"jpg/退出按钮-1.jpg"_qs;
        // Folder and file name each differ in case from what is stored, so both steps must be
        // corrected.
        QTest::newRow("case-insensitive per component") << u"\\mp3\\intro.mp3"_qs << u"MP3/Intro.MP3"_qs;
        QTest::newRow("missing keeps the exact path") << u"\\bmp\\b.bmp"_qs << u"bmp/b.bmp"_qs;
        // a.bmp exists, yet asking for a.jpg must not lead to it.
        QTest::newRow("no other extension tried") << u"\\bmp\\a.jpg"_qs << u"bmp/a.jpg"_qs;
        QTest::newRow("missing folder") << u"\\swf\\片头动画.swf"_qs << u"swf/片头动画.swf"_qs;
    }

    void resolve()
    {
        QFETCH(QString, relative);
        QFETCH(QString, expected);
        QCOMPARE(resolveResourcePath(m_dir.path(), relative), m_dir.path() + u'/' + expected);
    }

    void readWhole()
    {
        QCOMPARE(readWholeFile(m_dir.filePath(u"jpg/退出按钮-1.jpg"_qs)), QByteArray("exact"));
        QVERIFY(readWholeFile(m_dir.filePath(u"none"_qs)).isEmpty());
        QVERIFY(readWholeFile(m_dir.filePath(u"jpg"_qs)).isEmpty());
        // The file has 5 bytes and the limit is 3: the result is empty, not the first 3 bytes.
        QVERIFY(readWholeFile(m_dir.filePath(u"jpg/退出按钮-1.jpg"_qs), 3).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFiles)
#include "test_files.moc"
