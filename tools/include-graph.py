#!/usr/bin/env python3
"""The project's include graph, grouped by module.

A project include names its file from the repository top
("library/dev/src/sys/Log.h"); the graph reads exactly that
(tools/rewrite-includes.py rewrites older forms). A module is a folder whose
CMakeLists.txt declares a target; a file belongs to the nearest one at or
above it. Test code (tests/, fuzz/, bench/, testing/) and programs (tools/)
sit above every module and are left out unless --tests is given.

Prints the module count, the layers (the longest include chain below a
module), the module circles, the file circles (files that include one
another in a loop; beside them, as a figure only, the circles with a file's
header and source taken as one node) and the arrows up the layers: includes
from a module into one of a higher tier (TIERS below: platform, engine
libraries, city world, client core, ball-game engine, sports, programs,
stand-in), or from one sport into another. An allowed one is listed, with its
reason, in its module's README.md (the module's folder or one above it) under
"Arrows up the layers", as "- `from` -> `to`: reason"; three at most in all.

--check exits 1 on a module circle, a file circle, an arrow up the layers
that is not allowed (or an allowed one without a reason, or more than three),
or a project include anywhere in the tree not written from the top.

  tools/include-graph.py [--check] [--arrows] [--circles] [--tests] [source dir]

--arrows lists every module arrow with its include count, --circles the
circles of header and source pairs, --tests counts test code too.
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
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)
TARGET = re.compile(r"^\s*(lumen_module|lumen_tool|add_library|add_executable)\(", re.M)
# The tiers, lowest first: a module may include its own tier's and lower
# tiers' modules. Modules of a "peers" tier (the sports) include none of one
# another's, except the ball sports the ball-game engine below them.
TIERS = [
    ("platform/",),
    ("library/dev/src/",),
    ("meridel/",),
    ("arbor/src/client", "arbor/src/replay", "arbor/src/corvo", "arbor/src/training", "arbor/src/quillon"),
    ("zandor/",),
    ("peers", "golara/", "hoopra/", "racqel/", "alpena/", "sledra/", "strida/"),
    ("arbor/src", "lumenfieldpark/", "setup/", "launcher/", "escalon/", "sysprobe/", "runtimeprobe/"),
    ("server/",),
]
ALLOWED = re.compile(r"^\s*[-*]\s*`([^`]+)`\s*(?:->|→)\s*`([^`]+)`\s*:?\s*(.*)$")


def is_build_tree(root, rel, d):
    # The build trees in the checkout: "build*" at the top, or any folder
    # CMake configured (its generated headers are not the project's).
    return (rel == "." and d.startswith("build")) or os.path.exists(os.path.join(root, d, "CMakeCache.txt"))


def walk(top, with_tests, everything=False):
    files, modules = [], set()
    for root, dirs, names in os.walk(top):
        rel = os.path.relpath(root, top)
        dirs[:] = [d for d in dirs if not is_build_tree(root, rel, d) and d not in {".git", "deliverable"}
                   and (everything or (d not in SKIP and (with_tests or d not in TEST_DIRS)))]
        if "CMakeLists.txt" in names:
            with open(os.path.join(root, "CMakeLists.txt"), errors="replace") as f:
                if TARGET.search(f.read()):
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


def tier_of(module):
    best = None
    for i, prefixes in enumerate(TIERS):
        for p in prefixes:
            if p != "peers" and (module + "/").startswith(p if p.endswith("/") else p + "/"):
                if best is None or len(p) > best[1]:
                    best = (i, len(p), p)
    return best


def is_up(a, b):
    ta, tb = tier_of(a), tier_of(b)
    if not ta or not tb:
        return False
    if tb[0] != ta[0]:
        return tb[0] > ta[0]
    return "peers" in TIERS[ta[0]] and ta[2] != tb[2]


def allowed_arrows(top, readmes):
    """{(from, to): (reason, README)} of the READMEs' sections "Arrows up the layers"."""
    out = {}
    for readme in readmes:
        inside, entry = False, None
        with open(os.path.join(top, readme), errors="replace") as f:
            for line in f:
                if line.startswith("#"):
                    inside = line.strip("# \n").lower() == "arrows up the layers"
                    entry = None
                elif inside:
                    m = ALLOWED.match(line)
                    if m:
                        entry = (m.group(1), m.group(2))
                        out[entry] = (m.group(3).strip(), readme)
                    elif entry and line.startswith("  ") and line.strip():
                        # The reason goes on over indented lines.
                        why, where = out[entry]
                        out[entry] = ((why + " " + line.strip()).strip(), where)
                    else:
                        entry = None
    return out


def walk_readmes(top):
    for root, dirs, names in os.walk(top):
        rel = os.path.relpath(root, top)
        dirs[:] = [d for d in dirs if not is_build_tree(root, rel, d) and d not in {".git", "deliverable"}]
        if "README.md" in names:
            yield os.path.normpath(os.path.join(rel, "README.md"))


