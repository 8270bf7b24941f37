#!/usr/bin/env python3
"""Runs the real player on the sample publication in an Xvfb display and drives it as a reader would:
intro, main menu, sub-menu, content page with music, the volume slider and mute on the real sound server,
return, exit and the outro, which ends the process with code 0."""
import os
import re
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

folio, sample = sys.argv[1], sys.argv[2]
animated = len(sys.argv) > 3 and sys.argv[3] == "--animated"
work = tempfile.mkdtemp(prefix="folio-e2e-")
failures = []
passed = []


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


with open(os.path.join(sample, "start.sml"), "rb") as f:
    root = ElementTree.fromstring(f.read().decode("gbk").split("?>", 1)[1])
settings = root.find("设置")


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


env = dict(os.environ)
before = {folder: snapshot(folder) for folder in (sample, os.path.dirname(folio))}
read_fd, write_fd = os.pipe()
xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                        pass_fds=[write_fd], stderr=subprocess.DEVNULL)
os.close(write_fd)
display = os.read(read_fd, 16).decode().strip()
env["DISPLAY"] = ":" + display
env.pop("QT_QPA_PLATFORM", None)
env.setdefault("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox")
has_sound = bool(env.get("PULSE_SERVER")) and subprocess.run(["pactl", "info"], capture_output=True,
                                                             env=env).returncode == 0

def animation_shows():
    """True when the window's middle shows several colours: the animation's shape over its stage."""
    shot = os.path.join(work, "screen.png")
    run("import", "-window", "root", "-crop", "800x600+50+50", shot)
    colours = run("convert", shot, "-scale", "40x30!", "-format", "%k", "info:").strip()
    return colours.isdigit() and int(colours) > 1


def animated_run():
    # Intro and outro animations close on a click on their browser box.
    check(wait_for(animation_shows, 60), "the intro animation plays")
    click((450, 350))
    check(wait_for(lambda: shows("主目录底图.bmp"), 30), "a click on the animation closes the intro")
    click(centre("主目录", "主目录退出"))
    check(wait_for(animation_shows, 60), "the outro animation plays")
    click((450, 350))
    try:
        code = player.wait(timeout=30)
    except subprocess.TimeoutExpired:
        code = None
    check(code == 0, "a click on the outro animation ends the program with code 0 (got %s)" % code)


player = subprocess.Popen([folio, sample], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
try:
    if animated:
        animated_run()
        raise SystemExit
    check(wait_for(lambda: shows("片头图片.bmp")), "the intro picture shows")
    if has_sound:
        check(wait_for(lambda: len(sink_inputs()) == 1), "the intro music plays")
    check(wait_for(lambda: shows("主目录底图.bmp"), 15), "the main menu follows the intro")
    if has_sound:
        check(wait_for(lambda: len(sink_inputs()) == 0), "the intro music stopped")

    click(centre("主目录", "主目录1"))
    check(wait_for(lambda: shows("子目录底图.bmp")), "the first main entry opens its sub-menu")
    click(centre("子目录", "子目录1"))
    check(wait_for(lambda: shows("内容页底图.bmp")), "the first sub entry opens its page")
    if has_sound:
        check(wait_for(lambda: len(sink_inputs()) == 1), "the page music plays")
        track = settings.find("内容页").find("音量底图")
        left, top = int(track.get("左")), int(track.get("顶"))
        run("xdotool", "mousemove", str(50 + left + 40), str(50 + top + 10), "click", "1")
        # A jump at x = 40 puts the knob 40 - 10 + 416 = 446: (446 - 416) * 963.75 of 65535, 44 %.
        check(wait_for(lambda: sink_volume() == 44), "a volume jump sets the system volume (%d %%)" % sink_volume())
        click(centre("内容页", "静音按钮"))
        check(wait_for(sink_muted), "mute mutes the system")
    click(centre("子目录", "子目录返回"))
    check(wait_for(lambda: shows("子目录底图.bmp")), "return leads back to the sub-menu")
    if has_sound:
        check(wait_for(lambda: not sink_muted()), "return switched mute off")
        check(wait_for(lambda: len(sink_inputs()) == 0), "return stopped the music")

    click(centre("子目录", "子目录退出"))
    check(wait_for(lambda: shows("片尾图片.bmp")), "exit shows the outro")
    try:
        code = player.wait(timeout=15)
    except subprocess.TimeoutExpired:
        code = None
    check(code == 0, "the outro ends the program with code 0 (got %s)" % code)
    for folder, files in before.items():
        check(snapshot(folder) == files, "nothing was written in " + folder)
except SystemExit:
    pass
finally:
    if player.poll() is None:
        player.kill()
    output = player.communicate()[0]
    xvfb.kill()
    if failures:
        print("player output:\n" + output)

print("%d passed, %d failed" % (len(passed), len(failures)))
sys.exit(1 if failures else 0)
