#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>

#include <optional>
#include <sys/types.h>
#include <vector>

class XmlDocument;

// A private Xvfb display whose window maps are watched, for timing how fast a program shows its windows.
struct Display {
    QProcess xvfb;
    QString name;
    xcb_connection_t* connection = nullptr;
    xcb_atom_t pidAtom = XCB_NONE;
};

// Starts Xvfb and points DISPLAY at it.
bool startDisplay(Display& display);
void closeDisplay(Display& display);
// Waits until a top-level window of process pid (0: any process) is mapped; its time in ms since timer started,
// or -1. mappedBy gets the process that mapped it.
qint64 waitForMap(Display& display, pid_t pid, const QElapsedTimer& timer, qint64 timeoutMs = 20000,
                  pid_t* mappedBy = nullptr);
void drainEvents(Display& display);

// Resident and peak resident memory of a process, in KiB.
struct Memory {
    qint64 rssKb = 0;
    qint64 peakKb = 0;
};
Memory memoryOf(pid_t pid);
// Processor time all threads of a process have run, in ms: unlike the time to a window, it hardly moves
// with whatever else the machine is doing.
double cpuMsOf(pid_t pid);

pid_t spawn(const QStringList& arguments);
void stop(pid_t pid);

// A copy of the sample whose intro is off, so that the main menu is the first window.
bool makePublication(const QString& sample, const QString& target);

struct Point {
    int x = 0;
    int y = 0;
};
// The screen centre of a placed element of start.sml, for a window at 50, 50.
std::optional<Point> centreOf(const XmlDocument& document, const QString& path);
void click(Point point);

struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
// The screen rectangle of a placed element of start.sml, for a window at 50, 50.
std::optional<Area> areaOf(const XmlDocument& document, const QString& path);
// Time from a click at point until the screen's pixels in area change, in ms; -1 when they did not within 10 s.
double clickToChange(Display& display, Point point, Area area);

bool soundServerUp();
bool musicPlays();

double median(std::vector<double> values);
