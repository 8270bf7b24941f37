// Hot paths of the reading screens, through the real handlers and the real services:
//  - entry click to the content page shown with column 1's text set, and a column switch
//    (decrypt a 100 KB page + set text + start music), against reading and decoding the page alone;
//  - the same under a background of the design size and under a far larger one;
//  - progress and volume drag steps.
// Run under scripts/with-pulse.sh so the music and volume calls reach a sound server.

#include "AllocatorSetup.h"
#include "AppState.h"
#include "BenchFigure.h"
#include "BenchPictures.h"
#include "ContentWindow.h"
#include "FolderPublication.h"
#include "MessageService.h"
#include "PageText.h"
#include "PictureButton.h"
#include "Platform.h"
#include "ProcessControl.h"
#include "PulseServices.h"
#include "ScreenContext.h"
#include "ShellService.h"
#include "Sliders.h"
#include "SubMenuWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The pages in writePublication are encrypted with this, and the floor loop in main reads them
// back with it.
const QString Password = QStringLiteral("kpdwmv80694153");

// Counts messages in place of showing them. main prints the count at the end, where anything above
// 0 means that a screen reported something during the runs.
class SilentMessages : public MessageService {
public:
    void showMessage(const QString&, int, const QString&) override { ++count; }
    int count = 0;
};

// Swallows requests to start programs or open links, so a click in the benchmark starts nothing
// outside it.
class NoShell : public ShellService {
public:
    void runProgram(const PublicationPath&) override {}
    void shellOpen(const PublicationPath&) override {}
    void openLink(const QString&) override {}
};

// Ignores requests to end the process and reports that it has not ended, so the benchmark lives on
// to print its figures.
class StayingProcess : public ProcessControl {
public:
    void endProcess() override {}
    bool hasEnded() const override { return false; }
};

// Processor time of the calling thread in ms: unlike the time on the clock, it hardly moves with whatever
// else the machine is doing.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Takes a copy, so sorting leaves the caller's order alone. For an even count it picks the upper
// of the two middle values: of 60 runs, the one at index 30.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

QString pageText(int bytes)
{
    const QString line = QStringLiteral("床前明月光，疑是地上霜。举头望明月，低头思故乡。春眠不觉晓，处处闻啼鸟。\n");
    QString text;
    // Chinese characters and punctuation take two bytes each in GB18030, hence the doubling. For
    // 102400 bytes the loop stops after 1384 lines of 37 characters; the line breaks take one byte
    // each, so the encoded text comes to 101032 bytes.
    while (text.size() * 2 < bytes)
        text += line;
    return text;
}

QString subMenuEntries()
{
    QString entries;
    // Entries are 45 apart and 40 high, so they never overlap: the first starts at 85, and the
    // tenth at 490 ends at 530, just above the buttons at 535.
    for (int n = 1; n <= 10; ++n)
        entries += QStringLiteral("<子目录%1 左=\"40\" 顶=\"%2\" 宽=\"500\" 高=\"40\"/>").arg(n).arg(40 + 45 * n);
    return entries;
}

