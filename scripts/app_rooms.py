#!/usr/bin/env python3
"""Lists which folders of src/app include which, and fails on a cycle.

Each folder directly under src/app is a room; the files at the top of
src/app form the room ".". An edge A -> B counts the includes of B's headers
in A's files. The rooms must form layers: the script exits with status 1 and
names the files behind each cycle when two rooms reach each other.

    scripts/app_rooms.py [path/to/src/app]
"""
import collections
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"app/([^"]+)"', re.M)


def room_of(relative):
    parts = relative.split('/')
    return parts[0] if len(parts) > 1 else '.'


def read_edges(app_dir):
    edges = collections.defaultdict(list)  # (from, to) -> [(file, header)]
    rooms = set()
    for folder, _, files in os.walk(app_dir):
        for name in files:
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, app_dir)
            source = room_of(relative)
            rooms.add(source)
            with open(path, encoding='utf-8') as text:
                for header in INCLUDE.findall(text.read()):
                    target = room_of(header)
                    if target != source:
                        edges[(source, target)].append((relative, header))
    return rooms, edges


def cycles(rooms, edges):
    """The strongly connected groups of more than one room (Tarjan)."""
    after = collections.defaultdict(set)
    for source, target in edges:
        after[source].add(target)
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(room):
        index[room] = low[room] = len(index)
        stack.append(room)
        on_stack.add(room)
        for nxt in sorted(after[room]):
            if nxt not in index:
                visit(nxt)
                low[room] = min(low[room], low[nxt])
            elif nxt in on_stack:
                low[room] = min(low[room], index[nxt])
        if low[room] == index[room]:
            group = []
            while True:
                top = stack.pop()
                on_stack.discard(top)
                group.append(top)
                if top == room:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for room in sorted(rooms):
        if room not in index:
            visit(room)
    return groups


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    app_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'src', 'app')
    rooms, edges = read_edges(app_dir)
    width = max(len(room) for room in rooms)
    for room in sorted(rooms):
        targets = sorted((t, len(edges[(s, t)])) for s, t in edges if s == room)
        listed = ', '.join(f'{t} ({n})' for t, n in targets) or '-'
        print(f'{room:<{width}} -> {listed}')
    groups = cycles(rooms, edges)
    for group in groups:
        print('cycle:', ' <-> '.join(group))
        for (source, target), includes in sorted(edges.items()):
            if source in group and target in group:
                for path, header in includes:
                    print(f'  {path} includes app/{header}')
    return 1 if groups else 0


if __name__ == '__main__':
    sys.exit(main())
