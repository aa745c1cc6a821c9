#!/usr/bin/env python3
"""The packages carry the single-file page whatever the order of the builds:
a scratch project of cmake/Packaging.cmake, with a stand-in program and
scratch pages, is configured, installed and packaged as the pages come and
go. Where the page is made, the installation and the package hold it as it
is at that time (on Linux with its lintian override); where it is not, the
installation goes without it and cpack stops, naming the command that makes
it and the option that leaves it out; with that option OFF, neither holds it.

  package_page_test.py SOURCE_DIR windows|linux [CMAKE_ARGUMENT...]

The CMake arguments (a toolchain file, the compiler) configure the scratch
project as the build under test is configured.
"""
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import zipfile

source, platform, cmake_arguments = sys.argv[1], sys.argv[2], sys.argv[3:]
PAGE_COMMAND = "cmake --workflow --preset page"
OPT_OUT = "-DFREQRESP_PACKAGE_PAGE=OFF"
if platform == "windows":
    PAGE_PATH, OVERRIDE_PATH = "freqresp.html", None
else:
    PAGE_PATH, OVERRIDE_PATH = "share/freqresp/freqresp.html", "share/lintian/overrides/freqresp"

REFUSED, NO_PAGE = "refused", "no page"
FIRST, SECOND, THIRD = (b"<!DOCTYPE html><title>page %d</title>\n" % n for n in (1, 2, 3))

# Each step: what it is, the build folder, the arguments it is configured
# again with (None: not configured again), the pages on disk from then on
# (None: no page there), and what the package must hold: a page's bytes,
# NO_PAGE, or REFUSED (cpack stops; the installation goes without a page).
# "default" is build/page/freqresp.html of the sources, "named" a page that
# FREQRESP_PAGE names.
STEPS = [
    ("configured before the page is made", "a", [], {"default": None}, REFUSED),
    ("the page made afterwards, not configured again", "a", None, {"default": FIRST}, FIRST),
    ("the page made again, changed", "a", None, {"default": SECOND}, SECOND),
    ("configured after the page was made", "b", [], {"default": FIRST}, FIRST),
    ("the page removed since", "b", None, {"default": None}, REFUSED),
    ("FREQRESP_PAGE naming a page not made, the default one made", "b",
     ["-DFREQRESP_PAGE={named}"], {"default": FIRST, "named": None}, REFUSED),
    ("the page FREQRESP_PAGE names, made", "b", None, {"named": THIRD}, THIRD),
    ("left out on request, the page made", "b", [OPT_OUT], {"named": THIRD}, NO_PAGE),
    ("left out on request, no page made", "b", None, {"named": None, "default": None}, NO_PAGE),
    ("asked for again, the default page not made", "b",
     ["-DFREQRESP_PACKAGE_PAGE=ON", "-DFREQRESP_PAGE="], {}, REFUSED),
    ("the default page made", "b", None, {"default": SECOND}, SECOND),
]


def fail(message):
    sys.exit("package page: " + message)


def run(command, what):
    r = subprocess.run(command, capture_output=True, text=True)
    if r.returncode != 0:
        fail("%s failed (%s):\n%s%s" % (what, " ".join(command), r.stdout, r.stderr))
    return r


def make_scratch_sources(scratch):
    """What cmake/Packaging.cmake reads from the sources, and a project
    around it whose program is a stand-in."""
    sources = os.path.join(scratch, "src")
    shutil.copytree(os.path.join(source, "cmake"), os.path.join(sources, "cmake"))
    for name in ("LICENSE", "NEWS", "README.md", os.path.join("docs", "freqresp.1"),
                 os.path.join("docs", "README-windows.txt"), os.path.join("examples", "sweep.txt"),
                 os.path.join("examples", "sweep.out")):
        os.makedirs(os.path.dirname(os.path.join(sources, name)), exist_ok=True)
        shutil.copy(os.path.join(source, name), os.path.join(sources, name))
    # The project's own version, which the changelog made from NEWS must be.
    with open(os.path.join(source, "CMakeLists.txt"), encoding="utf-8") as f:
        version = re.search(r"^project\(freqresp VERSION ([0-9.]+)", f.read(), re.M).group(1)
    with open(os.path.join(sources, "CMakeLists.txt"), "w") as f:
        f.write("cmake_minimum_required(VERSION 3.25)\n"
                "project(freqresp VERSION %s LANGUAGES CXX)\n" % version +
                "list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_SOURCE_DIR}/cmake)\n"
                "add_executable(freqresp main.cpp)\n"
                "include(Packaging)\n")
    with open(os.path.join(sources, "main.cpp"), "w") as f:
        f.write("int main() { return 0; }\n")
    return sources


