/*
 * Runs a virtual X server and measures programs on it from outside: when their first window
 * appears, how long a click takes to change the screen, and how much memory and processor time
 * they use. startDisplay comes first: it puts the server's name into DISPLAY, which spawned
 * programs and xdotool inherit, and fills the connection and atom that the window and pixel
 * functions share. A typical round spawns a program, waits for its window, reads its figures from
 * /proc while it lives, then stops it. closeDisplay ends the use of the connection.
 */
#include "WindowProbe.h"

#include "XmlDocument.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn, so children see the DISPLAY that startDisplay has set.
extern char** environ;

namespace {

// Reads the process number a window's program has stored on it. Empty if the window is already
// gone, carries no such property, or holds anything other than one 32-bit value.
std::optional<pid_t> windowPid(Display& display, xcb_window_t window)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        display.connection, xcb_get_property(display.connection, 0, window, display.pidAtom, XCB_ATOM_CARDINAL, 0, 1),
        nullptr);
    std::optional<pid_t> pid;
    if (reply && xcb_get_property_value_length(reply) == 4)
        pid = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
    free(reply);
    return pid;
}

} // namespace

// With -displayfd the server picks a free display number itself and writes it to the pipe once it
// is ready. That avoids clashes with other displays and any guess at how long the start takes.
bool startDisplay(Display& display)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    display.xvfb.setProgram(QStringLiteral("Xvfb"));
    display.xvfb.setArguments({QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp")});
    display.xvfb.setStandardErrorFile(QProcess::nullDevice());
    // The child has its own copy of the write end by now. The parent closes its copy next, so the
    // read below meets the end of the pipe, instead of waiting forever, if Xvfb quits without a
    // number.
    display.xvfb.start();
    ::close(fds[1]);
    char number[16] = {};
    const ssize_t got = ::read(fds[0], number, sizeof number - 1);
    ::close(fds[0]);
    if (got <= 0)
        return false;
    // The server writes the number and a line break: "99" becomes ":99".
    display.name = u':' + QString::fromLatin1(number).trimmed();
    qputenv("DISPLAY", display.name.toLocal8Bit());
    display.connection = xcb_connect(display.name.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(display.connection))
        return false;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(display.connection)).data;
    // On the root window this mask makes the server report its direct children being mapped, which
    // is what waitForMap listens for.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(display.connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    const char atomName[] = "_NET_WM_PID";
    // The 0 asks the server to create the atom if no program has used the name yet, so its number
    // is known before the first program starts.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        display.connection, xcb_intern_atom(display.connection, 0, sizeof atomName - 1, atomName), nullptr);
    display.pidAtom = atom ? atom->atom : XCB_NONE;
    free(atom);
    xcb_flush(display.connection);
    return true;
}

// Waits until a top-level window of process pid is mapped; its time in ms since timer started, or -1.
qint64 waitForMap(Display& display, pid_t pid, const QElapsedTimer& timer, qint64 timeoutMs, pid_t* mappedBy)
{
    while (timer.elapsed() < timeoutMs) {
        xcb_generic_event_t* event = xcb_poll_for_event(display.connection);
        // Polling with a short sleep keeps the timeout working when no event comes, and adds only
        // a fraction of a millisecond to the result.
        if (!event) {
            QThread::usleep(200);
            continue;
        }
        // Taken before the owner is looked up, so that round trip to the server does not count.
        const qint64 at = timer.elapsed();
        // The top bit only marks events sent by another client, so it is masked off before the
        // comparison.
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        const xcb_window_t window = mapped ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : 0;
        free(event);
        if (!mapped)
            continue;
        const std::optional<pid_t> owner = windowPid(display, window);
        // A pid of 0 accepts a window of any process, and mappedBy then tells which one it was.
        // Windows without a process number are passed over.
        if (owner && (pid == 0 || *owner == pid)) {
            if (mappedBy)
                *mappedBy = *owner;
            return at;
        }
    }
    return -1;
}

// Throws away events left from an earlier program, which the next waitForMap could otherwise take
// for its own window.
void drainEvents(Display& display)
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(display.connection))
        free(event);
}

Memory memoryOf(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    Memory memory;
    if (!status.open(QIODevice::ReadOnly))
        return memory;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // A line such as "VmRSS:   51200 kB" splits into the name, 51200 and the unit. If the
        // process is gone, the Memory returned keeps its initial values.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields.at(0) == "VmRSS:")
            memory.rssKb = fields.at(1).toLongLong();
        if (fields.size() >= 2 && fields.at(0) == "VmHWM:")
            memory.peakKb = fields.at(1).toLongLong();
    }
    return memory;
}

