#!/usr/bin/env python3
"""Builds the Debian package and runs lintian on it with every tag shown
(errors, warnings, information and pedantic ones): any tag fails the test,
overridden tags and the tags named after BUILD_DIR aside (a build that is
never shipped, such as the sanitizer build, which goes without
_FORTIFY_SOURCE). Exits 77 (skipped) where lintian is missing. The package
is made without insisting on the single-file page (the packaging test checks
that cpack does): it carries the page and its override where the page is made.

  lintian_test.py BUILD_DIR [ALLOWED_TAG...]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

build, allowed = sys.argv[1], set(sys.argv[2:])
if not shutil.which("lintian"):
    print("lintian: not installed (Debian's lintian), skipped")
    sys.exit(77)

with tempfile.TemporaryDirectory() as tmp:
    subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"),
                    "-D", "CPACK_FREQRESP_PAGE_REQUIRED=OFF", "-B", tmp],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    made = [f for f in os.listdir(tmp) if f.endswith(".deb")]
    if len(made) != 1:
        sys.exit("lintian: expected one .deb, found %s" % made)
    r = subprocess.run(["lintian", "--pedantic", "--display-info", "--display-experimental",
                        "--tag-display-limit", "0", os.path.join(tmp, made[0])],
                       capture_output=True, text=True)
    tags = [line for line in re.findall(r"^[EWIPX]: .*$", r.stdout, re.MULTILINE)
            if re.match(r"[EWIPX]: [^:]+: (\S+)", line)[1] not in allowed]
    # lintian's own exit status is 0 for a clean run and 1 for errors (or
    # what --fail-on asks for); 2 and above mean it could not check at all.
    if r.returncode > 1 or tags:
        sys.exit("lintian on %s (status %d):\n%s%s" % (made[0], r.returncode, r.stdout, r.stderr))
    print("lintian: %s has no tags%s" % (made[0], " but %s" % " ".join(sorted(allowed)) if allowed else ""))
