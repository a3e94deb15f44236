#!/usr/bin/env python3
"""Fails when a built program loads a library it must do without, directly
or through another library: e.g. the command line and the window toolkit.

    tools/check-linked-libraries.py PROGRAM NAME...

Each NAME is the start of a library's file name without "lib", such as
Qt6Widgets or Qt6WebEngine (which also matches Qt6WebEngineCore).
"""
import re
import subprocess
import sys


def loaded_libraries(program):
    # ldd lists the whole closure the loader would map, not only the
    # libraries the program names itself.
    run = subprocess.run(["ldd", program], capture_output=True, text=True, check=True)
    return re.findall(r"^\s*(\S+\.so\S*)", run.stdout, re.M)


def main(arguments):
    if len(arguments) < 2:
        print(__doc__.strip())
        return 2
    program, names = arguments[0], arguments[1:]
    libraries = loaded_libraries(program)
    found = sorted({lib for lib in libraries for name in names if lib.startswith("lib" + name)})
    for lib in found:
        print(f"{program} loads {lib}")
    if found:
        return 1
    print(f"{program}: none of {', '.join(names)} among {len(libraries)} libraries")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
