// The real shell service up to the desktop: what it hands QDesktopServices, and the reader's question before a
// publication's program. Handlers for every scheme involved catch what would otherwise reach the desktop.
#include "DesktopRecorder.h"
#include "FolderPublication.h"
#include "MessageService.h"
#include "ResourceStream.h"
#include "RuntimeCopies.h"
#include "ShellService.h"
#include "TestPlatform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns the full path, or an empty string if the file could not be written in full. Permissions
// are set explicitly, so the execute bit is there exactly when asked for.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes, bool executable)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (executable)
        permissions |= QFileDevice::ExeOwner;
    file.setPermissions(permissions);
    return file.fileName();
}

// The entry expected in the call log when the reader is asked about this program.
QString question(const QString& name)
{
    return u"question " + DesktopShellService::programQuestion(name);
}

// By bytes: a GBK name has no QString that would give it back.
bool writeNative(const QByteArray& path, const QByteArray& bytes)
{
    // O_EXCL makes an existing file a failure instead of writing over it.
    const int file = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file < 0)
        return false;
    const bool written = ::write(file, bytes.constData(), size_t(bytes.size())) == bytes.size();
    // The close comes first in the condition so that it also runs after a failed write; the other
    // way round the descriptor would leak.
    return ::close(file) == 0 && written;
}

std::unique_ptr<FolderPublication> openFolder(const QTemporaryDir& dir)
{
    return FolderPublication::open(QFile::encodeName(dir.path()));
}

PublicationPath named(const QString& name)
{
    return PublicationPath::fromText(name);
}

// Files as an image gives them: read through the folder, handed over as runtime copies.
class CopyingPublication : public Publication {
public:
    // An empty runtime folder is allowed and stands for a system without one; copies are then
    // refused.
    CopyingPublication(std::unique_ptr<Publication> source, const QByteArray& runtimeFolder)
        : m_source(std::move(source)), m_copies(runtimeFolder)
    {
    }
    QByteArray origin() const override { return m_source->origin(); }
    QString kindName() const override { return m_source->kindName(); }
    Resource find(const PublicationPath& path) const override { return m_source->find(path); }
    using Publication::read;
    // Overriding one read hides the base class's other overloads of that name, which the using
    // line above brings back.
    QByteArray read(const Resource& resource, qint64 maxBytes, ReadProblem* problem) const override
    {
        return m_source->read(resource, maxBytes, problem);
    }
    QByteArray readHead(const Resource& resource, qint64 bytes) const override
    {
        return m_source->readHead(resource, bytes);
    }
    std::unique_ptr<ResourceStream> stream(const Resource& resource) const override
    {
        return m_source->stream(resource);
    }
    // Where this class departs from the folder: instead of the stored file it gives out a copy
    // made by m_copies, with itself as the source to read from. The other calls, apart from the
    // problem text below, pass straight to the folder.
    std::optional<LocalFile> localFile(const Resource& resource, LocalFileUse use) override
    {
        return m_copies.copy(*this, resource, use);
    }
    QString localFileProblem() const override { return m_copies.problem(); }
    QList<Entry> list(const PublicationPath& folder) const override { return m_source->list(folder); }

    // Lets a test work out the path at which a copy is expected.
    const RuntimeCopies& copies() const { return m_copies; }

private:
    std::unique_ptr<Publication> m_source;
    RuntimeCopies m_copies;
};

} // namespace

