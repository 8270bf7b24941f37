/*
 * Checks that a publication folder serves its own files under loosely spelled names and refuses
 * whatever leads out of it. The fixture builds a folder with a GBK name, fills it with files,
 * links, a FIFO and folders, puts other files beside it, and opens it once for most tests. A name
 * becomes a PublicationPath, find turns that into a Resource, and the Resource is then read,
 * streamed or given out as a local file. The last tests open the same folder afresh, by several
 * spellings of its path. Some tests add files to the shared tree, under names that no other test
 * looks up.
 */
#include "BeneathOpen.h"
#include "FolderPublication.h"
#include "PublicationOpener.h"
#include "ResourceStream.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray gbk(const QString& text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

// The counterpart of gbk(): expected stored paths are bytes, so a row says by its helper which
// encoding the name has on disk.
QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

// Paths here are bytes: the publication folder itself has a GBK name, which Qt cannot name.
void makeFolders(const QByteArray& path)
{
    // The search starts at 1 to skip the leading slash: for "/a/b/c" the loop makes "/a" and
    // "/a/b", and the last call makes the whole path. Results are ignored because folders that
    // exist already make mkdir fail; a folder that is really lacking shows when something is
    // created in it.
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0755);
    ::mkdir(path.constData(), 0755);
}

// The path as one array: QStringBuilder's sum has no constData().
QByteArray native(const QByteArray& path)
{
    // The returned temporary lives until the end of the full expression, so its constData() stays
    // valid during the system call it is passed to.
    return path;
}

// Creates the folders above the file as needed. The default mode replaces the content; "ab" adds
// to it, which readSeesTheFileAsItIsNow uses to make a file grow.
bool writeFile(const QByteArray& path, const QByteArray& bytes, const char* mode = "wb")
{
    makeFolders(path.left(path.lastIndexOf('/')));
    FILE* file = std::fopen(path.constData(), mode);
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file) == size_t(bytes.size());
    // fclose comes first in the condition so that the file is closed after a short write too, and
    // because buffered bytes may fail only at that point.
    return std::fclose(file) == 0 && written;
}

} // namespace

class TestFolderPublication : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_top;     // holds the publication and what lies outside it
    QByteArray m_folder;  // the publication, named in GBK bytes
    QByteArray m_outside; // a file beside the publication
    std::unique_ptr<FolderPublication> m_publication;

    // A failed QVERIFY here marks the test as failed but returns only from this helper; the
    // calling test goes on.
    void put(const QByteArray& relative, const QByteArray& bytes)
    {
        QVERIFY(writeFile(m_folder + '/' + relative, bytes));
    }

    // The target is stored as given and not checked, so it may be absent or lie outside. A
    // relative one counts from the link's own folder: "a.bmp" in bmp/inside.bmp means bmp/a.bmp.
    void link(const QByteArray& relative, const QByteArray& target)
    {
        const QByteArray path = m_folder + '/' + relative;
        makeFolders(path.left(path.lastIndexOf('/')));
        QCOMPARE(::symlink(target.constData(), path.constData()), 0);
    }

    // The result describes the file at the time of the call; tests keep it and change the file
    // afterwards.
    Resource find(const QString& name) const { return m_publication->find(PublicationPath::fromResourceName(name)); }

