#!/usr/bin/env python3
"""The player on a screen of device pixel ratio 2 (QT_SCALE_FACTOR=2 under Xvfb): the main menu keeps its
design size in logical pixels, so its window is 1600 x 1200 device pixels and its background fills it; the
pointer's device pixels become logical ones, so a press on the volume track and a drag of its knob give the
system volume of the specified logical arithmetic, one logical step per mouse move."""
import re
import subprocess
import sys
import time

from e2e_support import Session, centre, read_settings, wait_for

folio, sample = sys.argv[1], sys.argv[2]
session = Session("folio-scaled-", screen="2048x1536x24")
session.env["QT_SCALE_FACTOR"] = "2"
check, run = session.check, session.run
settings = read_settings(sample)
RATIO = 2


def device(point):
    return point[0] * RATIO, point[1] * RATIO


def windows_of_size(width, height):
    tree = run("xwininfo", "-root", "-tree")
    return re.findall(r"(0x[0-9a-f]+) .*?\s%dx%d\+(-?\d+)\+(-?\d+)" % (width, height), tree)


def close(a, b, tolerance=12):
    """Two ImageMagick pixel texts of the same colour, give or take smooth scaling."""
    numbers = [list(map(float, re.findall(r"[\d.]+", p)))[:3] for p in (a, b)]
    return len(numbers[0]) == 3 and len(numbers[1]) == 3 and all(
        abs(x - y) <= tolerance for x, y in zip(*numbers))


def sink_volume():
    match = re.search(r"(\d+)%", run("pactl", "get-sink-volume", "@DEFAULT_SINK@"))
    return int(match.group(1)) if match else -1


def background_at(x, y):
    """The main menu background's pixel at logical (x, y) against the screen there."""
    expected = session.pixel(sample + "/bmp/主目录底图.bmp", x, y)
    return close(session.screen_pixel((50 + x) * RATIO + 1, (50 + y) * RATIO + 1), expected)


has_sound = bool(session.env.get("PULSE_SERVER")) and subprocess.run(["pactl", "info"], capture_output=True,
                                                                     env=session.env).returncode == 0
check(has_sound, "a sound server for the volume checks (run under scripts/with-pulse.sh)")

session.start(folio, sample)
session.check_started(lambda: background_at(400, 5), "the main menu shows")
found = windows_of_size(1600, 1200)
check(len(found) == 1 and found[0][1:] == ("100", "100"),
      "the main menu window is 1600 x 1200 device pixels at 100, 100 (%s)" % found)
for x, y in ((0, 0), (799, 0), (0, 599), (799, 599), (30, 300)):
    check(background_at(x, y), "the background fills the window at logical %d, %d" % (x, y))

session.click(device(centre(settings, "主目录", "主目录1")))
time.sleep(1.5)
session.click(device(centre(settings, "子目录", "子目录2")))
page_background = session.pixel(sample + "/bmp/内容页底图.bmp", 10, 20)
check(wait_for(lambda: close(session.screen_pixel(60 * RATIO + 1, 70 * RATIO + 1), page_background), 20),
      "the page opens from the sub-menu")

track = settings.find("内容页").find("音量底图")
track_left, track_top = int(track.get("左")), int(track.get("顶"))
y = 50 + track_top + 15
# A press at logical x = 40 on the track puts the knob at 446 (28913 of 65535): 44 %.
session.click(device((50 + track_left + 40, y)))
check(wait_for(lambda: sink_volume() == 44), "a press on the volume track sets 44 %% (%d %%)" % sink_volume())

# A drag from 5 pixels into the knob: each move more than 10 logical pixels right of the knob's left and of the
# press steps the knob one logical pixel, whatever the device pixels. Ten moves: knob 456, 38550: 59 %.
knob_left = 446
run("xdotool", "mousemove", str((50 + knob_left + 5) * RATIO), str(y * RATIO), "mousedown", "1")
time.sleep(0.2)
for step in range(10):
    run("xdotool", "mousemove", str((50 + knob_left + 20 + step) * RATIO), str(y * RATIO))
    time.sleep(0.15)
run("xdotool", "mouseup", "1")
check(wait_for(lambda: sink_volume() == 59), "ten moves drag the knob ten logical pixels: 59 %% (%d %%)" % sink_volume())
knob = session.pixel(sample + "/jpg/音量调节-1.jpg", 5, 15)
check(wait_for(lambda: close(session.screen_pixel((50 + 456 + 5) * RATIO, y * RATIO), knob, 40), 5),
      "the knob is drawn at logical 456")

# The page's exit button stands where the sub-menu's does.
session.click(device(centre(settings, "子目录", "子目录退出")))
code = session.player_code(30)
check(code == 0, "the exit button ends the reading with code 0 (got %s)" % code)
sys.exit(session.finish())
