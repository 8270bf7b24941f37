#!/usr/bin/env python3
"""Runs the real player on the sample publication in an Xvfb display and drives it as a reader would:
intro, main menu, sub-menu, content page with music, another column, the volume slider and mute on the real
sound server, return, exit and the outro, which ends the process with code 0. The whole reading runs under
strace, which shows that no file is written."""
import os
import sys

from e2e_support import Session, centre, read_settings, snapshot, wait_for

folio, sample = sys.argv[1], sys.argv[2]
animated = len(sys.argv) > 3 and sys.argv[3] == "--animated"
settings = read_settings(sample)
session = Session("folio-e2e-")
check, run, click = session.check, session.run, session.click


def shows(background, x=10, y=590):
    return session.shows(sample, background, x, y)


sink_inputs, sink_volume, sink_muted = session.sink_inputs, session.sink_volume, session.sink_muted


before = {folder: snapshot(folder) for folder in (sample, os.path.dirname(folio))}
has_sound = session.has_sound()


animation_moves = session.animation_moves


def animated_run():
    # Intro and outro animations close on a click on their browser box.
    session.check_started(animation_moves, "the intro animation plays")
    # A corner where the main menu has no button: the intro's timer may close it first on a slow machine.
    click((60, 600))
    check(wait_for(lambda: shows("主目录底图.bmp"), 30), "a click on the animation closes the intro")
    click(centre(settings, "主目录", "主目录退出"))
    check(wait_for(animation_moves, 60), "the outro animation plays")
    click((450, 350))
    code = session.player_code(30)
    check(code == 0, "a click on the outro animation ends the program with code 0 (got %s)" % code)


def plain_run():
    session.check_started(lambda: shows("片头图片.bmp"), "the intro picture shows")
    if has_sound:
        check(wait_for(lambda: len(sink_inputs()) == 1), "the intro music plays")
    check(wait_for(lambda: shows("主目录底图.bmp"), 15), "the main menu follows the intro")
    if has_sound:
        check(wait_for(lambda: len(sink_inputs()) == 0), "the intro music stopped")

    click(centre(settings, "主目录", "主目录1"))
    check(wait_for(lambda: shows("子目录底图.bmp")), "the first main entry opens its sub-menu")
    click(centre(settings, "子目录", "子目录1"))
    check(wait_for(lambda: shows("内容页底图.bmp")), "the first sub entry opens its page")
    if has_sound:
        check(wait_for(lambda: len(sink_inputs()) == 1), "the page music plays")
    click(centre(settings, "内容页", "栏目2"))
    if has_sound:
        check(wait_for(lambda: len(sink_inputs()) == 1), "the second column's music plays")
        track = settings.find("内容页").find("音量底图")
        left, top = int(track.get("左")), int(track.get("顶"))
        run("xdotool", "mousemove", str(50 + left + 40), str(50 + top + 10), "click", "1")
        # A jump at x = 40 puts the knob 40 - 10 + 416 = 446: (446 - 416) * 963.75 of 65535, 44 %.
        check(wait_for(lambda: sink_volume() == 44), "a volume jump sets the system volume (%d %%)" % sink_volume())
        click(centre(settings, "内容页", "静音按钮"))
        check(wait_for(sink_muted), "mute mutes the system")
    click(centre(settings, "子目录", "子目录返回"))
    check(wait_for(lambda: shows("子目录底图.bmp")), "return leads back to the sub-menu")
    if has_sound:
        check(wait_for(lambda: not sink_muted()), "return switched mute off")
        check(wait_for(lambda: len(sink_inputs()) == 0), "return stopped the music")

    click(centre(settings, "子目录", "子目录退出"))
    check(wait_for(lambda: shows("片尾图片.bmp")), "exit shows the outro")
    code = session.player_code(15)
    check(code == 0, "the outro ends the program with code 0 (got %s)" % code)
    for folder, files in before.items():
        check(snapshot(folder) == files, "nothing was written in " + folder)


trace = os.path.join(session.work, "strace.log")
session.start(folio, sample, trace)
try:
    animated_run() if animated else plain_run()
    session.check_nothing_written(trace)
finally:
    result = session.finish()
sys.exit(result)
