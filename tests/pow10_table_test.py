#!/usr/bin/env python3
"""src/pow10_table.hpp is exactly what scripts/gen_pow10_table.py writes: the
generator runs on a scratch copy of the tree (it writes ../src/pow10_table.hpp
beside its own folder) and its output is compared with the committed table.

  pow10_table_test.py SOURCE_DIR
"""
import difflib
import os
import shutil
import subprocess
import sys
import tempfile

source = sys.argv[1]
committed = os.path.join(source, "src", "pow10_table.hpp")
with tempfile.TemporaryDirectory() as tmp:
    os.mkdir(os.path.join(tmp, "scripts"))
    os.mkdir(os.path.join(tmp, "src"))
    script = shutil.copy(os.path.join(source, "scripts", "gen_pow10_table.py"),
                         os.path.join(tmp, "scripts"))
    subprocess.run([sys.executable, script], check=True, cwd=tmp)
    with open(os.path.join(tmp, "src", "pow10_table.hpp"), encoding="utf-8") as f:
        generated = f.read()
with open(committed, encoding="utf-8") as f:
    current = f.read()
if generated != current:
    diff = difflib.unified_diff(current.splitlines(True), generated.splitlines(True),
                                "src/pow10_table.hpp", "generated")
    sys.stdout.writelines(list(diff)[:60])
    sys.exit("pow10 table: src/pow10_table.hpp differs from what scripts/gen_pow10_table.py "
             "writes; run the script from the repository root and commit the table")
print("pow10 table: src/pow10_table.hpp is current")
