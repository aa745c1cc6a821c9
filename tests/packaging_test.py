#!/usr/bin/env python3
"""Installs the build into a scratch prefix and builds its package, then checks
what they hold: the program (and on Linux its manual page), ready to run.

  packaging_test.py BUILD_DIR windows|linux
"""
import os
import subprocess
import sys
import tempfile
import zipfile

build, platform = sys.argv[1], sys.argv[2]


def check(condition, message):
    if not condition:
        sys.exit("packaging: " + message)


with tempfile.TemporaryDirectory() as tmp:
    prefix = os.path.join(tmp, "prefix")
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)
    if platform == "windows":
        check(os.path.isfile(os.path.join(prefix, "bin", "freqresp.exe")), "no bin/freqresp.exe")
        check(os.path.isfile(os.path.join(prefix, "README.md")), "no README.md")
    else:
        program = os.path.join(prefix, "bin", "freqresp")
        page = os.path.join(prefix, "share", "man", "man1", "freqresp.1")
        check(os.access(program, os.X_OK), "no bin/freqresp")
        check(os.path.isfile(page), "no share/man/man1/freqresp.1")
        out = subprocess.run([program], input=b"1", capture_output=True).stdout
        check(out == b"11870.5\n657860\n0.134328\n", "installed program printed %r" % out)
        r = subprocess.run(["groff", "-ww", "-man", "-Tutf8", page], capture_output=True)
        check(r.returncode == 0 and r.stderr == b"", "manual page warnings: %r" % r.stderr)

    packages = os.path.join(tmp, "packages")
    subprocess.run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", packages],
                   check=True, stdout=subprocess.DEVNULL)
    made = [f for f in os.listdir(packages) if f.endswith((".deb", ".zip"))]
    check(len(made) == 1, "expected one package, found %s" % made)
    package = os.path.join(packages, made[0])
    if platform == "windows":
        names = zipfile.ZipFile(package).namelist()
        check("bin/freqresp.exe" in names and "README.md" in names, "zip holds %s" % names)
    else:
        listing = subprocess.run(["dpkg-deb", "-c", package], capture_output=True, text=True,
                                 check=True).stdout
        for path in ("./usr/bin/freqresp", "./usr/share/man/man1/freqresp.1"):
            check(path in listing, "%s not in the package:\n%s" % (path, listing))
        root = os.path.join(tmp, "unpacked")
        subprocess.run(["dpkg-deb", "-x", package, root], check=True)
        out = subprocess.run([os.path.join(root, "usr", "bin", "freqresp")], input=b"0",
                             capture_output=True).stdout
        check(out == b"39648.8\n255348\n0.394047\n", "packaged program printed %r" % out)
    print("packaging: %s ok" % made[0])
