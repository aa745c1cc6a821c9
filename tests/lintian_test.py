#!/usr/bin/env python3
"""Builds the Debian package and runs lintian on it with every tag shown
(errors, warnings, information and pedantic ones): any tag fails the test,
overridden tags aside. Exits 77 (skipped) where lintian is missing.

  lintian_test.py BUILD_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

build = sys.argv[1]
if not shutil.which("lintian"):
    print("lintian: not installed (Debian's lintian), skipped")
    sys.exit(77)

with tempfile.TemporaryDirectory() as tmp:
    subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"),
                    "-B", tmp], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    made = [f for f in os.listdir(tmp) if f.endswith(".deb")]
    if len(made) != 1:
        sys.exit("lintian: expected one .deb, found %s" % made)
    r = subprocess.run(["lintian", "--pedantic", "--display-info", "--display-experimental",
                        "--tag-display-limit", "0", os.path.join(tmp, made[0])],
                       capture_output=True, text=True)
    tags = re.findall(r"^[EWIPX]: .*$", r.stdout, re.MULTILINE)
    # lintian's own exit status is 0 for a clean run and 1 for errors (or
    # what --fail-on asks for); 2 and above mean it could not check at all.
    if r.returncode > 1 or tags:
        sys.exit("lintian on %s (status %d):\n%s%s" % (made[0], r.returncode, r.stdout, r.stderr))
    print("lintian: %s has no tags" % made[0])
