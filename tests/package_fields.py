#!/usr/bin/env python3
"""A Debian package of freqresp for one architecture, as a user installs it:
its control fields and the program it carries.

- Package, Version and Architecture as asked;
- the program is an ELF file for that architecture (its class, byte order,
  machine and, for 32-bit ARM, the floating-point ABI that tells armhf from
  armel), linked against the shared C library and no other shared library
  (the C++ run-time library is in the program);
- Depends is exactly "libc6 (>= V)", V the highest GLIBC_x.y version among
  the version needs of the packaged program, read by readelf: the C library
  that has every symbol the program takes;
- for a build that is not shipped and takes other shared libraries (the
  sanitizers', Clang's with libc++), c_library_only False: only that
  Depends names libc6 of at least V among its dependencies;
- the package carries the manual page and the page (the given file's bytes).

  package_fields.py DEB ARCHITECTURE VERSION PAGE

As a module: check(deb, architecture, version, page_bytes[, c_library_only])
returns the
faults found, an empty list for none; with page_bytes None the page is not
looked at (the packaging test checks it where it may be left out).
"""
import os
import re
import subprocess
import sys
import tempfile

# Debian architecture: ELF class, byte order, machine as readelf names it,
# and for 32-bit ARM the ABI flag that the architecture takes.
ELF = {
    "amd64": ("ELF64", "little", "Advanced Micro Devices X86-64", None),
    "i386": ("ELF32", "little", "Intel 80386", None),
    "arm64": ("ELF64", "little", "AArch64", None),
    "armhf": ("ELF32", "little", "ARM", "hard-float ABI"),
    "armel": ("ELF32", "little", "ARM", "soft-float ABI"),
    "ppc64el": ("ELF64", "little", "PowerPC64", None),
    "s390x": ("ELF64", "big", "IBM S/390", None),
    "mips64el": ("ELF64", "little", "MIPS R3000", None),
    "riscv64": ("ELF64", "little", "RISC-V", None),
}
PROGRAM = "usr/bin/freqresp"
PAGE = "usr/share/freqresp/freqresp.html"
MANUAL = "usr/share/man/man1/freqresp.1.gz"


def readelf(*arguments):
    return subprocess.run(["readelf", "-W"] + list(arguments), capture_output=True, text=True,
                          check=True).stdout


def glibc_needed(program):
    """The highest GLIBC_x.y of the program's version needs, as a tuple."""
    names = re.findall(r"Name: GLIBC_([0-9.]+)\s", readelf("--version-info", program))
    return max((version_tuple(name) for name in names), default=None)


def field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True,
                          check=True).stdout.strip()


def version_tuple(text):
    return tuple(int(part) for part in text.split("."))


def check(deb, architecture, version, page, c_library_only=True):
    faults = []
    for name, expected in (("Package", "freqresp"), ("Version", version),
                           ("Architecture", architecture)):
        found = field(deb, name)
        if found != expected:
            faults.append("%s is %r, not %r" % (name, found, expected))
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["dpkg-deb", "-x", deb, tmp], check=True)
        program = os.path.join(tmp, PROGRAM)
        if not os.path.isfile(program):
            return faults + ["no /%s" % PROGRAM]
        header = readelf("--file-header", program)
        elf_class, order, machine, abi = ELF[architecture]
        if not re.search(r"Class:\s+%s\n" % elf_class, header) \
                or not re.search(r"Data:.*%s endian" % order, header) \
                or not re.search(r"Machine:\s+%s\n" % re.escape(machine), header) \
                or (abi and not re.search(r"Flags:.*%s" % abi, header)):
            faults.append("the program is not for %s:\n%s" % (architecture, header))
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", readelf("--dynamic", program))
        others = [name for name in needed if not re.match(r"lib[cm]\.so\.6$|ld[-.].*\.so", name)]
        if "libc.so.6" not in needed or (others and c_library_only):
            faults.append("the program needs %s: not the shared C library alone" % needed)
        highest = glibc_needed(program)
        expected = "libc6 (>= %s)" % ".".join(map(str, highest)) if highest else "(a GLIBC version)"
        depends = field(deb, "Depends")
        if c_library_only:
            if depends != expected:
                faults.append("Depends is %r; the program needs %r" % (depends, expected))
        else:
            named = re.findall(r"(?:^|,\s*)libc6 \(>= ([0-9.]+)\)", depends)
            if not highest or not named or version_tuple(named[0]) < highest:
                faults.append("Depends is %r; the program needs %r" % (depends, expected))
        if not os.path.isfile(os.path.join(tmp, MANUAL)):
            faults.append("no /%s" % MANUAL)
        path = os.path.join(tmp, PAGE)
        if page is None:
            pass
        elif not os.path.isfile(path):
            faults.append("no /%s" % PAGE)
        else:
            with open(path, "rb") as f:
                if f.read() != page:
                    faults.append("/%s is not the page given" % PAGE)
    return faults


if __name__ == "__main__":
    deb, architecture, version, page_file = sys.argv[1:5]
    with open(page_file, "rb") as f:
        page_bytes = f.read()
    found = check(deb, architecture, version, page_bytes)
    for fault in found:
        print("%s: %s" % (os.path.basename(deb), fault))
    if found:
        sys.exit(1)
    print("%s: %s, %s, the page and the manual page" % (os.path.basename(deb), architecture,
                                                       field(deb, "Depends")))