class TestShellService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void questionText()
    {
        QCOMPARE(DesktopShellService::programQuestion(u"a.exe"_qs), u"本作品要运行程序 a.exe，运行吗？"_qs);
    }

    void questionBox_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<bool>("agreed");
        QTest::newRow("yes") << u"yes"_qs << true;
        QTest::newRow("no") << u"no"_qs << false;
        QTest::newRow("Enter: no is the default") << u"enter"_qs << false;
        QTest::newRow("Escape") << u"escape"_qs << false;
        QTest::newRow("window closed") << u"close"_qs << false;
    }

    // The real box: a modal question with yes and no and a blank title, no unless the reader says yes.
    void questionBox()
    {
        // Asking the question blocks until the box is answered, so the answer has to come from
        // inside the box's own event loop. A timer started beforehand does that: it looks for the
        // modal box, notes its state and plays the reader.
        QFETCH(QString, reader);
        QFETCH(bool, agreed);
        const QString text = DesktopShellService::programQuestion(u"片头执行.exe"_qs);
        QString seen;
        QTimer answering;
        connect(&answering, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The timer may fire before the box is up; it keeps running and tries again at the
            // next tick.
            if (!box)
                return;
            // Stopped before answering, so that no later tick tries to answer a second time.
            answering.stop();
            // Everything is read now, because the box is gone once it has been answered. Joined
            // into one string, a single comparison covers text, title, icon, buttons and default.
            seen = QStringList{box->text(), box->windowTitle(), QString::number(box->icon()),
                               QString::number(box->standardButtons()),
                               box->defaultButton() == box->button(QMessageBox::No) ? u"no default"_qs : QString()}
                       .join(u'|');
            if (reader == u"yes")
                box->button(QMessageBox::Yes)->click();
            else if (reader == u"no")
                box->button(QMessageBox::No)->click();
            else if (reader == u"enter")
                QTest::keyClick(box, Qt::Key_Return);
            else if (reader == u"escape")
                QTest::keyClick(box, Qt::Key_Escape);
            else
                box->close();
        });
        // Must come before askQuestion, which does not return until the timer has answered.
        answering.start(10);
        QtMessageService boxes;
        QCOMPARE(boxes.askQuestion(text), agreed);
        QCOMPARE(seen, QStringList({text, u" "_qs, QString::number(QMessageBox::Question),
                                    QString::number(QMessageBox::Yes | QMessageBox::No), u"no default"_qs})
                           .join(u'|'));
    }

    void openLink_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("handed"); // empty: nothing is opened
        QTest::newRow("https") << u"https://example.org/bye"_qs << u"https://example.org/bye"_qs;
        QTest::newRow("http, blanks around") << u"  http://example.org "_qs << u"http://example.org"_qs;
        // QUrl lowers the case of scheme and host but keeps that of the path, so Example.org/A
        // becomes example.org/A.
        QTest::newRow("scheme in capitals") << u"HTTPS://Example.org/A"_qs << u"https://example.org/A"_qs;
        QTest::newRow("no scheme") << u"www.example.com"_qs << u"http://www.example.com"_qs;
        QTest::newRow("no scheme, path and query")
            << u"www.example.com/a/b.html?x=1#top"_qs << u"http://www.example.com/a/b.html?x=1#top"_qs;
        // A plain URL parser can take what stands before the colon for a scheme. These two rows
        // make sure that a host with a port is completed with http and not refused as an unknown
        // scheme.
        QTest::newRow("no scheme, port") << u"example.com:8080/page"_qs << u"http://example.com:8080/page"_qs;
        QTest::newRow("no scheme, host and port") << u"localhost:8080"_qs << u"http://localhost:8080"_qs;
        QTest::newRow("no scheme, two slashes") << u"//www.example.com/x"_qs << u"http://www.example.com/x"_qs;
        QTest::newRow("javascript") << u"javascript:alert(1)"_qs << QString();
        QTest::newRow("javascript, capitals") << u"JavaScript:alert(1)"_qs << QString();
        QTest::newRow("file") << u"file:///etc/passwd"_qs << QString();
        QTest::newRow("ftp") << u"ftp://example.org/x"_qs << QString();
        QTest::newRow("data") << u"data:text/html,<b>x</b>"_qs << QString();
        QTest::newRow("mailto") << u"mailto:reader@example.org"_qs << QString();
        // The drive letter and colon look like a one-letter scheme; the path must neither be
        // opened nor get http put in front.
        QTest::newRow("Windows path") << u"C:\\Windows\\a.exe"_qs << QString();
        QTest::newRow("bare path") << u"/etc/passwd"_qs << QString();
        QTest::newRow("http without a host") << u"http://"_qs << QString();
        QTest::newRow("https without slashes") << u"https:example.org"_qs << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blanks") << u"   "_qs << QString();
    }

    void openLink()
    {
        QFETCH(QString, address);
        QFETCH(QString, handed);
        DesktopRecorder desktop;
        CallLog log;
        RecordingMessages messages(log);
        // No publication is needed for links, so none is given.
        DesktopShellService shell(messages, nullptr);
        shell.openLink(address);
        QCOMPARE(desktop.opened, handed.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(handed)});
        // The check and the opening must agree on every row: an address counts as a web address
        // exactly when something is handed over.
        QCOMPARE(isWebAddress(address), !handed.isEmpty());
        // Neither an opened nor a refused address brings up a message or a question.
        QVERIFY(log.calls.isEmpty());
    }

    void publicationFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("program");
        // The length is given because the data contains NULs: 8 bytes up to the end of the size
        // field and 8 more for the text after it.
        const QByteArray riff("RIFF\x10\0\0\0AVI LIST", 16);
        QTest::newRow("video") << u"01-01-1.avi"_qs << riff << false << false;
        QTest::newRow("web page") << u"01-01-1.htm"_qs << QByteArray("<html></html>") << false << false;
        QTest::newRow("Windows program") << u"片头执行.exe"_qs << QByteArray("MZ\x90\0", 4) << false << true;
        // The name alone is enough here, as the content is plain text. Further down the content
        // alone is enough, under a video's name.
        QTest::newRow("name in capitals") << u"01-02-1.EXE"_qs << QByteArray("text") << false << true;
        QTest::newRow("batch file") << u"01-02-1.bat"_qs << QByteArray("echo") << false << true;
        QTest::newRow("desktop entry") << u"01-02-1.desktop"_qs << QByteArray("[Desktop Entry]") << false << true;
        QTest::newRow("script named a video") << u"01-02-1.avi"_qs << QByteArray("#!/bin/true\n") << false << true;
        // The literal is split after \x7f because a hex escape takes in all hex digits that
        // follow, and the E of ELF is one. The pieces join to 7 bytes.
        QTest::newRow("ELF named a video") << u"01-02-1.avi"_qs
                                           << QByteArray("\x7f"
                                                         "ELF\2\1\1",
                                                         7)
                                           << false << true;
        QTest::newRow("Windows program named a video") << u"01-02-1.avi"_qs << QByteArray("MZ") << false << true;
        // A FAT stick and a disc without Rock Ridge give every file the execute bit: it says nothing.
        QTest::newRow("video with the execute bit") << u"01-02-1.avi"_qs << riff << true << false;
        QTest::newRow("web page with the execute bit")
            << u"01-01-1.html"_qs << QByteArray("<html></html>") << true << false;
        QTest::newRow("ELF with the execute bit") << u"01-02-1"_qs
                                                  << QByteArray("\x7f"
                                                                "ELF\2\1\1",
                                                                7)
                                                  << true << true;
    }

    void publicationFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, executable);
        QFETCH(bool, program);
        QTemporaryDir dir;
        const QString path = writeFile(dir, name, bytes, executable);
        QVERIFY(!path.isEmpty());
        const std::unique_ptr<FolderPublication> publication = openFolder(dir);
        const Resource resource = publication->find(named(name));
        // Four bytes are enough for the markers in the table: two for MZ and #!, four for the ELF
        // mark.
        QCOMPARE(isProgramFile(resource, publication->readHead(resource, 4)), program);

        // Intro and outro programs, and the files of entries and columns, all take the same road.
        for (const bool intro : {true, false}) {
            // The shell is made anew for each combination, because an agreement lasts as long as
            // the shell and would silence the question in the next round.
            for (const bool yes : {true, false}) {
                DesktopRecorder desktop;
                CallLog log;
                RecordingMessages messages(log);
                messages.answers = {yes};
                DesktopShellService shell(messages, publication.get());
                if (intro)
                    shell.runProgram(named(name));
                else
                    shell.shellOpen(named(name));
                // Both entry points must ask the same question for a program, and ask nothing for
                // other files.
                QCOMPARE(log.calls, program ? QStringList{question(name)} : QStringList());
                // A file that is no program is opened whatever answer is waiting; a program needs
                // the yes.
                QCOMPARE(desktop.opened, !program || yes ? QList<QUrl>{QUrl::fromLocalFile(path)} : QList<QUrl>());
            }
        }
    }

    // A yes holds for the rest of the run; a no refuses only the program asked about.
    void askedUntilTheReaderAgrees()
    {
        QTemporaryDir dir;
        const QString intro = writeFile(dir, u"片头执行.exe"_qs, "MZ", false);
        const QString entry = writeFile(dir, u"01-02-1.exe"_qs, "MZ", false);
        const QString outro = writeFile(dir, u"片尾执行.exe"_qs, "MZ", false);
        DesktopRecorder desktop;
        CallLog log;
        RecordingMessages messages(log);
        // Two answers for four openings. The no refuses the intro, the yes lets the entry through,
        // and the entry's second opening and the outro then go ahead without a question.
        messages.answers = {false, true};
        const std::unique_ptr<FolderPublication> publication = openFolder(dir);
        DesktopShellService shell(messages, publication.get());

        shell.runProgram(named(u"片头执行.exe"_qs));
        QVERIFY(desktop.opened.isEmpty());
        shell.shellOpen(named(u"01-02-1.exe"_qs));
        shell.shellOpen(named(u"01-02-1.exe"_qs));
        shell.runProgram(named(u"片尾执行.exe"_qs));
        QCOMPARE(log.calls, (QStringList{question(u"片头执行.exe"_qs), question(u"01-02-1.exe"_qs)}));
        // The refused intro does not turn up later: the yes given for the entry does not bring
        // back what was declined before.
        QCOMPARE(desktop.opened,
                 (QList<QUrl>{QUrl::fromLocalFile(entry), QUrl::fromLocalFile(entry), QUrl::fromLocalFile(outro)}));
    }

    // The question is a modal box: nothing is handed over while the reader has not answered.
    void nothingGoesWhileTheQuestionIsOpen()
    {
        QTemporaryDir dir;
        const QString program = writeFile(dir, u"片头执行.exe"_qs, "MZ", false);
        DesktopRecorder desktop;
        CallLog log;
        RecordingMessages messages(log);
        messages.answers = {true};
        // Starts at -1 so that a callback that never ran can't be mistaken for one that saw an
        // empty list.
        int openedMeanwhile = -1;
        messages.whileNextOpen([&] { openedMeanwhile = int(desktop.opened.size()); });
        const std::unique_ptr<FolderPublication> publication = openFolder(dir);
        DesktopShellService shell(messages, publication.get());
        shell.runProgram(named(u"片头执行.exe"_qs));
        QCOMPARE(openedMeanwhile, 0);
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(program)});
    }

    void nothingToOpen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << u"missing"_qs;
        QTest::newRow("empty path") << u"empty path"_qs;
        QTest::newRow("FIFO named a video") << u"fifo"_qs;
        QTest::newRow("folder named a video") << u"folder"_qs;
    }

    // No question for a file that is not there, and nothing that would block whoever opens it.
    void nothingToOpen()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString name = kind == u"empty path" ? QString() : u"01-01-1.avi"_qs;
        // Opening a FIFO for reading waits for a writer, and there is none here, so code that
        // simply opened it would hang the test.
        if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(name)).constData(), 0600), 0);
        // The folder carries a video's name, so the name can't be what rules it out.
        if (kind == u"folder")
            QVERIFY(QDir(dir.path()).mkdir(name));
        DesktopRecorder desktop;
        CallLog log;
        RecordingMessages messages(log);
        const std::unique_ptr<FolderPublication> publication = openFolder(dir);
        DesktopShellService shell(messages, publication.get());
        // Both entry points have to come back quietly, without a question and without handing
        // anything over.
        shell.runProgram(named(name));
        shell.shellOpen(named(name));
        QVERIFY(log.calls.isEmpty());
        QVERIFY(desktop.opened.isEmpty());
    }

    void storedNamesReachTheDesktop_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("video") << u"avi/片头.avi"_qs << QByteArray("RIFF");
        QTest::newRow("program") << u"exe/片头执行.exe"_qs << QByteArray("MZ");
    }

    // A name stored in GBK bytes, as copied from an old disc: the desktop gets the file by those bytes, and the
    // reader is asked about the program by its name.
    void storedNamesReachTheDesktop()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        // Splits the name at the slash: for avi/片头.avi the folder is avi, and the rest is stored
        // under its GBK bytes.
        const QString folder = name.section(u'/', 0, 0);
        QVERIFY(QDir(dir.path()).mkdir(folder));
        QStringEncoder gbk("GB18030");
        // The two parts are encoded differently: the path down to the folder in the system's file
        // name encoding, the file name itself in GB18030.
        const QByteArray stored =
            QFile::encodeName(dir.filePath(folder)) + '/' + QByteArray(gbk.encode(name.section(u'/', 1)));
        QVERIFY(writeNative(stored, bytes));
        const auto removed = qScopeGuard([&stored] { ::unlink(stored.constData()); }); // beyond QTemporaryDir
        DesktopRecorder desktop;
        CallLog log;
        RecordingMessages messages(log);
        // The answer matters for the program row; the video row must not use it up by asking.
        messages.answers = {true};
        const std::unique_ptr<FolderPublication> publication = openFolder(dir);
        DesktopShellService shell(messages, publication.get());
        shell.shellOpen(named(name));
        // The question shows the readable file name without its folder, although the name on disk
        // is in other bytes.
        QCOMPARE(log.calls, bytes == "MZ" ? QStringList{question(name.section(u'/', 1))} : QStringList());
        // The expected URL is built by percent-encoding the stored bytes, with the slashes left as
        // they are. Going through a QString would lose the GBK bytes, and the URL would name a
        // file that does not exist.
        QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromEncoded("file://" + stored.toPercentEncoding("/"))});
    }

    void imageFilesAreCopies_data()
    {
        QTest::addColumn<bool>("runtimeFolder");
        QTest::newRow("copied into the private runtime folder") << true;
        QTest::newRow("no runtime folder: refused, and said why") << false;
    }

    // From an image the desktop gets a copy; where none can be made the reader is told, and nothing is opened.
    void imageFilesAreCopies()
    {
        QFETCH(bool, runtimeFolder);
        QTemporaryDir dir;
        QTemporaryDir runtime;
        QVERIFY(!writeFile(dir, u"01-01-1.avi"_qs, "RIFF", false).isEmpty());
        // The same folder is offered as if it came from an image. An empty byte array for the
        // runtime folder means that no copy can be made.
        CopyingPublication image(openFolder(dir), runtimeFolder ? QFile::encodeName(runtime.path()) : QByteArray());
        DesktopRecorder desktop;
        CallLog log;
        RecordingMessages messages(log);
        DesktopShellService shell(messages, &image);
        shell.shellOpen(named(u"01-01-1.avi"_qs));
        if (runtimeFolder) {
            QVERIFY(messages.messages.isEmpty());
            // The desktop must get the copy's path, with the file name kept, and not the path of
            // the file in the source folder.
            QCOMPARE(desktop.opened,
                     QList<QUrl>{QUrl::fromLocalFile(QFile::decodeName(image.copies().folder()) + u"/01-01-1.avi")});
        } else {
            // Exactly one message, and it names the variable that is missing, so the reader learns
            // why nothing opened.
            QCOMPARE(messages.messages.size(), 1);
            QVERIFY(messages.messages.first().text.contains(u"XDG_RUNTIME_DIR"));
            QVERIFY(desktop.opened.isEmpty());
        }
    }
};

// Needs the full application object and not the guiless one, because questionBox shows a real
// message box.
QTEST_MAIN(TestShellService)
#include "test_shell_service.moc"
