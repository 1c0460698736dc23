#!/usr/bin/env python3
"""Fails (exit 1) when the #include lines under the given source folders form
a cycle between units. A unit is a header and its source file together
(store/kxMediaBase.h + .cpp); an edge A -> B means a file of A includes a
header of B. Includes are resolved against the given folders, which are the
include roots ("subsystem/File.h")."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def units(roots):
    files = {}
    for root in roots:
        for folder, _, names in os.walk(root):
            for name in names:
                if name.endswith(('.h', '.hpp', '.cpp', '.cc')):
                    path = os.path.join(folder, name)
                    if path in files:
                        continue
                    rel = os.path.relpath(path, root)
                    files[path] = (root, os.path.splitext(rel)[0])
    graph = {}
    for path, (root, unit) in files.items():
        with open(path, encoding='utf-8', errors='replace') as f:
            text = f.read()
        edges = graph.setdefault(unit, set())
        for inc in INCLUDE.findall(text):
            for r in roots:
                if os.path.exists(os.path.join(r, inc)):
                    target = os.path.splitext(inc)[0]
                    if target != unit:
                        edges.add(target)
                    break
    return graph


def cycles(graph):
    """Strongly connected components with more than one unit (Tarjan)."""
    index, low, stack, on, found = {}, {}, [], set(), []
    counter = [0]
    sys.setrecursionlimit(100000)

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in graph.get(v, ()):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                found.append(sorted(comp))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found


def main(argv):
    roots = argv[1:]
    if not roots:
        print('usage: include_cycles.py INCLUDE_ROOT...', file=sys.stderr)
        return 2
    found = cycles(units(roots))
    for comp in found:
        print('include cycle between: ' + ', '.join(comp))
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
