#!/usr/bin/env python3
"""The sample publication read from a disc image and from archives, made here with the tools people use
(genisoimage with Joliet and Rock Ridge, zip, 7z), by the real player in an Xvfb display: given as the only
argument, the image opens on its intro; Escape, Enter, Enter lead to the main menu, a sub-menu and a page
showing its text, whose music plays from the image with its progress knob moving. An image holding two publications shows the list of them: Enter opens the first, Escape ends
the program with code 0. An image without a publication gets a message naming the file, the same line on
standard error, and exit code 2."""
import os
import shutil
import subprocess
import sys

from e2e_support import Session, edited_copy, place, read_settings, wait_for

folio, sample = sys.argv[1], sys.argv[2]
settings = read_settings(sample)
session = Session("folio-e2e-images-")
check, key, run = session.check, session.key, session.run


def make_image(kind, tree, name):
    """An image of kind holding the folder tree's contents at its top, written in the work folder."""
    image = os.path.join(session.work, name + "." + kind)
    if kind == "iso":
        command = ["genisoimage", "-quiet", "-J", "-R", "-o", image, "."]
    elif kind == "7z":
        command = ["7z", "a", "-bd", "-bso0", image, "."]
    else:
        command = ["zip", "-q", "-r", image, "."]
    subprocess.run(command, cwd=tree, check=True)
    return image


def start(image):
    session.player = subprocess.Popen([folio, image], env=session.env, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, text=True)


def stop():
    if session.player.poll() is None:
        session.player.kill()
    return session.player.communicate()


def shows(background):
    return session.shows(sample, background)


def windows(name):
    found = run("xdotool", "search", "--onlyvisible", "--name", name).split()
    return [w for w in found if run("xdotool", "getwindowname", w).strip() == name]


def page_text_shows():
    """True when the page's text box shows more than its background colour: letters are drawn in it."""
    left, top, width, height = place(settings, "内容页", "文本框")
    shot = os.path.join(session.work, "text.png")
    run("import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width - 30, height - 8, 50 + left + 4, 50 + top + 4),
        shot)
    colours = run("convert", shot, "-format", "%k", "info:").strip()
    return colours.isdigit() and int(colours) > 2


def progress_bar():
    """The pixels of the page's progress bar, to tell whether its knob has moved."""
    left, top, width, height = place(settings, "内容页", "播放进度底图")
    shot = os.path.join(session.work, "progress.png")
    run("import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, 50 + left, 50 + top), shot)
    return run("convert", shot, "-format", "%#", "info:").strip()


def reading(kind, image):
    start(image)
    if not session.check_started(lambda: shows("片头图片.bmp"), "%s: the image opens on the intro" % kind):
        stop()
        return
    key("Escape")
    check(wait_for(lambda: shows("主目录底图.bmp"), 15), "%s: the main menu" % kind)
    key("Return")
    check(wait_for(lambda: shows("子目录底图.bmp")), "%s: the first entry's sub-menu" % kind)
    key("Return")
    check(wait_for(lambda: shows("内容页底图.bmp")), "%s: the first page" % kind)
    check(wait_for(page_text_shows, 15), "%s: the page shows its text" % kind)
    check(wait_for(lambda: len(session.sink_inputs()) == 1), "%s: the page music plays" % kind)
    before = progress_bar()
    check(wait_for(lambda: progress_bar() != before, 15), "%s: the progress knob moves" % kind)
    out, err = stop()
    check(not [line for line in err.splitlines() if line.startswith("folio")],
          "%s: nothing on standard error (got %r)" % (kind, err[:300]))


for kind in ("iso", "zip", "7z"):
    reading(kind, make_image(kind, sample, "sample"))

# Two publications: the sample, and a copy without intro (so the one opened can be told by what shows first).
two = os.path.join(session.work, "two")
os.makedirs(two)
shutil.copytree(sample, os.path.join(two, "a-first"))
# Deeper than the first: the list shows the publications nearer the top first.
edited_copy(sample, os.path.join(two, "b", "second"), lambda text: text.replace("<片头类型>1<", "<片头类型>0<", 1))
image = make_image("zip", two, "two")
for keys, name in (("Return", "Enter opens the first"), ("Escape", "Escape ends with code 0")):
    start(image)
    session.check_started(lambda: windows("选择作品"), "an image with two publications shows the list of them")
    listed = windows("选择作品")
    if listed:
        run("xdotool", "windowfocus", "--sync", listed[0], "key", keys)
    if keys == "Return":
        check(wait_for(lambda: shows("片头图片.bmp"), 30), name)
    else:
        code = session.player_code(15)
        check(code == 0, "%s (got %s)" % (name, code))
    stop()

# No publication in it: the message names the file, so does standard error, and the code is 2.
empty = os.path.join(session.work, "empty")
os.makedirs(os.path.join(empty, "docs"))
with open(os.path.join(empty, "docs", "readme.txt"), "w") as f:
    f.write("no publication here\n")
image = make_image("iso", empty, "empty")
start(image)
session.check_started(lambda: windows("错误"), "an image without a publication gets a message")
boxes = windows("错误")
if boxes:
    run("xdotool", "windowfocus", "--sync", boxes[0], "key", "Return")
code = session.player_code(15)
check(code == 2, "closing it ends the program with code 2 (got %s)" % code)
out, err = stop()
own = [line for line in err.splitlines() if line.startswith("folio")]
check(len(own) == 1 and image in own[0] and "start.sml" in own[0],
      "standard error names the file and what it lacks (got %r)" % own)

session.player = None
sys.exit(session.finish())
