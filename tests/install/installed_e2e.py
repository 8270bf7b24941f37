#!/usr/bin/env python3
"""The installed program end to end: installed into a temporary DESTDIR (so also moved away from its prefix), it
plays the installed sample from the intro through the menus to a page and out; and, when the browser box module
is installed, it plays the animated sample with the module and Ruffle found from the installed layout."""
import os
import shutil
import subprocess
import sys

from staged_install import install

build = os.path.abspath(sys.argv[1])
sample_e2e = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "sample_e2e.py")
root = install(build)
failures = []
try:
    folio = os.path.join(root, "bin", "folio")
    runs = [("the installed sample", [folio, os.path.join(root, "share", "folio", "sample")])]
    modules = [d for d in os.listdir(os.path.join(root, "lib")) if os.path.isdir(os.path.join(root, "lib", d, "folio"))]
    if modules:
        runs.append(("the animated sample with the installed module",
                     [folio, os.path.join(build, "sample-animated"), "--animated"]))
    for what, arguments in runs:
        print("== " + what, flush=True)
        code = subprocess.run([sys.executable, sample_e2e] + arguments).returncode
        print(("ok   " if code == 0 else "FAIL ") + what, flush=True)
        if code != 0:
            failures.append(what)
finally:
    shutil.rmtree(os.path.dirname(root), ignore_errors=True)
sys.exit(1 if failures else 0)
