#!/usr/bin/env python3
"""Installs the build into a scratch prefix and builds its package, then checks
what they hold: the program ready to run, the licence, and on Linux the gzipped
manual page, the copyright file and the changelog, the program stripped of
.comment and .note and linked with relro and immediate binding; and on Linux
that README.md's commands that uninstall it from /usr/local leave nothing
of it there.

  packaging_test.py SOURCE_DIR BUILD_DIR windows|linux ARCHITECTURE

ARCHITECTURE is the Debian architecture the .deb must be for (its control
fields and program: tests/package_fields.py), "linux" where dpkg cannot say,
or "windows". FREQRESP_C_LIBRARY_ONLY (1 or 0) says whether the program
must take the shared C library alone, as a shipped package's does.

FREQRESP_EMULATOR, when set, is the command that runs the build's programs
(for a cross build), e.g. "qemu-aarch64 -L /usr/aarch64-linux-gnu".
FREQRESP_PAGE is where the build takes the single-file page from when it
installs and packages, and FREQRESP_PACKAGE_PAGE (1 or 0) whether it does.
Where the page is made, the installation and the package must hold it,
unchanged (share/freqresp on Linux, the zip's top folder on Windows), and on
Linux the lintian override that goes with it. Where it is not, the
installation goes without it and cpack must stop, naming the command that
makes it and the option that leaves it out; the package's other checks are
then made on the package cpack makes when told not to insist. With
FREQRESP_PACKAGE_PAGE 0, neither holds the page.
"""
import gzip
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import zipfile

SOURCE, build, platform, ARCHITECTURE = sys.argv[1:5]
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import package_fields  # noqa: E402
EMULATOR = shlex.split(os.environ.get("FREQRESP_EMULATOR", ""))
with open(os.path.join(SOURCE, "LICENSE"), "rb") as f:
    LICENSE = f.read()
with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
    VERSION = re.search(r"^CMAKE_PROJECT_VERSION:\w+=(.*)$", f.read(), re.M).group(1)
PAGE_FILE = os.environ["FREQRESP_PAGE"]
PACKAGE_PAGE = os.environ["FREQRESP_PACKAGE_PAGE"] == "1"
PAGE = None
if PACKAGE_PAGE and os.path.isfile(PAGE_FILE):
    with open(PAGE_FILE, "rb") as f:
        PAGE = f.read()
PAGE_PATH = "freqresp.html" if platform == "windows" else "share/freqresp/freqresp.html"
LINTIAN_PATH = "share/lintian/overrides/freqresp"
PAGE_COMMAND = "cmake --workflow --preset page"


def check(condition, message):
    if not condition:
        sys.exit("packaging: " + message)


def check_gzip_reproducible(path):
    """gzip -n: no file name and no time stamp in the header."""
    with open(path, "rb") as f:
        header = f.read(10)
    check(header[:2] == b"\x1f\x8b", "%s is not gzip" % path)
    check(header[3] & 0x08 == 0, "%s holds a file name" % path)
    check(header[4:8] == b"\0\0\0\0", "%s holds a time stamp" % path)


def check_copyright(path):
    """Debian's machine-readable format, holding the licence's terms."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    check(text.startswith("Format: https://www.debian.org/doc/packaging-manuals/"
                          "copyright-format/1.0/\n"), "copyright format line: %r" % text[:80])
    check("\nFiles: *\nCopyright: 2026 The freqresp developers\nLicense: Expat\n" in text,
          "copyright paragraph:\n" + text)
    # The terms as the licence has them, one space in, empty lines as " .".
    terms = LICENSE.decode().split("\n\n", 2)[2].strip("\n")
    folded = "\n".join(" " + line if line else " ." for line in terms.split("\n"))
    check(text.endswith("License: Expat\n" + folded + "\n"), "licence terms:\n" + text)


def check_changelog(path, version):
    """The newest entry is this version, in Debian's changelog format."""
    check_gzip_reproducible(path)
    with gzip.open(path, "rt", encoding="utf-8") as f:
        text = f.read()
    first = text.split("\n", 1)[0]
    check(first == "freqresp (%s) unstable; urgency=medium" % version, "changelog starts %r" % first)
    if shutil.which("dpkg-parsechangelog"):
        with tempfile.NamedTemporaryFile("w", suffix=".changelog") as plain:
            plain.write(text)
            plain.flush()
            r = subprocess.run(["dpkg-parsechangelog", "-l", plain.name, "-S", "Version"],
                               capture_output=True, text=True)
        check(r.returncode == 0 and r.stderr == "" and r.stdout == version + "\n",
              "dpkg-parsechangelog: %r %r" % (r.stdout, r.stderr))


