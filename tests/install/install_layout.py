#!/usr/bin/env python3
"""The installed tree as a desktop reads it: every file in its freedesktop place, the desktop entry, metadata and
MIME type accepted by their validators and agreeing with each other, icons of the sizes their folders name,
manual pages that format without warnings, and binaries that point nowhere into the build."""
import glob
import os
import re
import shutil
import subprocess
import sys

from staged_install import APP_ID, PROGRAMS, expected_files, install, module_record_mismatches

build = os.path.abspath(sys.argv[1])
# What the player opens: a publication's start.sml, disc images (.iso, .cue, .nrg) and archives (.zip, .7z).
OPENED_TYPES = ["application/x-folio-publication", "application/x-cd-image", "application/x-cue", "application/x-nrg",
                "application/zip", "application/x-7z-compressed"]
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def tool(*command):
    result = subprocess.run(command, capture_output=True, text=True)
    return result.returncode, (result.stdout + result.stderr).strip()


root = install(build)
try:
    for path in expected_files():
        check(os.path.isfile(os.path.join(root, path)), "installed: " + path)
    outside = [p for p in glob.glob(os.path.join(os.path.dirname(root), "*")) if p != root]
    check(not outside, "nothing is installed outside the prefix %s" % outside)

    desktop = os.path.join(root, "share/applications/%s.desktop" % APP_ID)
    metainfo = os.path.join(root, "share/metainfo/%s.metainfo.xml" % APP_ID)
    mime = os.path.join(root, "share/mime/packages/%s.xml" % APP_ID)
    code, out = tool("desktop-file-validate", desktop)
    check(code == 0 and out == "", "desktop-file-validate accepts the desktop entry: " + out)
    code, out = tool("appstreamcli", "validate", "--no-net", "--explain", metainfo)
    check(code == 0, "appstreamcli validate accepts the metadata: " + out)
    code, out = tool("xmllint", "--noout", mime)
    check(code == 0 and out == "", "xmllint reads the MIME type: " + out)

    # The shared MIME database built from the installed file must match start.sml, and only by that name, and
    # declare Nero's images, which it does not know of itself.
    database = os.path.join(root, "..", "mime")
    shutil.copytree(os.path.join(root, "share/mime"), database)
    code, out = tool("update-mime-database", "-V", database)
    check(code == 0 and "error" not in out.lower() and "warning" not in out.lower(),
          "update-mime-database takes the MIME type: " + out[-300:])
    with open(os.path.join(database, "globs2"), encoding="utf-8") as f:
        globs = [line.strip().split(":") for line in f if not line.startswith("#")]
    ours = [g for g in globs if g[1] == "application/x-folio-publication"]
    check([g[2] for g in ours] == ["start.sml"], "the publication type is matched by the name start.sml (%s)" % ours)
    nrg = [g[2] for g in globs if g[1] == "application/x-nrg"]
    check(nrg == ["*.nrg"], "Nero images are declared by their extension (%s)" % nrg)

    with open(desktop, encoding="utf-8") as f:
        entry = dict(line.strip().split("=", 1) for line in f if "=" in line)
    # "Open With" offers the player for disc images and archives too; it is never made their default.
    types = entry.get("MimeType", "").split(";")
    check(types[-1] == "" and sorted(types[:-1]) == sorted(OPENED_TYPES),
          "the desktop entry opens publications, disc images and archives (%s)" % types)
    defaults = [p for p in glob.glob(os.path.join(root, "**", "*mimeapps.list"), recursive=True)]
    check(not defaults, "the package sets no default application %s" % defaults)
    check(entry.get("Exec") == "folio %f", "the desktop entry hands the file to folio (%s)" % entry.get("Exec"))
    check(entry.get("Icon") == APP_ID, "the desktop entry names the installed icon")
    with open(metainfo, encoding="utf-8") as f:
        text = f.read()
    version = tool(os.path.join(root, "bin/folio"), "--version")[1].replace("folio ", "")
    releases = re.findall(r'<release version="([^"]+)" date="\d{4}-\d{2}-\d{2}"', text)
    check(releases[:1] == [version], "the metadata's newest release is this version %s (%s)" % (releases, version))
    with open(os.path.join(root, "share/doc/folio/copyright"), encoding="utf-8") as f:
        copyright = f.read()
    check(copyright.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
          and "\nFiles: *\n" in copyright, "the copyright file is in Debian's machine-readable format")
    check("<id>%s</id>" % APP_ID in text and "<launchable type=\"desktop-id\">%s.desktop</launchable>" % APP_ID
          in text, "the metadata names the application id and its desktop entry")

    for size in (48, 256):
        png = os.path.join(root, "share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, APP_ID))
        code, out = tool("identify", "-format", "%w %h", png)
        check(out == "%d %d" % (size, size), "the %d px icon is %d × %d (%s)" % (size, size, size, out))

    for program in PROGRAMS:
        page = os.path.join(root, "share/man/man1/%s.1.gz" % program)
        env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
        result = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True, env=env)
        check(result.returncode == 0 and result.stderr == "" and ("NAME" in result.stdout),
              "man %s formats without warnings: %s" % (program, result.stderr.strip()))
        check(program.replace("-", "") in result.stdout.replace("-", "").replace("\u2010", ""),
              "man %s names its program" % program)

    binaries = [os.path.join(root, "bin", p) for p in PROGRAMS] + glob.glob(os.path.join(root, "lib/*/folio/*.so"))
    for binary in binaries:
        code, out = tool("readelf", "-d", binary)
        paths = re.findall(r"\((?:RUNPATH|RPATH)\).*\[(.*)\]", out)
        check(code == 0 and not any(build in p for p in paths), "%s has no search path into the build %s"
              % (os.path.basename(binary), paths))

    for folder in glob.glob(os.path.join(root, "lib/*/folio")):
        mismatches = module_record_mismatches(folder)
        check(not mismatches, "each installed module is the file its record describes %s" % mismatches)

    code, out = tool(os.path.join(root, "bin/folio"), "--version")
    check(code == 0 and re.fullmatch(r"folio \d+(\.\d+)+", out) is not None, "the installed folio --version: " + out)
finally:
    shutil.rmtree(os.path.dirname(root), ignore_errors=True)

print("%d failed" % len(failures))
sys.exit(1 if failures else 0)
