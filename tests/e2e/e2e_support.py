"""What the end-to-end scripts share: a private Xvfb display, the sample's layout, clicks, screen pixels,
the sound server's view and the check list. Call start() first."""
import os
import re
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

work = tempfile.mkdtemp(prefix="folio-e2e-")
failures = []
passed = []
env = dict(os.environ)
settings = None
sample = None
has_sound = False
_xvfb = None


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        print("     screen kept in " + os.path.join(work, "failed-%d.png" % len(failures)), flush=True)
        run("import", "-window", "root", os.path.join(work, "failed-%d.png" % len(failures)))
    (passed if condition else failures).append(what)


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, env=env).stdout


def wait_for(condition, seconds=30.0):
    end = time.time() + seconds
    while time.time() < end:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def centre(section, node):
    element = settings.find(section).find(node)
    x, y, w, h = (int(float(element.get(k))) for k in ("左", "顶", "宽", "高"))
    return 50 + x + w // 2, 50 + y + h // 2


def pixel(path, x, y):
    return run("convert", path, "-format", "%%[pixel:p{%d,%d}]" % (x, y), "info:").strip()


def screen_pixel(x, y):
    shot = os.path.join(work, "screen.png")
    run("import", "-window", "root", shot)
    return pixel(shot, x, y)


def shows(background, x=10, y=590):
    """True when the screen at window point (x, y) shows that background picture's pixel."""
    expected = pixel(os.path.join(sample, "bmp", background), x, y)
    return screen_pixel(50 + x, 50 + y) == expected


def click(point):
    run("xdotool", "mousemove", str(point[0]), str(point[1]), "click", "1")


def sink_inputs():
    return [line for line in run("pactl", "list", "short", "sink-inputs").splitlines() if line.strip()]


def sink_volume():
    match = re.search(r"(\d+)%", run("pactl", "get-sink-volume", "@DEFAULT_SINK@"))
    return int(match.group(1)) if match else -1


def sink_muted():
    return "yes" in run("pactl", "get-sink-mute", "@DEFAULT_SINK@")


def snapshot(folder):
    """Every file below folder with its size and modification time."""
    files = {}
    for base, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(base, name)
            status = os.stat(path)
            files[path] = (status.st_size, status.st_mtime_ns)
    return files


def start(publication):
    """Reads the publication's layout and starts a private Xvfb display for the player."""
    global settings, sample, has_sound, _xvfb
    sample = publication
    with open(os.path.join(sample, "start.sml"), "rb") as f:
        root = ElementTree.fromstring(f.read().decode("gbk").split("?>", 1)[1])
    settings = root.find("设置")
    read_fd, write_fd = os.pipe()
    _xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24", "-nolisten",
                              "tcp"], pass_fds=[write_fd], stderr=subprocess.DEVNULL)
    os.close(write_fd)
    env["DISPLAY"] = ":" + os.read(read_fd, 16).decode().strip()
    env.pop("QT_QPA_PLATFORM", None)
    env.setdefault("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox")
    has_sound = bool(env.get("PULSE_SERVER")) and subprocess.run(["pactl", "info"], capture_output=True,
                                                                 env=env).returncode == 0


def finish(player):
    """Stops the player and the display, prints the player's output on failure and exits with the result."""
    if player.poll() is None:
        player.kill()
    output = player.communicate()[0]
    _xvfb.kill()
    if failures:
        print("player output:\n" + output)
    print("%d passed, %d failed" % (len(passed), len(failures)))
    sys.exit(1 if failures else 0)


TRACED_CALLS = ("open,openat,openat2,creat,rename,renameat,renameat2,unlink,unlinkat,rmdir,mkdir,mkdirat,link,"
                "linkat,symlink,symlinkat,truncate,mknod,mknodat")


def traced(command, trace):
    """The command run under strace -f, logging every call that can write, create or remove a file."""
    return ["strace", "-f", "-qq", "-o", trace, "-e", "trace=" + TRACED_CALLS] + command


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


def check_nothing_written(trace):
    """Fails on any file the traced processes opened for writing, created, renamed or removed, apart from /dev,
    /proc, the sound server's runtime folder and the sound client's own cookie file."""
    home = env.get("HOME", os.path.expanduser("~"))
    below = ["/dev", "/proc"] + [os.path.join(env[name], sub) for name, sub in
                                 (("PULSE_RUNTIME_PATH", ""), ("XDG_RUNTIME_DIR", "pulse")) if env.get(name)]
    exactly = [os.path.join(home, p) for p in (".config", ".config/pulse", ".config/pulse/cookie")]
    lines = _trace_lines(trace)
    writes = set()
    for line in lines:
        call = re.match(r"(\w+)\((.*)\)\s+=\s+(-?\d+)", line)
        if not call or int(call.group(3)) < 0:
            continue
        name, arguments = call.group(1), call.group(2)
        if name.startswith("open") and not re.search(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC", arguments):
            continue
        for path in re.findall(r'"((?:[^"\\]|\\.)*)"', arguments):
            path = os.path.normpath(path)
            if path not in exactly and not any(_below(path, folder) for folder in below):
                writes.add("%s %s" % (name, path))
    check(len(lines) > 100, "strace saw the player's file calls (%d)" % len(lines))
    check(not writes, "the reading wrote nothing" + "".join("\n     " + w for w in sorted(writes)[:20]))