// Processor time all threads of a process have run, in ms: unlike the time to the window, it hardly moves
// with whatever else the machine is doing.
double cpuMsOf(pid_t pid)
{
    double ms = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks.filePath(task) + u"/schedstat");
        // The first number in schedstat is the thread's running time in nanoseconds. Threads that
        // have ended have no folder here, so the living ones make up the sum.
        if (schedstat.open(QIODevice::ReadOnly))
            ms += schedstat.readAll().split(' ').value(0).toDouble() / 1e6;
    }
    return ms;
}

// The first argument must be the program's path, as posix_spawn does not search PATH. Returns -1
// on failure; otherwise the caller must hand the pid to stop.
pid_t spawn(const QStringList& arguments)
{
    std::vector<QByteArray> bytes;
    for (const QString& argument : arguments)
        bytes.push_back(argument.toLocal8Bit());
    // The pointers lead into the arrays in bytes, which must therefore stay alive and unchanged
    // until posix_spawn has returned.
    std::vector<char*> argv;
    for (QByteArray& argument : bytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

void stop(pid_t pid)
{
    // Only for a pid that spawn returned on success: for kill, -1 means every process it may
    // signal. The waitpid then clears away the ended child.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// A copy of the sample whose intro is off, so that the main menu is the first window.
bool makePublication(const QString& sample, const QString& target)
{
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), sample + u"/.", target}) != 0)
        return false;
    QFile file(target + u"/start.sml");
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    QStringEncoder gbk("GB18030");
    const QByteArray from = gbk.encode(QStringLiteral("<片头类型>1</片头类型>"));
    const QByteArray to = gbk.encode(QStringLiteral("<片头类型>0</片头类型>"));
    // Without this setting the copy would still open with its intro, and the time to the first
    // window would be that of another window.
    if (!bytes.contains(from))
        return false;
    bytes.replace(from, to);
    // Reading left the position at the end, so writing must start over from the beginning.
    file.seek(0);
    return file.write(bytes) == bytes.size() && file.resize(bytes.size());
}

std::optional<Area> areaOf(const XmlDocument& document, const QString& path)
{
    QString left, top, width, height;
    if (!document.getAttribute(path, QStringLiteral("左"), left) ||
        !document.getAttribute(path, QStringLiteral("顶"), top) ||
        !document.getAttribute(path, QStringLiteral("宽"), width) ||
        !document.getAttribute(path, QStringLiteral("高"), height))
        return std::nullopt;
    // Left and top are shifted by 50, the size is not: left 692, top 80, width 104 and height 40
    // give an area at 742, 130, whose centre is 794, 150. Text that is not a number counts as 0.
    return Area{50 + left.toInt(), 50 + top.toInt(), width.toInt(), height.toInt()};
}

std::optional<Point> centreOf(const XmlDocument& document, const QString& path)
{
    const std::optional<Area> area = areaOf(document, path);
    if (!area)
        return std::nullopt;
    return Point{area->x + area->width / 2, area->y + area->height / 2};
}

namespace {

// Reads the root window, so the result is what the screen shows, whichever window drew it. Empty
// if the server refuses, as it does for an area reaching beyond the screen.
QByteArray screenPixels(Display& display, Area area)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(display.connection)).data;
    const xcb_get_image_cookie_t cookie =
        xcb_get_image(display.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, std::int16_t(area.x),
                      std::int16_t(area.y), std::uint16_t(area.width), std::uint16_t(area.height), ~0u);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(display.connection, cookie, nullptr);
    if (!reply)
        return {};
    const QByteArray pixels(reinterpret_cast<const char*>(xcb_get_image_data(reply)), xcb_get_image_data_length(reply));
    std::free(reply);
    return pixels;
}

} // namespace

double clickToChange(Display& display, Point point, Area area)
{
    const QByteArray before = screenPixels(display, area);
    QElapsedTimer timer;
    timer.start();
    // Returns only when xdotool has ended, so the measured time includes starting that program.
    click(point);
    while (timer.elapsed() < 10000) {
        const QByteArray now = screenPixels(display, area);
        // An empty result is a failed read and must not pass for a change.
        if (!now.isEmpty() && now != before)
            return double(timer.nsecsElapsed()) / 1e6;
        QThread::usleep(500);
    }
    return -1;
}

void click(Point point)
{
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(point.x), QString::number(point.y),
                       QStringLiteral("click"), QStringLiteral("1")});
}

bool soundServerUp()
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        return false;
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    return pactl.waitForFinished(3000) && pactl.exitCode() == 0;
}

bool musicPlays()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
    // Each playing stream is one line of the list, so any output means music, whichever program
    // plays it.
    return pactl.waitForFinished(3000) && !pactl.readAllStandardOutput().trimmed().isEmpty();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // An even count takes the mean of the two middle values: 10, 20, 30 and 40 give 25.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void closeDisplay(Display& display)
{
    xcb_disconnect(display.connection);
    display.xvfb.terminate();
    display.xvfb.waitForFinished();
}
