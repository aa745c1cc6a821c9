#!/usr/bin/env python3
"""The page's WebAssembly module as the release build links it: no DWARF
custom sections (.debug_*), in the module or in the single-file page that
embeds it in base64, and both files under a size bound.

  module_size_test.py MODULE.wasm [PAGE.html]
"""
import base64
import os
import re
import sys

# Bytes. Without the debug sections the module measured 187,277 bytes and the
# page 290,762 (306,293 with the page's scripts of the table shown in steps);
# with them, 331,262 and 482,742. The bounds leave about a quarter of room
# for the code to grow.
BOUNDS = {"module": 235_000, "page": 380_000}
CODE_SECTION = 10


def fail(message):
    sys.exit("module size: " + message)


def uleb128(data, at, what):
    value, shift = 0, 0
    while True:
        if at >= len(data) or shift > 28:
            fail("%s: a malformed LEB128 number at byte %d" % (what, at))
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, at


def sections(data, what):
    """(id, custom section name or None, size) for each section, in order."""
    if data[:8] != b"\0asm\x01\0\0\0":
        fail("%s is not a WebAssembly module (version 1): %r" % (what, data[:8]))
    found, at = [], 8
    while at < len(data):
        kind = data[at]
        size, start = uleb128(data, at + 1, what)
        end = start + size
        if end > len(data):
            fail("%s: section %d at byte %d runs past the end" % (what, kind, at))
        name = None
        if kind == 0:
            length, name_start = uleb128(data, start, what)
            if name_start + length > end:
                fail("%s: the custom section at byte %d has its name past its end" % (what, at))
            name = data[name_start:name_start + length].decode("utf-8", "replace")
        found.append((kind, name, size))
        at = end
    return found


def check_module(data, what):
    found = sections(data, what)
    if not any(kind == CODE_SECTION for kind, _, _ in found):
        fail("%s has no code section: %s" % (what, found))
    debug = ["%s (%d bytes)" % (name, size) for kind, name, size in found
             if kind == 0 and name.startswith(".debug_")]
    if debug:
        fail("%s carries debug sections: %s" % (what, ", ".join(debug)))


def check_size(path, kind):
    size = os.path.getsize(path)
    if size > BOUNDS[kind]:
        fail("%s is %d bytes, over the %s's bound of %d" % (path, size, kind, BOUNDS[kind]))
    return size


module_path = sys.argv[1]
with open(module_path, "rb") as f:
    check_module(f.read(), module_path)
report = ["%s %d bytes" % (os.path.basename(module_path), check_size(module_path, "module"))]
if len(sys.argv) > 2:
    page_path = sys.argv[2]
    with open(page_path, "rb") as f:
        page = f.read()
    embedded = re.search(rb'id="module-base64">([A-Za-z0-9+/=\s]*)<', page)
    if not embedded:
        fail("%s embeds no module (no element with id=\"module-base64\")" % page_path)
    check_module(base64.b64decode(embedded.group(1), validate=False),
                 "the module embedded in " + page_path)
    report.append("%s %d bytes" % (os.path.basename(page_path), check_size(page_path, "page")))
print("module size: no debug sections; " + ", ".join(report))
