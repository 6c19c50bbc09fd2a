#!/usr/bin/env python3
"""The project's include graph, grouped by module folder.

Prints the module count, the layers (longest include chain below a module),
the include arrows between modules, the arrows that run back up (inside a
module circle) and the file circles (a file's header and source taken as one
node; --circles lists them and the pairs of files that include each
other). Exits 1 when a module circle exists and --check is given.

  tools/include-graph.py [--check] [--arrows] [--circles] [--tests] [source dir]
"""
import os
import re
import sys
from collections import defaultdict

SKIP = {".git", "deliverable", "cmake", "tools", ".ci"}
# Test code may reach above its module (a road test runs the stand-in):
# counted only with --tests.
TEST_DIRS = {"tests", "fuzz", "bench", "testing", "offline"}
SOURCE = (".h", ".hpp", ".cpp", ".c", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def walk(top):
    files, modules = [], set()
    for root, dirs, names in os.walk(top):
        rel = os.path.relpath(root, top)
        dirs[:] = [d for d in dirs if d not in SKIP and not d.startswith("build")
                   and (WITH_TESTS or d not in TEST_DIRS)]
        if "CMakeLists.txt" in names:
            with open(os.path.join(root, "CMakeLists.txt"), errors="replace") as f:
                if "lumen_module(" in f.read():
                    modules.add(rel)
        files += [os.path.normpath(os.path.join(rel, n)) for n in names if n.endswith(SOURCE)]
    return files, modules


def module_of(path, modules):
    d = os.path.dirname(path)
    while d:
        if d in modules:
            return d
        d = os.path.dirname(d)
    return path.split(os.sep)[0]


def resolve(inc, src, by_suffix, known):
    local = os.path.normpath(os.path.join(os.path.dirname(src), inc))
    if local in known:
        return local
    found = by_suffix.get(inc, [])
    return found[0] if len(found) == 1 else (sorted(found, key=len)[0] if found else None)


def sccs(nodes, edges):
    index, low, stack, on, out, n = {}, {}, [], set(), [], [0]
    sys.setrecursionlimit(100000)

    def visit(v):
        index[v] = low[v] = n[0]
        n[0] += 1
        stack.append(v)
        on.add(v)
        for w in edges.get(v, ()):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = set()
            while True:
                w = stack.pop()
                on.discard(w)
                comp.add(w)
                if w == v:
                    break
            out.append(comp)

    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return out


WITH_TESTS = "--tests" in sys.argv


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    top = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), ".."))
    files, modules = walk(top)
    known = set(files)
    by_suffix = defaultdict(list)
    for f in files:
        parts = f.split(os.sep)
        for i in range(len(parts)):
            by_suffix["/".join(parts[i:])].append(f)

    file_edges = defaultdict(set)
    mod_edges = defaultdict(lambda: defaultdict(list))
    for f in files:
        with open(os.path.join(top, f), errors="replace") as h:
            text = h.read()
        for inc in INCLUDE.findall(text):
            target = resolve(inc, f, by_suffix, known)
            if not target or target == f:
                continue
            stem_a, stem_b = os.path.splitext(f)[0], os.path.splitext(target)[0]
            if stem_a != stem_b:
                file_edges[stem_a].add(stem_b)
            ma, mb = module_of(f, modules), module_of(target, modules)
            if ma != mb:
                mod_edges[ma][mb].append(f + " -> " + target)

    mods = {module_of(f, modules) for f in files}
    comps = sccs(mods, mod_edges)
    comp_of = {m: i for i, c in enumerate(comps) for m in c}
    # Tarjan gives components callees first: a layer is one above the
    # highest layer it includes.
    layer = {}
    for i, c in enumerate(comps):
        below = [layer[comp_of[t]] for m in c for t in mod_edges[m] if comp_of[t] != i]
        layer[i] = 1 + max(below, default=-1)
    arrows = sum(len(v) for v in mod_edges.values())  # module pairs
    back = [(a, b) for a in mod_edges for b in mod_edges[a] if comp_of[a] == comp_of[b]]
    circles = [c for c in sccs(set(file_edges) | {t for v in file_edges.values() for t in v}, file_edges)
               if len(c) > 1]

    mutual = sorted({tuple(sorted((a, b))) for a in file_edges for b in file_edges[a] if a in file_edges.get(b, ())})
    print(f"modules {len(mods)}, layers {1 + max(layer.values(), default=-1)}, "
          f"module arrows {arrows}, arrows inside module circles {len(back)}, file circles {len(circles)} "
          f"(two files including each other: {len(mutual)})")
    for c in comps:
        if len(c) > 1:
            print("module circle: " + ", ".join(sorted(c)))
    for a, b in sorted(back):
        print(f"  {a} -> {b}: " + "; ".join(mod_edges[a][b][:3]))
    if "--circles" in sys.argv:
        for a, b in mutual:
            print(f"two-file circle: {a} <-> {b}")
        for c in circles:
            print("file circle: " + " <-> ".join(sorted(c)))
    if "--arrows" in sys.argv:
        for a in sorted(mod_edges):
            for b in sorted(mod_edges[a]):
                print(f"{a} -> {b} ({len(mod_edges[a][b])})")
    return 1 if "--check" in sys.argv and back else 0


if __name__ == "__main__":
    sys.exit(main())
