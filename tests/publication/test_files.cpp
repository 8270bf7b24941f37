/*
 * Checks how a resource name written with backslashes, perhaps in another case, is turned into a
 * path on disk, and how files are read through that path. One temporary tree is filled before the
 * first test and shared by the rest; it holds UTF-8 names beside names made of raw GBK bytes. The
 * rows go through resolveResourcePath, whose result is compared directly or handed to
 * readWholeFile or readPageText. The tests themselves only read the tree, so they do not depend on
 * each other's order.
 */
#include "Files.h"

#include "PageText.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <ftw.h>

#include <cstdio>

namespace {

// GB18030 extends GBK, so the Chinese characters used here come out as their two GBK bytes.
QByteArray gbk(const QString& text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

} // namespace

class TestFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    void put(const QString& relative, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Writes a file whose name is GBK bytes, as an old disc copied to Linux has them; Qt cannot name it.
    void putGbk(const QString& folder, const QString& name, const QByteArray& bytes)
    {
        QDir(m_dir.path()).mkpath(folder);
        // Only the last part is GBK; the folder part is encoded as Qt does it, so the two are
        // joined as bytes.
        const QByteArray path = QFile::encodeName(m_dir.filePath(folder)) + '/' + gbk(name);
        FILE* file = std::fopen(path.constData(), "wb");
        QVERIFY(file);
        QCOMPARE(std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file), size_t(bytes.size()));
        QCOMPARE(std::fclose(file), 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        put(u"jpg/退出按钮-1.jpg"_qs, "exact");
        put(u"MP3/Intro.MP3"_qs, "upper");
        put(u"bmp/a.bmp"_qs, "a");
        putGbk(u"jpg"_qs, u"主目录01-1.jpg"_qs, "gbk picture");
        putGbk(u"jpg"_qs, u"在线服务-1.JPG"_qs, "gbk upper-case extension");
        // 片 is C6 AC in GBK, which is also a well-formed two-byte UTF-8 sequence, so a test for
        // valid UTF-8 cannot tell that this name is GBK.
        putGbk(u"bmp"_qs, u"片头图片.bmp"_qs, "gbk bytes that are valid utf-8");
        // Looks the same as the first file's name but has other bytes, so both exist in jpg and
        // the content shows which one was picked.
        putGbk(u"jpg"_qs, u"退出按钮-1.jpg"_qs, "gbk twin of a utf-8 name");
        // writePageFile takes a QString path, so the page is made under a plain name first and its
        // bytes are then copied to the GBK one.
        QVERIFY(writePageFile(m_dir.filePath(u"page.tmp"_qs), gbk(u"第一页\r\n"_qs), u"pw"_qs));
        putGbk(u"cug"_qs, u"第一页.cug"_qs, readWholeFile(m_dir.filePath(u"page.tmp"_qs)));
    }

    // QTemporaryDir cannot name the GBK files either.
    void cleanupTestCase()
    {
        // FTW_DEPTH hands over a folder after its contents, so it is empty when removed; a nonzero
        // result stops the walk and fails the comparison.
        const auto remove = [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); };
        QCOMPARE(::nftw(QFile::encodeName(m_dir.path()).constData(), remove, 16, FTW_DEPTH | FTW_PHYS), 0);
    }

