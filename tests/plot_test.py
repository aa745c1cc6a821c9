#!/usr/bin/env python3
"""Runs scripts/plot-response on the built program and checks that a
non-empty PNG came out. Skipped (status 77) where gnuplot is absent.

  plot_test.py PROGRAM OUTPUT_DIR
"""
import os
import shutil
import subprocess
import sys

program, out_dir = sys.argv[1], sys.argv[2]
if shutil.which("gnuplot") is None:
    print("skipped: gnuplot is not installed (Debian: gnuplot-nox)")
    sys.exit(77)
script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "plot-response")
png = os.path.join(out_dir, "response.png")
if os.path.exists(png):
    os.remove(png)
r = subprocess.run([sys.executable, script, "--program", program, "--points", "120", "-o", png],
                   capture_output=True, text=True)
if r.returncode != 0:
    sys.exit("plot-response failed: " + r.stderr)
with open(png, "rb") as f:
    head = f.read(8)
if head != b"\x89PNG\r\n\x1a\n" or os.path.getsize(png) < 2000:
    sys.exit("no PNG came out: %r, %d bytes" % (head, os.path.getsize(png)))
if "minimum gain 0.12" not in r.stdout:
    sys.exit("unexpected minimum: " + r.stdout)
r = subprocess.run([sys.executable, script, "--program", "/nonexistent/freqresp"],
                   capture_output=True, text=True)
if r.returncode == 0 or "freqresp not found" not in r.stderr:
    sys.exit("a missing program is not reported: %r" % r.stderr)
print("plot ok: " + r.stdout.strip())
