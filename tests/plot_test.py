#!/usr/bin/env python3
"""Runs scripts/plot-response on the built program: a whole picture comes
out, with the minimum that freqresp prints; a picture that gnuplot leaves
incomplete (a fake gnuplot, a full small disk) is reported and never
replaces the file; a file name of another format than PNG or SVG is refused. Skipped (status 77) where gnuplot is absent, after the
checks that need none.

  plot_test.py PROGRAM OUTPUT_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

program, out_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "plot-response")
PNG_END = b"\0\0\0\0IEND\xaeB`\x82"
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what)


def plot(*args, env=None):
    return subprocess.run([sys.executable, script, "--program", program] + list(args),
                          capture_output=True, text=True, env=env)


def leftovers(folder):
    return [name for name in os.listdir(folder)
            if name.startswith(".") and (".png." in name or ".svg." in name)]


# gnuplot exits 0 when its writes fail: fakes that leave the picture cut
# short, or write none, must not pass for success nor spoil the old file.
FAKE = r'''#!%s
import re, sys
script = sys.stdin.read()
path = re.search(r"set output '([^']*)'", script).group(1)
mode = "%s"
if mode != "nothing":
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + b"x" * 5000 if mode == "png" else b"<svg>\n<g>\n")
'''
with tempfile.TemporaryDirectory() as tmp:
    for mode, name in [("png", "cut.png"), ("svg", "cut.svg"), ("nothing", "none.png")]:
        bin_dir = os.path.join(tmp, "bin-" + mode)
        os.mkdir(bin_dir)
        fake = os.path.join(bin_dir, "gnuplot")
        with open(fake, "w") as f:
            f.write(FAKE % (sys.executable, mode))
        os.chmod(fake, 0o755)
        target = os.path.join(tmp, name)
        with open(target, "w") as f:
            f.write("the old picture")
        env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
        r = plot("-o", target, env=env)
        check(r.returncode == 1, "%s: status %d" % (mode, r.returncode))
        check("incomplete" in r.stderr and r.stdout == "", "%s: %r %r" % (mode, r.stdout, r.stderr))
        with open(target, "rb") as f:
            check(f.read() == b"the old picture", mode + ": the old file was replaced")
        check(leftovers(tmp) == [], "%s: left %s" % (mode, leftovers(tmp)))

# Only names that say PNG or SVG: another format's name is refused before
# anything is drawn or written.
with tempfile.TemporaryDirectory() as tmp:
    for name in ["out.pdf", "out.jpg", "response", "out.png.txt"]:
        r = plot("-o", os.path.join(tmp, name))
        check(r.returncode == 2 and "writes PNG or SVG only" in r.stderr and r.stdout == "",
              "%s: status %d %r" % (name, r.returncode, r.stderr))
        check(os.listdir(tmp) == [], "%s: wrote %s" % (name, os.listdir(tmp)))

r = plot("--program", "/nonexistent/freqresp")
check(r.returncode == 1 and "freqresp not found" in r.stderr,
      "a missing program is not reported: %r" % r.stderr)

if shutil.which("gnuplot") is None:
    print("skipped the drawing: gnuplot is not installed (Debian: gnuplot-nox)")
    sys.exit(1 if failures else 77)

# The default picture: whole, with the minimum freqresp prints near
# 0.9168 kHz rather than the lowest of the sampled points.
png = os.path.join(out_dir, "response.png")
if os.path.exists(png):
    os.remove(png)
r = plot("-o", png)
check(r.returncode == 0, "plot-response failed: " + r.stderr)
if r.returncode == 0:
    with open(png, "rb") as f:
        picture = f.read()
    check(picture.startswith(b"\x89PNG\r\n\x1a\n") and picture.endswith(PNG_END)
          and len(picture) > 2000, "no whole PNG came out: %d bytes" % len(picture))
    check(r.stdout == "%s: minimum gain 0.126878 at 0.9168 kHz\n" % png, "minimum: " + r.stdout)
    umask = os.umask(0)
    os.umask(umask)
    check(os.stat(png).st_mode & 0o777 == 0o666 & ~umask, "the picture's mode is not the usual")
check(leftovers(out_dir) == [], "left %s" % leftovers(out_dir))

# Minima near the edges of the picture: the label stays inside; a minimum at
# an end of the range is that end, and one just inside an end is found there
# even when the lowest sample is the end itself.
for args, label, anchor in [
        (["--from", "0.912", "--to", "100"], "0.126878 at 0.9168 kHz", "start"),
        (["--from", "0.5", "--to", "100", "--points", "4"], "0.126878 at 0.9168 kHz", "start"),
        (["--from", "0.1", "--to", "0.95"], "0.126878 at 0.9168 kHz", "end"),
        (["--from", "0.9", "--to", "100"], "0.126878 at 0.9168 kHz", "start"),
        (["--from", "2", "--to", "10"], "0.467637 at 2 kHz", "start"),
        (["--from", "0.01", "--to", "0.5"], "0.258336 at 0.5 kHz", "end")]:
    svg = os.path.join(out_dir, "edge.svg")
    r = plot("-o", svg, *args)
    check(r.returncode == 0, "%s: %s" % (args, r.stderr))
    if r.returncode != 0:
        continue
    with open(svg) as f:
        text = f.read()
    check(text.rstrip().endswith("</svg>"), "%s: SVG not whole" % args)
    at = text.find("minimum: " + label)
    group = text.rfind("<g ", 0, at)
    check(at > 0 and 'text-anchor="%s"' % anchor in text[group:at],
          "%s: label %r not anchored %s" % (args, label, anchor))
    x = float(text[group:at].split("translate(")[1].split(",")[0])
    check(0 < x < 900, "%s: label at x=%g" % (args, x))

# A real full disk, where the test may mount a small one of its own.
mount_dir = os.path.join(out_dir, "small-disk")
os.makedirs(mount_dir, exist_ok=True)
inner = ("mount -t tmpfs -o size=16k none %s || exit 77; cd %s || exit 2; "
         "%s %s --program %s; echo \"status $?\"; ls -A"
         % (mount_dir, mount_dir, sys.executable, script, program))
unshare = shutil.which("unshare")
r = subprocess.run([unshare, "--mount", "sh", "-c", inner], capture_output=True, text=True) \
    if unshare and os.geteuid() == 0 else None
if r is None or r.returncode == 77 or "status" not in r.stdout:
    print("skipped the full disk: cannot mount a small tmpfs here")
else:
    check(r.stdout == "status 1\n", "full disk: %r" % r.stdout)
    check("incomplete" in r.stderr, "full disk: %r" % r.stderr)

if failures:
    sys.exit("%d failures" % len(failures))
print("plot ok")
