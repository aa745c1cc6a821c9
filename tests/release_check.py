#!/usr/bin/env python3
"""The release's own check, run by scripts/release on what it made in dist/:

- dist/ holds exactly the release's files, and SHA256SUMS is their sums;
- each .deb: its control fields and program (tests/package_fields.py: the
  architecture, Depends from the program's version needs, the page, the
  manual page), lintian --pedantic with no tag, and its program giving
  examples/sweep.out for examples/sweep.txt, run by the command given (qemu
  with that architecture's libraries);
- the Windows zip: one folder named as the zip, the page, and its program
  giving sweep.out with CR LF line ends under Wine;
- the static tar.gz: one folder named as it, the program (static: no
  program interpreter, no shared library) giving sweep.out, the manual page,
  the licence, NEWS, its README and the page, each as the sources have them;
- with FREQRESP_MAINTAINER set, every package's Maintainer and its copyright
  file's Upstream-Contact are that;
- no file in any of them holds the folder of the sources or of the builds,
  the home folder or this machine's name.

  release_check.py DIST SOURCE_DIR VERSION [--deb NAME ARCHITECTURE RUN]...

RUN is the command that runs the package's program ("" to run it here).
"""
import hashlib
import os
import re
import shlex
import socket
import subprocess
import sys
import tarfile
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import package_fields  # noqa: E402

dist, source, version = sys.argv[1:4]
rest = sys.argv[4:]
debs = []
while rest:
    if rest[0] != "--deb" or len(rest) < 4:
        sys.exit("usage: release_check.py DIST SOURCE_DIR VERSION [--deb NAME ARCHITECTURE RUN]...")
    debs.append(tuple(rest[1:4]))
    rest = rest[4:]
faults = []


def read(path):
    with open(path, "rb") as f:
        return f.read()


SWEEP = read(os.path.join(source, "examples", "sweep.txt"))
EXPECTED = read(os.path.join(source, "examples", "sweep.out"))
PAGE = read(os.path.join(dist, "freqresp.html"))
WINDOWS = "freqresp-%s-windows-x86_64" % version
STATIC = "freqresp-%s-linux-x86_64-static" % version


# What a build must not let into its files: where it ran, and on what.
BUILD_DETAILS = sorted({os.path.abspath(source), os.path.realpath(source),
                        os.path.abspath(dist), os.path.realpath(dist)})
for detail in (os.path.expanduser("~"), socket.gethostname()):
    if len(detail) > 5:
        BUILD_DETAILS.append(detail)


def check_build_details(what, folder):
    for parent, _, files in os.walk(folder):
        for name in files:
            data = read(os.path.join(parent, name))
            held = [d for d in BUILD_DETAILS if d.encode() in data]
            if held:
                faults.append("%s: %s holds %s" % (what, os.path.relpath(
                    os.path.join(parent, name), folder), held))


def runs_the_sweep(what, command, expected=EXPECTED):
    r = subprocess.run(command, input=SWEEP, capture_output=True)
    if r.returncode != 0 or r.stdout != expected or r.stderr:
        faults.append("%s on examples/sweep.txt: status %d, %s, standard error %r"
                      % (what, r.returncode, "the output is sweep.out" if r.stdout == expected
                         else "the output is not sweep.out", r.stderr[:200]))
        return False
    return True


# The files, and their sums.
names = [name for name, _, _ in debs] + ["%s.zip" % WINDOWS, "%s.tar.gz" % STATIC,
                                         "freqresp.html"]
present = sorted(os.listdir(dist))
if present != sorted(names + ["SHA256SUMS"]):
    faults.append("dist/ holds %s, not %s" % (present, sorted(names + ["SHA256SUMS"])))
sums = dict((name, digest) for digest, name in
            re.findall(r"^([0-9a-f]{64})  (\S+)$", read(os.path.join(dist, "SHA256SUMS")).decode(),
                       re.M))
for name in names:
    path = os.path.join(dist, name)
    if os.path.isfile(path) and sums.get(name) != hashlib.sha256(read(path)).hexdigest():
        faults.append("SHA256SUMS does not give %s's sum" % name)
if sorted(sums) != sorted(names):
    faults.append("SHA256SUMS names %s" % sorted(sums))

