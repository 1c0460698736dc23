#!/usr/bin/env python3
"""Fails (exit 1) when the #include lines under the given include roots form
a cycle between units, or, with --folders, between subsystem folders.

A unit is a header and its source file together (engine/store/kxMediaBase.h
+ .cpp); an edge A -> B means a file of A includes a header of B. Includes
are resolved against the include roots ("engine/store/kxMediaBase.h").

--folders DIR... names folders whose subfolders are subsystems
(src/engine, src/windows): every unit under DIR/sub belongs to subsystem
DIR/sub, and the subsystems must include each other one way only. Each
offending pair is printed with a file that carries the edge, so a cycle can
be traced to the include that closes it."""
import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCES = ('.h', '.hpp', '.cpp', '.cc')


def scan(roots):
    """Returns {unit: {included unit: including file}} and {unit: file}."""
    files = {}
    for root in roots:
        for folder, _, names in os.walk(root):
            for name in sorted(names):
                if name.endswith(SOURCES):
                    path = os.path.join(folder, name)
                    if path in files:
                        continue
                    rel = os.path.relpath(path, root)
                    files[path] = os.path.splitext(rel)[0]
    graph, where = {}, {}
    for path, unit in sorted(files.items()):
        where.setdefault(unit, path)
        with open(path, encoding='utf-8', errors='replace') as f:
            text = f.read()
        edges = graph.setdefault(unit, {})
        for inc in INCLUDE.findall(text):
            for r in roots:
                if os.path.exists(os.path.join(r, inc)):
                    target = os.path.splitext(inc)[0]
                    if target != unit:
                        edges.setdefault(target, path)
                    break
    return graph, where


def cycles(graph):
    """Strongly connected components with more than one node (Tarjan)."""
    index, low, stack, on, found = {}, {}, [], set(), []
    counter = [0]
    sys.setrecursionlimit(100000)

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(graph.get(v, ())):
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


def folder_graph(graph, where, groups):
    """Collapses units onto the subsystem folders under the group folders."""
    groups = [os.path.normpath(g) for g in groups]

    def subsystem(unit):
        path = os.path.normpath(where.get(unit, ''))
        for g in groups:
            if path.startswith(g + os.sep):
                rest = os.path.relpath(path, g).split(os.sep)
                if len(rest) > 1:
                    return os.path.join(os.path.basename(g), rest[0])
        return None

    folders = {}
    for unit, edges in graph.items():
        a = subsystem(unit)
        if a is None:
            continue
        out = folders.setdefault(a, {})
        for target, path in edges.items():
            b = subsystem(target)
            if b is not None and b != a:
                out.setdefault(b, '%s -> %s' % (path, target))
    return folders


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('roots', nargs='+', metavar='INCLUDE_ROOT')
    parser.add_argument('--folders', nargs='+', default=[], metavar='DIR')
    parser.add_argument('--graph', action='store_true',
                        help='print the folder graph as well')
    args = parser.parse_args(argv[1:])
    graph, where = scan(args.roots)
    failed = False
    for comp in cycles(graph):
        print('include cycle between: ' + ', '.join(comp))
        failed = True
    if args.folders:
        folders = folder_graph(graph, where, args.folders)
        if args.graph:
            for a in sorted(folders):
                print('%s -> %s' % (a, ', '.join(sorted(folders[a]))))
        for comp in cycles(folders):
            failed = True
            print('include cycle between folders: ' + ', '.join(comp))
            members = set(comp)
            for a in comp:
                for b, edge in sorted(folders[a].items()):
                    if b in members:
                        print('  %s -> %s  (%s)' % (a, b, edge))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
