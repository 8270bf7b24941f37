#!/usr/bin/env python3
"""The Debian package on this machine: built by CPack, its dependencies read from the binaries with the web view's
only recommended, installed with apt-get, the installed folio run (its version, and the installed sample end to
end), removed again with apt-get, and nothing of it left behind. It changes the system, so it runs only as root,
and never over a folio package that was there before; it removes what it installed even when a check fails."""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

from staged_install import APP_ID, module_record_mismatches

SKIP = 77
build = os.path.abspath(sys.argv[1])
sample_e2e = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "sample_e2e.py")
apt_env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def output(*command):
    return subprocess.run(command, capture_output=True, text=True).stdout.strip()


def installed():
    return output("dpkg-query", "-W", "-f", "${db:Status-Status}", "folio") == "installed"


if os.geteuid() != 0:
    print("skipped: installing a package needs root")
    sys.exit(SKIP)
if installed():
    print("skipped: a folio package is already installed here; it is left alone")
    sys.exit(SKIP)

work = tempfile.mkdtemp(prefix="folio-package-")
try:
    made = subprocess.run(["cpack", "-G", "DEB", "-B", work, "--config", os.path.join(build, "CPackConfig.cmake")],
                          cwd=build, capture_output=True, text=True)
    packages = glob.glob(os.path.join(work, "folio_*.deb"))
    check(made.returncode == 0 and len(packages) == 1, "cpack makes one folio_*.deb: " + made.stderr[-500:])
    if failures:
        sys.exit(1)
    deb = packages[0]

    # What Debian's own package checker calls an error; a finding that is wrong for this package is overridden
    # in data/lintian-overrides with its reason.
    lint = subprocess.run(["lintian", "--allow-root", "--fail-on", "error", deb], capture_output=True, text=True)
    errors = [line for line in lint.stdout.splitlines() if line.startswith("E:")]
    check(lint.returncode == 0 and not errors, "lintian finds no errors: " + "\n".join(errors[:20]) + lint.stderr[-300:])

    field = {name: output("dpkg-deb", "-f", deb, name) for name in ("Package", "Depends", "Recommends", "Description")}
    depends = [d.split(" ")[0] for d in field["Depends"].split(", ")]
    check(field["Package"] == "folio", "the package is folio")
    for needed in ("libqt6widgets6", "libpulse0", "libmpg123-0", "libarchive13", "fonts-arphic-uming"):
        check(needed in depends, "it depends on %s (%s)" % (needed, field["Depends"]))
    check(not any("webengine" in d for d in depends), "the web view's libraries are not required")
    check("libqt6webenginewidgets6" in field["Recommends"], "the web view is recommended: " + field["Recommends"])
    check("\n" in field["Description"] and "start.sml" in field["Description"], "it has a long description")

    listing = output("dpkg-deb", "-c", deb).splitlines()
    paths = [line.split(None, 5)[5].split(" -> ")[0].lstrip(".") for line in listing]
    files = [p for p, line in zip(paths, listing) if not line.startswith("d")]
    check(all(p.startswith("/usr/") for p in files), "every file is below /usr")
    check(not any("/debian" in p for p in paths), "no packaging leftovers in the package")
    for path in ("/usr/bin/folio", "/usr/share/folio/sample/start.sml", "/usr/share/applications/%s.desktop" % APP_ID):
        check(path in files, "the package holds " + path)
    check(not any(os.path.lexists(p) for p in files), "none of its files exists before it is installed")

    result = subprocess.run(["apt-get", "install", "-y", "-q", deb], env=apt_env, capture_output=True, text=True)
    check(result.returncode == 0 and installed(), "apt-get installs it: " + result.stderr[-500:])
    if installed():
        version = subprocess.run(["folio", "--version"], capture_output=True, text=True)
        check(version.returncode == 0 and version.stdout.startswith("folio "), "folio --version: " + version.stdout)
        check(os.path.isfile("/usr/share/mime/application/x-folio-publication.xml"),
              "the MIME database knows the publication type")
        cache = "/usr/share/applications/mimeinfo.cache"
        check(os.path.isfile(cache) and "application/x-folio-publication=%s.desktop" % APP_ID in open(cache).read(),
              "the desktop database opens publications with folio")
        offered = {}
        if os.path.isfile(cache):
            with open(cache) as f:
                offered = dict(line.strip().split("=", 1) for line in f if "=" in line)
        check("%s.desktop" % APP_ID in offered.get("application/x-cd-image", "").split(";"),
              "the desktop database offers folio for disc images")
        # CPack strips the modules: their records must be made after that.
        for folder in glob.glob("/usr/lib/*/folio"):
            mismatches = module_record_mismatches(folder)
            check(not mismatches, "each packaged module is the file its record describes %s" % mismatches)
        print("== the installed sample", flush=True)
        code = subprocess.run([sys.executable, sample_e2e, "/usr/bin/folio", "/usr/share/folio/sample"]).returncode
        check(code == 0, "the installed folio plays the installed sample")

        result = subprocess.run(["apt-get", "remove", "-y", "-q", "folio"], env=apt_env, capture_output=True,
                                text=True)
        check(result.returncode == 0 and not installed(), "apt-get removes it: " + result.stderr[-500:])
        left = [p for p in files if os.path.lexists(p)]
        left += [d for d in ["/usr/share/folio"] + glob.glob("/usr/lib/*/folio") if os.path.lexists(d)]
        check(not left, "nothing of it is left behind %s" % left[:10])
        check(not os.path.exists("/usr/share/mime/application/x-folio-publication.xml"),
              "the MIME database forgot the publication type")
finally:
    if installed():
        subprocess.run(["apt-get", "remove", "-y", "-q", "folio"], env=apt_env, capture_output=True)
    # A removed package keeps its dpkg record until purged (it has a postrm); the machine is left as found.
    if output("dpkg-query", "-W", "-f", "${db:Status-Status}", "folio") == "config-files":
        subprocess.run(["dpkg", "--purge", "folio"], capture_output=True)
    shutil.rmtree(work, ignore_errors=True)

print("%d failed" % len(failures))
sys.exit(1 if failures else 0)
