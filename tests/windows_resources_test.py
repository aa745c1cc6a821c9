#!/usr/bin/env python3
"""The Windows program's resources, as its file holds them: the version
information Explorer shows (the project's version, name, description and the
licence's copyright line) and the application manifest, which asks for the
UTF-8 code page and to run as its caller.

  windows_resources_test.py PROGRAM.exe OBJDUMP WINDRES VERSION DESCRIPTION LICENSE

objdump lists the resource directory; windres writes the resources back as
resource script text, which is read here.
"""
import ast
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

program, objdump, windres, version, description, licence = sys.argv[1:7]
RT_VERSION, RT_MANIFEST = 0x10, 0x18
MANIFEST_ID = 1  # CREATEPROCESS_MANIFEST_RESOURCE_ID: read when the program starts
SETTINGS = "{http://schemas.microsoft.com/SMI/2019/WindowsSettings}"
V1, V3 = "{urn:schemas-microsoft-com:asm.v1}", "{urn:schemas-microsoft-com:asm.v3}"


def check(condition, message):
    if not condition:
        sys.exit("resources: " + message)


def resource_types():
    """The type IDs of the resource directory's top level, and the IDs under
    each, from objdump's listing."""
    listing = subprocess.run([objdump, "-p", program], capture_output=True, text=True,
                             check=True).stdout
    heading = "The .rsrc Resource Directory section:"
    check(heading in listing, "no resource directory:\n" + listing[:2000])
    tree = listing.split(heading, 1)[1]
    types = {}
    current = None
    for indent, entry in re.findall(r"^[0-9a-f]{3}( +)Entry: ID: 0x([0-9a-f]+)", tree, re.M):
        if len(indent) == 3:  # the type level; names under it are one level in
            current = int(entry, 16)
            types[current] = []
        elif len(indent) == 5:
            types[current].append(int(entry, 16))
    return types


def script_text():
    return subprocess.run([windres, "-J", "coff", "-i", program, "-O", "rc"], capture_output=True,
                          text=True, check=True).stdout


def version_strings(script):
    block = script.split("BLOCK \"StringFileInfo\"", 1)
    check(len(block) == 2, "no StringFileInfo block:\n" + script[:2000])
    return {name: value for name, value in
            re.findall(r'^\s*VALUE "(\w+)", "([^"]*)"', block[1], re.M)}


def manifest(script):
    """The RT_MANIFEST resource's text: its quoted pieces, joined."""
    body = re.search(r"^1 24 .*?\nBEGIN\n(.*?)\nEND", script, re.S | re.M)
    check(body, "no manifest resource 1 in the script:\n" + script[-3000:])
    pieces = re.findall(r'^\s*("(?:[^"]|"")*")\s*$', body.group(1), re.M)
    # The script's strings double their quotes and use C escapes.
    return "".join(ast.literal_eval(p[0] + p[1:-1].replace('""', '\\"') + p[0]) for p in pieces)


types = resource_types()
check(RT_VERSION in types and RT_MANIFEST in types, "resource types: %s" % sorted(types))
check(types[RT_MANIFEST] == [MANIFEST_ID], "manifest IDs: %s" % types[RT_MANIFEST])

script = script_text()
numbers = re.search(r"FILEVERSION (\d+), (\d+), (\d+), (\d+)", script)
check(numbers and ".".join(numbers.groups()) == version + ".0", "FILEVERSION: %s" %
      (numbers.group(0) if numbers else script[:1000]))
check(re.search(r"PRODUCTVERSION %s, 0" % ", ".join(version.split(".")), script),
      "PRODUCTVERSION:\n" + script[:1000])
strings = version_strings(script)
with open(licence, encoding="utf-8") as f:
    copyright_line = next(line for line in f.read().splitlines() if line.startswith("Copyright"))
for name, expected in [("ProductName", "freqresp"), ("FileVersion", version),
                       ("ProductVersion", version), ("FileDescription", description),
                       ("OriginalFilename", "freqresp.exe"),
                       ("LegalCopyright", copyright_line + "; MIT licence")]:
    check(strings.get(name) == expected, "%s is %r, not %r" % (name, strings.get(name), expected))

text = manifest(script)
root = ElementTree.fromstring(text)
code_pages = [e.text for e in root.iter(SETTINGS + "activeCodePage")]
check(code_pages == ["UTF-8"], "activeCodePage: %s in\n%s" % (code_pages, text))
check(root.find(V3 + "application/" + V3 + "windowsSettings/" + SETTINGS + "activeCodePage")
      is not None, "activeCodePage not under application/windowsSettings:\n" + text)
levels = [e.get("level") for e in root.iter(V3 + "requestedExecutionLevel")]
check(levels == ["asInvoker"], "requestedExecutionLevel: %s" % levels)
identity = root.find(V1 + "assemblyIdentity")
check(identity is not None and identity.get("version") == version + ".0",
      "assemblyIdentity: %s" % (identity.attrib if identity is not None else None))
print("resources: version %s, %s; manifest asks for UTF-8" % (version, strings["LegalCopyright"]))
