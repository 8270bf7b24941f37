#!/usr/bin/env python3
"""The real player's messages as a reader meets them, in an Xvfb display: a copy of the sample publication with a
sub-menu entry missing its left, the stop button missing its height, and no sound server. Each message must be a
dialog over its screen with a blank title, and after OK the screen must still be there and the program running
(closing a message once counted as closing the last window and led through the outro)."""
import os
import re
import sys

from e2e_support import Session, centre, edited_copy, read_settings, wait_for

folio, sample = sys.argv[1], sys.argv[2]
session = Session("folio-e2e-messages-")
check, run, click = session.check, session.run, session.click


def without_two_places(text):
    text = re.sub(r'(<子目录1\b[^>]*?)\s左="[^"]*"', r"\1", text, count=1)
    return re.sub(r'(<停止按钮\b[^>]*?)\s高="[^"]*"', r"\1", text, count=1)


publication = edited_copy(sample, os.path.join(session.work, "publication"), without_two_places)
settings = read_settings(publication)
check(settings.find("子目录").find("子目录1").get("左") is None, "the copy's first sub entry has no left")
# No sound server: mute must say so.
session.env["PULSE_SERVER"] = "unix:" + os.path.join(session.work, "no-sound-server")


def shows(background):
    return session.shows(publication, background)


def dialogs():
    """The player's visible dialog windows."""
    return session.dialogs(session.player.pid)


def title(window):
    """The title as the window system holds it."""
    match = re.search(r'= "(.*)"', run("xprop", "-id", window, "_NET_WM_NAME"))
    return match.group(1) if match else None


def answer_message(what):
    """Waits for one message, checks its title, presses OK; the screen behind must stay."""
    found = []
    check(wait_for(lambda: found.extend(dialogs()) or found, 20), what + ": a message shows")
    if not found:
        return
    window = found[0]
    check(title(window) == " ", what + ": the message has a blank title (got %r)" % title(window))
    run("xdotool", "windowfocus", "--sync", window, "key", "Return")
    check(wait_for(lambda: not dialogs(), 10), what + ": OK closes the message")


session.start(folio, publication)
try:
    session.check_started(lambda: shows("主目录底图.bmp"), "the main menu follows the intro")
    click(centre(settings, "主目录", "主目录1"))
    answer_message("sub-menu entry without its left (A019)")
    check(wait_for(lambda: shows("子目录底图.bmp"), 5), "the sub-menu is still there")
    check(session.player_code(2) is None, "the program still runs after the sub-menu's message")

    # The entry keeps its design left, 46.
    click(centre(settings, "子目录", "子目录1", design=(46, 0, 0, 0)))
    answer_message("stop button without its height (E065)")
    check(wait_for(lambda: shows("内容页底图.bmp"), 5), "the content page is still there")
    check(session.player_code(2) is None, "the program still runs after the page's message")

    click(centre(settings, "内容页", "静音按钮"))
    answer_message("mute without a sound server")
    check(wait_for(lambda: shows("内容页底图.bmp"), 5), "the content page is still there after the volume message")
    check(session.player_code(2) is None, "the program still runs after the volume message")

    click(centre(settings, "子目录", "子目录退出"))
    check(wait_for(lambda: shows("片尾图片.bmp")), "exit still leads to the outro")
    code = session.player_code(15)
    check(code == 0, "the outro ends the program with code 0 (got %s)" % code)
finally:
    result = session.finish()
sys.exit(result)
