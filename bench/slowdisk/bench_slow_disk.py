#!/usr/bin/env python3
"""bench_slow_disk.py FOLIO SAMPLE [rounds]: the sample with its intro off, read from a slow disk: strace delays
every read of the publication's own files and folders by 100 ms (as a scratched disc or a far network share
answers), nothing else. Times exec to the main menu drawn, Enter to the sub-menu drawn and Enter to the page
drawn, beside the same steps without the delay, alternated in one run; medians in ms."""
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
from e2e_support import Session, edited_copy  # noqa: E402

DELAY_US = 100000
folio, sample = sys.argv[1], sys.argv[2]
rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
session = Session("folio-bench-slow-disk-")
publication = edited_copy(sample, os.path.join(session.work, "publication"),
                          lambda text: text.replace("<片头类型>1<", "<片头类型>0<", 1))
paths = [publication]
for base, folders, files in os.walk(publication):
    paths += [os.path.join(base, name) for name in folders + files]


def drawn(background, seconds=120.0):
    """Seconds until the screen shows background, polled as fast as a screenshot allows; None if never."""
    started = time.monotonic()
    while time.monotonic() - started < seconds:
        if session.shows(publication, background):
            return time.monotonic() - started
    return None


def reading(delay_us):
    command = [folio, publication]
    if delay_us:
        command = (["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=read,pread64,readv,preadv,preadv2",
                    "-e", "inject=read,pread64,readv,preadv,preadv2:delay_enter=%d" % delay_us] +
                   [arg for path in paths for arg in ("-P", path)] + command)
    started = time.monotonic()
    session.player = subprocess.Popen(command, env=session.env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
    steps = []
    main = drawn("主目录底图.bmp")
    steps.append(None if main is None else time.monotonic() - started)
    for background in ("子目录底图.bmp", "内容页底图.bmp"):
        if steps[-1] is None:
            steps.append(None)
            continue
        session.key("Return")
        steps.append(drawn(background))
    session.player.kill()
    session.player.wait()
    return steps


names = ("main_menu", "sub_menu", "page")
figures = {(delay, name): [] for delay in (0, DELAY_US) for name in names}
failed = False
for _ in range(rounds):
    for delay in (0, DELAY_US):
        for name, seconds in zip(names, reading(delay)):
            if seconds is None:
                failed = True
                print("slow disk: %s never drawn (delay %d us)" % (name, delay), file=sys.stderr)
            else:
                figures[(delay, name)].append(seconds * 1000)
for (delay, name), values in figures.items():
    if values:
        kind = "slow" if delay else "plain"
        print("figure slowdisk.%s.%s %.0f ms" % (kind, name, statistics.median(values)), flush=True)
session.player = None
session.finish()
sys.exit(1 if failed else 0)
