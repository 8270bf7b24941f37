#!/usr/bin/env python3
"""A whole reading by keyboard with the real screen reader: Orca (speaking through speech-dispatcher and
espeak-ng) reads the player in an Xvfb display with a window manager, in a private D-Bus session (run it under
dbus-run-session and scripts/with-pulse.sh). The checks are the words in Orca's debug transcript: what the reader
hears on arrival (the intro, then the main menu), Tabbing through the page to its text, a column key, play and
pause, slider steps (and the progress slider kept quiet while the music plays), a find hit and an error message."""
import os
import re
import shutil
import subprocess
import sys
import time

from e2e_support import Session, edited_copy, wait_for

folio, sample = sys.argv[1], sys.argv[2]
session = Session("folio-orca-")
check = session.check

# A copy whose outro has no kind: leaving shows the error message A002.
folder = edited_copy(sample, os.path.join(session.work, "publication"),
                     lambda sml: sml.replace("<片尾类型>1</片尾类型>", ""))

home = os.path.join(session.work, "home")
runtime = os.path.join(session.work, "run")
os.makedirs(home)
os.makedirs(runtime, mode=0o700)
session.env.update({"HOME": home, "XDG_RUNTIME_DIR": runtime, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
                    "XDG_DATA_HOME": os.path.join(home, ".local/share"), "LANG": "C.UTF-8",
                    # Qt talks to AT-SPI only when it is asked for; Orca asks through the desktop's settings.
                    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
transcript = os.path.join(session.work, "orca.log")
helpers = []


def start(*command, log):
    helpers.append(subprocess.Popen(list(command), env=session.env, stdout=open(os.path.join(session.work, log), "w"),
                                    stderr=subprocess.STDOUT))


def spoken():
    """Everything Orca has said so far, one utterance a line."""
    try:
        with open(transcript, encoding="utf-8", errors="replace") as f:
            return [m.group(1) for m in re.finditer(r"SPEECH OUTPUT: '(.*?)' ?\{'established", f.read())]
    except FileNotFoundError:
        return []


def hears(words, since, seconds=20.0):
    """True once Orca has said words (a regular expression) in an utterance after the first since."""
    return wait_for(lambda: any(re.search(words, line) for line in spoken()[since:]), seconds)


def player_has_keyboard():
    pid = session.run("xdotool", "getwindowfocus", "getwindowpid").strip()
    return pid == str(session.player.pid)


def say(*keys, pause=1.0):
    """Types keys, once the player's window has the keyboard, and returns the index of the next utterance."""
    wait_for(player_has_keyboard, 10)
    mark = len(spoken())
    session.key(*keys)
    time.sleep(pause)
    return mark


def first_words(page):
    """The first characters of a page's text, as the player's own tool reads it."""
    tool = os.path.join(os.path.dirname(folio), "folio-pagetext")
    text = subprocess.run([tool, "decrypt", os.path.join(folder, "cug", page + ".cug"), "-"],
                          capture_output=True).stdout.decode("gb18030", errors="replace")
    return text.strip().splitlines()[0].strip()[:4] if text.strip() else "<no text>"


def heard_since(mark):
    return " | ".join(spoken()[mark:])[-400:]


# Orca writes its transcript through a buffer, which would hold the last words back until more come: its
# Python opens the file line-buffered instead. And Orca counts every process of the user named orca as another
# instance, which --replace kills (and then waits for until its parent reaps it): a reading with Orca running
# at the same time on the machine would lose its screen reader. Only the instances this script started count.
with open(os.path.join(session.work, "sitecustomize.py"), "w") as f:
    f.write("import builtins\nimport os\nimport subprocess\n_open = builtins.open\n"
            "def _line_buffered(file, mode='r', buffering=-1, *args, **kwargs):\n"
            "    if file == %r and 'w' in mode:\n        buffering = 1\n"
            "    return _open(file, mode, buffering, *args, **kwargs)\n"
            "builtins.open = _line_buffered\n"
            "class _SiblingOrcas(subprocess.Popen):\n"
            "    def __init__(self, args, *rest, **kwargs):\n"
            "        if isinstance(args, str) and args.startswith('pgrep ') and args.endswith(' -x orca'):\n"
            "            args += ' -P %%d' %% os.getppid()\n"
            "        super().__init__(args, *rest, **kwargs)\n"
            "subprocess.Popen = _SiblingOrcas\n" % transcript)
session.env["PYTHONPATH"] = session.work

start("openbox", log="openbox.log")
start("orca", "--replace", "--debug-file", transcript, log="orca.out")
check(wait_for(lambda: "Screen reader on." in spoken(), 90), "Orca runs and speaks")

mark = len(spoken())
session.start(folio, folder)
check(hears(r"片头 frame", mark, 30), "on start the intro is heard by its name, 片头 (%s)" % heard_since(mark))
check(hears(r"第一章　唐诗撷英.*push button", mark, 60),
      "on arrival the main menu's first entry is heard by its title (%s)" % heard_since(mark))

mark = say("Return")
check(hears(r"子目录", mark) and hears(r"目录 1 push button", mark),
      "Enter opens the sub-menu, which arrives on its first entry (%s)" % heard_since(mark))

mark = say("Return", pause=2.0)
check(hears(r"原文 push button", mark), "the page arrives on its first column, 原文 (%s)" % heard_since(mark))

mark = say("Tab", "Tab", "Tab", "Tab")
check(hears(r"正文，原文", mark), "Tab goes through the columns to the text, 正文，原文 (%s)" % heard_since(mark))
check(hears(re.escape(first_words("01-01-1")), mark), "and its text is read from its start, %s (%s)" %
      (first_words("01-01-1"), heard_since(mark)))

# Back on a column (in the text the digits are typed), the column key.
mark = say("shift+Tab")
check(hears(r"作者 push button", mark), "Shift+Tab goes back to the last column, 作者 (%s)" % heard_since(mark))
mark = say("2")
check(hears(r"正文，注释", mark), "the column key 2 is heard as the new column, 正文，注释 (%s)" % heard_since(mark))
check(hears(re.escape(first_words("01-01-2")), mark), "then the start of its text, %s" % first_words("01-01-2"))

# From the text: 拓展阅读, the progress slider, mute, the volume slider, the play button.
mark = say("Tab", "Tab", "Tab", "Tab", "Tab")
check(hears(r"^暂停 push button", mark), "Tab reaches the play button, named 暂停 while the music plays (%s)" %
      heard_since(mark))
mark = say("space")
check(hears(r"暂停播放.*播放", mark), "pressing it pauses: the status and the button's new name are said (%s)" %
      heard_since(mark))
mark = say("space")
check(hears(r"正在播放.*暂停", mark), "pressing it again resumes (%s)" % heard_since(mark))

mark = say("shift+Tab")
check(hears(r"音量.*slider", mark), "Shift+Tab reaches the volume slider (%s)" % heard_since(mark))
mark = say("Up")
check(hears(r"^\d+$", mark), "a step up is heard as the new value (%s)" % heard_since(mark))

# On the progress slider while the music plays: playback is not spoken, the reader's own step is, once.
mark = say("shift+Tab", "shift+Tab")
check(hears(r"播放进度.*slider", mark), "Shift+Tab twice reaches the progress slider (%s)" % heard_since(mark))
mark = len(spoken())
time.sleep(4)
told = [line for line in spoken()[mark:] if re.fullmatch(r"\d+\.?", line)]
check(not told, "the playing music moves the slider unspoken (%s)" % heard_since(mark))
mark = say("Right")
steps = [line for line in spoken()[mark:] if re.fullmatch(r"\d+\.?", line)]
check(len(steps) == 1, "a step forward is heard once, as the new value (%s)" % heard_since(mark))

mark = say("m")
check(hears(r"静音", mark), "M says mute (%s)" % heard_since(mark))

# Find: the hit Down goes to is read with its place and words.
mark = say("ctrl+f")
check(hears(r"查找", mark), "Ctrl+F opens the find window (%s)" % heard_since(mark))
session.run("xdotool", "type", "--delay", "50", "春眠")
check(hears(r"找到 1 处", mark), "the count is said (%s)" % heard_since(mark))
mark = say("Down")
check(hears(r"唐诗撷英.*春眠", mark), "Down reads the hit with its place and words (%s)" % heard_since(mark))
say("Escape")

mark = say("ctrl+q", pause=2.0)
# Orca reads a message box whole, or, when its focus event comes first, its button; the text is then Orca's
# to read on request, as the transcript shows.
check(hears(r"出错代码：A002", mark) or "告诉我这里的出错代码：A002" in open(transcript, encoding="utf-8").read(),
      "the error message reaches Orca in full (%s)" % heard_since(mark))
check(wait_for(lambda: "[push button | 确定]" in open(transcript, encoding="utf-8", errors="replace").read(), 10),
      "its button is 确定 to Orca")
say("Return")

failures = [line.strip() for line in open(transcript, encoding="utf-8", errors="replace")
            if "in onNameChanged" in line]
check(not failures, "Orca's name-change handler never failed (%s)" % failures[:2])

for helper in helpers:
    helper.terminate()
if session.failures:
    shutil.copy(transcript, os.path.join(session.work, "orca-transcript.log"))
    print("Orca's transcript kept in " + transcript)
sys.exit(session.finish())
