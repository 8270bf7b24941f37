#!/usr/bin/env python3
"""Find in the publication, end to end, with the real player in an Xvfb display read over AT-SPI (run it under
dbus-run-session): Ctrl+F opens the find window, a word that stands in one page only is typed, Enter opens that
page on its column with the word selected, Escape goes back to the sub-menu; Escape closes the find window and
leaves the reader where they were. Needs Debian's python3 with pyatspi."""
import os
import subprocess
import sys
import time

from e2e_support import Session, edited_copy, read_settings, wait_for

folio, sample, pagetext = sys.argv[1], sys.argv[2], sys.argv[3]
session = Session("folio-find-")
check, key = session.check, session.key

# A copy of the sample whose page 01-02, column 3 holds a word no other page has, far down the page.
WORD = "Nightingale"
folder = edited_copy(sample, os.path.join(session.work, "publication"), lambda sml: sml)
page_source = os.path.join(session.work, "page.txt")
with open(page_source, "wb") as f:
    f.write(("春眠不觉晓，处处闻啼鸟。\r\n" * 80 + "夜来风雨声，a %s sings.\r\n" % WORD).encode("gbk"))
subprocess.run([pagetext, "encrypt", page_source, os.path.join(folder, "cug", "01-02-3.cug")], check=True)
settings = read_settings(folder)
column_title = (settings.find("内容页").find("栏目3").text or "").strip() or "栏目 3"

session.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
os.environ["DISPLAY"] = session.env["DISPLAY"]
import gi  # noqa: E402

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402

announced = []


def on_shown(event):
    # What the player says wherever the focus is comes as a notification that shows.
    if event.source is not None and event.source.getRoleName() == "notification" and event.detail1:
        announced.append(event.source.name)


pyatspi.Registry.registerEventListener(on_shown, "object:state-changed:showing")


def wait_pumping(condition, seconds=10.0):
    context = GLib.MainContext.default()
    for _ in range(int(seconds * 10)):
        while context.iteration(False):
            pass
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def windows():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "folio":
            return [window for window in app if window is not None]
    return []


def window(name):
    for candidate in windows():
        if candidate.name == name and candidate.getState().contains(pyatspi.STATE_SHOWING):
            return candidate
    return None


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def count_line():
    find = window("查找")
    if find is None:
        return None
    for child in descendants(find):
        if child.getRoleName() == "label" and child.name:
            return child.name
    return ""


def page_text():
    page = window("内容页")
    if page is None:
        return None
    texts = [child for child in page if child.getRoleName() in ("text", "paragraph", "entry")]
    return texts[0] if texts else None


def selected(text):
    reader = text.queryText()
    if reader.getNSelections() < 1:
        return ""
    start, end = reader.getSelection(0)
    return reader.getText(start, end)


def selection_in_view(text):
    """True when the selection's first character is drawn inside the text box, far down as it stands."""
    reader = text.queryText()
    if reader.getNSelections() < 1:
        return False
    start, _ = reader.getSelection(0)
    _, top, _, height = reader.getCharacterExtents(start, pyatspi.DESKTOP_COORDS)
    box = text.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return height > 0 and box.y <= top and top + height <= box.y + box.height


def reading():
    session.check_started(lambda: session.shows(folder, "片头图片.bmp"), "the intro picture shows")
    key("Escape")
    check(wait_for(lambda: window("主目录") is not None), "Escape ends the intro: the main menu shows")

    key("ctrl+f")
    check(wait_for(lambda: window("查找") is not None, 10), "Ctrl+F opens the find window over the main menu")
    find = window("查找")
    named = {(child.getRoleName(), child.name) for child in descendants(find)} if find else set()
    check(("text", "查找内容") in named or ("entry", "查找内容") in named,
          "its field is heard as 查找内容 (%s)" % sorted(named))
    check(("list", "查找结果") in named, "and its list as 查找结果")
    session.run("xdotool", "type", "--delay", "30", WORD)
    check(wait_for(lambda: count_line() == "找到 1 处", 20),
          "the word typed is found in one page (%s)" % count_line())
    check(wait_pumping(lambda: "找到 1 处" in announced), "the count is said to the screen reader (%s)" % announced)
    key("Return")
    check(wait_for(lambda: window("查找") is None and page_text() is not None, 20),
          "Enter closes the find window and opens the page")
    text = page_text()
    check(text is not None and text.name == "正文，" + column_title,
          "the page shows on the hit's column (%s)" % (text.name if text else None))
    check(wait_for(lambda: page_text() is not None and selected(page_text()) == WORD, 10),
          "the hit is selected in the page text (%r)" % (selected(page_text()) if page_text() else None))
    check(wait_for(lambda: page_text() is not None and selection_in_view(page_text()), 10),
          "and scrolled into view, 80 lines down")

    key("Escape")
    check(wait_for(lambda: window("子目录") is not None and window("内容页") is None, 10),
          "Escape goes back from the page to its sub-menu")
    key("F3")
    check(wait_for(lambda: window("查找") is not None, 10), "F3 opens the find window over the sub-menu")
    key("Escape")
    check(wait_for(lambda: window("查找") is None, 10) and window("子目录") is not None,
          "Escape closes it and leaves the reader on the sub-menu")


session.start(folio, folder)
try:
    reading()
finally:
    result = session.finish()
sys.exit(result)
