#!/usr/bin/env python3
"""Lists which source folders include which, and finds include cycles.

Every folder under src counts on its own: the files at the top of
src/commands are "commands", those of src/commands/graph are
"commands/graph". An include "a/b/c.h" names the folder "a/b".

  scripts/folder_includes.py [--under FOLDER]... [--edges]

--under keeps the folders at or below FOLDER (e.g. commands; given more
than once, those below any of them); --edges
prints every folder-to-folder include with how many files make it. The
exit status is 1 when the kept folders include each other in a cycle, and
the cycle is printed.
"""

import argparse
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def folder_edges(src):
    edges = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        here = path.parent.relative_to(src).as_posix()
        for target in INCLUDE.findall(path.read_text(errors="replace")):
            there = pathlib.PurePosixPath(target).parent.as_posix()
            if there == "." or there == here or not (src / target).exists():
                continue
            edges.setdefault(here, {}).setdefault(there, set()).add(path.name)
    return edges


def kept(folder, under):
    return not under or any(folder == u or folder.startswith(u + "/") for u in under)


def find_cycles(graph):
    """The strongly connected components of more than one folder (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for next_node in sorted(graph.get(node, ())):
            if next_node not in index:
                visit(next_node)
                low[node] = min(low[node], low[next_node])
            elif next_node in on_stack:
                low[node] = min(low[node], index[next_node])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--under", action="append", help="keep only this folder and those below it")
    parser.add_argument("--edges", action="store_true", help="print every include edge")
    parser.add_argument("--src", default=str(pathlib.Path(__file__).resolve().parent.parent / "src"))
    args = parser.parse_args()

    edges = folder_edges(pathlib.Path(args.src))
    graph = {}
    for here, targets in edges.items():
        if not kept(here, args.under):
            continue
        for there, files in sorted(targets.items()):
            if not kept(there, args.under):
                continue
            graph.setdefault(here, set()).add(there)
            if args.edges:
                print(f"{here} -> {there} ({len(files)}: {', '.join(sorted(files))})")

    cycles = find_cycles(graph)
    for cycle in cycles:
        print("cycle: " + " <-> ".join(cycle))
        for here in cycle:
            for there in sorted(graph.get(here, ())):
                if there in cycle:
                    names = ", ".join(sorted(edges[here][there]))
                    print(f"  {here} -> {there} ({names})")
    return 1 if cycles else 0


if __name__ == "__main__":
    sys.exit(main())