// Builds a small publication in root: two encrypted pages, two pieces of music and start.sml. It
// returns false at the first step that fails, among them a missing lame, and then leaves the
// folder half filled.
bool writePublication(const QString& root)
{
    QDir().mkpath(root + u"/cug"_qs);
    QDir().mkpath(root + u"/mp3"_qs);
    QStringEncoder gbk("GB18030");
    const QByteArray text = gbk.encode(pageText(100 * 1024));
    // Both columns get the same text, so a column switch handles as much text as the first opening
    // does.
    for (int column = 1; column <= 2; ++column) {
        if (!writePageFile(root + QStringLiteral("/cug/01-01-%1.cug").arg(column), text, Password))
            return false;
    }
    // A few seconds of tone, encoded by the real encoder.
    QByteArray wav;
    const int rate = 22050, seconds = 4, samples = rate * seconds;
    // These append the number's bytes as they lie in memory. WAV wants the low byte first, so this
    // holds on little-endian machines.
    auto put32 = [&](quint32 v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](quint16 v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    wav += "RIFF";
    // The RIFF size leaves out the first 8 bytes of the file: 36 bytes of remaining header plus
    // the samples. Here 88200 samples of 2 bytes make 176400, so the field holds 176436.
    put32(36 + samples * 2);
    wav += "WAVEfmt ";
    // In order: length of the format block, PCM, one channel, sample rate, bytes per second, bytes
    // per sample frame, bits per sample.
    put32(16), put16(1), put16(1), put32(rate), put32(rate * 2), put16(2), put16(16);
    wav += "data";
    put32(samples * 2);
    for (int i = 0; i < samples; ++i)
        put16(quint16(qint16(8000 * std::sin(2 * M_PI * 440 * i / rate))));
    QFile wavFile(root + u"/tone.wav"_qs);
    if (!wavFile.open(QIODevice::WriteOnly))
        return false;
    wavFile.write(wav);
    // Closing writes out what QFile still buffers; lame would otherwise read a file without its
    // end.
    wavFile.close();
    for (int column = 1; column <= 2; ++column) {
        const int code =
            QProcess::execute(QStringLiteral("lame"), {QStringLiteral("--quiet"), root + u"/tone.wav"_qs,
                                                       root + QStringLiteral("/mp3/01-01-%1.mp3").arg(column)});
        // QProcess::execute gives a negative number when the program cannot start or crashes, so
        // this check also catches a missing lame.
        if (code != 0)
            return false;
    }
    // The text declares GBK and is written below as GB18030, which encodes GBK's characters in the
    // same bytes. The column and knob element names matter to the code further down, which finds
    // the buttons by those names.
    const QString sml = uR"(<?xml version="1.0" encoding="GBK"?><作品><说明/><设置><片头/><主目录/>
<子目录>{entries}<子目录返回 左="600" 顶="535" 宽="85" 高="39"/>
<子目录退出 左="685" 顶="535" 宽="115" 高="39"/><子目录数量 主目录01="1"/></子目录>
<内容页><正文 字号="12" 文本颜色="000000" 背景颜色="FFFFFF"/><运行扩展名>avi</运行扩展名><使用内容页>1</使用内容页>
<栏目数量>2</栏目数量><栏目1 左="692" 顶="80" 宽="104" 高="40"/><栏目2 左="692" 顶="140" 宽="104" 高="40"/>
<栏目3 左="692" 顶="200" 宽="104" 高="40"/><栏目4 左="692" 顶="260" 宽="104" 高="40"/>
<播放按钮 左="558" 顶="530" 宽="40" 高="40"/><停止按钮 左="598" 顶="530" 宽="40" 高="40"/>
<静音按钮 左="374" 顶="534" 宽="30" 高="30"/><音量调节 左="464" 顶="534" 宽="10" 高="30"/>
<音量底图 左="416" 顶="534" 宽="100" 高="30"/><运行使用>1</运行使用><运行按钮 左="692" 顶="320" 宽="104" 高="40"/>
<文本框 左="53" 顶="80" 宽="632" 高="435"/><播放进度>1</播放进度>
<播放进度底图 左="53" 顶="535" 宽="300" 高="39"/><播放进度调节 左="53" 顶="541" 宽="13" 高="26"/></内容页>
<片尾/></设置></作品>)"_qs.replace(u"{entries}"_qs, subMenuEntries());
    QFile smlFile(root + u"/start.sml"_qs);
    if (!smlFile.open(QIODevice::WriteOnly))
        return false;
    smlFile.write(gbk.encode(sml));
    return true;
}

// The list of top-level widgets also holds hidden windows and ones on their way out, so both are
// passed over; otherwise a page from an earlier run could be taken for the new one. Returns null
// while no such window is up.
template <typename Window> Window* findWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<Window*>(window); found && found->isVisible() && !found->isBeingDestroyed())
            return found;
    return nullptr;
}

// The goal is only printed beside the median; missing it does not make the benchmark fail.
void report(const char* what, const std::vector<double>& millis, double goal, const char* figure)
{
    printFigure(figure, median(millis), "ms");
    std::printf("%-58s median %7.3f ms  (goal <= %.1f ms, %zu runs)\n", what, median(millis), goal, millis.size());
}

