#!/usr/bin/env python3
"""The first window against the session bus as a reader's desktop may have it: none at all, a working one (the
screen-reader bridge then comes up, seen over AT-SPI), one that accepts and never answers, and one that answers
only after seconds. Each start draws its first window within 2 s. Run it under dbus-run-session (the working bus,
and the one the slow bus relays to) and Debian's python3 (pyatspi).

With --loop N (the sanitizer pass): N starts without a bus while both cores are kept busy; each must show its
window within 10 s."""
import os
import socket
import subprocess
import sys
import threading
import time

from e2e_support import Session, start_diagnosis, wait_for

folio, sample = os.path.abspath(sys.argv[1]), sys.argv[2]
loop = int(sys.argv[sys.argv.index("--loop") + 1]) if "--loop" in sys.argv else 0
session = Session("folio-e2e-session-bus-")
check = session.check
real_bus = os.environ.get("DBUS_SESSION_BUS_ADDRESS", "")
SILENT_LINE = "folio: the session bus did not answer"


def unix_target(address):
    """The socket address of the first unix entry of a D-Bus address, for Python's socket module."""
    for entry in address.split(";"):
        kind, _, rest = entry.partition(":")
        keys = dict(part.partition("=")[::2] for part in rest.split(","))
        if kind == "unix" and "path" in keys:
            return keys["path"]
        if kind == "unix" and "abstract" in keys:
            return "\0" + keys["abstract"]
    return None


class FakeBus:
    """A listening socket in place of a bus: it never answers (delay None), or it relays to the real bus once
    delay seconds have passed since each connection came."""

    def __init__(self, name, delay=None):
        self.path = os.path.join(session.work, name)
        self.delay = delay
        self.held = []
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(self.path)
        self.server.listen(64)
        threading.Thread(target=self.accept, daemon=True).start()

    @property
    def address(self):
        return "unix:path=" + self.path

    def accept(self):
        while True:
            client, _ = self.server.accept()
            self.held.append(client)
            if self.delay is not None:
                threading.Thread(target=self.relay, args=(client,), daemon=True).start()

    def relay(self, client):
        time.sleep(self.delay)
        bus = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        bus.connect(unix_target(real_bus))
        for source, sink in ((client, bus), (bus, client)):
            threading.Thread(target=self.pump, args=(source, sink), daemon=True).start()

    @staticmethod
    def pump(source, sink):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                sink.sendall(data)
        except OSError:
            pass
        for end in (source, sink):
            try:
                end.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def start(address):
    env = dict(session.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    if address is not None:
        env["DBUS_SESSION_BUS_ADDRESS"] = address
    started = time.monotonic()
    session.player = subprocess.Popen([folio, sample], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      text=True)
    return started


def colour(*source):
    """The colour of one pixel, as ImageMagick reads it from source (a file with a crop, or the screen)."""
    text = session.run(*source, "-depth", "8", "txt:-")
    return text.splitlines()[-1].split(" ")[1] if text.strip() else None


# Where the intro's picture shows: point (10, 590) of the window at 50, 50.
INTRO = colour("convert", os.path.join(sample, "bmp", "片头图片.bmp"), "-crop", "1x1+10+590")


def first_window_seconds(started, limit):
    """Seconds from the start until the first window is drawn (the intro's picture on screen: a window mapped and
    never painted is what a hung start looked like), or None when it was not within limit."""
    shown = wait_for(lambda: colour("import", "-window", "root", "-crop", "1x1+60+640") == INTRO, limit, 0.02)
    if not shown:
        print(start_diagnosis(session.player.pid), flush=True)
        return None
    return time.monotonic() - started


def registered_with_atspi():
    """Whether the player is among the applications the AT-SPI registry knows."""
    import gi

    gi.require_version("Atspi", "2.0")
    import pyatspi

    desktop = pyatspi.Registry.getDesktop(0)
    return any(desktop.getChildAtIndex(i) is not None and desktop.getChildAtIndex(i).name == "folio"
               for i in range(desktop.childCount))


def stop():
    if session.player.poll() is None:
        session.player.kill()
    return session.player.communicate()[1]


def bus_rows():
    os.environ["DISPLAY"] = session.env["DISPLAY"]
    check(bool(unix_target(real_bus)), "a private session bus to test with (run under dbus-run-session): %r" % real_bus)
    hung = FakeBus("hung-bus")
    slow = FakeBus("slow-bus", delay=4.0)
    # name, the bus address the player gets (None: no variable at all), whether the bridge must come up
    rows = [
        ("no session bus", None, False),
        ("a working session bus", real_bus, True),
        ("a session bus that never answers", hung.address, False),
        ("a session bus that answers after 4 s", slow.address, False),
    ]
    for name, address, bridge in rows:
        started = start(address)
        seconds = first_window_seconds(started, 2.0)
        check(seconds is not None, "%s: the first window within 2 s (%s)" %
              (name, "%.2f s" % seconds if seconds is not None else "none"))
        if bridge:
            check(wait_for(registered_with_atspi, 10.0), "%s: the screen-reader bridge comes up" % name)
        check(session.player.poll() is None, "%s: the player still runs" % name)
        errors = stop()
        said = SILENT_LINE in errors
        check(said == (address in (hung.address, slow.address)),
              "%s: standard error says the bus did not answer only when it did not (%r)" % (name, errors[-300:]))


def loop_rows():
    """Starts without a bus while both cores are busy."""
    burners = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(os.cpu_count() or 2)]
    slowest = 0.0
    try:
        for attempt in range(loop):
            seconds = first_window_seconds(start(None), 10.0)
            stop()
            check(seconds is not None, "start %d under load: the first window within 10 s (%s)" %
                  (attempt + 1, "%.2f s" % seconds if seconds is not None else "none"))
            if seconds is None:
                break
            slowest = max(slowest, seconds)
    finally:
        for burner in burners:
            burner.kill()
    print("slowest start under load: %.2f s" % slowest)


if loop:
    loop_rows()
else:
    bus_rows()
sys.exit(session.finish())
