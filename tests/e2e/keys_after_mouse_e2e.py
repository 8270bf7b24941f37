#!/usr/bin/env python3
"""Keys after a mouse road, in an Xvfb display with the real player on a copy of the sample publication whose
outro stays until it is ended: Escape held down on a page leaves the page and nothing more, however the X server
repeats it; after the main menu's exit is clicked, the outro has the keys: Ctrl+Q ends it and the program, and reaches no main menu behind it."""
import os
import re
import sys
import time

from e2e_support import Session, centre, edited_copy, read_settings, wait_for

folio, sample = sys.argv[1], sys.argv[2]
session = Session("folio-e2e-keys-after-mouse-")
check, run, click = session.check, session.run, session.click

publication = edited_copy(sample, os.path.join(session.work, "publication"), lambda text: re.sub(
    r"<片尾关闭时间>[^<]*</片尾关闭时间>", "<片尾关闭时间>0</片尾关闭时间>", text, count=1))
settings = read_settings(publication)
check(settings.find("片尾").find("片尾关闭时间").text == "0", "the copy's outro stays until it is ended")


def shows(background):
    return session.shows(publication, background)


session.start(folio, publication)
try:
    session.check_started(lambda: shows("主目录底图.bmp"), "the main menu follows the intro")
    click(centre(settings, "主目录", "主目录1"))
    check(wait_for(lambda: shows("子目录底图.bmp")), "the first main entry opens its sub-menu")
    click(centre(settings, "子目录", "子目录1"))
    check(wait_for(lambda: shows("内容页底图.bmp")), "the first sub entry opens its page")

    # Held for a second and a half, the X server repeats the key many times.
    run("xdotool", "keydown", "Escape", "sleep", "1.5", "keyup", "Escape")
    check(wait_for(lambda: shows("子目录底图.bmp"), 5), "Escape held on the page leaves the page")
    time.sleep(1)
    check(shows("子目录底图.bmp"), "and stays on the sub-menu")

    click(centre(settings, "子目录", "子目录返回"))
    check(wait_for(lambda: shows("主目录底图.bmp")), "return leads back to the main menu")
    click(centre(settings, "主目录", "主目录退出"))
    check(wait_for(lambda: shows("片尾图片.bmp")), "exit clicked shows the outro")
    # This outro stays until it is ended: Ctrl+Q reaching a main menu behind it would load a second one, which
    # would keep the program.
    session.key("ctrl+q")
    code = session.player_code(10)
    check(code == 0, "Ctrl+Q ends the outro and the program with code 0 (got %s)" % code)
finally:
    result = session.finish()
sys.exit(result)