def check_manual_page(path):
    check_gzip_reproducible(path)
    with gzip.open(path, "rb") as f:
        page = f.read()
    check(page.startswith(b".TH FREQRESP 1 "), "manual page starts %r" % page[:40])
    r = subprocess.run(["groff", "-ww", "-man", "-Tutf8"], input=page, capture_output=True)
    check(r.returncode == 0 and r.stderr == b"", "manual page warnings: %r" % r.stderr)


def check_elf(program):
    """Stripped as Debian strips, and relocations read-only after start."""
    sections = subprocess.run(["readelf", "-W", "-S", program], capture_output=True, text=True,
                              check=True).stdout
    names = set(re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", sections, re.MULTILINE))
    for unneeded in (".comment", ".note", ".symtab"):
        check(unneeded not in names, "%s has a %s section" % (program, unneeded))
    headers = subprocess.run(["readelf", "-W", "-l", "-d", program], capture_output=True,
                             text=True, check=True).stdout
    check("GNU_RELRO" in headers, "%s has no GNU_RELRO segment" % program)
    check(re.search(r"\(FLAGS\)\s+BIND_NOW|\(FLAGS_1\)\s+Flags:.*\bNOW\b", headers),
          "%s is not linked with -z now:\n%s" % (program, headers))


def check_page(root):
    """The page as built, where it is made (one file that holds its module
    and fetches nothing), and on Linux the lintian override with it; neither
    where it is not made or left out."""
    path = os.path.join(root, PAGE_PATH)
    if PAGE is None:
        check(not os.path.exists(path), "%s, with no page to carry" % path)
    else:
        with open(path, "rb") as f:
            page = f.read()
        check(page == PAGE, "%s differs from %s" % (path, PAGE_FILE))
        check(b'id="module-base64"' in page and b"default-src 'none'" in page,
              "%s is not the single-file page" % path)
    if platform != "windows":
        override = os.path.join(root, LINTIAN_PATH)
        check(os.path.isfile(override) == (PAGE is not None),
              "%s %s the page" % (override, "without" if PAGE is None else "missing with"))


def crlf(data):
    return data.replace(b"\n", b"\r\n")


# The zip's text files, for a Windows user: each with CR LF line ends, and
# the licence, release notes and example as the sources have them.
WINDOWS_TEXTS = {"README.txt": None, "NEWS.txt": "NEWS", "LICENSE.txt": "LICENSE",
                 "examples/sweep.txt": "examples/sweep.txt",
                 "examples/sweep.out": "examples/sweep.out"}
# What the README must tell someone who unpacked the zip: commands that
# work in cmd and in PowerShell (which has no "<"), how typing ends, the
# Ctrl+Z rule, the exit statuses and the exponent setting.
README_SAYS = [r"bin\freqresp.exe < examples\sweep.txt", r"fc out.txt examples\sweep.out",
               r"Get-Content examples\sweep.txt | .\bin\freqresp.exe",
               r'cmd /c "bin\freqresp.exe < examples\sweep.txt"', "Ctrl+Z and then\r\nEnter",
               "A Ctrl+Z character", "  0   the input ended", "  1   something that is not",
               "set PRINTF_EXPONENT_DIGITS=2", "$env:PRINTF_EXPONENT_DIGITS", "%ERRORLEVEL%",
               "$LASTEXITCODE", '"UTF-8"\r\nor "ANSI"']


def check_windows_texts(root, version):
    """The text files as a Windows user meets them, and the README's list of
    the folder's files is the folder's."""
    for name, source in WINDOWS_TEXTS.items():
        path = os.path.join(root, name)
        check(os.path.isfile(path), "no %s" % name)
        with open(path, "rb") as f:
            data = f.read()
        check(data.count(b"\n") > 0 and data.count(b"\n") == data.count(b"\r\n")
              and data.count(b"\r") == data.count(b"\r\n"), "%s has line ends other than CR LF" % name)
        check(data.isascii(), "%s is not ASCII" % name)
        if source is not None:
            with open(os.path.join(SOURCE, source), "rb") as f:
                check(data == crlf(f.read()), "%s is not %s with CR LF line ends" % (name, source))
    check(not os.path.exists(os.path.join(root, "README.md")), "README.md, the developers', is there")
    with open(os.path.join(root, "README.txt"), "rb") as f:
        readme = f.read().decode()
    check(readme.startswith("freqresp %s for Windows\r\n" % version), "README.txt starts %r"
          % readme[:60])
    for words in README_SAYS:
        check(words in readme, "README.txt does not say %r" % words)
    check(("freqresp.html" in readme) == (PAGE is not None),
          "README.txt %s the page" % ("names" if PAGE is None else "does not name"))
    listing = readme.split("What is in this folder:\r\n", 1)[-1].split("\r\n\r\n\r\n", 1)[0]
    listed = re.findall(r"^  (\S+) +\S", listing, re.M)
    present = sorted(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "\\")
                     for folder, _, names in os.walk(root) for name in names)
    check(sorted(listed) == present, "README.txt lists %s; the folder holds %s" % (listed, present))


