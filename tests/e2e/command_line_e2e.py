#!/usr/bin/env python3
"""The player's command line, row by row, on the real binary: help and version without any display, mistakes
with usage on standard error and code 2, a publication given as its folder or its start.sml (a folder named in
GBK bytes too, and "." inside it), a missing folder (the fatal message, and the path on standard error), and, with
nothing beside the program, the chooser: cancelled it ends with code 0 and nothing else, a file without a
publication is refused with a message that says so and the chooser asks again, a chosen start.sml opens in the
same process, named as the program."""
import os
import shutil
import signal
import subprocess
import sys

from e2e_support import TRACED_CALLS, Session, wait_for

folio, sample = os.path.abspath(sys.argv[1]), sys.argv[2]
session = Session("folio-e2e-command-line-")
check, run = session.check, session.run


def run_without_display(*arguments):
    env = {k: v for k, v in session.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    return subprocess.run([folio, *arguments], capture_output=True, text=True, env=env, timeout=30)


# Rows that end at once: arguments, exit code, what standard output and standard error must hold ("" for
# nothing at all). None of them may need a display: there is none.
QUICK_ROWS = [
    (["--help"], 0, "Usage: folio [options] [publication]", ""),
    (["-h"], 0, "Usage: folio [options] [publication]", ""),
    (["--version"], 0, "folio ", ""),
    (["-v"], 0, "folio ", ""),
    (["--bogus"], 2, "", "folio: Unknown option 'bogus'."),
    (["-platform", "offscreen", sample], 2, "", "Usage: folio"),
    ([sample, sample], 2, "", "folio: one publication at most"),
]
for arguments, code, out, err in QUICK_ROWS:
    name = "folio " + " ".join(a if a != sample else "SAMPLE" for a in arguments)
    result = run_without_display(*arguments)
    check(result.returncode == code, "%s: exit code %d (got %d)" % (name, code, result.returncode))
    for stream, expected, text in (("standard output", out, result.stdout), ("standard error", err, result.stderr)):
        ok = expected in text if expected else text == ""
        check(ok, "%s: %s %s (got %r)" % (name, stream, ("holds %r" % expected) if expected else "is empty",
                                            text[:200]))
version = run_without_display("--version").stdout.strip()
check(version.split(" ")[-1][:1].isdigit(), "the version is a number (%r)" % version)
usage = run_without_display("--bogus").stderr
check("Usage: folio" in usage and "--help" in usage, "an unknown option prints the usage to standard error")


def own_lines(text):
    """The player's own lines on standard error; Qt's warnings about the environment are not the player's."""
    return [line for line in text.splitlines() if line.startswith("folio")]


def start(*arguments, program=folio, trace=None, cwd=None):
    command = [program, *arguments]
    if trace:
        command = ["strace", "-f", "-qq", "-o", trace, "-e", "trace=" + TRACED_CALLS] + command
    # A group of its own: a traced player is strace's child, and both must go.
    session.player = subprocess.Popen(command, env=session.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      text=True, start_new_session=True, cwd=cwd)


def stop():
    try:
        os.killpg(session.player.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    out, err = session.player.communicate()
    return out, err


def windows(name):
    """The visible windows with exactly this title."""
    found = run("xdotool", "search", "--onlyvisible", "--name", name).split()
    return [w for w in found if run("xdotool", "getwindowname", w).strip() == name]


CHOOSER = "选择作品"
REFUSED = "不是作品"


def intro_shows(folder):
    return session.shows(folder, "片头图片.bmp")


# A publication named by its folder, by its start.sml and by a relative path.
relative = os.path.relpath(os.path.join(sample, "start.sml"))
for name, argument in (("a folder", sample), ("a start.sml path", os.path.join(sample, "start.sml")),
                       ("a relative start.sml path", relative), ("a folder with a trailing slash", sample + "/")):
    start(argument)
    session.check_started(lambda: intro_shows(sample), "%s opens the publication" % name)
    out, err = stop()
    check(not own_lines(err), "%s: nothing on standard error (got %r)" % (name, err[:200]))

# A folder named in GBK bytes ("测试"), as copied from an old disc: by its path, and as "." inside it.
gbk = os.path.join(os.fsencode(session.work), b"\xb2\xe2\xca\xd4")
shutil.copytree(os.fsencode(sample), gbk)
for name, arguments, cwd in (("a GBK-named folder", [gbk], None), ("\".\" in a GBK-named folder", [b"."], gbk)):
    start(*arguments, cwd=cwd)
    session.check_started(lambda: intro_shows(sample), "%s opens the publication" % name)
    out, err = stop()
    check(not own_lines(err), "%s: nothing on standard error (got %r)" % (name, err[:200]))


def fatal_message(argument, name):
    """Starts the player on a folder that does not exist: the start sequence's fatal message, closed with
    Return, then the program ends with code 0 and the path tried is on standard error. Returns the message's
    pixels."""
    start(*(["--"] if argument.startswith("-") else []), argument)
    session.check_started(lambda: windows("错误"), "%s: the fatal message shows, titled 错误" % name)
    boxes = windows("错误")
    pixels = b""
    if boxes:
        shot = os.path.join(session.work, "message.png")
        run("import", "-window", boxes[0], shot)
        pixels = subprocess.run(["convert", shot, "rgb:-"], capture_output=True).stdout
        run("xdotool", "windowfocus", "--sync", boxes[0], "key", "Return")
    code = session.player_code(15)
    check(code == 0, "%s: closing the fatal message ends the program with code 0 (got %s)" % (name, code))
    out, err = stop()
    check(own_lines(err) == ["folio: cannot open the publication in %s: no such folder" % argument],
          "%s: the missing folder's path is on standard error (got %r)" % (name, err))
    return pixels


plain = fatal_message(os.path.join(session.work, "no such folder"), "a missing folder")
check(len(plain) > 1000, "the fatal message was captured (%d bytes)" % len(plain))
# After "--" every word is the publication's, never Qt's: Qt's options would restyle or mirror every window.
style = os.path.join(session.work, "magenta.qss")
with open(style, "w") as f:
    f.write("* { background-color: #ff00ff; color: #00ff00; }\n")
for argument in ("-reverse", "-stylesheet=" + style):
    check(fatal_message(argument, "folio -- " + argument) == plain,
          "folio -- %s: a folder name, and the message looks as for any missing folder" % argument)

# Nothing beside the program: the chooser. The program is a copy in a folder without a publication.
alone = os.path.join(session.work, "bin")
os.makedirs(alone)
program = shutil.copy(folio, alone)
# With its sound module, as an installation has it: a program without one says so on standard error.
shutil.copytree(os.path.join(os.path.dirname(folio), "sound"), os.path.join(alone, "sound"))
trace = os.path.join(session.work, "chooser.strace")
start(program=program, trace=trace)
session.check_started(lambda: windows(CHOOSER), "without a publication beside the program a folder chooser shows")
chooser = windows(CHOOSER)
if chooser:
    run("xdotool", "windowfocus", "--sync", chooser[0], "key", "Escape")
code = session.player_code(15)
check(code == 0, "cancelling the chooser ends the program with code 0 (got %s)" % code)
out, err = stop()
check(out == "" and not own_lines(err), "cancelling prints nothing (got %r, %r)" % (out[:200], err[:200]))
session.check_nothing_written(trace)

start(program=program)
check(wait_for(lambda: windows(CHOOSER), 30), "the chooser shows again")
chooser = windows(CHOOSER)
pid = session.player.pid
# A file the chooser offers by its name that holds no publication.
empty = os.path.join(alone, "empty.iso")
open(empty, "wb").close()
if chooser:
    run("xdotool", "windowfocus", "--sync", chooser[0], "key", "ctrl+a")
    run("xdotool", "type", "--delay", "5", empty)
    run("xdotool", "key", "Return")
check(wait_for(lambda: windows(REFUSED), 30), "a file without a publication is refused with a message")
refused = windows(REFUSED)
if refused:
    run("xdotool", "windowfocus", "--sync", refused[0], "key", "Return")
check(wait_for(lambda: windows(CHOOSER) and not windows(REFUSED), 30), "then the chooser asks again")
chooser = windows(CHOOSER)
if chooser:
    run("xdotool", "windowfocus", "--sync", chooser[0], "key", "ctrl+a")
    run("xdotool", "type", "--delay", "5", os.path.join(sample, "start.sml"))
    run("xdotool", "key", "Return")
session.check_started(lambda: intro_shows(sample), "the chosen start.sml's publication opens")
check(session.player.poll() is None and session.player.pid == pid, "it opens in the same process")
with open("/proc/%d/comm" % pid) as f:
    name = f.read().strip()
check(name == "folio", "the process is named as the program, folio (got %r)" % name)
out, err = stop()
check(not own_lines(err), "nothing on standard error (got %r)" % err[:200])

session.player = None
sys.exit(session.finish())
