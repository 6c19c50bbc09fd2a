#!/usr/bin/env python3
"""Rewrites every project #include "..." to the path of its file from the
repository top, the one project include directory.

Each include is resolved as the compiler resolves it in the configured build
tree: first the including file's directory, then the include directories of
every target that compiles it, in their order (read from CMake's file API).
A header is resolved with the include directories of each translation unit
that reaches it; a file no target compiles (a fuzz target of a tree that
builds none, say) with those of the sources beside it or above it. An include
that names different files in different units, or a path that files of the
tree end with but that no unit finds, is reported and left as written, never
guessed. Includes
that reach a file outside the tree (a library's) or a file the build writes
stay as they are. Running it again changes nothing.

  tools/rewrite-includes.py [--build DIR]... [--dry-run] [--list]

--build: a configured build tree (default build/; give several to take the
include directories of each, e.g. the fuzz tree's too). Exit status 1 when an
include could not be resolved to one file.
"""
import argparse
import json
import os
import re
import subprocess
import sys
from collections import defaultdict, deque

SOURCE = (".h", ".hpp", ".inl", ".ipp", ".c", ".cc", ".cpp", ".cxx")
DIRECTIVE = re.compile(r'^(\s*#\s*include\s*")([^"]+)(".*)$', re.S)
SKIP_DIRS = {".git", ".ci", "deliverable"}
QUERY = os.path.join(".cmake", "api", "v1", "query", "codemodel-v2")


def is_build_dir(name):
    return name.startswith("build")


def tree_files(top):
    out = []
    for root, dirs, names in os.walk(top):
        rel = os.path.relpath(root, top)
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and not (rel == "." and is_build_dir(d)))
        out += [os.path.normpath(os.path.join(rel, n)) for n in sorted(names) if n.endswith(SOURCE)]
    return out


def reply_index(build):
    reply = os.path.join(build, ".cmake", "api", "v1", "reply")
    if not os.path.isdir(reply):
        return None
    index = sorted(f for f in os.listdir(reply) if f.startswith("index-"))
    return os.path.join(reply, index[-1]) if index else None


def configure(build):
    os.makedirs(os.path.join(build, os.path.dirname(QUERY)), exist_ok=True)
    open(os.path.join(build, QUERY), "a").close()
    subprocess.run(["cmake", build], check=True, stdout=subprocess.DEVNULL)


def code_model(build, refresh):
    """(source top, build top, [(source path, [include dirs])]) of a build tree."""
    if refresh or not os.path.exists(os.path.join(build, QUERY)) or not reply_index(build):
        configure(build)
    reply = os.path.dirname(reply_index(build))
    with open(reply_index(build)) as f:
        index = json.load(f)
    model_file = next(r["jsonFile"] for r in index["objects"] if r["kind"] == "codemodel")
    with open(os.path.join(reply, model_file)) as f:
        model = json.load(f)
    src_top, bin_top = model["paths"]["source"], model["paths"]["build"]
    units = []
    for target in model["configurations"][0]["targets"]:
        with open(os.path.join(reply, target["jsonFile"])) as f:
            t = json.load(f)
        groups = t.get("compileGroups", [])
        by_language = {}
        for g in groups:
            by_language.setdefault(g["language"], g)
        for s in t.get("sources", []):
            path = s["path"] if os.path.isabs(s["path"]) else os.path.join(src_top, s["path"])
            if not path.endswith((".c", ".cc", ".cpp", ".cxx")):
                continue
            # A unity build lists its sources without a compile group: they are
            # compiled inside the unity file, with the target's flags.
            if "compileGroupIndex" in s:
                group = groups[s["compileGroupIndex"]]
            else:
                group = by_language.get("C" if path.endswith(".c") else "CXX")
            if group:
                units.append((path, [i["path"] for i in group.get("includes", [])]))
    return src_top, bin_top, units


class Resolver:
    def __init__(self, top, builds, refresh):
        self.top = os.path.realpath(top)
        self.builds = []
        self.units = defaultdict(set)  # file -> include path tuples it is compiled with
        self.found, self.exists = {}, {}
        for build in builds:
            src_top, bin_top, units = code_model(build, refresh)
            # The tree may be seen at another path than the one it was configured at.
            here = lambda p: os.path.join(self.top, os.path.relpath(p, src_top)) \
                if os.path.commonpath([p, src_top]) == src_top else p
            self.builds.append(os.path.realpath(here(bin_top)))
            for path, dirs in units:
                rel = os.path.relpath(os.path.realpath(here(os.path.normpath(path))), self.top)
                self.units[rel].add(tuple(os.path.realpath(here(os.path.normpath(d))) for d in dirs))

    def inside(self, path, top):
        return os.path.commonpath([path, top]) == top

    def find(self, src, inc, dirs):
        """What the compiler opens for #include "inc" in src: a tree path, ("outside", path) or None."""
        key = (os.path.dirname(src), inc, dirs)
        if key not in self.found:
            self.found[key] = self._find(*key)
        return self.found[key]

    def _find(self, folder, inc, dirs):
        for d in (os.path.join(self.top, folder),) + dirs:
            candidate = os.path.join(d, inc)
            if candidate not in self.exists:
                self.exists[candidate] = os.path.isfile(candidate)
            if self.exists[candidate]:
                candidate = os.path.realpath(candidate)
                if any(self.inside(candidate, b) for b in self.builds) or not self.inside(candidate, self.top):
                    return ("outside", candidate)
                return os.path.relpath(candidate, self.top)
        return None


