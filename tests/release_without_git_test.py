#!/usr/bin/env python3
"""scripts/release where there is no git checkout to ask (sources from a
tarball, unpacked on their own or inside another checkout, or no git
installed): without SOURCE_DATE_EPOCH it stops before building anything and
says why, naming SOURCE_DATE_EPOCH and the tarball; --check-reproducible,
which clones HEAD, stops too.

  release_without_git_test.py SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

source = os.path.abspath(sys.argv[1])
failures = []


def sources_in(folder):
    """What the script reads before it builds: itself and the presets."""
    os.makedirs(os.path.join(folder, "scripts"))
    shutil.copy2(os.path.join(source, "scripts", "release"), os.path.join(folder, "scripts"))
    shutil.copy2(os.path.join(source, "CMakePresets.json"), folder)
    return folder


def release(folder, *arguments, path=None):
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    if path is not None:
        env["PATH"] = path
    return subprocess.run(["bash", os.path.join(folder, "scripts", "release")] + list(arguments),
                          cwd=folder, env=env, capture_output=True, text=True)


with tempfile.TemporaryDirectory() as scratch:
    alone = sources_in(os.path.join(scratch, "tarball"))
    # Inside another checkout: a git repository around the unpacked folder.
    outer = os.path.join(scratch, "checkout")
    os.makedirs(outer)
    subprocess.run(["git", "init", "-q", outer], check=True)
    inside = sources_in(os.path.join(outer, "freqresp-1.1.0"))
    # No git at all: a PATH with cmake and the tools the script starts with.
    programs = os.path.join(scratch, "programs")
    os.makedirs(programs)
    for name in ("cmake", "nproc", "dirname", "bash"):
        found = shutil.which(name)
        if found:
            os.symlink(found, os.path.join(programs, name))
    cases = [("a tarball", alone, None), ("a tarball inside another checkout", inside, None),
             ("no git installed", alone, programs)]
    for what, folder, path in cases:
        r = release(folder, path=path)
        words = ("SOURCE_DATE_EPOCH", "tarball", "no git checkout")
        if r.returncode != 1 or not all(w in r.stderr for w in words) or "===" in r.stdout:
            failures.append("%s: status %d, %r %r" % (what, r.returncode, r.stdout, r.stderr))
        r = release(folder, "--check-reproducible", path=path)
        if r.returncode != 1 or "no git checkout" not in r.stderr or "SOURCE_DATE_EPOCH" not in r.stderr:
            failures.append("%s, --check-reproducible: status %d, %r"
                            % (what, r.returncode, r.stderr))
        if os.path.exists(os.path.join(folder, "build")) or os.path.exists(
                os.path.join(folder, "dist")):
            failures.append("%s: it made build/ or dist/ before stopping" % what)

for failure in failures:
    print("FAIL:", failure)
print("release without git: %d faults" % len(failures))
sys.exit(1 if failures else 0)
