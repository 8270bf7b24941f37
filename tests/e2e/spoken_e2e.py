#!/usr/bin/env python3
"""Reads the running player as a screen reader does, over AT-SPI in a private D-Bus session (run it under
dbus-run-session): the names and roles of every screen's controls, a whole reading pressed through the
readers' own press action, the two sliders' values while the music plays and the volume changes on the real
sound server, and the status announced as it changes. Needs Debian's python3 with pyatspi."""
import os
import re
import subprocess
import sys
import time

from e2e_support import Session, centre, edited_copy, read_settings, wait_for

folio, sample = sys.argv[1], sys.argv[2]
session = Session("folio-spoken-")
check, run = session.check, session.run

# A copy of the sample whose third main entry has no title in its node, and whose second has another.
folder = edited_copy(sample, os.path.join(session.work, "publication"), lambda sml: re.sub(
    r'(<主目录3 [^>]*)>[^<]*</主目录3>', r'\1/>', re.sub(r'(<主目录2 [^>]*>)[^<]*<', r'\1唐诗<', sml)))
settings = read_settings(folder)

session.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
os.environ["DISPLAY"] = session.env["DISPLAY"]
import gi  # noqa: E402

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402

has_sound = bool(session.env.get("PULSE_SERVER")) and subprocess.run(["pactl", "info"], capture_output=True,
                                                                     env=session.env).returncode == 0
check(has_sound, "a sound server for the music (run under scripts/with-pulse.sh)")


def player_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "folio":
            return app
    return None


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def frame(name):
    app = player_app()
    if app is None:
        return None
    for window in app:
        if window is not None and window.name == name and showing(window):
            return window
    return None


def controls(window):
    """name -> (role name, showing, node) for every child of the window."""
    found = {}
    for child in window:
        # A slider's track carries its name too: the slider is the knob.
        if child.name not in found or child.getRoleName() == "slider":
            found[child.name] = (child.getRoleName(), showing(child), child)
    return found


def press(window, name):
    node = controls(window)[name][2]
    actions = node.queryAction()
    for i in range(actions.nActions):
        if actions.getName(i) in ("Press", "Toggle", "press", "toggle"):
            return actions.doAction(i)
    return False


def value(window, name):
    return controls(window)[name][2].queryValue().currentValue


def sink_volume():
    match = re.search(r"(\d+)%", run("pactl", "get-sink-volume", "@DEFAULT_SINK@"))
    return int(match.group(1)) if match else -1


def sink_muted():
    return "yes" in run("pactl", "get-sink-mute", "@DEFAULT_SINK@")


def expect(window, table, where):
    seen = controls(window)
    for name, role, shown in table:
        got = seen.get(name)
        check(got is not None and got[0] == role and got[1] == shown,
              "%s: %s is a %s%s (got %s)" % (where, name, role, "" if shown else ", not shown",
                                               got[:2] if got else None))


announced = []


def on_name(event):
    if event.source is not None and event.source.getRoleName() == "status bar":
        announced.append(event.source.name)


pyatspi.Registry.registerEventListener(on_name, "object:property-change:accessible-name")


def pump(seconds):
    end = time.time() + seconds
    context = GLib.MainContext.default()
    while time.time() < end:
        while context.iteration(False):
            pass
        time.sleep(0.05)


def wait_pumping(condition, seconds=30.0):
    end = time.time() + seconds
    while time.time() < end:
        pump(0.1)
        if condition():
            return True
    return condition()


session.start(folio, folder)
main = None
session.check_started(lambda: frame("主目录") is not None, "the main menu is a frame named 主目录")
main = frame("主目录")
if main:
    expect(main, [("第一章　唐诗撷英", "push button", True), ("唐诗", "push button", True),
                  ("目录 3", "push button", True), ("第五章　敬请期待", "push button", False),
                  ("在线服务", "push button", True), ("退出", "push button", True)], "main menu")
    check("主目录1" not in controls(main), "no control is heard by its internal name")
    press(main, "第一章　唐诗撷英")
    check(wait_for(lambda: frame("子目录") is not None), "pressing 第一章 opens the sub-menu")