def set_pages(pages, paths):
    for name, content in pages.items():
        path = paths[name]
        if content is None:
            if os.path.exists(path):
                os.remove(path)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(content)


def package_files(package, root):
    """The package's files under the installation prefix, unpacked in root."""
    if platform == "windows":
        with zipfile.ZipFile(package) as archive:
            archive.extractall(root)
        (folder,) = os.listdir(root)
        return os.path.join(root, folder)
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", package], capture_output=True,
                          check=True).stdout
    with tempfile.TemporaryFile() as f:
        f.write(data)
        f.seek(0)
        with tarfile.open(fileobj=f) as archive:
            archive.extractall(root)
    return os.path.join(root, "usr")


def check_holds(root, expected, what):
    page = os.path.join(root, PAGE_PATH)
    if expected in (REFUSED, NO_PAGE):
        if os.path.exists(page):
            fail("%s holds a page, where it should not" % what)
    else:
        if not os.path.isfile(page):
            fail("%s lacks the page %s" % (what, PAGE_PATH))
        with open(page, "rb") as f:
            held = f.read()
        if held != expected:
            fail("%s holds the page %r, not %r" % (what, held, expected))
    with_page = expected not in (REFUSED, NO_PAGE)
    if OVERRIDE_PATH is not None:
        if os.path.isfile(os.path.join(root, OVERRIDE_PATH)) != with_page:
            fail("%s %s the lintian override" % (what, "lacks" if with_page else "holds"))
    else:
        # The Windows README names the page where it is there, and only there.
        with open(os.path.join(root, "README.txt"), "rb") as f:
            if (b"freqresp.html" in f.read()) != with_page:
                fail("%s: its README.txt %s the page" % (what, "does not name" if with_page
                                                         else "names"))


def main():
    with tempfile.TemporaryDirectory() as scratch:
        sources = make_scratch_sources(scratch)
        paths = {"default": os.path.join(sources, "build", "page", "freqresp.html"),
                 "named": os.path.join(scratch, "elsewhere", "the-page.html")}
        taken = {}  # the page each build folder takes: "default" or "named"
        for number, (what, folder, arguments, pages, expected) in enumerate(STEPS, 1):
            step = "step %d (%s)" % (number, what)
            build = os.path.join(scratch, "build-" + folder)
            set_pages(pages, paths)
            if arguments is not None:
                arguments = [a.format(named=paths["named"]) for a in arguments]
                first = folder not in taken
                taken.setdefault(folder, "default")
                for argument in arguments:
                    if argument.startswith("-DFREQRESP_PAGE="):
                        taken[folder] = "named" if argument.endswith("=" + paths["named"]) \
                            else "default"
                if first:
                    arguments = cmake_arguments + ["-DCMAKE_BUILD_TYPE=Release"] + arguments
                run(["cmake", "-S", sources, "-B", build] + arguments, step + ": configuring")
                run(["cmake", "--build", build], step + ": building")
            prefix = os.path.join(scratch, "prefix-%d" % number)
            run(["cmake", "--install", build, "--prefix", prefix], step + ": installing")
            check_holds(prefix, expected, step + ": the installation")

            packages = os.path.join(scratch, "packages-%d" % number)
            r = subprocess.run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"),
                                "-B", packages], capture_output=True, text=True)
            said = r.stdout + r.stderr
            made = [f for f in os.listdir(packages) if f.endswith((".deb", ".zip"))] \
                if os.path.isdir(packages) else []
            if expected == REFUSED:
                if r.returncode == 0 or made:
                    fail("%s: cpack made %s without the page:\n%s" % (step, made, said))
                for words in (paths[taken[folder]], PAGE_COMMAND, OPT_OUT):
                    if words not in said:
                        fail("%s: cpack's refusal does not say %r:\n%s" % (step, words, said))
                continue
            if r.returncode != 0 or len(made) != 1:
                fail("%s: cpack (status %d) made %s:\n%s" % (step, r.returncode, made, said))
            root = package_files(os.path.join(packages, made[0]),
                                 os.path.join(scratch, "unpacked-%d" % number))
            check_holds(root, expected, "%s: %s" % (step, made[0]))
        print("package page: %d steps, the packages as the pages came and went" % len(STEPS))


main()
