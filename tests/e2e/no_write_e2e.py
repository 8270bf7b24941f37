#!/usr/bin/env python3
"""Runs a whole reading of the sample publication under strace -f: intro, main menu, sub-menu, a page with
music, another column, exit and the outro. Fails on any file the player or its children open for writing,
create, rename or remove, apart from /dev, /proc, the sound server's runtime folder and the sound client's
own cookie file."""
import os
import re
import subprocess
import sys

from e2e_support import centre, check, click, env, finish, shows, sink_inputs, start, wait_for, work
import e2e_support

folio, sample = sys.argv[1], sys.argv[2]
start(sample)
trace = os.path.join(work, "strace.log")
calls = ("open,openat,openat2,creat,rename,renameat,renameat2,unlink,unlinkat,rmdir,mkdir,mkdirat,link,linkat,"
         "symlink,symlinkat,truncate,mknod,mknodat")
player = subprocess.Popen(["strace", "-f", "-qq", "-o", trace, "-e", "trace=" + calls, folio, sample], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
try:
    check(wait_for(lambda: shows("片头图片.bmp")), "the intro picture shows")
    click((450, 350))
    check(wait_for(lambda: shows("主目录底图.bmp"), 15), "a click closes the intro")
    click(centre("主目录", "主目录1"))
    check(wait_for(lambda: shows("子目录底图.bmp")), "the first main entry opens its sub-menu")
    click(centre("子目录", "子目录1"))
    check(wait_for(lambda: shows("内容页底图.bmp")), "the first sub entry opens its page")
    if e2e_support.has_sound:
        check(wait_for(lambda: len(sink_inputs()) == 1), "the page music plays")
    click(centre("内容页", "栏目2"))
    if e2e_support.has_sound:
        check(wait_for(lambda: len(sink_inputs()) == 1), "the second column's music plays")
    click(centre("子目录", "子目录退出"))
    check(wait_for(lambda: shows("片尾图片.bmp")), "exit shows the outro")
    try:
        code = player.wait(timeout=20)
    except subprocess.TimeoutExpired:
        code = None
    check(code == 0, "the outro ends the program with code 0 (got %s)" % code)
finally:
    if player.poll() is None:
        player.kill()
        player.wait()

# strace splits a call that another thread interrupts into "<unfinished ...>" and "<... name resumed>".
pending = {}
lines = []
with open(trace, encoding="utf-8", errors="replace") as f:
    for line in f:
        pid, _, rest = line.rstrip("\n").partition(" ")
        rest = rest.lstrip()
        if rest.endswith("<unfinished ...>"):
            pending[pid] = rest[: -len("<unfinished ...>")]
            continue
        resumed = re.match(r"<\.\.\. \w+ resumed>(.*)", rest)
        if resumed:
            rest = pending.pop(pid, "") + resumed.group(1)
        lines.append(rest)

home = env.get("HOME", os.path.expanduser("~"))
below = ["/dev", "/proc"] + [os.path.join(env[v], s) for v, s in (("PULSE_RUNTIME_PATH", ""), ("XDG_RUNTIME_DIR", "pulse"))
                             if env.get(v)]
exactly = [os.path.join(home, p) for p in (".config", ".config/pulse", ".config/pulse/cookie")]


def allowed(path):
    return path in exactly or any(path == b.rstrip("/") or path.startswith(b.rstrip("/") + "/") for b in below)


writes = []
for line in lines:
    call = re.match(r"(\w+)\((.*)\)\s+=\s+(-?\d+)", line)
    if not call or int(call.group(3)) < 0:
        continue
    name, arguments = call.group(1), call.group(2)
    if name in ("open", "openat", "openat2") and not re.search(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC", arguments):
        continue
    for path in re.findall(r'"((?:[^"\\]|\\.)*)"', arguments):
        path = os.path.normpath(path)
        if not allowed(path):
            writes.append("%s %s" % (name, path))
check(len(lines) > 100, "strace saw the player's file calls (%d)" % len(lines))
check(not writes, "the reading wrote nothing" + "".join("\n     " + w for w in sorted(set(writes))[:20]))
finish(player)
