/*
 * Breaks fresh copies of a sample publication in one known way after another and compares what the
 * checker reports with the exact findings expected. A breakage is a closure stored in a test's
 * data table; the test copies the sample, applies the closure to the copy, then checks the folder.
 * Some tests call checkPublication in this process, while others start the built command-line tool
 * and read its exit code and output. The agreement tests also drive the real windows and require
 * the same message codes from them as from the checker. Breakages must run before the check, and a
 * failure inside one has to be asked for afterwards, because it only leaves the closure.
 */
#include "Checker.h"
#include "ContentWindow.h"
#include "FolderCopy.h"
#include "ImageMaker.h"
#include "IntroWindow.h"
#include "LargePublication.h"
#include "MainMenuWindow.h"
#include "PageText.h"
#include "PictureButton.h"
#include "PlayerSettings.h"
#include "Report.h"
#include "StartSequence.h"
#include "SubMenuWindow.h"
#include "TestPlatform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <functional>

using Breakage = std::function<void(const QString& folder)>;
// Test data columns hold their values as Qt meta types, so addColumn and QFETCH can carry a
// Breakage only once it is declared here.
Q_DECLARE_METATYPE(Breakage)

namespace {

// The path is compiled in through a macro. Tests that only read use this folder directly; tests
// that change something work on copyOfSample() instead, so the sample stays the same for every
// row.
const QString Sample = QStringLiteral(FOLIO_SAMPLE_DIR);

// Replaces text in the sample's start.sml, keeping every line where it was.
Breakage edit(const QString& from, const QString& to)
{
    // The strings are captured by value because the closure runs long after edit() has returned,
    // when the data row is executed. Every occurrence of the text is replaced. If the sample no
    // longer contains it, the row fails here instead of quietly checking an unbroken copy.
    return [from, to](const QString& folder) {
        QString text = readStartSml(folder);
        QVERIFY2(text.contains(from), qPrintable(from));
        text.replace(from, to);
        writeStartSml(folder, text);
    };
}

Breakage removeFile(const QString& relative)
{
    // QVERIFY returns from the closure alone, so a file that is not there marks the test as failed
    // but does not stop the function that called the closure.
    return [relative](const QString& folder) { QVERIFY(QFile::remove(folder + u'/' + relative)); };
}

Breakage renameFile(const QString& from, const QString& to)
{
    return [from, to](const QString& folder) { QVERIFY(QFile::rename(folder + u'/' + from, folder + u'/' + to)); };
}

// Runs an authors' tool in folder; the test fails if it does not succeed.
void run(const QString& folder, const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    // The exit code is read only once the program has finished within 60 seconds; a program that
    // cannot be started also ends up here, as waitForFinished then returns false. The tool's own
    // error output becomes the failure message.
    QVERIFY2(process.waitForFinished(60000) && process.exitCode() == 0,
             qPrintable(program + u": " + QString::fromLocal8Bit(process.readAllStandardError())));
}

// A page text written as GBK and packed by 7-Zip or zip, as authors make them.
Breakage packPage(const QString& relative, const QString& program, const QStringList& options,
                  const QString& page = QStringLiteral("静夜思\r\n床前明月光，疑是地上霜。\r\n").repeated(40))
{
    return [relative, program, options, page](const QString& folder) {
        QFile text(folder + u"/page.txt");
        QVERIFY(text.open(QIODevice::WriteOnly));
        // GB18030 is a superset of GBK, so text made of GBK characters comes out as the same
        // bytes.
        QStringEncoder gbk("GB18030");
        text.write(gbk.encode(page));
        text.close();
        // Both zip and 7z add to an archive that already exists, so the old page has to go first
        // or its text would remain beside the new one.
        QFile::remove(folder + u'/' + relative);
        // Because the tool runs inside the folder, the text is stored under the bare name
        // page.txt. The options come first, then the archive, then the file to pack, which is the
        // order both programs accept.
        run(folder, program, options + QStringList{relative, u"page.txt"_qs});
        // The plain text is removed again so that the copy differs from the sample in the packed
        // page alone.
        QFile::remove(folder + u"/page.txt");
    };
}

// The lines of the text report between its heading and its summary.
QStringList reportLines(const CheckResult& result)
{
    // Skipping empty parts drops the piece after the final line break, so the first line is the
    // heading and the last the summary. Four lines give mid(1, 2), the two in the middle; a report
    // of only heading and summary gives mid(1, 0), an empty list.
    QStringList lines = textReport(result).split(u'\n', Qt::SkipEmptyParts);
    return lines.mid(1, lines.size() - 2);
}

// Collects the codes of one road in the order the checker lists them. Findings without a code,
// such as a missing file, are left out, since the windows' message codes are what this is compared
// with. A road name that does not occur gives an empty list.
QStringList codesOf(const CheckResult& result, const QString& road)
{
    QStringList codes;
    for (const Road& each : result.roads) {
        if (each.name != road)
            continue;
        for (const Finding& finding : each.findings)
            if (!finding.code.isEmpty())
                codes.append(finding.code);
    }
    return codes;
}

// Checks with default player settings. When the folder is refused, the reason goes to the test log
// and an empty result comes back, so callers need not handle the optional; a test about refusal
// calls checkPublication itself.
CheckResult check(const QString& folder)
{
    QString problem;
    const std::optional<CheckResult> result = checkPublication(folder, PlayerSettings(), problem);
    if (!result)
        qWarning("cannot check: %s", qPrintable(problem));
    return result.value_or(CheckResult());
}

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun runChecker(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(FOLIO_CHECK_TOOL), arguments);
    process.waitForFinished(120000);
    // A crash is turned into -1, which differs from 0, 1 and 2, the exit codes the tests expect,
    // so it cannot pass for a regular outcome.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// Passes null through, so a window that never appeared is caught by the caller's QVERIFY and
// activated() is not called for it.
template <typename Window> Window* settled(Window* window)
{
    return window ? activated(window) : nullptr;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with the same name plus _data first fills
// the table whose rows the test is then run with.
class TestCheck : public QObject {
    Q_OBJECT

    // A fresh copy of the sample publication for each test that breaks it.
    std::unique_ptr<QTemporaryDir> m_copy;

    // Returns the path of the new copy, or an empty string when copying fails. The member owns the
    // folder, so the path stays valid until the next call or the end of the test object.
    QString copyOfSample()
    {
        // Assigning the new folder destroys the previous one and deletes its files, so a path kept
        // from an earlier call no longer exists after this.
        m_copy = std::make_unique<QTemporaryDir>();
        if (!copyFolder(Sample, m_copy->path()))
            return {};
        return m_copy->path();
    }

private Q_SLOTS:
    void sampleChecksClean()
    {
        const CheckResult result = check(Sample);
        QCOMPARE(reportLines(result), QStringList());
        QCOMPARE(result.errors() + result.warnings(), 0);
        // The sum below is 4 + 4 + 68 + 1 = 77: four roads up to the main menu, four sub-menus, 17
        // pages with four columns each, and the outro. The command-line and JSON tests expect the
        // same 77.
        QStringList roads;
        for (const Road& road : result.roads)
            roads.append(road.name);
        // Every road: four main entries with 3, 5, 2 and 7 pages of four columns each.
        QCOMPARE(roads.size(), 4 + 4 + 17 * 4 + 1);
        for (const QString& road : {u"start.sml"_qs, u"start"_qs, u"intro"_qs, u"main menu"_qs, u"sub-menu 04"_qs,
                                    u"page 02-05"_qs, u"page 04-07 column 4"_qs, u"outro"_qs})
            QVERIFY2(roads.contains(road), qPrintable(road));
        // Main entry 3 has two pages, so a third one would mean that the checker walks past the
        // page counts in start.sml.
        QVERIFY(!roads.contains(u"page 03-03"_qs));
        // No findings would prove little if hardly any files had been looked at, so a lower bound
        // on the files is required as well.
        QVERIFY(result.distinctFiles > 200);
    }

    // Each row pairs one breakage with the complete body of the report: the road's name, then its
    // indented findings. The comparison is exact, so an additional finding or a changed position
    // fails the row just as a missing one does.
    void brokenCopies_data()
    {
        QTest::addColumn<Breakage>("breakage");
        QTest::addColumn<QStringList>("expected");

        // Replacing text with this null string deletes it. The line breaks around it stay, which
        // keeps the line numbers in the expected findings valid.
        const QString gone;
        QTest::newRow("start: no entry count")
            << edit(u"<主目录数量>4</主目录数量>"_qs, gone)
            << QStringList{u"start"_qs,
                           u"  error    A018  @1/@2/主目录/主目录数量: element missing; nearest is <主目录> "
                           "@1/@2/主目录 (start.sml line 12, column 9)"_qs};
        // Only the attribute is removed here; the element survives, so the finding carries the
        // element's own position and not its parent's.
        QTest::newRow("start: an entry without its left")
            << edit(u"<主目录2 左=\"250\" "_qs, u"<主目录2 "_qs)
            << QStringList{u"start"_qs, u"  error    A023  @1/@2/主目录/主目录2 左: attribute 左 missing "
                                        "(start.sml line 20, column 13)"_qs};
        // One missing element shows up on two roads under different codes, A004+ at the start and
        // A004++ in the intro, and both have to be listed.
        QTest::newRow("intro: no window type")
            << edit(u"<片头窗口类型>0</片头窗口类型>"_qs, gone)
            << QStringList{u"start"_qs,
                           u"  error    A004+  @1/@2/片头/片头窗口类型: element missing; nearest is <片头> @1/@2/片头 "
                           "(start.sml line 5, column 9)"_qs,
                           u"intro"_qs,
                           u"  error    A004++  @1/@2/片头/片头窗口类型: element missing; nearest is <片头> @1/@2/片头 "
                           "(start.sml line 5, column 9)"_qs};
        // The count is stored per main entry as an attribute, so losing the one for entry 02
        // affects the road of sub-menu 02 and leaves the other three without findings.
        QTest::newRow("sub-menu: no count for main entry 02")
            << edit(u" 主目录02=\"5\""_qs, gone)
            << QStringList{u"sub-menu 02"_qs, u"  error    E045  @1/@2/子目录/子目录数量 主目录02: attribute 主目录02 "
                                              "missing (start.sml line 43, column 13)"_qs};
        // All pages share this node. The sample has 3 + 5 + 2 + 7 = 17 of them, so the finding is
        // printed once on the first page and the remaining 16 are only counted.
        QTest::newRow("page: no progress node")
            << edit(u"<播放进度>1</播放进度>"_qs, gone)
            << QStringList{u"page 01-01"_qs, u"  error    E089  @1/@2/内容页/播放进度: element missing; nearest is "
                                             "<内容页> @1/@2/内容页 (start.sml line 45, column 9) [also on 16 more "
                                             "roads]"_qs};
        QTest::newRow("outro: no kind")
            << edit(u"<片尾类型>1</片尾类型>"_qs, gone)
            << QStringList{u"outro"_qs, u"  error    A002  @1/@2/片尾/片尾类型: element missing; nearest is <片尾> "
                                        "@1/@2/片尾 (start.sml line 66, column 9)"_qs};
        QTest::newRow("missing picture") << removeFile(u"jpg/03-02-1.jpg"_qs)
                                         << QStringList{u"sub-menu 03"_qs, u"  error    jpg/03-02-1.jpg: missing"_qs};
        // File names follow the roads: 02-04-3 is column 3 of page 4 under main entry 2. Files of
        // column 1 are listed under the page itself, without a column suffix, as the rows for
        // 01-02-1 show.
        QTest::newRow("missing page") << removeFile(u"cug/02-04-3.cug"_qs)
                                      << QStringList{u"page 02-04 column 3"_qs,
                                                     u"  error    cug/02-04-3.cug: missing"_qs};
        QTest::newRow("missing intro music") << removeFile(u"mp3/片头音乐.mp3"_qs)
                                             << QStringList{u"intro"_qs, u"  error    mp3/片头音乐.mp3: missing"_qs};
        QTest::newRow("missing run page")
            << removeFile(u"avi/01-03-2.html"_qs)
            << QStringList{u"page 01-03 column 2"_qs, u"  error    avi/01-03-2.html: missing"_qs};
        QTest::newRow("page with the wrong password")
            << packPage(u"cug/01-02-1.cug"_qs, u"7z"_qs, {u"a"_qs, u"-tzip"_qs, u"-mem=AES256"_qs, u"-pnot-it"_qs})
            << QStringList{u"page 01-02"_qs, u"  error    cug/01-02-1.cug: page text does not open: wrong password"_qs};
        // The password is the one the ZipCrypto row further down reads with, so the finding must
        // name the compression method and not blame the password.
        QTest::newRow("page compressed with LZMA")
            << packPage(u"cug/01-02-1.cug"_qs, u"7z"_qs,
                        {u"a"_qs, u"-tzip"_qs, u"-mem=AES256"_qs, u"-mm=LZMA"_qs, u"-pkpdwmv80694153"_qs})
            << QStringList{u"page 01-02"_qs,
                           u"  error    cug/01-02-1.cug: page text does not open: it is compressed with LZMA, which "
                           "the player does not read; pack it again with Deflate (7-Zip's default, -mm=Deflate)"_qs};
        // Blanks and line breaks alone count as no text. The archive itself opens, so this is a
        // warning and not an error.
        QTest::newRow("page with no text")
            << packPage(u"cug/01-02-2.cug"_qs, u"zip"_qs, {u"-q"_qs, u"-P"_qs, u"kpdwmv80694153"_qs}, u" \r\n\r\n"_qs)
            << QStringList{u"page 01-02 column 2"_qs,
                           u"  warning  cug/01-02-2.cug: the page text is empty: the column shows nothing"_qs};
        QTest::newRow("font size in full-width digits")
            << edit(u"<正文 字号=\"12\""_qs, u"<正文 字号=\"１２\""_qs)
            << QStringList{u"start"_qs,
                           u"  warning  @1/@2/内容页/正文 字号: \"１２\" reads as 0, not 12: write 12 in ASCII digits "
                           "(start.sml line 46, column 13)"_qs};
        QTest::newRow("place with a unit")
            << edit(u"<播放按钮 左=\"524\""_qs, u"<播放按钮 左=\"524px\""_qs)
            << QStringList{
                   u"page 01-01"_qs,
                   u"  warning  @1/@2/内容页/播放按钮 左: \"524px\" reads as 524: the unit px is ignored; write "
                   "the number alone (start.sml line 54, column 13) [also on 16 more roads]"_qs};
        // The element closes itself, so renaming its start tag leaves well-formed XML. With the
        // real name gone, the button falls back to 40 × 40 while its pictures are 36 × 36. Those
        // three mismatches are consequences, so they are expected beneath the misspelling as
        // "follows" and not as findings of their own.
        QTest::newRow("misspelt element")
            << edit(u"<播放按钮 左=\"524\""_qs, u"<播放按扭 左=\"524\""_qs)
            << QStringList{
                   u"page 01-01"_qs,
                   u"  error    E058  @1/@2/内容页/播放按扭: <播放按扭> is no element the player knows; did you "
                   "mean 播放按钮? (start.sml line 54, column 13)"_qs,
                   u"           follows: jpg/播放按钮1.jpg: picture is 36 × 36 but 播放按钮 is 40 × 40: it is drawn "
                   "stretched"_qs,
                   u"           follows: jpg/播放按钮3.jpg: picture is 36 × 36 but 播放按钮 is 40 × 40: it is drawn "
                   "stretched"_qs,
                   u"           follows: jpg/播放按钮2.jpg: picture is 36 × 36 but 播放按钮 is 40 × 40: it is drawn "
                   "stretched"_qs};
        // This is the control for the other repacked pages: the same helper with the matching
        // password must give no findings, which shows that repacking by itself is not what those
        // rows report.
        QTest::newRow("ZipCrypto page with the right password reads")
            << packPage(u"cug/01-02-2.cug"_qs, u"zip"_qs, {u"-q"_qs, u"-P"_qs, u"kpdwmv80694153"_qs}) << QStringList();
        QTest::newRow("damaged page") << Breakage([](const QString& folder) {
            QFile file(folder + u"/cug/01-01-4.cug");
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            // XOR with a value other than zero changes each of these 40 bytes, while the file
            // keeps its length. The page must be at least 120 bytes long for the range to exist.
            for (qsizetype i = 80; i < 120; ++i)
                bytes[i] = char(bytes[i] ^ 0x5A);
            // Reading left the position at the end of the file; without going back, the write
            // would append the bytes instead of replacing them.
            file.seek(0);
            file.write(bytes);
        })
                                      << QStringList{u"page 01-01 column 4"_qs,
                                                     u"  error    cug/01-01-4.cug: page text does not open: " +
                                                         pageFileStatusText(PageFileStatus::Damaged)};
        // The file is present and of a plausible size, but a run of the letter x contains no MP3
        // frame header, which begins with a byte of all ones. The finding must therefore come from
        // decoding and not from a missing or empty file.
        QTest::newRow("MP3 that does not decode")
            << Breakage([](const QString& folder) {
                   QFile file(folder + u"/mp3/02-02-2.mp3");
                   QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                   file.write(QByteArray(40000, 'x'));
               })
            << QStringList{u"page 02-02 column 2"_qs,
                           u"  error    mp3/02-02-2.mp3: does not decode as MP3: the music stays silent"_qs};
        // ImageMagick overwrites the picture with a valid one of 50 × 20, so it decodes and only
        // its size is wrong. All four sub-menus use it, hence one listing and three more roads.
        QTest::newRow("picture of the wrong size")
            << Breakage([](const QString& folder) {
                   run(folder, u"convert"_qs,
                       {u"-size"_qs, u"50x20"_qs, u"xc:#3060a0"_qs, u"jpg/子目录退出按钮-1.jpg"_qs});
               })
            << QStringList{u"sub-menu 01"_qs, u"  warning  jpg/子目录退出按钮-1.jpg: picture is 50 × 20 but "
                                              u"子目录退出按钮 "
                                              "is 84 × 39: it is drawn stretched [also on 3 more roads]"_qs};
        QTest::newRow("picture that does not decode") << Breakage([](const QString& folder) {
            QFile file(folder + u"/jpg/在线服务-2.jpg");
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("not a picture at all");
        }) << QStringList{u"main menu"_qs, u"  error    jpg/在线服务-2.jpg: does not decode as a picture"_qs};
        // The row needs a file system that tells upper from lower case; on any other the renamed
        // file would match exactly and nothing would be reported.
        QTest::newRow("name that matches only by case")
            << renameFile(u"bmp/子目录底图.bmp"_qs, u"bmp/子目录底图.BMP"_qs)
            << QStringList{u"sub-menu 01"_qs,
                           u"  warning  bmp/子目录底图.bmp: found only by ignoring case (on disk bmp/子目录底图.BMP); "
                           "systems that match names exactly will not find it [also on 3 more roads]"_qs};
        QTest::newRow("name that matches only as GBK bytes")
            << Breakage([](const QString& folder) {
                   QStringEncoder gbk("GB18030");
                   const QByteArray from = QFile::encodeName(folder + u"/jpg/在线服务-1.jpg");
                   // The folder keeps its normal encoding and only the last part of the path is
                   // written in GBK bytes. Such a name is not valid UTF-8.
                   const QByteArray to =
                       QFile::encodeName(folder + u"/jpg/") + QByteArray(gbk.encode(u"在线服务-1.jpg"_qs));
                   // QFile::rename takes a QString and encodes it itself, so the raw bytes can
                   // only be handed over through the C function.
                   QCOMPARE(::rename(from.constData(), to.constData()), 0);
               })
            << QStringList{u"main menu"_qs, u"  warning  jpg/在线服务-1.jpg: found only through its name in GBK bytes; "
                                            "rename it to UTF-8 (convmv -f gbk -t utf8)"_qs};
        QTest::newRow("undeclared encoding")
            << edit(u"<?xml version=\"1.0\" encoding=\"GBK\"?>"_qs, gone)
            << QStringList{u"start.sml"_qs, u"  warning  start.sml: no encoding declared; read as GBK because it is "
                                            "not UTF-8. Begin it with <?xml version=\"1.0\" encoding=\"GBK\"?> "
                                            "(start.sml line 1)"_qs};
        // This works on bytes because the damage cannot be expressed as text: 0xFF never begins a
        // character in GB18030. The two bytes go right after a known phrase, which fixes the line
        // on which they are reported.
        QTest::newRow("bytes not valid in the declared encoding")
            << Breakage([](const QString& folder) {
                   QFile file(folder + u"/start.sml");
                   QVERIFY(file.open(QIODevice::ReadOnly));
                   QByteArray bytes = file.readAll();
                   file.close();
                   QStringEncoder gbk("GB18030");
                   const QByteArray mark = QByteArray(gbk.encode(u"诗词雅韵：中华"_qs));
                   QVERIFY(bytes.contains(mark));
                   bytes.replace(mark, QByteArray(mark + "\xFF\xFF"));
                   // The file was closed after reading because a QFile that is still open cannot
                   // be opened again in another mode.
                   QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                   file.write(bytes);
               })
            << QStringList{u"start.sml"_qs,
                           u"  error    start.sml: bytes that are not valid GB18030 (first on line 3); "
                           "they read as � (start.sml line 3)"_qs};
        QTest::newRow("start.sml cut short")
            << Breakage([](const QString& folder) {
                   QFile file(folder + u"/start.sml");
                   QVERIFY(file.resize(1500));
               })
            << QStringList{u"start"_qs,
                           u"  error    start.sml: the player shows \"导入SML树失败\" and ends: Premature end "
                           "of document. (start.sml line 27, column 41)"_qs};
        QTest::newRow("missing animation") << edit(u"<片头类型>1</片头类型>"_qs, u"<片头类型>2</片头类型>"_qs)
                                           << QStringList{u"intro"_qs, u"  error    swf/片头动画.swf: missing"_qs};
        QTest::newRow("entries and columns without text")
            << Breakage([](const QString& folder) {
                   QString sml = readStartSml(folder);
                   // Group 1 is the start tag without its closing bracket and group 2 the
                   // element's name, which \2 demands again in the end tag. For example, <栏目1
                   // 左="5">原文</栏目1> becomes <栏目1 左="5"/>: the words go, the attributes and the
                   // line stay. Names without digits, such as 主目录数量, do not match.
                   sml.replace(QRegularExpression(u"(<(主目录\\d+|栏目\\d+) [^>]*)>[^<]*</\\2>"_qs), u"\\1/>"_qs);
                   writeStartSml(folder, sml);
               })
            << QStringList{u"main menu"_qs,
                           u"  warning  @1/@2/主目录/主目录1: no text in 主目录1, 主目录2, 主目录3, 主目录4: a screen "
                           "reader says only \"目录 n\"; give each the words its picture shows, e.g. <主目录1 "
                           "...>第一章</主目录1> (start.sml line 19, column 13)"_qs,
                           u"page 01-01"_qs,
                           u"  warning  @1/@2/内容页/栏目1: no text in 栏目1, 栏目2, 栏目3, 栏目4: a screen reader "
                           "says only \"栏目 n\"; give each the words its picture shows, e.g. <栏目1 ...>原文</栏目1> "
                           "(start.sml line 50, column 13)"_qs};
        QTest::newRow("pop-up address that is not a web address")
            << Breakage([](const QString& folder) {
                   edit(u"<弹出网址使用>0</弹出网址使用>"_qs, u"<弹出网址使用>1</弹出网址使用>"_qs)(folder);
                   edit(u"https://www.example.com/shiciyayun/</弹出网址>"_qs,
                        u"ftp://www.example.com</弹出网址>"_qs)(folder);
               })
            << QStringList{u"outro"_qs,
                           u"  warning  @1/@2/片尾/弹出网址: address \"ftp://www.example.com\" is not an http or "
                           "https address: nothing opens (start.sml line 68, column 13)"_qs};
    }

    void brokenCopies()
    {
        QFETCH(Breakage, breakage);
        QFETCH(QStringList, expected);
        const QString folder = copyOfSample();
        QVERIFY(!folder.isEmpty());
        // A failed check inside the breakage returns only from its closure. The question after
        // this call ends the test there; otherwise the comparison would run on a half-broken copy
        // and add a second, misleading failure.
        breakage(folder);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(reportLines(check(folder)), expected);
    }

    // The codes the checker lists for a road are those the real screens show along it on the scripted platform.
    void agreement_data()
    {
        QTest::addColumn<Breakage>("breakage");
        // The edits are spread so that each screen on the walk in agreement() has something to
        // complain about: a menu entry, the sub-menu's exit, a button and a text colour on the
        // page, and the kind of the outro.
        QTest::newRow("nodes missing on every screen") << Breakage([](const QString& folder) {
            edit(u"<主目录3 左=\"250\" 顶=\"252\" 宽=\"300\" 高=\"34\">第三章　古文小品</主目录3>"_qs,
                 QString())(folder);
            edit(u"<子目录退出 左=\"702\" "_qs, u"<子目录退出 "_qs)(folder);
            edit(u"<播放按钮 左=\"524\" 顶=\"536\" 宽=\"36\" 高=\"36\"/>"_qs, QString())(folder);
            edit(u"<片尾类型>1</片尾类型>"_qs, QString())(folder);
            edit(u"<正文 字号=\"12\" 文本颜色=\"1E252B\" "_qs, u"<正文 字号=\"12\" "_qs)(folder);
        });
        QTest::newRow("content page not the fourth section") << Breakage([](const QString& folder) {
            QString text = readStartSml(folder);
            const qsizetype from = text.indexOf(u"<内容页>");
            // The end index includes the closing tag, so the section is moved as a whole and the
            // document stays well formed.
            const qsizetype to = text.indexOf(u"</内容页>") + int(u"</内容页>"_qs.size());
            const QString section = text.mid(from, to - from);
            text.remove(from, to - from);
            // The insertion point is searched for after the removal; an index taken earlier would
            // be too large by the length of the section.
            text.insert(text.indexOf(u"</设置>"), section);
            writeStartSml(folder, text);
        });
        QTest::newRow("content page section nearly empty") << Breakage([](const QString& folder) {
            QString text = readStartSml(folder);
            const qsizetype from = text.indexOf(u"<栏目1 ");
            // Here the end index is the start of the closing tag, so everything from the first
            // column onwards goes while the section itself remains properly closed.
            const qsizetype to = text.indexOf(u"</内容页>");
            text.remove(from, to - from);
            writeStartSml(folder, text);
        });
    }

    // Walks one path through the real windows, from the main menu to sub-menu 02, page 02-01, its
    // third column and the outro. After each step the newly shown codes are compared with those
    // the checker lists for that road.
    void agreement()
    {
        QFETCH(Breakage, breakage);
        const QString folder = copyOfSample();
        breakage(folder);
        // The intro would hold the start sequence for its close time; the checker closes it at once.
        edit(u"<片头类型>1</片头类型>"_qs, u"<片头类型>0</片头类型>"_qs)(folder);
        if (QTest::currentTestFailed())
            return;
        const CheckResult result = check(folder);

        TestPlatform screens(folder);
        QStringList seen;
        // Returns the codes added since the previous call and remembers the new total: with two
        // seen and five now present, it gives the last three. It has to be called once after each
        // step, or the codes of one screen would be counted towards the next road.
        const auto codesSince = [&] {
            const QStringList all = screens.messages.codes();
            const QStringList fresh = all.mid(seen.size());
            seen = all;
            return fresh;
        };
        MainMenuWindow* mainMenu = settled(loadStartWindow(screens.context));
        QVERIFY(mainMenu);
        QCOMPARE(codesSince(), codesOf(result, u"start"_qs));

        // Entries are numbered from 1, so this click leads to sub-menu 02 and the next one,
        // entry(1), to page 02-01.
        mainMenu->entry(2)->click();
        SubMenuWindow* subMenu = settled(liveWindow<SubMenuWindow>());
        QVERIFY(subMenu);
        QCOMPARE(codesSince(), codesOf(result, u"sub-menu 02"_qs));

        subMenu->entry(1)->click();
        ContentWindow* page = settled(liveWindow<ContentWindow>());
        QVERIFY(page);
        QCOMPARE(codesSince(), codesOf(result, u"page 02-01"_qs));

        // One row removes the columns altogether, so the button may be missing or hidden. The step
        // is then left out, since a user could not take it either.
        if (auto* column = page->findChild<PictureButton*>(u"栏目3"_qs); column && column->isVisible()) {
            column->click();
            QCOMPARE(codesSince(), codesOf(result, u"page 02-01 column 3"_qs));
        }

        page->findChild<PictureButton*>(u"内容页退出按钮"_qs)->click();
        // The window does not have to be gone as soon as the click returns, so this keeps the
        // event loop running until it is, before the outro's codes are read.
        QTRY_VERIFY(liveWindow<ContentWindow>() == nullptr);
        QCOMPARE(codesSince(), codesOf(result, u"outro"_qs));
        // Two empty lists also agree. Requiring codes on at least one of these roads makes sure
        // that the breakage was noticed at all.
        QVERIFY(!codesOf(result, u"start"_qs).isEmpty() || !codesOf(result, u"page 02-01"_qs).isEmpty());
    }

    // The walk in agreement() switches the intro to type 0, so the intro's codes are compared here
    // with a window that is created directly.
    void introAgreement()
    {
        const QString folder = copyOfSample();
        edit(u"<片头关闭时间>3</片头关闭时间>"_qs, QString())(folder);
        edit(u"<片头窗口类型>0</片头窗口类型>"_qs, QString())(folder);
        if (QTest::currentTestFailed())
            return;
        const CheckResult result = check(folder);

        TestPlatform screens(folder);
        // No start sequence runs in this test, so the document has to be loaded by hand before the
        // window reads its settings in setUp().
        QVERIFY(screens.state.document.load(folder + u"/start.sml"));
        auto* intro = new IntroWindow(screens.context, nullptr);
        intro->setUp();
        intro->show();
        QVERIFY(activated(intro));
        // The literal codes are checked first, so the next comparison cannot pass merely because
        // both sides are empty. A003 comes from the missing close time and A004++ from the missing
        // window type.
        QCOMPARE(screens.messages.codes(), (QStringList{u"A003"_qs, u"A004++"_qs}));
        QCOMPARE(codesOf(result, u"intro"_qs), screens.messages.codes());
    }

    void commandLine_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("options");
        // The rows fix the meaning of the exit codes: 0 when there are no findings, 1 when there
        // are some, and 2 when the arguments or the folder do not allow a check.
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("saying");
        QTest::newRow("the sample is clean") << Sample << QStringList() << 0 << u"summary: no findings on 77 roads"_qs;
        QTest::newRow("its start.sml, as the player takes it")
            << Sample + u"/start.sml" << QStringList() << 0 << u"summary: no findings on 77 roads"_qs;
        QTest::newRow("the wrong password opens no page") << Sample << QStringList{u"--password"_qs, u"secret"_qs} << 1
                                                          << u"page text does not open: wrong password"_qs;
        QTest::newRow("no such folder") << u"/nonexistent/publication"_qs << QStringList() << 2 << u"no such folder"_qs;
        // The system's temporary folder serves as a folder that exists but is no publication, so
        // the row depends on no start.sml lying directly in it.
        QTest::newRow("a folder without start.sml")
            << QStandardPaths::writableLocation(QStandardPaths::TempLocation) << QStringList() << 2
            << u"no start.sml, so this is not a publication folder"_qs;
        QTest::newRow("both password and ini")
            << Sample << QStringList{u"--password"_qs, u"a"_qs, u"--ini"_qs, u"b"_qs} << 2 << u"not both"_qs;
        // Qt's own options are the checker's unknown ones: it never shows a window, whatever it is given.
        QTest::newRow("a platform option")
            << Sample << QStringList{u"-platform"_qs, u"xcb"_qs} << 2 << u"Unknown option"_qs;
    }

    void commandLine()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QString, saying);
        const ToolRun run = runChecker(options + QStringList{folder});
        QCOMPARE(run.exitCode, exitCode);
        // Findings and refusals need not come out on the same stream, so the expected words are
        // looked for in both together.
        const QString said = run.out + run.err;
        QVERIFY2(said.contains(saying), qPrintable(said));
    }

    // A disc image or archive of a broken copy lists what its folder lists; only the first line, naming what
    // was checked, differs.
    void imageListsTheFoldersFindings_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments"); // run in the folder; IMAGE stands for the image's path
        // The input character set is given because the names on disk are Chinese in UTF-8, and the
        // Joliet names have to be converted from it.
        QTest::newRow("ISO 9660 with Joliet and Rock Ridge")
            << u"sample.iso"_qs << u"genisoimage"_qs
            << QStringList{u"-J"_qs,     u"-R"_qs, u"-input-charset"_qs, u"utf-8"_qs,
                           u"-quiet"_qs, u"-o"_qs, u"IMAGE"_qs,          u"."_qs};
        QTest::newRow("zip") << u"sample.zip"_qs << u"zip"_qs << QStringList{u"-qry"_qs, u"IMAGE"_qs, u"."_qs};
    }

    void imageListsTheFoldersFindings()
    {
        QFETCH(QString, image);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        const QString folder = copyOfSample();
        // The breakages cover different ways of reaching files: one that is absent, one that
        // matches only when case is ignored, a misspelt element with its consequences, and music
        // that exists but does not decode.
        removeFile(u"cug/04-07-4.cug"_qs)(folder);
        renameFile(u"jpg/在线服务-1.jpg"_qs, u"jpg/在线服务-1.JPG"_qs)(folder);
        edit(u"<播放按钮 左=\"524\""_qs, u"<播放按扭 左=\"524\""_qs)(folder);
        QFile music(folder + u"/mp3/02-02-2.mp3");
        QVERIFY(music.open(QIODevice::WriteOnly | QIODevice::Truncate) && music.write("not music") > 0);
        // Written data may still sit in the file's buffer; closing it puts the bytes on disk
        // before the image is made from the folder.
        music.close();
        // The image gets a folder of its own, as an archive written into the folder being packed
        // could end up containing itself.
        QTemporaryDir images;
        const QString imagePath = images.filePath(image);
        arguments.replaceInStrings(u"IMAGE"_qs, imagePath);
        const QString made = ImageMaker::runIn(folder, program, arguments);
        QVERIFY2(made.isEmpty(), qPrintable(made));

        const ToolRun fromFolder = runChecker({folder});
        const ToolRun fromImage = runChecker({imagePath});
        // The literal 1 comes first because comparing the two runs alone would also succeed if
        // both had been refused with 2.
        QCOMPARE(fromFolder.exitCode, 1);
        QCOMPARE(fromImage.exitCode, fromFolder.exitCode);
        QStringList folderLines = fromFolder.out.split(u'\n');
        QStringList imageLines = fromImage.out.split(u'\n');
        // Taking the first line off both lists removes the one line that must differ, after
        // checking that it names what was checked. The rest can then be compared line by line.
        QCOMPARE(folderLines.takeFirst(), u"folio-check "_qs + folder);
        QCOMPARE(imageLines.takeFirst(), u"folio-check "_qs + imagePath);
        QCOMPARE(imageLines, folderLines);
        QCOMPARE(fromImage.err, fromFolder.err);
    }

    // An image that is not one publication is refused, naming the image and why.
    void imageIsNotOnePublication_data()
    {
        QTest::addColumn<QStringList>("files"); // in the image
        QTest::addColumn<QString>("saying");
        QTest::newRow("no start.sml") << QStringList{u"jpg/a-1.jpg"_qs} << u"it has no start.sml"_qs;
        QTest::newRow("two publications")
            << QStringList{u"one/start.sml"_qs, u"two/start.sml"_qs} << u"holds several publications, in one, two"_qs;
    }

    void imageIsNotOnePublication()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, saying);
        QTemporaryDir dir;
        for (const QString& name : std::as_const(files)) {
            // The section call cuts off the last part of the name, so "one/start.sml" gives "one"
            // and the folder source/one is created before the file is written.
            QVERIFY(QDir(dir.path()).mkpath(u"source/"_qs + name.section(u'/', 0, -2)));
            QFile file(dir.filePath(u"source/"_qs + name));
            // Each file gets the text of the sample's start.sml, even the one named as a picture,
            // so the name and place of a file decide the outcome and not its content. The file
            // closes at the end of each round, before the image is made.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(readStartSml(Sample).toUtf8()) > 0);
        }
        const QString image = dir.filePath(u"deflated.zip"_qs);
        const QString made = ImageMaker::makeImage(dir.filePath(u"source"_qs), image);
        QVERIFY2(made.isEmpty(), qPrintable(made));
        const ToolRun run = runChecker({image});
        QCOMPARE(run.exitCode, 2);
        // A refusal belongs on the error stream alone, so that a reader of the output does not
        // mistake it for a report.
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(image) && run.err.contains(saying), qPrintable(run.err));
    }

    void jsonListsEveryRoad()
    {
        const QString folder = copyOfSample();
        removeFile(u"cug/04-07-4.cug"_qs)(folder);
        const ToolRun run = runChecker({u"--json"_qs, folder});
        QCOMPARE(run.exitCode, 1);
        const QJsonObject root = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(root.value(u"summary"_qs).toObject().value(u"errors"_qs).toInt(), 1);
        const QJsonArray roads = root.value(u"roads"_qs).toArray();
        QCOMPARE(roads.size(), 77);
        // The outro is the last of the 77 roads, so the last column of the last page is the one
        // before it, at index 75.
        const QJsonObject last = roads.at(roads.size() - 2).toObject();
        QCOMPARE(last.value(u"road"_qs).toString(), u"page 04-07 column 4"_qs);
        const QJsonObject finding = last.value(u"findings"_qs).toArray().first().toObject();
        QCOMPARE(finding.value(u"kind"_qs).toString(), u"missing-file"_qs);
        QCOMPARE(finding.value(u"file"_qs).toString(), u"cug/04-07-4.cug"_qs);
    }

    // The text and JSON summaries count alike: each problem once, what follows from a misspelling with it.
    void summariesAgree_data()
    {
        QTest::addColumn<Breakage>("breakage");
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("warnings");
        // The node is missing on all 17 pages but is one problem in start.sml, so the count is 1
        // and not 17.
        QTest::newRow("a node missing on every page") << edit(u"<播放进度>1</播放进度>"_qs, QString()) << 1 << 0;
        // The misspelling brings three findings about stretched pictures with it. They are not
        // counted, so the misspelling and the missing page make 2 errors and 0 warnings.
        QTest::newRow("a misspelt element and a page missing") << Breakage([](const QString& folder) {
            edit(u"<播放按钮 左=\"524\""_qs, u"<播放按扭 左=\"524\""_qs)(folder);
            removeFile(u"cug/02-04-3.cug"_qs)(folder);
        }) << 2 << 0;
    }

    void summariesAgree()
    {
        QFETCH(Breakage, breakage);
        QFETCH(int, errors);
        QFETCH(int, warnings);
        const QString folder = copyOfSample();
        breakage(folder);
        if (QTest::currentTestFailed())
            return;
        const ToolRun text = runChecker({folder});
        const QStringList lines = text.out.split(u'\n', Qt::SkipEmptyParts);
        const QString summary = lines.isEmpty() ? QString() : lines.last();
        // Builds, for example, "summary: 1 error, 0 warning" or "summary: 2 errors, 0 warning".
        // The text stops before a possible plural s of the warnings, which works because only the
        // start of the summary is compared.
        const QString counted =
            u"summary: %1 error%2, %3 warning"_qs.arg(errors).arg(errors == 1 ? QString() : u"s"_qs).arg(warnings);
        QVERIFY2(summary.startsWith(counted), qPrintable(text.out));
        const ToolRun json = runChecker({u"--json"_qs, folder});
        const QJsonObject counts = QJsonDocument::fromJson(json.out.toUtf8()).object().value(u"summary"_qs).toObject();
        QCOMPARE(counts.value(u"errors"_qs).toInt(), errors);
        QCOMPARE(counts.value(u"warnings"_qs).toInt(), warnings);
    }

    void badInput_data()
    {
        QTest::addColumn<Breakage>("breakage");
        // Unlike brokenCopies, these rows look for one finding anywhere in the report, because
        // damage of this kind may well cause others that are of no interest here.
        QTest::addColumn<QString>("finding");
        // Opening a FIFO for reading blocks until somebody writes to it, so a checker that simply
        // opened the file would hang. The regular file is removed first because mkfifo fails on a
        // name that is taken.
        QTest::newRow("a FIFO named as a picture") << Breakage([](const QString& folder) {
            QFile::remove(folder + u"/jpg/退出按钮-2.jpg");
            QCOMPARE(::mkfifo(QFile::encodeName(folder + u"/jpg/退出按钮-2.jpg").constData(), 0644), 0);
        }) << u"jpg/退出按钮-2.jpg: not a regular file"_qs;
        QTest::newRow("a FIFO named as a page") << Breakage([](const QString& folder) {
            QFile::remove(folder + u"/cug/01-01-1.cug");
            QCOMPARE(::mkfifo(QFile::encodeName(folder + u"/cug/01-01-1.cug").constData(), 0644), 0);
        }) << u"cug/01-01-1.cug: not a regular file"_qs;
        QTest::newRow("a FIFO named as music") << Breakage([](const QString& folder) {
            QFile::remove(folder + u"/mp3/片尾音乐.mp3");
            QCOMPARE(::mkfifo(QFile::encodeName(folder + u"/mp3/片尾音乐.mp3").constData(), 0644), 0);
        }) << u"mp3/片尾音乐.mp3: not a regular file"_qs;
        QTest::newRow("a huge picture") << Breakage([](const QString& folder) {
            QFile file(folder + u"/bmp/主目录底图.bmp");
            QVERIFY(file.resize(300LL * 1024 * 1024)); // sparse: costs no disk
        }) << u"bmp/主目录底图.bmp: too large to read: the file is 300 MiB, the player reads pictures of up to 32 MiB"_qs;
        // The bmp3: prefix asks ImageMagick for the older BMP version 3 layout. The picture is
        // valid, so its size is the only thing to report.
        QTest::newRow("a window picture of the wrong size") << Breakage([](const QString& folder) {
            run(folder, u"convert"_qs, {u"-size"_qs, u"400x300"_qs, u"xc:#3060a0"_qs, u"bmp3:bmp/内容页底图.bmp"_qs});
        }) << u"bmp/内容页底图.bmp: picture is 400 × 300 but the content page is 800 × 600: it is drawn stretched"_qs;
        // The decoded text still carries its GBK declaration, and writing it out as UTF-8 makes
        // the declaration and the bytes disagree.
        QTest::newRow("a UTF-8 start.sml declared as GBK")
            << Breakage([](const QString& folder) {
                   const QString text = readStartSml(folder);
                   QFile file(folder + u"/start.sml");
                   QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                   file.write(text.toUtf8());
               })
            << u"start.sml: declared as GBK but written as UTF-8: declare encoding=\"UTF-8\" in its first line, or "
               "save it as GBK (start.sml line 1)"_qs;
        QTest::newRow("a huge page") << Breakage([](const QString& folder) {
            QFile file(folder + u"/cug/03-02-2.cug");
            QVERIFY(file.resize(300LL * 1024 * 1024));
        }) << u"cug/03-02-2.cug: page text does not open: " + pageFileStatusText(PageFileStatus::TooLarge);
        // Blanks after the root element are allowed in XML, so the document stays well formed and
        // the size is all that is wrong: 2 MiB were added where the limit is 1 MiB.
        QTest::newRow("a huge start.sml") << Breakage([](const QString& folder) {
            QFile file(folder + u"/start.sml");
            QVERIFY(file.open(QIODevice::Append));
            file.write(QByteArray(2 * 1024 * 1024, ' '));
        }) << u"start.sml: the player shows \"导入SML树失败\" and ends: larger than 1048576 bytes"_qs;
        QTest::newRow("a start.sml of random bytes") << Breakage([](const QString& folder) {
            QFile file(folder + u"/start.sml");
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QByteArray bytes(5000, '\0');
            for (qsizetype i = 0; i < bytes.size(); ++i)
                bytes[i] = char((i * 7919 + 13) % 251);
            file.write(bytes);
        }) << u"start.sml: the player shows \"导入SML树失败\" and ends"_qs;
    }

    void badInput()
    {
        QFETCH(Breakage, breakage);
        QFETCH(QString, finding);
        const QString folder = copyOfSample();
        breakage(folder);
        if (QTest::currentTestFailed())
            return;
        const QString report = textReport(check(folder));
        QVERIFY2(report.contains(finding), qPrintable(report));
    }

    // A start.sml that exists but is no regular file must lead to a refusal with a reason, not to
    // a result with findings. A directory and a FIFO are tried in turn, and the directory is
    // removed in between because mkfifo needs the name to be free.
    void unreadableStartFileIsNoPublication()
    {
        const QString folder = copyOfSample();
        QVERIFY(QFile::remove(folder + u"/start.sml"));
        QVERIFY(QDir(folder).mkdir(u"start.sml"_qs));
        QString problem;
        QVERIFY(!checkPublication(folder, PlayerSettings(), problem));
        QVERIFY2(problem.endsWith(u"start.sml cannot be read"), qPrintable(problem));
        QVERIFY(QDir(folder).rmdir(u"start.sml"_qs));
        QCOMPARE(::mkfifo(QFile::encodeName(folder + u"/start.sml").constData(), 0644), 0);
        QVERIFY(!checkPublication(folder, PlayerSettings(), problem));
        QVERIFY2(problem.endsWith(u"start.sml cannot be read"), qPrintable(problem));
    }

    // Checks that a publication much larger than the sample also comes out without findings: 4 +
    // 10 + 400 + 1 = 415 roads against the sample's 77.
    void largePublicationChecksClean()
    {
        QTemporaryDir dir;
        QVERIFY(makeLargePublication(Sample, dir.path()));
        const CheckResult result = check(dir.path());
        QCOMPARE(reportLines(result), QStringList());
        // start.sml, start, intro, main menu, ten sub-menus, 100 pages of four columns, the outro.
        QCOMPARE(result.roads.size(), 4 + 10 + 400 + 1);
    }

    // Runs the tool under strace and looks through its system calls for any that create, change or
    // remove a file. Without strace the test is skipped and not failed.
    void nothingIsWritten()
    {
        const QString strace = QStandardPaths::findExecutable(u"strace"_qs);
        if (strace.isEmpty())
            QSKIP("strace is not installed");
        QTemporaryDir dir;
        QTemporaryDir runtime;
        const QString trace = dir.filePath(u"trace"_qs);
        QProcess process;
        // Without one Qt makes its own runtime folder under /tmp, for the player as for any Qt program.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_RUNTIME_DIR"_qs, runtime.path());
        process.setProcessEnvironment(environment);
        // With -f the threads and child processes are followed too, and the trace goes to a file
        // so that it does not mix with the tool's output. Only calls that open, create, rename,
        // delete or resize are recorded; the loop below looks for the same ones.
        process.start(strace, {u"-f"_qs, u"-qq"_qs, u"-o"_qs, trace, u"-e"_qs,
                               u"trace=open,openat,creat,rename,renameat,renameat2,unlink,unlinkat,mkdir,mkdirat,"
                               "truncate,ftruncate"_qs,
                               QStringLiteral(FOLIO_CHECK_TOOL), Sample});
        QVERIFY(process.waitForFinished(120000));
        // strace hands on the exit code of the program it traced, so 0 means that the checker ran
        // to its end and found nothing in the sample.
        QCOMPARE(process.exitCode(), 0);
        QFile file(trace);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList writes;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const bool opensToWrite = line.contains("O_WRONLY") || line.contains("O_RDWR") || line.contains("O_CREAT");
            const bool changes = line.contains("rename") || line.contains("unlink") || line.contains("mkdir") ||
                                 line.contains("truncate") || line.contains("creat(");
            // Devices and /proc are no files on disk, and a call that returned -1 with an error
            // changed nothing. An openat with O_RDONLY is therefore passed over, a successful one
            // with O_WRONLY is kept, and a mkdir that failed with EEXIST is dropped.
            if ((opensToWrite || changes) && !line.contains("/dev/") && !line.contains("/proc/") &&
                !line.contains("= -1 E"))
                writes.append(QString::fromUtf8(line));
        }
        QVERIFY2(writes.isEmpty(), qPrintable(writes.join(u'\n')));
    }
};

// The macro supplies main() with an application object, which the windows in the agreement tests
// need. The moc output is included after it because a class with Q_OBJECT defined in a source file
// needs its generated code in the same file.
QTEST_MAIN(TestCheck)
#include "test_check.moc"