// Clicks the sub-menu's first entry, then the page's second column; adds the clock and processor times of each.
void openPage(ScreenContext& context, std::vector<double>* entry, std::vector<double>* entryCpu,
              std::vector<double>* column = nullptr, std::vector<double>* columnCpu = nullptr)
{
    // Loading the sub-menu and its first activation happen before the timer starts, so the entry
    // times cover the click and the content page alone.
    SubMenuWindow* subMenu = SubMenuWindow::load(context, nullptr);
    (void)QTest::qWaitFor([subMenu] { return subMenu->firstActivationDone(); });
    QElapsedTimer timer;
    timer.start();
    double cpu = threadCpuMs();
    QTest::mouseClick(subMenu->entry(1), Qt::LeftButton);
    ContentWindow* content = nullptr;
    // The page counts as open once its window is visible and its first activation is done. Until
    // then the loop keeps handling events without sleeping, so no pause is added to the measured
    // time.
    while (!(content = findWindow<ContentWindow>()) || !content->firstActivationDone())
        QCoreApplication::processEvents();
    entry->push_back(timer.nsecsElapsed() / 1e6);
    entryCpu->push_back(threadCpuMs() - cpu);

    // The background runs pass no column vectors and so measure only the opening.
    if (column) {
        auto* columnButton = content->findChild<PictureButton*>(u"栏目2"_qs);
        timer.restart();
        cpu = threadCpuMs();
        // The click is delivered directly and returns after the button's handlers have run, so the
        // time covers their work but not repaints left to the event loop.
        QTest::mouseClick(columnButton, Qt::LeftButton);
        column->push_back(timer.nsecsElapsed() / 1e6);
        columnCpu->push_back(threadCpuMs() - cpu);
    }
    content->destroyWindow();
    // Carries out pending deleteLater requests at once, so that widgets queued for deletion do not
    // pile up or burden the next timed opening.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The content page's background, of the given size.
bool writeBackground(const QString& root, QSize size)
{
    // Both sizes go to the same path, so main has to finish the runs for one before it writes the
    // other.
    QDir().mkpath(root + u"/bmp"_qs);
    return writePaletteBackground(root + u"/bmp/内容页底图.bmp"_qs, size);
}

} // namespace