    void resolve_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exact") << u"\\jpg\\退出按钮-1.jpg"_qs << u"jpg/退出按钮-1.jpg"_qs;
        QTest::newRow("case-insensitive per component") << u"\\mp3\\intro.mp3"_qs << u"MP3/Intro.MP3"_qs;
        // Nothing matches, yet a path comes back: the name as given, with its slashes turned.
        QTest::newRow("missing keeps the exact path") << u"\\bmp\\b.bmp"_qs << u"bmp/b.bmp"_qs;
        QTest::newRow("no other extension tried") << u"\\bmp\\a.jpg"_qs << u"bmp/a.jpg"_qs;
        QTest::newRow("missing folder") << u"\\swf\\片头动画.swf"_qs << u"swf/片头动画.swf"_qs;
    }

    void resolve()
    {
        QFETCH(QString, relative);
        QFETCH(QString, expected);
        QCOMPARE(resolveResourcePath(m_dir.path(), relative), m_dir.path() + u'/' + expected);
    }

    void gbkNames_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("GBK name") << u"\\jpg\\主目录01-1.jpg"_qs << QByteArray("gbk picture");
        QTest::newRow("GBK name, other case") << u"\\JPG\\在线服务-1.jpg"_qs << QByteArray("gbk upper-case extension");
        QTest::newRow("GBK bytes that are valid UTF-8")
            << u"\\bmp\\片头图片.bmp"_qs << QByteArray("gbk bytes that are valid utf-8");
        QTest::newRow("UTF-8 name before its GBK twin") << u"\\jpg\\退出按钮-1.jpg"_qs << QByteArray("exact");
        // Empty bytes stand for a missing file, which the isFile check in gbkNames relies on, so
        // an empty file cannot be a row here.
        QTest::newRow("missing in both") << u"\\jpg\\主目录02-1.jpg"_qs << QByteArray();
    }

    void gbkNames()
    {
        QFETCH(QString, relative);
        QFETCH(QByteArray, bytes);
        const QString path = resolveResourcePath(m_dir.path(), relative);
        QCOMPARE(readWholeFile(path), bytes);
        QCOMPARE(QFileInfo(path).isFile(), !bytes.isEmpty());
        // Asking again gives the same path, without opening anything more.
        QCOMPARE(resolveResourcePath(m_dir.path(), relative), path);
    }

    // How a name matched, for the publication checker: the later kinds work here but not everywhere.
    void matchKinds_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<ResourceMatch>("match");
        QTest::newRow("exact") << u"\\jpg\\退出按钮-1.jpg"_qs << ResourceMatch::Exact;
        QTest::newRow("case of the folder and the name") << u"\\mp3\\intro.mp3"_qs << ResourceMatch::IgnoringCase;
        QTest::newRow("GBK bytes") << u"\\jpg\\主目录01-1.jpg"_qs << ResourceMatch::GbkBytes;
        QTest::newRow("GBK bytes in another case") << u"\\JPG\\在线服务-1.jpg"_qs << ResourceMatch::GbkBytes;
        QTest::newRow("missing") << u"\\jpg\\主目录02-1.jpg"_qs << ResourceMatch::Missing;
        QTest::newRow("missing folder") << u"\\swf\\片头动画.swf"_qs << ResourceMatch::Missing;
    }

    void matchKinds()
    {
        QFETCH(QString, relative);
        QFETCH(ResourceMatch, match);
        // Starts as Exact, so rows that expect another kind pass only if the call sets it.
        ResourceMatch found = ResourceMatch::Exact;
        const QString path = resolveResourcePath(m_dir.path(), relative, found);
        QCOMPARE(found, match);
        QCOMPARE(path, resolveResourcePath(m_dir.path(), relative));
    }

    void gbkNamedPageReads()
    {
        const QString path = resolveResourcePath(m_dir.path(), u"\\cug\\第一页.cug"_qs);
        QCOMPARE(readPageText(path, u"pw"_qs), u"第一页\r\n"_qs);
    }

    void readWhole()
    {
        QCOMPARE(readWholeFile(m_dir.filePath(u"jpg/退出按钮-1.jpg"_qs)), QByteArray("exact"));
        QVERIFY(readWholeFile(m_dir.filePath(u"none"_qs)).isEmpty());
        QVERIFY(readWholeFile(m_dir.filePath(u"jpg"_qs)).isEmpty());
        // The file has 5 bytes: past a limit of 3 the result is empty, not the first 3 bytes.
        QVERIFY(readWholeFile(m_dir.filePath(u"jpg/退出按钮-1.jpg"_qs), 3).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFiles)
#include "test_files.moc"
