#!/usr/bin/env python3
"""The release's lists of files are in the C locale's order whatever the
caller's: scripts/release --sums (the SHA256SUMS the release writes) and
scripts/reproducible-archive (the zip's and the tar.gz's entries, and no
archive of a folder that is not there), run in a
locale whose collation orders the release's file names otherwise
(en_US.UTF-8, made with localedef into a scratch folder given as LOCPATH
where it is not installed). Skipped (77) where no such locale can be had.

  release_sums_test.py SOURCE_DIR
"""
import hashlib
import os
import subprocess
import sys
import tarfile
import tempfile
import zipfile

source = os.path.abspath(sys.argv[1])
failures = []
NAMES = ["freqresp_1.1.0_amd64.deb", "freqresp_1.1.0_arm64.deb", "freqresp.html",
         "freqresp-1.1.0-windows-x86_64.zip", "freqresp-1.1.0-linux-x86_64-static.tar.gz"]


def shell_order(env, folder):
    """The names the shell's freqresp* gives in folder, in its order."""
    r = subprocess.run(["bash", "-c", 'cd "$1" && printf "%s\\n" freqresp*', "-", folder],
                       env=env, capture_output=True, text=True, check=True)
    return r.stdout.split()


with tempfile.TemporaryDirectory() as scratch:
    env = dict(os.environ, LC_ALL="en_US.UTF-8")
    env.pop("LANGUAGE", None)
    installed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    if "en_US.utf8" not in installed:
        locales = os.path.join(scratch, "locales")
        os.mkdir(locales)
        made = subprocess.run(["localedef", "-i", "en_US", "-f", "UTF-8",
                               os.path.join(locales, "en_US.UTF-8")], capture_output=True,
                              text=True)
        if made.returncode not in (0, 1):  # 1: made, with warnings
            print("no en_US.UTF-8 locale, and localedef cannot make one: %s" % made.stderr)
            sys.exit(77)
        env["LOCPATH"] = locales

    dist = os.path.join(scratch, "dist")
    os.mkdir(dist)
    for n, name in enumerate(NAMES):
        with open(os.path.join(dist, name), "wb") as f:
            f.write(b"file %d\n" % n)
    in_c = sorted(NAMES, key=lambda name: name.encode())
    if shell_order(env, dist) == in_c:
        print("en_US.UTF-8 orders the names as C does here: nothing to test")
        sys.exit(77)

    # SHA256SUMS, from a folder other than the sources'.
    r = subprocess.run([os.path.join(source, "scripts", "release"), "--sums", "dist"],
                       cwd=scratch, env=env, capture_output=True, text=True)
    if r.returncode != 0:
        failures.append("release --sums: status %d: %s" % (r.returncode, r.stderr))
    else:
        with open(os.path.join(dist, "SHA256SUMS"), encoding="utf-8") as f:
            lines = f.read().splitlines()
        wanted = []
        for name in in_c:
            with open(os.path.join(dist, name), "rb") as f:
                wanted.append("%s  %s" % (hashlib.sha256(f.read()).hexdigest(), name))
        if lines != wanted:
            failures.append("SHA256SUMS in en_US.UTF-8:\n  %s\nnot, in C's order:\n  %s"
                            % ("\n  ".join(lines), "\n  ".join(wanted)))

    # The archives' entries.
    folder = os.path.join(scratch, "freqresp-1.1.0")
    for name in NAMES + ["freqresp"]:
        os.makedirs(os.path.join(folder, "sub"), exist_ok=True)
        for place in (folder, os.path.join(folder, "sub")):
            with open(os.path.join(place, name), "w") as f:
                f.write(name)
    for archive in ("a.zip", "a.tar.gz"):
        path = os.path.join(scratch, archive)
        r = subprocess.run([os.path.join(source, "scripts", "reproducible-archive"), folder, path],
                           env=dict(env, SOURCE_DATE_EPOCH="1700000000"), capture_output=True,
                           text=True)
        if r.returncode != 0:
            failures.append("reproducible-archive %s: %s" % (archive, r.stderr))
            continue
        if archive.endswith(".zip"):
            entries = [n.rstrip("/") for n in zipfile.ZipFile(path).namelist()]
        else:
            with tarfile.open(path) as tar:
                entries = tar.getnames()
        top = [n for n in entries if n.count("/") == 1]
        inner = [n for n in entries if n.startswith("freqresp-1.1.0/sub/")]
        for what, listed in (("top", top), ("sub", inner)):
            if listed != sorted(listed, key=lambda n: n.encode()):
                failures.append("%s lists its %s folder as %s" % (archive, what, listed))

    # A folder that is not there is refused, not packed as an empty archive.
    path = os.path.join(scratch, "missing.tar.gz")
    r = subprocess.run([os.path.join(source, "scripts", "reproducible-archive"),
                        os.path.join(scratch, "missing"), path],
                       env=dict(env, SOURCE_DATE_EPOCH="1700000000"), capture_output=True)
    if r.returncode == 0 or os.path.exists(path):
        failures.append("reproducible-archive packed a folder that is not there")

for failure in failures:
    print("FAIL:", failure)
print("release lists in C order: %d faults" % len(failures))
sys.exit(1 if failures else 0)
