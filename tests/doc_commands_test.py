#!/usr/bin/env python3
"""scripts/check-doc-commands on small made-up source trees: a document whose
blocks all hold passes, and each kind of stale block fails it, named by its
document and line: a command that fails, a console block whose output
differs, a preset that is gone or only there to be inherited, a source path
that is gone, CI commands that are not .ci/run's, an indented or unmarked
block, a block whose output does not end as its prints= mark says; and the
sources are copied without git where there is none.

  doc_commands_test.py
"""
import json
import os
import shutil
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

```sh prints=examples/input.txt
echo building >&2 && echo ready && cat examples/input.txt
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
cmake --workflow --preset release && cpack --preset release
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
    with open(os.path.join(root, "examples", "input.txt"), "w") as f:
        f.write("1 2\n3\n")
    for name in ("scripts/tool", "scripts/first", "scripts/second",
                 "scripts/missing"):
        open(os.path.join(root, name), "w").close()
    with open(os.path.join(root, ".ci", "run"), "w") as f:
        f.write("#!/usr/bin/env bash\nset -euo pipefail\ncd \"$(dirname \"$0\")/..\"\n"
                "scripts/first\nscripts/second\n")
    with open(os.path.join(root, "CMakePresets.json"), "w") as f:
        json.dump({"configurePresets": [{"name": "base", "hidden": True},
                                        {"name": "release", "inherits": "base"}],
                   "buildPresets": [{"name": "release"}],
                   "testPresets": [{"name": "release"}],
                   "workflowPresets": [{"name": "release"}],
                   "packagePresets": [{"name": "release"}]}, f)
    with open(os.path.join(root, "README.md"), "w") as f:
        f.write(document)


def check_doc(document, env=None):
    with tempfile.TemporaryDirectory() as root:
        tree(root, document)
        return subprocess.run([sys.executable, script, "--source", root], capture_output=True,
                              text=True, env=env)


r = check_doc(GOOD)
if r.returncode != 0 or "2 blocks run, 1 console blocks" not in r.stdout:
    failures.append("a sound document fails: %s %s" % (r.stdout, r.stderr))

# Without git (a tree unpacked from a tarball, on a machine without it) the
# sources are copied all the same: a PATH with only the blocks' programs.
with tempfile.TemporaryDirectory() as programs:
    for name in ("bash", "mkdir", "chmod", "cat"):
        os.symlink(shutil.which(name), os.path.join(programs, name))
    r = check_doc(GOOD, env=dict(os.environ, PATH=programs))
    if r.returncode != 0 or "2 blocks run, 1 console blocks" not in r.stdout:
        failures.append("without git: status %d, %s %s" % (r.returncode, r.stdout, r.stderr))

# Each change makes one block stale; the message names where and why.
for what, old, new, wanted in [
        ("a failing command", "test -f examples/input.txt", "test -d examples/input.txt",
         "README.md:8: the block failed with status 1"),
        ("console output", "got one\n", "got two\n", "README.md:17: $ tool one"),
        ("a missing line of output", "a\nb\n", "a\n", "README.md:17: $ echo a; echo b >&2"),
        ("a configure preset", "cmake --preset release", "cmake --preset gone",
         "README.md:25: no configure preset 'gone'"),
        ("a hidden preset", "cmake --preset release", "cmake --preset base",
         "README.md:25: no configure preset 'base'"),
        ("a build preset", "--build --preset release", "--build --preset gone",
         "README.md:25: no build preset 'gone'"),
        ("a test preset", "ctest --preset release", "ctest --preset gone",
         "README.md:25: no test preset 'gone'"),
        ("a workflow preset", "--workflow --preset release", "--workflow --preset gone",
         "README.md:25: no workflow preset 'gone'"),
        ("a package preset", "cpack --preset release", "cpack --preset gone",
         "README.md:25: no package preset 'gone'"),
        ("what a block prints", "cat examples/input.txt", "head -1 examples/input.txt",
         "README.md:13: the block's standard output does not end with examples/input.txt's"),
        ("what a block prints, on its standard error",
         "echo ready && cat examples/input.txt", "cat examples/input.txt >&2",
         "README.md:13: the block's standard output does not end with examples/input.txt's"),
        ("the file it prints", "prints=examples/input.txt", "prints=examples/gone.txt",
         "README.md:13: prints=examples/gone.txt, which is not in the sources"),
        ("a source path", "scripts/tool --help", "scripts/tools --help",
         "names scripts/tools, which is not in the sources"),
        ("the CI's commands", "scripts/second\n```", "scripts/third\n```",
         "README.md:31: not what .ci/run runs"),
        ("an indented block", "Prose with", "Prose:\n\n    scripts/tool\n\nwith",
         "README.md:5: an indented code block"),
        ("an unmarked block", "```sh skip=root", "```", "README.md:25: a block without its kind"),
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
