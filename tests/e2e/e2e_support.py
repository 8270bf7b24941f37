"""What the end-to-end scripts share: an Xvfb display, the player run in it, screen pixels and clicks through
ImageMagick and xdotool, and a tally of checks."""
import os
import pwd
import re
import shutil
import subprocess
import tempfile
import time
import xml.etree.ElementTree as ElementTree


TRACED_CALLS = ("open,openat,openat2,creat,rename,renameat,renameat2,unlink,unlinkat,rmdir,mkdir,mkdirat,link,"
                "linkat,symlink,symlinkat,truncate,mknod,mknodat")


def _below(path, folder):
    folder = folder.rstrip("/")
    return path == folder or path.startswith(folder + "/")


def _trace_lines(trace):
    # strace splits a call that another thread interrupts into "<unfinished ...>" and "<... name resumed>".
    pending = {}
    lines = []
    with open(trace, encoding="utf-8", errors="replace") as f:
        for line in f:
            pid, _, rest = line.rstrip("\n").partition(" ")
            rest = rest.lstrip()
            if rest.endswith("<unfinished ...>"):
                pending[pid] = rest[: -len("<unfinished ...>")]
                continue
            resumed = re.match(r"<\.\.\. \w+ resumed>(.*)", rest)
            if resumed:
                rest = pending.pop(pid, "") + resumed.group(1)
            lines.append(rest)
    return lines


