#!/usr/bin/env python3
"""Runs the reading with Orca (orca_e2e.py, each time in its own D-Bus session), one at a time on the machine:
an Orca started kills every other Orca of the user (--replace) or refuses to start beside one. The reading runs
again when Orca itself fell silent: it did not start speaking, or it did not even echo a key typed (it echoes
every key, whatever the player does). A check that fails while Orca speaks is the player's fault and fails at
once."""
import fcntl
import os
import re
import tempfile
import subprocess
import sys

ATTEMPTS = 3
script = sys.argv[1]


def orca_fell_silent(output):
    failed = [line for line in output.splitlines() if line.startswith("FAIL ")]
    return any(line.startswith("FAIL Orca runs and speaks") or re.search(r"\(\)$", line) for line in failed)


lock = open(os.path.join(tempfile.gettempdir(), "folio-orca-e2e.lock"), "w")
fcntl.flock(lock, fcntl.LOCK_EX)
for attempt in range(1, ATTEMPTS + 1):
    run = subprocess.run(["dbus-run-session", "--", sys.executable, script] + sys.argv[2:],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    print("attempt %d of %d:\n%s" % (attempt, ATTEMPTS, run.stdout), flush=True)
    if run.returncode == 0:
        sys.exit(0)
    if not orca_fell_silent(run.stdout):
        sys.exit(run.returncode)
    print("Orca itself fell silent: the reading starts again", flush=True)
sys.exit(1)
