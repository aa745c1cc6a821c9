#!/usr/bin/env python3
"""The program as built on the GNU C library needs nothing of the C++ run-time.

Each object of the run-time library that comes into the program brings its
initialisers, which run at every start (the exception support's emergency
pool, the memory resources), and a shared run-time library is mapped and
bound at every start. So the optimized program defines and imports none of
the run-time's entry points: no guard of a function-local static, no
exception support, no unwinder, no library class.

  runtime_free_test.py PROGRAM
"""
import re
import subprocess
import sys

# What only the C++ run-time library and the unwinder define: every object
# of the library that is more than header code throws, or starts, or both.
# (Header templates' own symbols, std:: included, are the program's.)
RUNTIME = re.compile(r"^(__cxa_|__gxx_|_Unwind_|_GLOBAL__sub_I_)")


def symbols(program, *flags):
    listing = subprocess.run(["nm", "-C", *flags, program], capture_output=True, text=True,
                             check=True).stdout
    for line in listing.splitlines():
        fields = line.split(maxsplit=2)
        if len(fields) == 3:
            yield fields[2]
        elif len(fields) == 2 and fields[0] == "U":
            yield fields[1]


def main():
    program = sys.argv[1]
    found = sorted({name for name in symbols(program) if RUNTIME.match(name)})
    imported = sorted({name for name in symbols(program, "-D", "--undefined-only")
                       if "@GLIBCXX" in name or "@CXXABI" in name or "@GCC_" in name})
    needed = subprocess.run(["readelf", "-d", program], capture_output=True, text=True,
                            check=True).stdout
    libraries = re.findall(r"\(NEEDED\)\s+Shared library: \[(.*?)\]", needed)
    failures = []
    if found:
        failures.append("defines the C++ run-time's %s" % ", ".join(found[:20]))
    if imported:
        failures.append("imports %s" % ", ".join(imported[:20]))
    runtime_libraries = [name for name in libraries if re.match(r"lib(std)?c\+\+|libgcc_s", name)]
    if runtime_libraries:
        failures.append("needs %s" % ", ".join(runtime_libraries))
    for failure in failures:
        print("%s %s" % (program, failure))
    if failures:
        return 1
    print("%s: needs only %s" % (program, ", ".join(libraries) or "nothing"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