private Q_SLOTS:
    void initTestCase()
    {
        m_top = QFile::encodeName(m_dir.path());
        m_folder = m_top + '/' + gbk(u"测试作品"_qs);
        m_outside = m_top + "/outside/x.jpg";
        QVERIFY(writeFile(m_outside, "outside picture"));
        QVERIFY(writeFile(m_top + "/outside/x.docx", "outside document"));
        put("start.sml", "<作品/>");
        put(utf8(u"jpg/退出按钮-1.jpg"_qs), "exact");
        put("MP3/Intro.MP3", "upper");
        put("bmp/a.bmp", "a");
        put("jpg/" + gbk(u"主目录01-1.jpg"_qs), "gbk picture");
        put("jpg/" + gbk(u"在线服务-1.JPG"_qs), "gbk upper-case extension");
        put("bmp/" + gbk(u"片头图片.bmp"_qs), "gbk bytes that are valid utf-8");
        put("jpg/" + gbk(u"退出按钮-1.jpg"_qs), "gbk twin of a utf-8 name");
        put("cug/01-01-1.cug", "page");
        link("bmp/inside.bmp", "a.bmp");
        link("pictures", "bmp");
        link(utf8(u"bmp/子目录底图.bmp"_qs), m_outside);
        // From bmp, the first ".." gives the publication and the second gives m_top, so this
        // reaches the same file as m_outside.
        link("bmp/up.bmp", "../../outside/x.jpg");
        link("cug/01-01-2.cug", m_top + "/outside/x.docx");
        // Points to a file of the publication, but by an absolute path, which is refused wherever
        // it leads.
        link("bmp/own.bmp", m_folder + "/bmp/a.bmp");
        makeFolders(m_folder + "/avi");
        // Opening a FIFO for reading normally waits for a writer, so a lookup or read that did so
        // would hang here.
        QCOMPARE(::mkfifo(native(m_folder + "/avi/pipe.avi").constData(), 0644), 0);
        makeFolders(m_folder + "/bmp/dir.bmp");
        // Opened once the tree is complete. If this fails, Qt Test skips the test functions, so
        // they can use m_publication without checking it.
        m_publication = FolderPublication::open(m_folder);
        QVERIFY(m_publication);
    }

    // QTemporaryDir cannot name the GBK files.
    void cleanupTestCase()
    {
        m_publication.reset();
        // FTW_PHYS hands over links themselves, so "pictures" is removed as a link and not walked
        // as a folder; FTW_DEPTH empties each folder before it is removed.
        const auto remove = [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); };
        QCOMPARE(::nftw(m_top.constData(), remove, 16, FTW_DEPTH | FTW_PHYS), 0);
    }

    // "stored" is the path in the spelling and bytes found on disk, and is empty when nothing was
    // found. "bytes" also gives the expected size of a file.
    void findAndRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<ResourceKind>("kind");
        QTest::addColumn<ResourceMatch>("match");
        QTest::addColumn<ReadProblem>("problem");
        QTest::addColumn<QByteArray>("bytes");
        const auto file = ResourceKind::File;
        const auto missing = ResourceKind::Missing;
        const auto none = ReadProblem::None;
        const auto absent = ReadProblem::Missing;
        QTest::newRow("exact") << u"\\jpg\\退出按钮-1.jpg"_qs << utf8(u"jpg/退出按钮-1.jpg"_qs) << file
                               << ResourceMatch::Exact << none << QByteArray("exact");
        QTest::newRow("case-insensitive per part") << u"\\mp3\\intro.mp3"_qs << QByteArray("MP3/Intro.MP3") << file
                                                   << ResourceMatch::IgnoringCase << none << QByteArray("upper");
        // Both kinds of slash separate parts and empty parts are dropped, so this is bmp and
        // a.bmp, which still counts as an exact match.
        QTest::newRow("slashes and empty parts") << u"//bmp\\\\a.bmp"_qs << QByteArray("bmp/a.bmp") << file
                                                 << ResourceMatch::Exact << none << QByteArray("a");
        QTest::newRow("missing") << u"\\bmp\\b.bmp"_qs << QByteArray() << missing << ResourceMatch::Missing << absent
                                 << QByteArray();
        QTest::newRow("no other extension tried")
            << u"\\bmp\\a.jpg"_qs << QByteArray() << missing << ResourceMatch::Missing << absent << QByteArray();
        QTest::newRow("missing folder") << u"\\swf\\片头动画.swf"_qs << QByteArray() << missing
                                        << ResourceMatch::Missing << absent << QByteArray();
        QTest::newRow("GBK name") << u"\\jpg\\主目录01-1.jpg"_qs << "jpg/" + gbk(u"主目录01-1.jpg"_qs) << file
                                  << ResourceMatch::GbkBytes << none << QByteArray("gbk picture");
        QTest::newRow("GBK name, other case")
            << u"\\JPG\\在线服务-1.jpg"_qs << "jpg/" + gbk(u"在线服务-1.JPG"_qs) << file << ResourceMatch::GbkBytes
            << none << QByteArray("gbk upper-case extension");
        QTest::newRow("GBK bytes that are valid UTF-8")
            << u"\\bmp\\片头图片.bmp"_qs << "bmp/" + gbk(u"片头图片.bmp"_qs) << file << ResourceMatch::GbkBytes << none
            << QByteArray("gbk bytes that are valid utf-8");
        QTest::newRow("UTF-8 name before its GBK twin") << u"\\jpg\\退出按钮-1.jpg"_qs << utf8(u"jpg/退出按钮-1.jpg"_qs)
                                                        << file << ResourceMatch::Exact << none << QByteArray("exact");
        // The stored path keeps the link's own name, while the content and size are those of its
        // target: "a", 1 byte.
        QTest::newRow("link inside") << u"\\bmp\\inside.bmp"_qs << QByteArray("bmp/inside.bmp") << file
                                     << ResourceMatch::Exact << none << QByteArray("a");
        QTest::newRow("link to a folder inside") << u"\\pictures\\A.BMP"_qs << QByteArray("pictures/a.bmp") << file
                                                 << ResourceMatch::IgnoringCase << none << QByteArray("a");
        // A refused link looks just like a name that does not exist: no stored path, no separate
        // kind or problem.
        QTest::newRow("absolute link out") << u"\\bmp\\子目录底图.bmp"_qs << QByteArray() << missing
                                           << ResourceMatch::Missing << absent << QByteArray();
        // No entry has this spelling, so the link is met only when case is ignored, and has to be
        // refused on that way too.
        QTest::newRow("absolute link out, other case") << u"\\BMP\\子目录底图.BMP"_qs << QByteArray() << missing
                                                       << ResourceMatch::Missing << absent << QByteArray();
        QTest::newRow("relative link out")
            << u"\\bmp\\up.bmp"_qs << QByteArray() << missing << ResourceMatch::Missing << absent << QByteArray();
        QTest::newRow("page text linked to a document outside")
            << u"\\cug\\01-01-2.cug"_qs << QByteArray() << missing << ResourceMatch::Missing << absent << QByteArray();
        QTest::newRow("absolute link, even one pointing inside")
            << u"\\bmp\\own.bmp"_qs << QByteArray() << missing << ResourceMatch::Missing << absent << QByteArray();
        // The file does exist at that place beside the publication, so Missing comes from refusing
        // to climb, not from an absent target.
        QTest::newRow("climbing out by name") << u"\\..\\outside\\x.jpg"_qs << QByteArray() << missing
                                              << ResourceMatch::Missing << absent << QByteArray();
        // bmp/a.bmp exists, so this row would fail if the drive were simply cut off.
        QTest::newRow("a drive") << u"c:\\bmp\\a.bmp"_qs << QByteArray() << missing << ResourceMatch::Missing << absent
                                 << QByteArray();
        // Found, with its stored path, but neither its size nor its content is given.
        QTest::newRow("FIFO") << u"\\avi\\pipe.avi"_qs << QByteArray("avi/pipe.avi") << ResourceKind::NotAFile
                              << ResourceMatch::Exact << ReadProblem::NotAFile << QByteArray();
        QTest::newRow("folder named like a file")
            << u"\\bmp\\dir.bmp"_qs << QByteArray("bmp/dir.bmp") << ResourceKind::Folder << ResourceMatch::Exact
            << ReadProblem::NotAFile << QByteArray();
        QTest::newRow("a file as a folder")
            << u"\\bmp\\a.bmp\\x"_qs << QByteArray() << missing << ResourceMatch::Missing << absent << QByteArray();
    }

    void findAndRead()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, stored);
        QFETCH(ResourceKind, kind);
        QFETCH(ResourceMatch, match);
        QFETCH(ReadProblem, problem);
        QFETCH(QByteArray, bytes);
        const Resource resource = find(name);
        QCOMPARE(resource.kind, kind);
        QCOMPARE(resource.match, match);
        QCOMPARE(resource.storedPath, stored);
        // Anything but a file has size -1, so an absent file differs from an empty one.
        QCOMPARE(resource.size, kind == ResourceKind::File ? bytes.size() : -1);
        // Starts with a value that no row expects, so the comparison passes only if read() sets
        // it.
        ReadProblem got = ReadProblem::ReadError;
        QCOMPARE(m_publication->read(resource, 1024, &got), bytes);
        QCOMPARE(got, problem);
        // The overload taking a path looks the name up itself and has to agree with find()
        // followed by read().
        QCOMPARE(m_publication->read(PublicationPath::fromResourceName(name), 1024), bytes);
        // A head may be cut short, unlike read(): "exact" gives "exa", while "a" is given whole.
        QCOMPARE(m_publication->readHead(resource, 3), bytes.left(3));
    }

    // The limit is inclusive and never cuts a file: with 5 bytes, a limit of 4 gives nothing and
    // TooLarge, a limit of 5 gives everything. The second call also sets the problem back to None.
    void readIsBounded()
    {
        const Resource resource = find(u"\\jpg\\退出按钮-1.jpg"_qs);
        ReadProblem problem = ReadProblem::None;
        QCOMPARE(m_publication->read(resource, 4, &problem), QByteArray());
        QCOMPARE(problem, ReadProblem::TooLarge);
        QCOMPARE(m_publication->read(resource, 5, &problem), QByteArray("exact"));
        QCOMPARE(problem, ReadProblem::None);
    }

    // What was found may change before it is read: the read goes by what is there then, within its limit.
    void readSeesTheFileAsItIsNow()
    {
        put("grows.txt", "12345");
        const Resource grown = find(u"grows.txt"_qs);
        QCOMPARE(grown.size, 5);
        QVERIFY(writeFile(m_folder + "/grows.txt", QByteArray(20, 'x'), "ab"));
        ReadProblem problem = ReadProblem::None;
        // The file now has 5 + 20 = 25 bytes. The limit of 10 lies between the size found and the
        // present one, so a read trusting grown.size would wrongly accept it.
        QCOMPARE(m_publication->read(grown, 10, &problem), QByteArray());
        QCOMPARE(problem, ReadProblem::TooLarge);
        QCOMPARE(m_publication->read(grown, 100, &problem).size(), 25);

        // A FIFO put in its place is refused without waiting for a writer.
        put("becomes-fifo.txt", "file");
        const Resource replaced = find(u"becomes-fifo.txt"_qs);
        // mkfifo fails on a name that exists, so the file goes first. The Resource found before
        // still says File, and read and stream have to notice the change themselves.
        QCOMPARE(::unlink(native(m_folder + "/becomes-fifo.txt").constData()), 0);
        QCOMPARE(::mkfifo(native(m_folder + "/becomes-fifo.txt").constData(), 0644), 0);
        QCOMPARE(m_publication->read(replaced, 100, &problem), QByteArray());
        QCOMPARE(problem, ReadProblem::NotAFile);
        QVERIFY(!m_publication->stream(replaced));
    }

    void streamReadsAnywhere()
    {
        const QByteArray bytes = "0123456789";
        put("MP3/music.mp3", bytes);
        const std::unique_ptr<ResourceStream> stream = m_publication->stream(find(u"\\mp3\\music.mp3"_qs));
        QVERIFY(stream);
        QCOMPARE(stream->size(), 10);
        char out[8] = {};
        // Only 3 of the 8 bytes asked for remain after offset 7. The return value says how much of
        // the buffer was filled; the rest of it means nothing.
        QCOMPARE(stream->readAt(7, out, 8), 3);
        QCOMPARE(QByteArray(out, 3), QByteArray("789"));
        // Going back works because each call names its own offset.
        QCOMPARE(stream->readAt(2, out, 4), 4);
        QCOMPARE(QByteArray(out, 4), QByteArray("2345"));
        // At or past the end the result is 0, which is not an error; a negative offset is one and
        // gives -1.
        QCOMPARE(stream->readAt(10, out, 8), 0);
        QCOMPARE(stream->readAt(99, out, 8), 0);
        QCOMPARE(stream->readAt(-1, out, 8), -1);
        QVERIFY(!m_publication->stream(find(u"\\bmp\\up.bmp"_qs)));
    }

    // The desktop gets the file by its bytes: a GBK publication folder and file name survive the URL.
    void localFileKeepsBytes()
    {
        const Resource resource = find(u"\\jpg\\主目录01-1.jpg"_qs);
        const std::optional<LocalFile> local = m_publication->localFile(resource, LocalFileUse::Document);
        QVERIFY(local);
        QCOMPARE(local->nativePath, m_folder + "/jpg/" + gbk(u"主目录01-1.jpg"_qs));
        QVERIFY(local->url.isValid());
        QVERIFY(local->url.isLocalFile());
        // In the fully encoded path each byte outside ASCII is written as %XX, such as %D6%F7 for
        // 主, so toLatin1 loses nothing and decoding gives the native bytes back.
        QCOMPARE(QByteArray::fromPercentEncoding(local->url.path(QUrl::FullyEncoded).toLatin1()), local->nativePath);
        QVERIFY(!m_publication->localFile(find(u"\\bmp\\up.bmp"_qs), LocalFileUse::Document));
    }

    // Links leading out are still listed under their names, but as Missing. The folder is asked
    // for as BMP, so listing ignores case as find() does.
    void listing()
    {
        QHash<QByteArray, ResourceKind> kinds;
        for (const Entry& entry : m_publication->list(PublicationPath::fromResourceName(u"\\BMP"_qs)))
            kinds.insert(entry.storedName, entry.kind);
        // NotAFile serves as the default because no entry checked here is expected to have it, so
        // a name left out of the list fails instead of passing as Missing.
        QCOMPARE(kinds.value("a.bmp", ResourceKind::NotAFile), ResourceKind::File);
        QCOMPARE(kinds.value("inside.bmp", ResourceKind::NotAFile), ResourceKind::File);
        QCOMPARE(kinds.value("dir.bmp", ResourceKind::NotAFile), ResourceKind::Folder);
        QCOMPARE(kinds.value("up.bmp", ResourceKind::NotAFile), ResourceKind::Missing);
        QCOMPARE(kinds.value(utf8(u"子目录底图.bmp"_qs), ResourceKind::NotAFile), ResourceKind::Missing);
        // A file and a refused link both list as empty, with no separate error.
        QVERIFY(m_publication->list(PublicationPath::fromResourceName(u"\\bmp\\a.bmp"_qs)).isEmpty());
        QVERIFY(m_publication->list(PublicationPath::fromResourceName(u"\\bmp\\up.bmp"_qs)).isEmpty());
    }

    // Where the kernel has no openat2, every link is refused: links inside stop working, none leads out.
    void withoutOpenat2_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("opens");
        QTest::newRow("plain file") << QByteArray("bmp/a.bmp") << true;
        QTest::newRow("the top itself") << QByteArray() << true;
        QTest::newRow("link inside") << QByteArray("bmp/inside.bmp") << false;
        QTest::newRow("through a linked folder") << QByteArray("pictures/a.bmp") << false;
        QTest::newRow("absolute link out") << utf8(u"bmp/子目录底图.bmp"_qs) << false;
        QTest::newRow("relative link out") << QByteArray("bmp/up.bmp") << false;
        QTest::newRow("climbing") << QByteArray("bmp/../../outside/x.jpg") << false;
        // Data functions run after initTestCase, so m_outside is already set here.
        QTest::newRow("absolute name") << m_outside << false;
    }

    void withoutOpenat2()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, opens);
        // An O_PATH descriptor cannot be read; it only marks the folder from which the path is
        // followed.
        const int root = ::open(m_folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(root >= 0);
        // O_NONBLOCK keeps the open from waiting should the path name a FIFO.
        const int opened = openBeneathWithoutLinks(root, path, O_RDONLY | O_NONBLOCK);
        QCOMPARE(opened >= 0, opens);
        if (opened >= 0)
            ::close(opened);
        ::close(root);
    }

    void opening_data()
    {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<int>("problem");
        QTest::addColumn<bool>("opened");
        QTest::newRow("GBK-named folder") << QByteArray() << int(PublicationProblem::None) << true;
        QTest::newRow("its start.sml in another case")
            << QByteArray("/START.SML") << int(PublicationProblem::None) << true;
        QTest::newRow("trailing slash") << QByteArray("/") << int(PublicationProblem::None) << true;
        // A problem and a publication can come together: the folder opens although a part of it is
        // missing, so callers have to look at both.
        QTest::newRow("folder without start.sml") << QByteArray("/bmp") << int(PublicationProblem::MissingPart) << true;
        QTest::newRow("no such folder") << QByteArray("/none") << int(PublicationProblem::NotFound) << false;
        QTest::newRow("a file") << QByteArray("/bmp/a.bmp") << int(PublicationProblem::NotAPublication) << false;
    }

    void opening()
    {
        QFETCH(QByteArray, argument);
        QFETCH(int, problem);
        QFETCH(bool, opened);
        const OpenedPublication result = openPublication(m_folder + argument);
        QCOMPARE(int(result.problem.kind), problem);
        QCOMPARE(bool(result.publication), opened);
        QCOMPARE(result.problem.text.isEmpty(), problem == PublicationProblem::None);
        // The message has to show the folder name as readable text, although the argument held it
        // as GBK bytes.
        if (problem != PublicationProblem::None)
            QVERIFY2(result.problem.text.contains(u"测试作品"_qs), qPrintable(result.problem.text));
        // Rows without a problem expect a publication, and the comparison above has already ended
        // the test if there is none, so the pointer can be used.
        if (problem == PublicationProblem::None)
            QCOMPARE(result.publication->read(PublicationPath::fromResourceName(u"\\start.sml"_qs), 100),
                     QByteArray("<作品/>"));
    }

    // "cd" into a GBK-named folder and "folio .": the folder is opened by the name as given.
    void openingTheCurrentFolder()
    {
        // With a null buffer getcwd allocates the result, hence the free() below. The folder is
        // kept because chdir changes it for the whole process, including later tests.
        char* before = ::getcwd(nullptr, 0);
        QVERIFY(before);
        QCOMPARE(::chdir(native(m_folder + "/cug").constData()), 0);
        // Seen from cug, ".." is the publication folder and "../start.sml" is the file in it, so
        // both have to open the same publication.
        const OpenedPublication here = openPublication("..");
        const OpenedPublication start = openPublication("../start.sml");
        QCOMPARE(::chdir(m_folder.constData()), 0);
        const OpenedPublication dot = openPublication(".");
        // Going back before the checks below keeps a failing one from leaving the process in
        // another folder. It also means that the reads happen where "." and ".." no longer lead to
        // the publication.
        QCOMPARE(::chdir(before), 0);
        ::free(before);
        for (const OpenedPublication* opened : {&here, &start, &dot}) {
            QVERIFY(opened->publication);
            QCOMPARE(opened->problem.kind, PublicationProblem::None);
            QCOMPARE(opened->publication->read(PublicationPath::fromResourceName(u"start.sml"_qs), 100),
                     QByteArray("<作品/>"));
        }
        // After the program's folder changed, resources still come from where it was opened.
        const std::optional<LocalFile> local = dot.publication->localFile(
            dot.publication->find(PublicationPath::fromText(u"cug/01-01-1.cug"_qs)), LocalFileUse::Document);
        QVERIFY(local);
        // The publication was opened as ".", yet the path is absolute, so it stays right for a
        // program running in another folder.
        QCOMPARE(local->nativePath, m_folder + "/cug/01-01-1.cug");
    }
};

QTEST_GUILESS_MAIN(TestFolderPublication)
#include "test_folder_publication.moc"
