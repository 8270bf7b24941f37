"""An installation of the build into a temporary DESTDIR with the prefix the package uses, and what it must hold."""
import glob
import hashlib
import os
import subprocess
import tempfile

APP_ID = "io.github.folio.Player"
PREFIX = "usr"
PROGRAMS = ["folio", "folio-check", "folio-export", "folio-make-sample", "folio-pagetext", "folio-swf-writer"]


def library_architecture():
    return subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], capture_output=True, text=True,
                          check=True).stdout.strip()


def expected_files():
    """Paths below the prefix that an installation must hold."""
    module = "lib/%s/folio" % library_architecture()
    files = ["bin/" + p for p in PROGRAMS]
    files += [module + "/libfolio_sound.so", module + "/libfolio_webview.so", module + "/player.html", module + "/ruffle/ruffle.js"]
    files += [module + "/libfolio_sound.so.sum", module + "/libfolio_webview.so.sum"]
    files += ["share/applications/%s.desktop" % APP_ID, "share/metainfo/%s.metainfo.xml" % APP_ID,
              "share/mime/packages/%s.xml" % APP_ID,
              "share/icons/hicolor/scalable/apps/%s.svg" % APP_ID,
              "share/icons/hicolor/48x48/apps/%s.png" % APP_ID,
              "share/icons/hicolor/256x256/apps/%s.png" % APP_ID,
              "share/folio/sample/start.sml", "share/doc/folio/copyright"]
    files += ["share/man/man1/%s.1.gz" % p for p in PROGRAMS]
    return files


def install(build):
    """Installs build into a fresh DESTDIR; returns the installed prefix folder."""
    destdir = tempfile.mkdtemp(prefix="folio-install-")
    env = dict(os.environ, DESTDIR=destdir)
    subprocess.run(["cmake", "--install", build, "--prefix", "/" + PREFIX], env=env, check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(destdir, PREFIX)


def module_record_mismatches(folder):
    """The modules in folder whose record (size and SHA-256, written by the build) does not describe the file that
    lies beside it, as the program checks before it loads one; and how."""
    mismatches = []
    modules = sorted(glob.glob(os.path.join(folder, "lib*.so")))
    if not modules:
        mismatches.append("no modules in " + folder)
    for module in modules:
        with open(module, "rb") as f:
            data = f.read()
        expected = "size %d\nsha256 %s\n" % (len(data), hashlib.sha256(data).hexdigest())
        try:
            with open(module + ".sum", encoding="ascii") as f:
                record = f.read()
        except OSError as error:
            record = str(error)
        if record != expected:
            mismatches.append("%s: record %r, file %r" % (os.path.basename(module), record, expected))
    return mismatches