int main(int argc, char* argv[])
{
    fixAllocatorThresholds(); // as the player does
    // Must be set before QApplication is constructed, since the platform plugin is chosen there.
    // The offscreen one needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir dir;
    if (!writePublication(dir.path())) {
        std::fprintf(stderr, "bench_screens: could not write the publication (is lame installed?)\n");
        return 1;
    }

    SilentMessages messages;
    NoShell shell;
    StayingProcess process;
    PulseServices sound = createPulseServices();
    // Platform is given plain pointers, so the objects behind them must outlive every window
    // opened through the context. They are locals of main, and the last page is destroyed before
    // main returns.
    Platform platform;
    const std::unique_ptr<FolderPublication> publication = FolderPublication::open(QFile::encodeName(dir.path()));
    platform.publication = publication.get();
    platform.messages = &messages;
    platform.shell = &shell;
    platform.media = sound.media.get();
    platform.volume = sound.volume.get();
    platform.process = &process;
    // A fixed size in place of a real screen's, so the layout does not depend on the machine.
    platform.screenSize = [] { return QSize(1280, 1024); };
    AppState state;
    state.document.load(dir.path() + u"/start.sml"_qs);
    // Stands in for a choice in the main menu. The 01 matches the first part of the names of the
    // pages and music that writePublication made.
    state.currentMainNo = QStringLiteral("01");
    state.useMainMenu = QStringLiteral("1");
    ScreenContext context{state, platform, nullptr};
    QTest::qWait(300); // let the sound connection come up

    const QString page = dir.path() + u"/cug/01-01-1.cug"_qs;
    std::vector<double> floor, entry, column, entryCpu, columnCpu;
    const int runs = 60;
    // Times the reading and decoding alone, with no window involved, as the yardstick for the page
    // openings below.
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QString text = readPageText(page, Password);
        floor.push_back(timer.nsecsElapsed() / 1e6);
        if (text.isEmpty())
            return 1;
    }

    // These runs come before any background file is written, so they show the page without one.
    for (int i = 0; i < runs; ++i)
        openPage(context, &entry, &entryCpu, &column, &columnCpu);

    // A page under a background of the design size, and under one of 4000 × 3000 made for a large screen; the
    // first open of the large one is on its own, since it decodes the picture.
    std::vector<double> designBackground, designBackgroundCpu, largeBackground, largeBackgroundCpu, largeFirst,
        largeFirstCpu;
    const int backgroundRuns = 20;
    if (!writeBackground(dir.path(), QSize(800, 600)))
        return 1;
    for (int i = 0; i < backgroundRuns; ++i)
        openPage(context, &designBackground, &designBackgroundCpu);
    if (!writeBackground(dir.path(), QSize(4000, 3000)))
        return 1;
    // This goes into vectors of its own, where the median of a single value is that value. Mixed
    // in with the 20 later runs it would vanish in their median.
    openPage(context, &largeFirst, &largeFirstCpu);
    for (int i = 0; i < backgroundRuns; ++i)
        openPage(context, &largeBackground, &largeBackgroundCpu);
    // Removed so that the drag steps below run on a page without the large picture.
    QFile::remove(dir.path() + u"/bmp/内容页底图.bmp"_qs);

    // Drag steps on a fresh page with its music playing.
    SubMenuWindow* subMenu = SubMenuWindow::load(context, nullptr);
    (void)QTest::qWaitFor([subMenu] { return subMenu->firstActivationDone(); });
    QTest::mouseClick(subMenu->entry(1), Qt::LeftButton);
    ContentWindow* content = nullptr;
    while (!(content = findWindow<ContentWindow>()) || !content->firstActivationDone())
        QCoreApplication::processEvents();
    // Gives the music a moment to start, so that the progress steps seek in a playing piece.
    QTest::qWait(200);
    Sliders* sliders = content->sliders();
    auto* progressKnob = content->findChild<PictureButton*>(u"播放进度调节"_qs);
    auto* volumeKnob = content->findChild<PictureButton*>(u"音量调节"_qs);
    std::vector<double> progressSteps, volumeSteps;
    sliders->startDrag(progressKnob, 6);
    for (int i = 0; i < 1000; ++i) {
        // x changes once every 100 steps: steps 0 to 99 ask for 100, steps 100 to 199 for 2, and
        // so on.
        const int x = (i / 100) % 2 == 0 ? 100 : 2; // sweep right, then left
        QElapsedTimer timer;
        timer.start();
        sliders->progressDragStep(x);
        progressSteps.push_back(timer.nsecsElapsed() / 1e6);
    }
    // The same Sliders object handles both knobs, so the progress drag is ended before the volume
    // drag starts.
    sliders->endDrag();
    sliders->startDrag(volumeKnob, 6);
    for (int i = 0; i < 1000; ++i) {
        // Here the target changes every 30 steps: steps 0 to 29 ask for 50, steps 30 to 59 for 2.
        const int x = (i / 30) % 2 == 0 ? 50 : 2;
        QElapsedTimer timer;
        timer.start();
        sliders->volumeDragStep(x);
        volumeSteps.push_back(timer.nsecsElapsed() / 1e6);
    }
    sliders->endDrag();

    // Says whether the sound calls reached a server, because without one the column switch and
    // drag figures leave out the sound work and cannot be compared with runs that had it.
    std::printf("sound server: %s\n",
                platform.volume->volumeOpen(4) ? "reached" : "NOT reached (figures without sound)");
    report("read + decode the 100 KB page alone (the floor)", floor, 16, "screens.read_page");
    report("entry click to the page shown with column 1's text", entry, 8, "screens.page_open");
    report("  its processor time on the UI thread", entryCpu, 8, "screens.page_open_cpu");
    report("column switch (decrypt, set text, start music)", column, 5, "screens.column_switch");
    report("  its processor time on the UI thread", columnCpu, 5, "screens.column_switch_cpu");
    report("page open under an 800 x 600 background", designBackground, 8, "screens.page_open_design_background");
    report("  its processor time on the UI thread", designBackgroundCpu, 8, "screens.page_open_design_background_cpu");
    report("page open under a 4000 x 3000 background", largeBackground, 8 + 16, "screens.page_open_large_background");
    report("  its processor time on the UI thread", largeBackgroundCpu, 8 + 16,
           "screens.page_open_large_background_cpu");
    // A single run, so this median is one measurement and varies more than the others.
    report("  the first, which decodes it", largeFirst, 1000, "screens.page_open_large_background_first");
    report("progress drag step (seek in the playing music)", progressSteps, 1, "screens.progress_step");
    report("volume drag step (open, set, close the volume)", volumeSteps, 1, "screens.volume_step");
    std::printf("messages shown: %d (should be 0)\n", messages.count);
    // The page goes while the services and the publication it was opened with still exist.
    content->destroyWindow();
    return 0;
}