class Session:
    def __init__(self, prefix, screen="1024x768x24"):
        self.work = tempfile.mkdtemp(prefix=prefix)
        self.failures = []
        self.passed = []
        self.env = dict(os.environ)
        read_fd, write_fd = os.pipe()
        # -noreset: by default the server resets when its last client leaves, and a player started in that
        # moment cannot connect (seen when one player ended and the next started at once).
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", screen,
                                      "-nolisten", "tcp", "-noreset"], pass_fds=[write_fd],
                                     stderr=open(os.path.join(self.work, "xvfb.log"), "w"))
        os.close(write_fd)
        self.env["DISPLAY"] = ":" + os.read(read_fd, 16).decode().strip()
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.setdefault("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox")
        self.player = None

    def check(self, condition, what):
        print(("ok   " if condition else "FAIL ") + what, flush=True)
        if not condition:
            shot = os.path.join(self.work, "failed-%d.png" % len(self.failures))
            print("     screen kept in " + shot, flush=True)
            self.run("import", "-window", "root", shot)
        (self.passed if condition else self.failures).append(what)

    def run(self, *args):
        return subprocess.run(args, capture_output=True, text=True, env=self.env).stdout

    def start(self, folio, folder, trace=None, stderr=subprocess.STDOUT):
        """Starts the player; with trace, under strace -f logging every call that can write a file. Standard error
        goes with standard output, or apart with stderr=subprocess.PIPE."""
        command = [folio, folder]
        if trace:
            # -y: descriptors with their paths, for the names the *at calls give relative to a folder descriptor.
            command = ["strace", "-f", "-qq", "-y", "-o", trace, "-e", "trace=" + TRACED_CALLS] + command
            # A first run: a home where no program has left a sound cookie yet.
            self.env["HOME"] = tempfile.mkdtemp(dir=self.work)
        self.player = subprocess.Popen(command, env=self.env, stdout=subprocess.PIPE, stderr=stderr, text=True)

    def stop(self):
        """Kills the player if it still runs, the traced one too (strace killed alone leaves it running); returns
        its standard output and error."""
        if self.player.poll() is None:
            for child in _children(self.player.pid):
                try:
                    os.kill(child, 9)
                except OSError:
                    pass
            self.player.kill()
        return self.player.communicate()

    def check_nothing_written(self, trace, runtime_copies=False):
        """Fails on any file the traced processes opened for writing, created, renamed or removed, apart from
        /dev, /proc and the sound server's runtime folder; with runtime_copies (a reading that runs something from
        an image) also the player's private folder of copies, $XDG_RUNTIME_DIR/folio-XXXXXX."""
        below = ["/dev", "/proc"] + [os.path.join(self.env[name], sub) for name, sub in
                                     (("PULSE_RUNTIME_PATH", ""), ("XDG_RUNTIME_DIR", "pulse")) if self.env.get(name)]
        if runtime_copies and self.env.get("XDG_RUNTIME_DIR"):
            copies = re.compile(re.escape(os.path.normpath(self.env["XDG_RUNTIME_DIR"])) + r"/folio-[A-Za-z0-9]{6}(/|$)")
        else:
            copies = None
        # Without XDG_RUNTIME_DIR Qt makes its own runtime folder while the application object is built (a probe
        # for a sandbox), before any code of the player runs: that empty folder, and only it, is Qt's.
        qt_runtime = None
        if not self.env.get("XDG_RUNTIME_DIR"):
            qt_runtime = os.path.join(self.env.get("TMPDIR") or "/tmp", "runtime-" + pwd.getpwuid(os.geteuid()).pw_name)
        lines = _trace_lines(trace)
        writes = set()
        for line in lines:
            call = re.match(r"(\w+)\((.*)\)\s+=\s+(-?\d+)", line)
            if not call or int(call.group(3)) < 0:
                continue
            name, arguments = call.group(1), call.group(2)
            if name.startswith("open") and not re.search(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC", arguments):
                continue
            # A name relative to a folder descriptor ("3</run/folio-x>, \"a\"") or to the working folder
            # ("AT_FDCWD</home>, \"a\"") is a path below that folder.
            for base, path in re.findall(r'(?:(?:\d+|AT_FDCWD)<((?:[^>\\]|\\.)*)>,\s*)?"((?:[^"\\]|\\.)*)"',
                                         arguments):
                if base and not path.startswith("/"):
                    path = os.path.join(base, path)
                path = os.path.normpath(path)
                if name == "mkdir" and path == qt_runtime:
                    continue
                if not any(_below(path, folder) for folder in below) and not (copies and copies.match(path)):
                    writes.add("%s %s" % (name, path))
        self.check(len(lines) > 100, "strace saw the player's file calls (%d)" % len(lines))
        self.check(not writes, "the reading wrote nothing" + "".join("\n     " + w for w in sorted(writes)[:20]))

    def dialogs(self, pid=None):
        """The visible dialog windows, of the process pid only when given."""
        search = ["xdotool", "search", "--onlyvisible"] + (["--pid", str(pid)] if pid else ["--name", ""])
        return [window for window in self.run(*search).split()
                if "_NET_WM_WINDOW_TYPE_DIALOG" in self.run("xprop", "-id", window, "_NET_WM_WINDOW_TYPE")]

    def check_started(self, condition, what):
        """The first thing a player shows: a start may take long on a loaded machine (sanitizers, other jobs), so
        the wait is long; when it still fails, what the machine and the player were doing is printed."""
        shown = wait_for(condition, START_SECONDS)
        if not shown:
            print(start_diagnosis(self.player.pid if self.player else None), flush=True)
        self.check(shown, what)
        return shown

    def player_code(self, seconds):
        """The player's exit code once it has ended, or None while it still runs after seconds."""
        try:
            return self.player.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None

    def finish(self):
        """Stops what is left and returns the script's exit code."""
        if self.player and self.player.poll() is None:
            self.player.kill()
        output = self.player.communicate()[0] if self.player else ""
        self.xvfb.kill()
        if self.failures:
            print("player output:\n" + output)
        print("%d passed, %d failed" % (len(self.passed), len(self.failures)))
        return 1 if self.failures else 0

    def pixel(self, path, x, y):
        return self.run("convert", path, "-format", "%%[pixel:p{%d,%d}]" % (x, y), "info:").strip()

    def screen_pixel(self, x, y):
        shot = os.path.join(self.work, "screen.png")
        self.run("import", "-window", "root", shot)
        return self.pixel(shot, x, y)

    def shows(self, folder, background, x=10, y=590):
        """True when the screen at window point (x, y) shows that background picture's pixel."""
        expected = self.pixel(os.path.join(folder, "bmp", background), x, y)
        return self.screen_pixel(50 + x, 50 + y) == expected

    def screen_rgb(self, x, y):
        """The screen's colour at (x, y) as a tuple of three 0-255 values."""
        shot = os.path.join(self.work, "screen.png")
        self.run("import", "-window", "root", shot)
        text = self.run("convert", shot, "-format", "%%[fx:int(255*p{%d,%d}.r+0.5)],%%[fx:int(255*p{%d,%d}.g+0.5)],"
                        "%%[fx:int(255*p{%d,%d}.b+0.5)]" % ((x, y) * 3), "info:").strip()
        return tuple(int(v) for v in text.split(",")) if re.fullmatch(r"\d+,\d+,\d+", text) else None

    def screen_area(self, x, y, width, height):
        """The raw pixels of a screen rectangle, to compare two moments."""
        shot = os.path.join(self.work, "area.png")
        self.run("import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y), shot)
        return subprocess.run(["convert", shot, "rgb:-"], capture_output=True, env=self.env).stdout

    def animation_shows(self):
        """True when the window's middle shows several colours: the animation's shape over its stage."""
        shot = os.path.join(self.work, "screen.png")
        self.run("import", "-window", "root", "-crop", "800x600+50+50", shot)
        colours = self.run("convert", shot, "-scale", "40x30!", "-format", "%k", "info:").strip()
        return colours.isdigit() and int(colours) > 1

    def animation_moves(self):
        """True when the window's middle changes from one moment to the next: the shape moves over its stage. A
        still window (an empty browser box over the intro's picture) has several colours too."""
        first = self.screen_area(50, 50, 800, 600)
        time.sleep(0.4)
        return self.animation_shows() and self.screen_area(50, 50, 800, 600) != first

    def key(self, *keys):
        """Keys as the reader types them, to the window that has the keyboard focus."""
        self.run("xdotool", "key", "--delay", "80", *keys)

    def sink_inputs(self):
        """The player's streams: a screen reader's voice still speaking from a reading before, or any other
        client of the server, is left out."""
        players = {str(pid) for pid in _process_tree(self.player.pid)} if self.player else set()
        streams = self.run("pactl", "list", "sink-inputs").split("Sink Input #")[1:]
        return [stream for stream in streams
                if re.search(r'application\.process\.id = "(\d+)"', stream) and
                re.search(r'application\.process\.id = "(\d+)"', stream).group(1) in players]

    def sink_volume(self):
        match = re.search(r"(\d+)%", self.run("pactl", "get-sink-volume", "@DEFAULT_SINK@"))
        return int(match.group(1)) if match else -1

    def sink_muted(self):
        return "yes" in self.run("pactl", "get-sink-mute", "@DEFAULT_SINK@")

    def corked(self):
        """Whether the one playing stream is paused."""
        return any("Corked: yes" in stream for stream in self.sink_inputs())

    def has_sound(self):
        return bool(self.env.get("PULSE_SERVER")) and subprocess.run(["pactl", "info"], capture_output=True,
                                                                     env=self.env).returncode == 0

    def click(self, point):
        self.run("xdotool", "mousemove", str(point[0]), str(point[1]), "click", "1")


def _children(pid):
    """The processes pid started, from every thread of it."""
    found = []
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return found
    for task in tasks:
        try:
            found += [int(child) for child in open("/proc/%d/task/%s/children" % (pid, task)).read().split()]
        except OSError:
            pass
    return found


def snapshot(folder):
    """Every file below folder with its size and modification time."""
    files = {}
    for base, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(base, name)
            status = os.stat(path)
            files[path] = (status.st_size, status.st_mtime_ns)
    return files


# How long the first screen of a started player may take to show.
START_SECONDS = 120.0


def _process_tree(pid):
    """pid and every process below it, started from any of their threads."""
    found, pending = [], [pid]
    while pending:
        process = pending.pop(0)
        found.append(process)
        pending += [child for child in _children(process) if child not in found]
    return found


def start_diagnosis(pid):
    """The load, the state of every thread of pid and of every process below it, and each thread's stack as gdb
    reads it, to tell a stalled machine from a hung player and show where it waits."""
    lines = ["     load: " + open("/proc/loadavg").read().strip()]
    pids = _process_tree(pid) if pid else []
    for process in pids:
        try:
            tasks = sorted(os.listdir("/proc/%d/task" % process), key=int)
        except OSError:
            lines.append("     %d: gone" % process)
            continue
        for task in tasks:
            base = "/proc/%d/task/%s/" % (process, task)
            try:
                fields = open(base + "stat").read().rsplit(")", 1)[1].split()
                name = open(base + "comm").read().strip()
                wchan = open(base + "wchan").read().strip()
            except OSError:
                continue
            # state, user and system ticks
            lines.append("     %d/%s %s: %s utime %s stime %s wchan %s" % (process, task, name, fields[0], fields[11],
                                                                         fields[12], wchan))
    for process in pids:
        lines.append("     stacks of %d:" % process)
        try:
            stacks = subprocess.run(["gdb", "-batch", "-nx", "-p", str(process), "-ex", "thread apply all bt"],
                                    capture_output=True, text=True, timeout=60).stdout
        except (OSError, subprocess.TimeoutExpired) as error:
            stacks = "gdb: %s" % error
        lines += ["       " + line for line in stacks.splitlines() if line.startswith(("#", "Thread"))]
    return "\n".join(lines)


def wait_for(condition, seconds=30.0, pause=0.1):
    end = time.time() + seconds
    while time.time() < end:
        if condition():
            return True
        time.sleep(pause)
    return condition()


def edited_copy(sample, folder, edit):
    """A copy of the sample publication in folder whose start.sml text (GBK) is edit(text)."""
    shutil.copytree(sample, folder)
    path = os.path.join(folder, "start.sml")
    with open(path, "rb") as f:
        text = f.read().decode("gbk")
    with open(path, "wb") as f:
        f.write(edit(text).encode("gbk"))
    return folder


def read_settings(folder):
    """The 设置 element of the folder's start.sml (GBK with a declaration)."""
    with open(os.path.join(folder, "start.sml"), "rb") as f:
        root = ElementTree.fromstring(f.read().decode("gbk").split("?>", 1)[1])
    return root.find("设置")


def place(settings, section, node):
    """Left, top, width and height of a node's place, in window pixels."""
    element = settings.find(section).find(node)
    return tuple(int(float(element.get(key))) for key in ("左", "顶", "宽", "高"))


def centre(settings, section, node, design=None):
    """Screen point at the middle of a node's place; design gives the values of missing attributes."""
    element = settings.find(section).find(node)
    values = []
    for i, key in enumerate(("左", "顶", "宽", "高")):
        text = element.get(key)
        values.append(int(float(text)) if text is not None else design[i])
    x, y, w, h = values
    return 50 + x + w // 2, 50 + y + h // 2