def sccs(nodes, edges):
    index, low, stack, on, out, n = {}, {}, [], set(), [], [0]
    sys.setrecursionlimit(100000)

    def visit(v):
        index[v] = low[v] = n[0]
        n[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(edges.get(v, ())):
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


def main():
    if "--help" in sys.argv or "-h" in sys.argv:
        print(__doc__.strip())
        return 0
    with_tests = "--tests" in sys.argv
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    top = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), ".."))
    files, modules = walk(top, with_tests)
    # Every file of the tree, tests and programs too, for telling a project
    # include written in another form from a library's.
    all_files, _ = walk(top, True, everything=True)
    known = set(all_files)
    by_name = defaultdict(list)
    for f in all_files:
        by_name[os.path.basename(f)].append(f)

    file_edges = defaultdict(set)  # header and source as one node
    include_edges = defaultdict(set)
    mod_edges = defaultdict(lambda: defaultdict(list))
    stray = []
    in_graph = set(files)
    for f in sorted(all_files):
        with open(os.path.join(top, f), errors="replace") as h:
            text = h.read()
        for inc in INCLUDE.findall(text):
            target = os.path.normpath(inc)
            if target not in known:
                here = os.path.normpath(os.path.join(os.path.dirname(f), inc))
                if here in known or any(g.endswith("/" + inc) for g in by_name.get(os.path.basename(inc), ())):
                    stray.append(f"{f}: \"{inc}\"")
                continue
            if target == f or f not in in_graph or target not in in_graph:
                continue
            include_edges[f].add(target)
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
    mod_circles = [c for c in comps if len(c) > 1]
    file_nodes = set(file_edges) | {t for v in file_edges.values() for t in v}
    stem_circles = [c for c in sccs(file_nodes, file_edges) if len(c) > 1]
    circles = [c for c in sccs(set(files), include_edges) if len(c) > 1]
    up = sorted((a, b) for a in mod_edges for b in mod_edges[a] if is_up(a, b))
    readmes = sorted(f for f in walk_readmes(top))
    listed = allowed_arrows(top, readmes)
    # A reason counts only in the README of the module the arrow leaves.
    misplaced = [(k, where) for k, (_, where) in listed.items()
                 if not (k[0] + "/").startswith(os.path.dirname(where) + "/" if os.path.dirname(where) else "")]
    allowed = {k: why for k, (why, where) in listed.items() if (k, where) not in misplaced}
    refused = [(a, b) for a, b in up if not allowed.get((a, b))]
    unexplained = [k for k, why in allowed.items() if not why]
    unused = [k for k in allowed if k not in up]

    print(f"modules {len(mods)}, layers {1 + max(layer.values(), default=-1)}, module arrows {arrows}, "
          f"module circles {len(mod_circles)}, file circles {len(circles)} "
          f"(header and source as one: {len(stem_circles)}), "
          f"arrows up the layers {len(up)} ({len(up) - len(refused)} allowed)")
    for c in mod_circles:
        print("module circle: " + ", ".join(sorted(c)))
        for a in sorted(c):
            for b in sorted(mod_edges[a]):
                if b in c:
                    print(f"  {a} -> {b}: " + "; ".join(mod_edges[a][b][:3]))
    for c in circles:
        print("file circle: " + " <-> ".join(sorted(c)))
    if "--circles" in sys.argv:
        for c in stem_circles:
            print("circle of header and source pairs: " + " <-> ".join(sorted(c)))
    for a, b in up:
        why = allowed.get((a, b))
        print(f"arrow up the layers: {a} -> {b} ({'allowed: ' + why if why else 'not allowed'}): "
              + "; ".join(mod_edges[a][b][:3]))
    for a, b in unexplained:
        print(f"allowed arrow without a reason ({listed[(a, b)][1]}): {a} -> {b}")
    for (a, b), where in misplaced:
        print(f"allowed arrow in a README that is not its module's ({where}): {a} -> {b}")
    for a, b in unused:
        print(f"allowed arrow that the code no longer has ({listed[(a, b)][1]}): {a} -> {b}")
    if len(allowed) > 3:
        print(f"the READMEs allow {len(allowed)} arrows up the layers: three at most")
    for s in stray:
        print(f"include not written from the repository top: {s}")
    if "--arrows" in sys.argv:
        for a in sorted(mod_edges):
            for b in sorted(mod_edges[a]):
                print(f"{a} -> {b} ({len(mod_edges[a][b])})")
    failed = mod_circles or circles or refused or unexplained or misplaced or len(allowed) > 3 or stray
    return 1 if "--check" in sys.argv and failed else 0


if __name__ == "__main__":
    sys.exit(main())