def make_package(destination, *options):
    return subprocess.run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"),
                           "-B", destination] + list(options), capture_output=True, text=True)


def check_refused(tmp):
    """cpack stops, makes nothing and says what to do, where the page it
    must carry is not made."""
    refused = os.path.join(tmp, "refused")
    r = make_package(refused)
    said = r.stdout + r.stderr
    check(r.returncode != 0, "cpack made a package without the page:\n" + said)
    for words in (PAGE_FILE, PAGE_COMMAND, "-DFREQRESP_PACKAGE_PAGE=OFF"):
        check(words in said, "cpack's refusal does not say %r:\n%s" % (words, said))
    made = [f for f in os.listdir(refused) if f.endswith((".deb", ".zip"))] \
        if os.path.isdir(refused) else []
    check(made == [], "cpack refused, yet made %s" % made)


def check_uninstalled(prefix):
    """The README's commands that uninstall an installation in /usr/local,
    run on this one: they leave no file, and no folder but those that hold
    every program's files there."""
    with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
        text = f.read().replace("\\\n", " ")
    commands = [line.split(" #", 1)[0].replace("sudo ", "", 1).replace("/usr/local", prefix)
                for line in text.splitlines()
                if re.match(r"sudo (rm|rmdir|find) .*/usr/local/", line)]
    check(commands, "README.md gives no commands that uninstall from /usr/local")
    for command in commands:
        r = subprocess.run(["bash", "-c", command], capture_output=True, text=True)
        check(r.returncode == 0, "%s: status %d, %s" % (command, r.returncode, r.stderr))
    left = [os.path.relpath(os.path.join(folder, name), prefix)
            for folder, folders, files in os.walk(prefix) for name in folders + files]
    shared = {"bin", "share", "share/doc", "share/man", "share/man/man1"}
    check(set(left) <= shared, "README.md's uninstall leaves %s" % sorted(set(left) - shared))


def run(program, data):
    return subprocess.run(EMULATOR + [program], input=data, capture_output=True).stdout