sub = frame("子目录")
if sub:
    # Main entry 01 has three sub entries.
    expect(sub, [("目录 1", "push button", True), ("目录 3", "push button", True), ("目录 4", "push button", False),
                 ("返回", "push button", True), ("退出", "push button", True)], "sub-menu")
    press(sub, "目录 2")
    check(wait_for(lambda: frame("内容页") is not None), "pressing 目录 2 opens the page")

page = frame("内容页")
if page:
    expect(page, [("原文", "push button", True), ("作者", "push button", True), ("拓展阅读", "push button", True),
                  ("返回", "push button", True), ("退出", "push button", True), ("暂停", "push button", True),
                  ("停止", "push button", True), ("静音", "check box", True), ("播放进度", "slider", True),
                  ("音量", "slider", True)], "page")
    texts = [child for child in page if child.getRoleName() in ("text", "paragraph", "entry")]
    page_text = texts[0].queryText().getText(0, -1) if texts else ""
    check(len(page_text) > 20, "the page text reads as text (%d characters)" % len(page_text))
    check(texts and texts[0].name == "正文，原文", "the page text is named by its column (%s)" %
          (texts[0].name if texts else None))
    check(texts and texts[0].getState().contains(pyatspi.STATE_EDITABLE), "and stays editable")
    if texts:
        # Reviewing the screen: every line is reported below the one before it.
        reader = texts[0].queryText()
        tops, offset = [], 0
        while offset < reader.characterCount and len(tops) < 12:
            line, start, end = reader.getTextAtOffset(offset, pyatspi.TEXT_BOUNDARY_LINE_START)
            tops.append(reader.getCharacterExtents(start, pyatspi.DESKTOP_COORDS)[1])
            offset = max(end, offset + 1)
        check(len(tops) > 3 and tops == sorted(tops) and len(set(tops)) == len(tops),
              "the text's lines are reported where they are drawn, top to bottom (%s)" % tops)
    for track, name in (("播放进度底图", "播放进度"), ("音量底图", "音量")):
        check(any(child.name == name and child.getRoleName() != "slider" for child in page),
              "the %s track is named %s too" % (track, name))
    focusable = [child.name for child in page if child.getRoleName() == "slider" and
                 child.getState().contains(pyatspi.STATE_FOCUSABLE)]
    check(sorted(focusable) == ["播放进度", "音量"], "both sliders take the focus (%s)" % focusable)
    mute = controls(page)["静音"][2]
    check(not mute.getState().contains(pyatspi.STATE_CHECKED), "静音 is not checked while the sound is on")

    first = value(page, "播放进度")
    check(wait_pumping(lambda: value(page, "播放进度") > first + 2, 20),
          "the progress slider's value grows while the music plays (%s, then %s)" % (first, value(page, "播放进度")))
    check(wait_pumping(lambda: "正在播放..." in announced, 10), "the status bar announces 正在播放...")

    press(page, "暂停")
    check(wait_pumping(lambda: "暂停播放..." in announced, 10), "pausing announces 暂停播放... (%s)" % announced[-3:])
    check(wait_for(lambda: "播放" in controls(page)), "the paused play button is named 播放")
    paused_at = value(page, "播放进度")
    pump(1.0)
    check(value(page, "播放进度") == paused_at, "the progress value stays while paused")
    press(page, "播放")

    # A press on the volume track at x = 40 puts the knob at 446: 28913 of 65535, 44 %.
    _, y = centre(settings, "内容页", "音量底图")
    left = 50 + int(settings.find("内容页").find("音量底图").get("左"))
    session.click((left + 40, y))
    check(wait_for(lambda: value(page, "音量") == 44), "the volume slider's value is 44 (%s)" % value(page, "音量"))
    check(wait_for(lambda: sink_volume() == 44), "and the system volume is 44 %% (%d %%)" % sink_volume())

    press(page, "静音")
    check(wait_for(sink_muted), "pressing 静音 mutes the system")
    check(wait_for(lambda: controls(page)["静音"][2].getState().contains(pyatspi.STATE_CHECKED)),
          "静音 now sounds pressed")
    press(page, "返回")
    check(wait_for(lambda: frame("子目录") is not None), "返回 leads back to the sub-menu")
    check(wait_for(lambda: not sink_muted()), "and switched mute off")
    sub = frame("子目录")
    if sub:
        press(sub, "退出")
        code = session.player_code(30)
        check(code == 0, "退出 ends the reading through the outro with code 0 (got %s)" % code)

sys.exit(session.finish())
