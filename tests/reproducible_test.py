#!/usr/bin/env python3
"""The same sources give the same Debian package, byte for byte, wherever
they are built: two copies of the sources in folders of different names and
depths, each configured, built and packaged on its own with the same
SOURCE_DATE_EPOCH, make identical .deb files, and neither package holds
either folder's path or this machine's name.

The builds keep assert's checks (NDEBUG not defined), so that the program
holds the names of its source files: a path that the build lets in shows.
That the comparison finds what lets a build in, each shown on the second
copy's package made again:
- a time stamp: packaged with another SOURCE_DATE_EPOCH, the packages
  differ in their members' times;
- a build path: built without the file prefix maps (the compiler check that
  turns them on answered "no"), the program differs and holds its folder.

  reproducible_test.py SOURCE_DIR [CMAKE_ARGUMENT...]

The CMake arguments (the compiler, a toolchain file) configure both builds.
"""
import io
import os
import shutil
import socket
import subprocess
import sys
import tarfile
import tempfile

source, cmake_arguments = sys.argv[1], sys.argv[2:]
EPOCH = 1790000000
JOBS = "2"
PAGE = b"<!DOCTYPE html><title>a page</title>\n"


def fail(message):
    sys.exit("reproducible: " + message)


def run(command, **options):
    r = subprocess.run(command, capture_output=True, text=True, **options)
    if r.returncode != 0:
        fail("%s failed:\n%s%s" % (" ".join(command), r.stdout[-3000:], r.stderr[-3000:]))
    return r.stdout


def source_files():
    """The files of the sources (git's, where they are a work tree), but the
    tests and benchmarks, which a build without tests does not read."""
    try:
        r = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                            "--exclude-standard"], capture_output=True)
    except OSError:  # no git on this machine
        r = None
    if r is not None and r.returncode == 0:
        names = [n for n in r.stdout.decode().split("\0") if n]
    else:
        names = []
        for folder, subfolders, files in os.walk(source):
            if os.path.samefile(folder, source):
                subfolders[:] = [d for d in subfolders if d not in ("build", "dist", ".git")]
                files = [f for f in files if f != ".git"]  # a worktree's pointer
            names += [os.path.relpath(os.path.join(folder, f), source) for f in files]
    return [n for n in names if not n.startswith(("tests/", "bench/", "build/", "dist/"))
            and os.path.isfile(os.path.join(source, n))]


def copy_sources(destination):
    for name in source_files():
        os.makedirs(os.path.dirname(os.path.join(destination, name)), exist_ok=True)
        shutil.copy2(os.path.join(source, name), os.path.join(destination, name))
    with open(os.path.join(destination, "page.html"), "wb") as f:
        f.write(PAGE)


def configure_and_build(sources, *extra):
    build = os.path.join(sources, "build")
    run(["cmake", "-S", sources, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
         "-DCMAKE_CXX_FLAGS_RELEASE=-O3", "-DBUILD_TESTING=OFF",
         "-DFREQRESP_PAGE=" + os.path.join(sources, "page.html")] + cmake_arguments + list(extra))
    run(["cmake", "--build", build, "-j", JOBS])
    return build


def package(build, epoch, name):
    out = os.path.join(build, name)
    shutil.rmtree(out, ignore_errors=True)
    run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out],
        env=dict(os.environ, SOURCE_DATE_EPOCH=str(epoch)))
    made = [f for f in os.listdir(out) if f.endswith(".deb")]
    if len(made) != 1:
        fail("expected one .deb in %s, found %s" % (out, made))
    with open(os.path.join(out, made[0]), "rb") as f:
        return f.read()


def ar_members(deb):
    """The members of the ar archive: name -> (header, data)."""
    if not deb.startswith(b"!<arch>\n"):
        fail("not an ar archive")
    members, at = {}, 8
    while at < len(deb):
        header = deb[at:at + 60]
        size = int(header[48:58])
        members[header[:16].decode().strip().rstrip("/")] = (header, deb[at + 60:at + 60 + size])
        at += 60 + size + (size & 1)
    return members


