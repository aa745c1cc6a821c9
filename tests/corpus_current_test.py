#!/usr/bin/env python3
"""The hard cases committed in tests/data are exactly what
tests/data/generate_cases.py writes: it runs into a scratch folder and its
files are compared with the committed ones.

  corpus_current_test.py DATA_DIR
"""
import os
import subprocess
import sys
import tempfile

data = sys.argv[1]
names = ["reader_cases.txt", "formatter_cases.txt"]
with tempfile.TemporaryDirectory() as tmp:
    subprocess.run([sys.executable, os.path.join(data, "generate_cases.py"), tmp], check=True)
    stale = []
    for name in names:
        with open(os.path.join(tmp, name), "rb") as f:
            generated = f.read()
        with open(os.path.join(data, name), "rb") as f:
            committed = f.read()
        if generated != committed:
            stale.append(name)
if stale:
    sys.exit("not what generate_cases.py writes: %s; run it and commit the result"
             % ", ".join(stale))
print("corpus current")