with tempfile.TemporaryDirectory() as tmp:
    prefix = os.path.join(tmp, "prefix")
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)
    if platform == "windows":
        program = os.path.join(prefix, "bin", "freqresp.exe")
        check(os.path.isfile(program), "no bin/freqresp.exe")
        check(run(program, b"1") == b"11870.5\r\n657860\r\n0.134328\r\n", "installed program")
        check_windows_texts(prefix, VERSION)
    else:
        program = os.path.join(prefix, "bin", "freqresp")
        check(os.access(program, os.X_OK), "no bin/freqresp")
        check(run(program, b"1") == b"11870.5\n657860\n0.134328\n", "installed program")
        check_manual_page(os.path.join(prefix, "share", "man", "man1", "freqresp.1.gz"))
        docs = os.path.join(prefix, "share", "doc", "freqresp")
        check_copyright(os.path.join(docs, "copyright"))
        check(os.path.isfile(os.path.join(docs, "changelog.gz")), "no share/doc/freqresp/changelog.gz")
    check_page(prefix)
    if platform != "windows":
        check_uninstalled(prefix)

    packages = os.path.join(tmp, "packages")
    options = []
    if PACKAGE_PAGE and PAGE is None:
        check_refused(tmp)
        options = ["-D", "CPACK_FREQRESP_PAGE_REQUIRED=OFF"]
    r = make_package(packages, *options)
    check(r.returncode == 0, "cpack failed:\n" + r.stdout + r.stderr)
    made = [f for f in os.listdir(packages) if f.endswith((".deb", ".zip"))]
    check(len(made) == 1, "expected one package, found %s" % made)
    package = os.path.join(packages, made[0])
    if platform == "windows":
        # Everything in one folder named as the zip itself.
        folder = made[0][:-len(".zip")]
        check(re.fullmatch(r"freqresp-\d+\.\d+\.\d+-windows-x86_64", folder),
              "the zip's name: %s" % made[0])
        archive = zipfile.ZipFile(package)
        names = archive.namelist()
        outside = [name for name in names if not name.startswith(folder + "/")]
        check(outside == [], "outside %s/ in the zip: %s" % (folder, outside))
        for name in ["bin/freqresp.exe"] + list(WINDOWS_TEXTS):
            check(folder + "/" + name in names, "%s/%s not in the zip: %s" % (folder, name, names))
        check(archive.read(folder + "/LICENSE.txt") == crlf(LICENSE),
              "the zip's LICENSE.txt differs from LICENSE")
        root = os.path.join(tmp, "unpacked")
        archive.extractall(root)
        check(os.listdir(root) == [folder], "the zip unpacks to %s" % os.listdir(root))
        check_page(os.path.join(root, folder))
        check_windows_texts(os.path.join(root, folder), VERSION)
        program = os.path.join(root, folder, "bin", "freqresp.exe")
        check(run(program, b"0") == b"39648.8\r\n255348\r\n0.394047\r\n", "packaged program")
        # The README's first command, on the zip's own example, prints the
        # zip's own expected output.
        examples = os.path.join(root, folder, "examples")
        with open(os.path.join(examples, "sweep.txt"), "rb") as f:
            sweep = f.read()
        with open(os.path.join(examples, "sweep.out"), "rb") as f:
            check(run(program, sweep) == f.read(), "the example's output is not sweep.out")
    else:
        listing = subprocess.run(["dpkg-deb", "-c", package], capture_output=True, text=True,
                                 check=True).stdout
        for path in ("./usr/bin/freqresp", "./usr/share/man/man1/freqresp.1.gz",
                     "./usr/share/doc/freqresp/copyright", "./usr/share/doc/freqresp/changelog.gz"):
            check(path in listing, "%s not in the package:\n%s" % (path, listing))
        root = os.path.join(tmp, "unpacked")
        subprocess.run(["dpkg-deb", "-x", package, root], check=True)
        program = os.path.join(root, "usr", "bin", "freqresp")
        check(run(program, b"0") == b"39648.8\n255348\n0.394047\n", "packaged program")
        check_elf(program)
        check_page(os.path.join(root, "usr"))
        check_manual_page(os.path.join(root, "usr", "share", "man", "man1", "freqresp.1.gz"))
        docs = os.path.join(root, "usr", "share", "doc", "freqresp")
        check_copyright(os.path.join(docs, "copyright"))
        version = subprocess.run(["dpkg-deb", "-f", package, "Version"], capture_output=True,
                                 text=True, check=True).stdout.strip()
        check_changelog(os.path.join(docs, "changelog.gz"), version)
        fields = subprocess.run(["dpkg-deb", "-f", package, "Maintainer", "Description"],
                                capture_output=True, text=True, check=True).stdout
        check("@localhost" not in fields, "maintainer: " + fields)
        if ARCHITECTURE != "linux":
            faults = package_fields.check(package, ARCHITECTURE, VERSION, PAGE,
                                          os.environ.get("FREQRESP_C_LIBRARY_ONLY") == "1")
            check(faults == [], "the package's fields:\n" + "\n".join(faults))
        check(len(fields.split("\nDescription: ", 1)[1].splitlines()) > 2,
              "no extended description: " + fields)
    print("packaging: %s ok, %s" % (made[0], "with the page" if PAGE is not None else
                                     "left out of it as asked" if not PACKAGE_PAGE else
                                     "refused without the page, made without insisting"))
