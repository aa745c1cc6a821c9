#!/usr/bin/env python3
"""scripts/check-doc-commands on small made-up source trees: a document whose
blocks all hold passes, and each kind of stale block fails it, named by its
document and line: a command that fails, a console block whose output
differs, a preset that is gone or only there to be inherited, a source path
that is gone, CI commands that are not .ci/run's, an indented or unmarked
block.

  doc_commands_test.py
"""
import json
import os
import subprocess
import sys
import tempfile

script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts",
                      "check-doc-commands")
failures = []

GOOD = """# Title

Prose with `inline code` and a list:

- an item
    continued, indented, in the list

```sh
test -f examples/input.txt && mkdir -p build/release
printf '#!/bin/sh\\necho "got $1"\\n' > build/release/tool && chmod +x build/release/tool
```

```console
$ tool one
got one
$ echo a; echo b >&2
a
b
```

```sh skip=root
cmake --preset release && cmake --build --preset release && ctest --preset release
scripts/tool --help   # needs root
```

```sh ci
scripts/first
scripts/second
```

```text
C:\> freqresp.exe < scripts\missing   (not for this shell; its paths: scripts/missing)
```
"""


def tree(root, document):
    os.makedirs(os.path.join(root, "docs"))
    os.makedirs(os.path.join(root, "examples"))
    os.makedirs(os.path.join(root, "scripts"))
    os.makedirs(os.path.join(root, ".ci"))
    for name in ("examples/input.txt", "scripts/tool", "scripts/first", "scripts/second",
                 "scripts/missing"):
        open(os.path.join(root, name), "w").close()
    with open(os.path.join(root, ".ci", "run"), "w") as f:
        f.write("#!/usr/bin/env bash\nset -euo pipefail\ncd \"$(dirname \"$0\")/..\"\n"
                "scripts/first\nscripts/second\n")
    with open(os.path.join(root, "CMakePresets.json"), "w") as f:
        json.dump({"configurePresets": [{"name": "base", "hidden": True},
                                        {"name": "release", "inherits": "base"}],
                   "buildPresets": [{"name": "release"}],
                   "testPresets": [{"name": "release"}]}, f)
    with open(os.path.join(root, "README.md"), "w") as f:
        f.write(document)


def check_doc(document):
    with tempfile.TemporaryDirectory() as root:
        tree(root, document)
        return subprocess.run([sys.executable, script, "--source", root], capture_output=True,
                              text=True)


r = check_doc(GOOD)
if r.returncode != 0 or "1 blocks run, 1 console blocks" not in r.stdout:
    failures.append("a sound document fails: %s %s" % (r.stdout, r.stderr))

# Each change makes one block stale; the message names where and why.
for what, old, new, wanted in [
        ("a failing command", "test -f examples/input.txt", "test -d examples/input.txt",
         "README.md:8: the block failed with status 1"),
        ("console output", "got one\n", "got two\n", "README.md:13: $ tool one"),
        ("a missing line of output", "a\nb\n", "a\n", "README.md:13: $ echo a; echo b >&2"),
        ("a configure preset", "cmake --preset release", "cmake --preset gone",
         "README.md:21: no configure preset 'gone'"),
        ("a hidden preset", "cmake --preset release", "cmake --preset base",
         "README.md:21: no configure preset 'base'"),
        ("a build preset", "--build --preset release", "--build --preset gone",
         "README.md:21: no build preset 'gone'"),
        ("a test preset", "ctest --preset release", "ctest --preset gone",
         "README.md:21: no test preset 'gone'"),
        ("a source path", "scripts/tool --help", "scripts/tools --help",
         "names scripts/tools, which is not in the sources"),
        ("the CI's commands", "scripts/second\n```", "scripts/third\n```",
         "README.md:26: not what .ci/run runs"),
        ("an indented block", "Prose with", "Prose:\n\n    scripts/tool\n\nwith",
         "README.md:5: an indented code block"),
        ("an unmarked block", "```sh skip=root", "```", "README.md:21: a block without its kind"),
        ("an unknown mark", "```sh\ntest", "```sh maybe\ntest", "unknown marks ['maybe']")]:
    assert old in GOOD, what
    r = check_doc(GOOD.replace(old, new, 1))
    if r.returncode == 0 or wanted not in r.stderr:
        failures.append("%s: status %d, %r" % (what, r.returncode, r.stderr))

for failure in failures:
    print("FAIL: " + failure)
if failures:
    sys.exit("%d failures" % len(failures))
print("doc commands ok")