def tar_files(data):
    """name -> (owner, group, mode, time, bytes) of a compressed tar."""
    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
        return {m.name: (m.uname, m.gname, m.uid, m.gid, m.mode, m.mtime,
                         tar.extractfile(m).read() if m.isfile() else b"") for m in tar}


def differences(first, second):
    """What differs between two packages, as lines naming member and file."""
    if first == second:
        return []
    a, b = ar_members(first), ar_members(second)
    found = []
    for member in sorted(set(a) | set(b)):
        if member not in a or member not in b:
            found.append("%s: in one package only" % member)
            continue
        if a[member][0] != b[member][0]:
            found.append("%s: the ar header (time, owner, mode or size)" % member)
        if a[member][1] == b[member][1]:
            continue
        if ".tar" not in member:
            found.append("%s: its bytes" % member)
            continue
        files_a, files_b = tar_files(a[member][1]), tar_files(b[member][1])
        fields = ("owner", "group", "uid", "gid", "mode", "time", "contents")
        for name in sorted(set(files_a) | set(files_b)):
            if name not in files_a or name not in files_b:
                found.append("%s %s: in one package only" % (member, name))
                continue
            for field, x, y in zip(fields, files_a[name], files_b[name]):
                if x != y:
                    found.append("%s %s: its %s" % (member, name, field))
        if not any(line.startswith(member + " ") for line in found):
            found.append("%s: its compressed bytes (the files within are the same)" % member)
    return found


def leaks(deb, texts):
    """Which of the texts some file of the package holds."""
    members = ar_members(deb)
    contents = [data for _, data in members.values()]
    for member, (_, data) in members.items():
        if ".tar" in member:
            contents += [f[-1] for f in tar_files(data).values()]
    return sorted(t for t in texts if any(t.encode() in c for c in contents))


with tempfile.TemporaryDirectory() as tmp:
    first = os.path.join(tmp, "a")
    second = os.path.join(tmp, "sources-in-a-longer-folder", "of", "freqresp-copy")
    for sources in (first, second):
        copy_sources(sources)
    builds = [configure_and_build(sources) for sources in (first, second)]
    debs = [package(build, EPOCH, "packages") for build in builds]
    found = differences(*debs)
    if found:
        fail("two builds of the same sources differ:\n  " + "\n  ".join(found))
    paths = [first, second, os.path.realpath(first), os.path.realpath(second)]
    host = socket.gethostname()
    suspects = paths + ([host] if len(host) >= 4 else [])
    for deb in debs:
        held = leaks(deb, suspects)
        if held:
            fail("the package holds %s" % held)
    print("reproducible: the two builds' packages are the same %d bytes" % len(debs[0]))

    # A time stamp let in: the second copy's package made at another time.
    later = package(builds[1], EPOCH + 1, "later")
    found = differences(debs[0], later)
    if not found or not all("time" in line or "compressed" in line or "ar header" in line
                            for line in found):
        fail("a package made at another time is not told apart by its times:\n  "
             + "\n  ".join(found))
    print("reproducible: another SOURCE_DATE_EPOCH told apart (%s)" % found[0])

    # A build path let in: the second copy built without the prefix maps.
    configure_and_build(second, "-DFREQRESP_HAVE_FILE_PREFIX_MAP=OFF")
    with_path = package(builds[1], EPOCH, "with-path")
    found = differences(debs[0], with_path)
    if not any("usr/bin/freqresp: its contents" in line for line in found):
        fail("a program built without the prefix maps is not told apart:\n  "
             + "\n  ".join(found))
    if not leaks(with_path, paths):
        fail("a program built without the prefix maps holds no build path")
    print("reproducible: a build path told apart (%s)" % ", ".join(found))