def read_lines(path):
    with open(path, encoding="utf-8", errors="surrogateescape", newline="") as f:
        return f.read().splitlines(keepends=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__)
    parser.add_argument("--build", action="append", help="a configured build tree (default build/)")
    parser.add_argument("--dry-run", action="store_true", help="change no file, say what would change")
    parser.add_argument("--list", action="store_true", help="print each include with the file it names")
    parser.add_argument("--configure", action="store_true", help="configure the build trees again first")
    args = parser.parse_args()
    top = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    builds = [os.path.abspath(b) for b in (args.build or [os.path.join(top, "build")])]
    r = Resolver(top, builds, args.configure)

    files = tree_files(top)
    known = set(files)
    directives = {}
    for f in files:
        directives[f] = [(n, m.group(2)) for n, line in enumerate(read_lines(os.path.join(top, f)))
                         for m in [DIRECTIVE.match(line.rstrip("\r\n"))] if m]

    # Follow each unit's includes with its include directories, as the
    # preprocessor does (every directive taken, whatever #if it stands in).
    contexts = defaultdict(set)
    queue = deque()

    def reach(f, dirs):
        if dirs not in contexts[f]:
            contexts[f].add(dirs)
            queue.append((f, dirs))

    def drain():
        while queue:
            f, dirs = queue.popleft()
            for _, inc in directives.get(f, ()):
                found = r.find(f, inc, dirs)
                if isinstance(found, str) and found in known:
                    reach(found, dirs)

    for f, dirs_set in r.units.items():
        if f in known:
            for dirs in dirs_set:
                reach(f, dirs)
    drain()
    # Files no unit reaches take the include directories of the sources of
    # the nearest folder at or above them that has some.
    by_folder = defaultdict(set)
    for f, dirs_set in r.units.items():
        by_folder[os.path.dirname(f)] |= dirs_set
    for f in files:
        if contexts[f]:
            continue
        d = os.path.dirname(f)
        while d and not by_folder.get(d):
            d = os.path.dirname(d)
        for dirs in by_folder.get(d, ()) or {()}:
            reach(f, dirs)
        drain()

    names = defaultdict(list)
    for f in files:
        names[os.path.basename(f)].append(f)
    problems, changed, rewritten = [], 0, 0
    for f in files:
        lines = read_lines(os.path.join(top, f)) if directives[f] else []
        edited = False
        for n, inc in directives[f]:
            found = {r.find(f, inc, dirs) for dirs in contexts[f]}
            tree = {x for x in found if isinstance(x, str)}
            outside = {x for x in found if isinstance(x, tuple)}
            where = f"{f}:{n + 1}: \"{inc}\""
            if len(tree) > 1 or (tree and outside):
                problems.append(f"{where} names several files: " +
                                ", ".join(sorted(tree) + sorted(p for _, p in outside)))
                continue
            if not tree:
                # Not found: a project file all the same when a file of the
                # tree ends with that path (else a header the build writes,
                # or one of a library that is not installed).
                namesakes = [g for g in names.get(os.path.basename(inc), ()) if ("/" + g).endswith("/" + inc)]
                if not outside and namesakes:
                    problems.append(f"{where} is found by no unit; the tree has " + ", ".join(namesakes))
                continue
            target = tree.pop()
            if args.list:
                print(f"{where} -> {target}")
            if target != inc:
                body = lines[n].rstrip("\r\n")
                m = DIRECTIVE.match(body)
                lines[n] = m.group(1) + target + m.group(3) + lines[n][len(body):]
                edited = True
                rewritten += 1
        if edited:
            changed += 1
            if not args.dry_run:
                with open(os.path.join(top, f), "w", encoding="utf-8", errors="surrogateescape", newline="") as out:
                    out.writelines(lines)
    for p in problems:
        print("rewrite-includes: " + p, file=sys.stderr)
    print(f"rewrite-includes: {rewritten} includes {'to rewrite' if args.dry_run else 'rewritten'} in {changed} files"
          f"{', %d left as written (see above)' % len(problems) if problems else ''}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
