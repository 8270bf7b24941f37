#!/usr/bin/env python3
"""The sample publication read from disc images and archives made here: an ISO image by genisoimage (Joliet and
Rock Ridge), the .bin/.cue and Nero images old copying programs made of it, zip and 7z archives; by the real player
in an Xvfb display. Given as the only argument, the image opens on its intro; Escape, Enter, Enter lead to the main
menu, a sub-menu and a page showing its text, whose music plays from the image with its progress knob moving.

The page's run button hands its file to the desktop (a stand-in xdg-open first in PATH): as a copy in a private
folder of $XDG_RUNTIME_DIR with the file's bytes, which is gone once the player has ended through the outro; with
no XDG_RUNTIME_DIR the player says it cannot and hands nothing over. Both readings run under strace: nothing else
is written.

An image holding two publications shows the list of them: Enter opens the first, Escape ends the program with
code 0; the start has swept away the folder of copies a run left behind. An image without a publication gets a message naming the file, the same line on standard error, and exit
code 2.

With --animated and the animated sample: the intro animation plays from an ISO image and a click on it leads to
the main menu."""
import hashlib
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from disc_images import bin_cue, nrg
from e2e_support import Session, centre, edited_copy, place, read_settings, wait_for

folio, sample = sys.argv[1], sys.argv[2]
animated = len(sys.argv) > 3 and sys.argv[3] == "--animated"
settings = read_settings(sample)
session = Session("folio-e2e-images-")
check, key, run, click = session.check, session.key, session.run, session.click


def make_image(kind, tree, name):
    """An image of kind holding the folder tree's contents at its top, written in the work folder."""
    image = os.path.join(session.work, name + "." + kind)
    if kind in ("cue", "nrg"):
        iso = make_image("iso", tree, name + "-source")
        (bin_cue if kind == "cue" else nrg)(iso, image)
        os.remove(iso)
        return image
    if kind == "iso":
        command = ["genisoimage", "-quiet", "-J", "-R", "-o", image, "."]
    elif kind == "7z":
        command = ["7z", "a", "-bd", "-bso0", image, "."]
    else:
        command = ["zip", "-q", "-r", image, "."]
    subprocess.run(command, cwd=tree, check=True)
    return image


def start(image, trace=None):
    session.start(folio, image, trace, stderr=subprocess.PIPE)


stop = session.stop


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


def knob_moves(kind, what):
    before = progress_bar()
    check(wait_for(lambda: progress_bar() != before, 15), "%s: %s" % (kind, what))


def reading(kind, image, trace=None):
    """Intro, main menu, the first sub-menu and its first page with text and music; False when the image did not
    open."""
    start(image, trace)
    if not session.check_started(lambda: shows("片头图片.bmp"), "%s: the image opens on the intro" % kind):
        return False
    key("Escape")
    check(wait_for(lambda: shows("主目录底图.bmp"), 15), "%s: the main menu" % kind)
    key("Return")
    check(wait_for(lambda: shows("子目录底图.bmp")), "%s: the first entry's sub-menu" % kind)
    key("Return")
    check(wait_for(lambda: shows("内容页底图.bmp")), "%s: the first page" % kind)
    check(wait_for(page_text_shows, 15), "%s: the page shows its text" % kind)
    check(wait_for(lambda: len(session.sink_inputs()) == 1), "%s: the page music plays" % kind)
    knob_moves(kind, "the progress knob moves")
    return True


def quiet(kind, err):
    check(not [line for line in err.splitlines() if line.startswith("folio")],
          "%s: nothing on standard error (got %r)" % (kind, err[:300]))


# The desktop as far as the player can tell. It tells the test over a socket, not in a file: the reading runs
# under strace, where a file it wrote would count as written.
STAND_IN = """#!%s -BI
import hashlib, json, socket, sys, urllib.parse
told = {"arguments": sys.argv[1:]}
url = urllib.parse.urlsplit(sys.argv[-1])
if len(sys.argv) == 2 and url.scheme == "file":
    told["path"] = urllib.parse.unquote(url.path)
    try:
        with open(told["path"], "rb") as f:
            told["sha256"] = hashlib.sha256(f.read()).hexdigest()
    except OSError as error:
        told["error"] = str(error)
socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM).sendto(json.dumps(told).encode(), %r)
"""