# Each architecture's package.
for name, architecture, run in debs:
    deb = os.path.join(dist, name)
    faults += ["%s: %s" % (name, fault)
               for fault in package_fields.check(deb, architecture, version, PAGE)]
    r = subprocess.run(["lintian", "--pedantic", "--display-info", "--display-experimental",
                        "--tag-display-limit", "0", deb], capture_output=True, text=True)
    tags = re.findall(r"^[EWIPX]: .*$", r.stdout, re.M)
    if r.returncode != 0 or tags:
        faults.append("%s: lintian (status %d):\n%s" % (name, r.returncode, r.stdout + r.stderr))
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["dpkg-deb", "-x", deb, tmp], check=True)
        subprocess.run(["dpkg-deb", "-e", deb, os.path.join(tmp, "DEBIAN")], check=True)
        check_build_details(name, tmp)
        maintainer = os.environ.get("FREQRESP_MAINTAINER")
        if maintainer:
            written = package_fields.field(deb, "Maintainer")
            with open(os.path.join(tmp, "usr", "share", "doc", "freqresp", "copyright"),
                      encoding="utf-8") as f:
                contact = re.search(r"^Upstream-Contact: (.*)$", f.read(), re.M)
            if written != maintainer or not contact or contact.group(1) != maintainer:
                faults.append("%s: Maintainer %r and Upstream-Contact %r, not FREQRESP_MAINTAINER %r"
                              % (name, written, contact and contact.group(1), maintainer))
        if runs_the_sweep(name, shlex.split(run) + [os.path.join(tmp, "usr", "bin", "freqresp")]):
            print("%s: %s, %s, lintian clean, sweep.out%s" % (
                name, architecture, package_fields.field(deb, "Depends"),
                " (%s)" % run if run else ""))

with tempfile.TemporaryDirectory() as tmp:
    # The Windows zip.
    archive = zipfile.ZipFile(os.path.join(dist, "%s.zip" % WINDOWS))
    outside = [n for n in archive.namelist() if not n.startswith(WINDOWS + "/")]
    if outside:
        faults.append("outside %s/ in the zip: %s" % (WINDOWS, outside))
    archive.extractall(tmp)
    folder = os.path.join(tmp, WINDOWS)
    check_build_details("the zip", folder)
    if not os.path.isfile(os.path.join(folder, "freqresp.html")) \
            or read(os.path.join(folder, "freqresp.html")) != PAGE:
        faults.append("the zip does not hold the page")
    if runs_the_sweep("the zip's program (Wine)",
                      ["wine", os.path.join(folder, "bin", "freqresp.exe")],
                      EXPECTED.replace(b"\n", b"\r\n")):
        print("%s.zip: the page, sweep.out under Wine" % WINDOWS)

    # The static tar.gz.
    with tarfile.open(os.path.join(dist, "%s.tar.gz" % STATIC)) as tar:
        members = sorted(tar.getnames())
        wanted = sorted([STATIC] + ["%s/%s" % (STATIC, n) for n in
                                    ("freqresp", "freqresp.1", "LICENSE", "NEWS", "README",
                                     "freqresp.html")])
        if members != wanted:
            faults.append("the tar.gz holds %s, not %s" % (members, wanted))
        tar.extractall(tmp)
    folder = os.path.join(tmp, STATIC)
    check_build_details("the tar.gz", folder)
    for member, expected in (("freqresp.1", os.path.join(source, "docs", "freqresp.1")),
                             ("LICENSE", os.path.join(source, "LICENSE")),
                             ("NEWS", os.path.join(source, "NEWS")),
                             ("README", os.path.join(source, "docs", "README-static.txt"))):
        path = os.path.join(folder, member)
        if os.path.isfile(path) and read(path) != read(expected):
            faults.append("the tar.gz's %s is not the sources'" % member)
    program = os.path.join(folder, "freqresp")
    if os.path.isfile(os.path.join(folder, "freqresp.html")) \
            and read(os.path.join(folder, "freqresp.html")) != PAGE:
        faults.append("the tar.gz's page is not freqresp.html")
    if os.path.isfile(program):
        elf = package_fields.readelf("--program-headers", "--dynamic", program)
        if "INTERP" in elf or "(NEEDED)" in elf:
            faults.append("the tar.gz's program is not wholly static:\n" + elf)
        elif runs_the_sweep("the tar.gz's program", [program]):
            print("%s.tar.gz: a static program, sweep.out" % STATIC)

for fault in faults:
    print("FAIL:", fault)
print("release check: %d packages, the zip, the tar.gz, the page; %d faults" % (len(debs), len(faults)))
sys.exit(1 if faults else 0)
