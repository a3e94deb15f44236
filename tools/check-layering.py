#!/usr/bin/env python3
"""Checks who includes whom between the source folders, and fails on a
breach of the layering or on folders that include each other in a circle.

    tools/check-layering.py [--graph] [ROOT]

The rule (docs: DESIGN, layout of the repository):
  ui/kit        -> Qt only: nothing of ours outside ui/kit
  ui/           -> ui/kit, text
  services      -> store (and its engine), text and each other, without circles;
                   never ui/, app/, desk/ or cli/
  text/         -> Qt only: nothing of ours outside text (every layer may use it)
  store/engine  -> text only (DateText reads its stored dates)
  desk/         -> services (never ui/ or app/)
  app/          -> desk/, ui/, ui/kit, services
  cli/          -> services, desk/ (never app/ or ui/)
  tools/        -> services, cli/ (the terminal's key prompt)
  tests/, bench/, fuzz/ -> anything; no source folder includes them
A folder with sources that the rule does not name is a breach too: its
place in the layering is decided when it is added, here.
"""
import pathlib
import re
import sys

SERVICES = {"registration", "query", "backup", "einvoice", "store", "store/engine", "text", "platform",
            "journal", "vault", "archive"}
FRONT_ENDS = {"tests", "bench", "fuzz"}

# Which folders each folder may include, besides itself.
ALLOWED = {
    "ui/kit": set(),
    "text": set(),
    "store/engine": {"text"},
    "ui": {"ui/kit", "text"},
    "desk": SERVICES,
    "app": {"desk", "ui", "ui/kit"} | SERVICES,
    "cli": {"desk"} | SERVICES,
    "tools": {"cli"} | SERVICES,
}
for service in SERVICES - {"store/engine", "text"}:
    ALLOWED[service] = SERVICES - {service}
for front_end in FRONT_ENDS:
    ALLOWED[front_end] = None  # anything

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".c"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# Two-level folders that are layers of their own.
NESTED = ("ui/kit", "store/engine")


def folder_of(relative):
    """The layer a file (path relative to the root) belongs to."""
    text = relative.as_posix()
    for nested in NESTED:
        if text.startswith(nested + "/"):
            return nested
    parts = relative.parts
    return parts[0] if len(parts) > 1 else None


def sources(root):
    for path in sorted(root.rglob("*")):
        relative = path.relative_to(root)
        # Build folders, hidden folders (.git, .ci) and generated files.
        if any(part.startswith((".", "build")) for part in relative.parts[:-1]):
            continue
        if path.suffix in SOURCE_SUFFIXES and path.is_file():
            yield path, relative


def include_edges(root):
    """(from folder, to folder) -> the first 'file includes header' seen."""
    edges = {}
    folders = set()
    for path, relative in sources(root):
        source_folder = folder_of(relative)
        if source_folder is None:
            continue
        folders.add(source_folder)
        for header in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            # Ours are written from the root; anything else (a header beside
            # the source, a generated one, a library's) is not a folder edge.
            target = pathlib.PurePosixPath(header)
            if not (root / target).is_file():
                continue
            target_folder = folder_of(target)
            if target_folder and target_folder != source_folder:
                edges.setdefault((source_folder, target_folder), f"{relative.as_posix()} includes {header}")
    return folders, edges


def breaches(folders, edges):
    found = []
    for folder in sorted(folders):
        if folder not in ALLOWED:
            found.append(f"{folder}/ has sources but no place in the layering (tools/check-layering.py)")
    for (source, target), example in sorted(edges.items()):
        allowed = ALLOWED.get(source)
        if source in ALLOWED and allowed is not None and target not in allowed:
            found.append(f"{source}/ may not include {target}/: {example}")
        if target in FRONT_ENDS and source not in FRONT_ENDS:
            found.append(f"{source}/ may not include {target}/: {example}")
    return found


def circle(edges):
    """A circle of folders outside the front ends, or None."""
    graph = {}
    for source, target in edges:
        if source not in FRONT_ENDS and target not in FRONT_ENDS:
            graph.setdefault(source, set()).add(target)
    state = {}

    def visit(node, path):
        state[node] = "open"
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                return path[path.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt, path + [nxt])
                if found:
                    return found
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node, [node])
            if found:
                return found
    return None


def main(arguments):
    show_graph = "--graph" in arguments
    rest = [a for a in arguments if a != "--graph"]
    root = pathlib.Path(rest[0]).resolve() if rest else pathlib.Path(__file__).resolve().parent.parent
    folders, edges = include_edges(root)
    if show_graph:
        for folder in sorted(folders):
            targets = sorted(t for (s, t) in edges if s == folder)
            print(f"{folder} -> {', '.join(targets) or '(none)'}")
    problems = breaches(folders, edges)
    found = circle(edges)
    if found:
        problems.append("circle: " + " -> ".join(found))
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"layering kept: {len(folders)} folders, {len(edges)} edges between them, no circle")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