class Desktop:
    """A stand-in xdg-open in a folder of its own, for the front of the player's PATH."""

    def __init__(self):
        self.folder = os.path.join(session.work, "desktop")
        os.makedirs(self.folder)
        address = os.path.join(self.folder, "told")
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.socket.bind(address)
        script = os.path.join(self.folder, "xdg-open")
        with open(script, "w") as f:
            f.write(STAND_IN % (sys.executable, address))
        os.chmod(script, 0o755)

    def told(self, seconds):
        """What the stand-in was last given, or None when it was not started within seconds."""
        self.socket.settimeout(seconds)
        try:
            return json.loads(self.socket.recv(1 << 16))
        except socket.timeout:
            return None


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def handed_over(kind, desktop, runtime):
    """The page's run button from the image, with the desktop's runtime folder runtime (None: unset); then exit,
    outro and the end."""
    # The first column of the first page: "avi/" main entry, sub entry, column, the run extension.
    name = "avi/01-01-1." + settings.find("内容页").find("运行扩展名").text
    click(centre(settings, "内容页", "运行按钮"))
    if runtime:
        told = desktop.told(30) or {}
        # The copy was made before the desktop was started.
        copied = time.time()
        check(told.get("arguments") and len(told["arguments"]) == 1,
              "%s: the run button hands one URL to the desktop (got %r)" % (kind, told))
        copy = told.get("path", "")
        check(re.fullmatch(re.escape(runtime) + r"/folio-[A-Za-z0-9]{6}/" + re.escape(name), copy),
              "%s: a copy in the player's private runtime folder (got %r)" % (kind, copy))
        check(told.get("sha256") == sha256(os.path.join(sample, name)),
              "%s: the copy is there with the page file's bytes (got %r)" % (kind, told))
        check(len(session.sink_inputs()) == 1, "%s: the page's music goes on" % kind)
        knob_moves(kind, "the progress knob goes on moving")
        # A copy handed over in the last ten seconds before the end stays for the desktop to start it (the next
        # start sweeps it away): the reader reads on a while before leaving.
        time.sleep(max(0.0, copied + 10.5 - time.time()))
    else:
        check(wait_for(session.dialogs, 30), "%s: without a runtime folder a message shows" % kind)
        for box in session.dialogs():
            run("xdotool", "windowfocus", "--sync", box, "key", "Return")
        check(wait_for(lambda: not session.dialogs(), 10), "%s: OK closes the message" % kind)
        check(desktop.told(1) is None, "%s: nothing is handed to the desktop" % kind)
        check(shows("内容页底图.bmp"), "%s: the page stays" % kind)
    click(centre(settings, "子目录", "子目录退出"))
    check(wait_for(lambda: shows("片尾图片.bmp")), "%s: exit shows the outro" % kind)
    code = session.player_code(30)
    check(code == 0, "%s: the outro ends the program with code 0 (got %s)" % (kind, code))
    if runtime:
        left = [entry for entry in os.listdir(runtime) if entry.startswith("folio-")]
        check(not left, "%s: the copies' folder is gone at the end (left %r)" % (kind, left))


def run_buttons():
    """One row with a private runtime folder, one without; each its own image kind, under strace."""
    desktop = Desktop()
    runtime = os.path.join(session.work, "runtime")
    os.mkdir(runtime, 0o700)
    plain = dict(session.env)
    for kind, row_runtime in (("nrg", runtime), ("cue", None)):
        session.env["PATH"] = desktop.folder + os.pathsep + plain.get("PATH", "")
        session.env.pop("XDG_RUNTIME_DIR", None)
        if row_runtime:
            session.env["XDG_RUNTIME_DIR"] = row_runtime
        # Qt's fallback runtime folder goes there: made afresh, whatever earlier programs left in /tmp.
        session.env["TMPDIR"] = tempfile.mkdtemp(dir=session.work)
        trace = os.path.join(session.work, "strace-%s.log" % kind)
        if reading(kind, make_image(kind, sample, "sample"), trace):
            handed_over(kind, desktop, row_runtime)
        quiet(kind, stop()[1])
        session.check_nothing_written(trace, runtime_copies=bool(row_runtime))
        session.env = dict(plain)


def two_publications():
    """The sample, and a copy without intro (so the one opened can be told by what shows first)."""
    two = os.path.join(session.work, "two")
    os.makedirs(two)
    shutil.copytree(sample, os.path.join(two, "a-first"))
    # Deeper than the first: the list shows the publications nearer the top first.
    edited_copy(sample, os.path.join(two, "b", "second"),
                lambda text: text.replace("<片头类型>1<", "<片头类型>0<", 1))
    image = make_image("zip", two, "two")
    # What a run that ended just after handing a copy over leaves behind, which any start sweeps away; and a folder
    # without the player's lock, which is not its own.
    runtime = os.path.join(session.work, "runtime-left")
    left, foreign = os.path.join(runtime, "folio-Ab3xYz"), os.path.join(runtime, "folio-foreign")
    os.makedirs(os.path.join(left, "avi"), 0o700)
    open(os.path.join(left, ".lock"), "w").close()
    shutil.copy(os.path.join(sample, "avi", "01-01-1.html"), os.path.join(left, "avi"))
    os.makedirs(foreign)
    plain = dict(session.env)
    session.env["XDG_RUNTIME_DIR"] = runtime
    for keys, name in (("Return", "Enter opens the first"), ("Escape", "Escape ends with code 0")):
        start(image)
        session.check_started(lambda: windows("选择作品"), "an image with two publications shows the list of them")
        if keys == "Return":
            check(not os.path.exists(left) and os.path.isdir(foreign),
                  "the start swept away the copies a run left, not a folder without the lock (left %r)"
                  % sorted(os.listdir(runtime)))
        listed = windows("选择作品")
        if listed:
            run("xdotool", "windowfocus", "--sync", listed[0], "key", keys)
        if keys == "Return":
            check(wait_for(lambda: shows("片头图片.bmp"), 30), name)
        else:
            code = session.player_code(15)
            check(code == 0, "%s (got %s)" % (name, code))
        stop()
    session.env = plain


def no_publication():
    """The message names the file, so does standard error, and the code is 2."""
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


def animated_intro():
    start(make_image("iso", sample, "animated"))
    session.check_started(session.animation_moves, "iso: the intro animation plays")
    # A corner where the main menu has no button: the intro's timer may close it first on a slow machine.
    click((60, 600))
    check(wait_for(lambda: shows("主目录底图.bmp"), 30), "iso: a click on the animation leads to the main menu")
    quiet("iso", stop()[1])


try:
    if animated:
        animated_intro()
    else:
        for kind in ("iso", "zip", "7z"):
            reading(kind, make_image(kind, sample, "sample"))
            quiet(kind, stop()[1])
        run_buttons()
        two_publications()
        no_publication()
finally:
    if session.player:
        stop()
        session.player = None
    result = session.finish()
    if result == 0:
        # The images are tens of MB each; the work folder stays for what a failure kept.
        for entry in os.listdir(session.work):
            if os.path.splitext(entry)[1] in (".iso", ".bin", ".cue", ".nrg", ".zip", ".7z"):
                os.remove(os.path.join(session.work, entry))
sys.exit(result)
