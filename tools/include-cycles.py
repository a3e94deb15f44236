#!/usr/bin/env python3
"""Prints which of the given source folders include headers of which, and
fails when the folders include each other in a circle.

    tools/include-cycles.py app registration query backup
"""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
folders = sys.argv[1:] or ["app", "registration", "query", "backup"]
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

edges = {f: set() for f in folders}
for folder in folders:
    for source in (root / folder).glob("*.[ch]*"):
        for header in include.findall(source.read_text(encoding="utf-8")):
            target = header.split("/")[0]
            if target in edges and target != folder:
                edges[folder].add(target)

for folder in folders:
    print(f"{folder} -> {', '.join(sorted(edges[folder])) or '(none)'}")

# Depth-first search for a back edge.
state = {}
def visit(node, path):
    state[node] = "open"
    for nxt in sorted(edges[node]):
        if state.get(nxt) == "open":
            print("circle: " + " -> ".join(path[path.index(nxt):] + [nxt]))
            return True
        if nxt not in state and visit(nxt, path + [nxt]):
            return True
    state[node] = "done"
    return False

if any(visit(f, [f]) for f in folders if f not in state):
    sys.exit(1)
print("no circle")
