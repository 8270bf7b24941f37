#!/usr/bin/env python3
"""One whole reading of the sample publication by keyboard alone, in an Xvfb display with the real player:
Escape ends the intro, each screen arrives with its first control focused, Tab and Enter open an entry and its page, the page's keys play, pause, set the volume and
mute on the real sound server and zoom the text, Escape goes back screen by screen, Ctrl+Q leaves through the
outro, which ends the process with code 0. The focus ring shows only after keyboard use. The reading runs under
strace, which shows that no file is written."""
import math
import os
import sys

from e2e_support import Session, place, read_settings, snapshot, wait_for

folio, sample = sys.argv[1], sys.argv[2]
settings = read_settings(sample)
session = Session("folio-e2e-keyboard-")
check, key = session.check, session.key
has_sound = session.has_sound()
before = {folder: snapshot(folder) for folder in (sample, os.path.dirname(folio))}


def shows(background):
    return session.shows(sample, background)


def ring_on(section, node):
    """True when the button's picture carries the focus ring: dark at its edge, light just inside."""
    left, top, _, _ = place(settings, section, node)
    outer = session.screen_rgb(50 + left, 50 + top)
    inner = session.screen_rgb(50 + left + 3, 50 + top + 3)
    return outer == (0, 0, 0) and inner == (255, 255, 255)


def text_box():
    left, top, width, height = place(settings, "内容页", "文本框")
    return session.screen_area(50 + left + 4, 50 + top + 4, width - 30, height - 8)


def volume_after_one_step_up():
    """The system volume in percent after Up: the knob a twentieth of its track right, held on the track."""
    track_left, _, track_width, _ = place(settings, "内容页", "音量底图")
    knob_left, _, knob_width, _ = place(settings, "内容页", "音量调节")
    high = max(track_left, math.trunc(track_left + track_width - knob_width))
    step = max(1, math.trunc(track_width / 20))
    left = min(max(min(max(knob_left, track_left), high) + step, track_left), high)
    value = math.floor((left - track_left) * 963.75 + 0.5)
    return round(min(max(value, 0), 65535) / 65535 * 100)


def reading():
    session.check_started(lambda: shows("片头图片.bmp"), "the intro picture shows")
    key("Escape")
    check(wait_for(lambda: shows("主目录底图.bmp"), 10), "Escape ends the intro")
    # A key was used: the focus the main menu arrives with shows its ring.
    check(wait_for(lambda: ring_on("主目录", "主目录1"), 5), "the main menu arrives with its first entry focused")
    key("Escape")
    check(session.player_code(1) is None and shows("主目录底图.bmp"), "Escape leaves the main menu as it is")

    key("Tab")
    check(wait_for(lambda: ring_on("主目录", "主目录2"), 5), "Tab rings the second main entry")
    key("shift+Tab")
    check(wait_for(lambda: ring_on("主目录", "主目录1"), 5), "Shift+Tab the first again")
    key("Return")
    check(wait_for(lambda: shows("子目录底图.bmp")), "Enter opens the first entry's sub-menu")
    key("Return")
    check(wait_for(lambda: shows("内容页底图.bmp")), "Enter opens the first sub entry's page, focused on arrival")
    if has_sound:
        check(wait_for(lambda: len(session.sink_inputs()) == 1), "the page music plays")
        key("XF86AudioPlay")
        check(wait_for(session.corked, 5), "the play key pauses the music")
        key("XF86AudioPlay")
        check(wait_for(lambda: not session.corked(), 5), "and resumes it")
        expected = volume_after_one_step_up()
        key("Up")
        check(wait_for(lambda: abs(session.sink_volume() - expected) <= 1, 5),
              "Up sets the system volume as the knob's place says (%d %%, expected %d %%)"
              % (session.sink_volume(), expected))
        key("m")
        check(wait_for(session.sink_muted, 5), "M mutes the system")
        key("Right", "2")
        check(wait_for(lambda: len(session.sink_inputs()) == 1, 5), "a seek and the second column keep one music")

    plain = text_box()
    key("ctrl+plus")
    check(wait_for(lambda: text_box() != plain, 5), "Ctrl+Plus enlarges the page text")
    key("ctrl+0")
    check(wait_for(lambda: text_box() == plain, 5), "Ctrl+0 brings the page text back to its size")
    check(shows("内容页底图.bmp"), "the page keeps its design")

    key("Escape")
    check(wait_for(lambda: shows("子目录底图.bmp")), "Escape returns to the sub-menu")
    if has_sound:
        check(wait_for(lambda: not session.sink_muted()), "return switched mute off")
        check(wait_for(lambda: len(session.sink_inputs()) == 0), "return stopped the music")
    key("Escape")
    check(wait_for(lambda: shows("主目录底图.bmp")), "Escape returns to the main menu")
    check(wait_for(lambda: ring_on("主目录", "主目录1"), 5), "the chosen entry still has the focus")

    key("ctrl+q")
    check(wait_for(lambda: shows("片尾图片.bmp")), "Ctrl+Q leaves through the outro")
    code = session.player_code(15)
    check(code == 0, "the outro ends the program with code 0 (got %s)" % code)
    for folder, files in before.items():
        check(snapshot(folder) == files, "nothing was written in " + folder)


trace = os.path.join(session.work, "strace.log")
session.start(folio, sample, trace)
try:
    reading()
    session.check_nothing_written(trace)
finally:
    result = session.finish()
sys.exit(result)
