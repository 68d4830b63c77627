#!/usr/bin/env python3
"""The include order of the programs, as CMake's own target graph writes it.

Every folder of a program is one target (a folder's CMakeLists.txt may add a plugin or a test
program on top of its library: the folder's target is the lowest of them), and a header
belongs to the folder it sits in. The script configures the tree into a scratch directory and
reads there which target links which (cmake --graphviz) and each target's folder and sources
(the file API's code model). Then:

- the targets of the programs' folders link each other in no circle (CMake builds static
  libraries that need each other; the programs must not);
- every source file of the programs is compiled by a target (the folders name their sources);
- every #include "..." names a file of the program;
- it points into the includer's own folder or into a folder below it: a folder whose target
  every target that compiles the includer depends on, directly or through others (a source
  is compiled in its targets, a header in those of the sources that include it), and never a
  folder above the includer's own, which a test program linking everything would allow;
- the folders include each other in no circle;
- inside a folder, the files do not depend on each other in a circle either: a header and the
  sources of the same name (element.h, element.cpp) count as one, so that element.cpp including
  tree.h while tree.cpp includes element.h is a circle.

Prints each finding and ends with status 1 when there is one.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
GRAPH_NODE = re.compile(r'"(node\d+)" \[ label = "([^"]+)"')
GRAPH_EDGE = re.compile(r'"(node\d+)" -> "(node\d+)"')
COMPILED_SUFFIXES = {".c", ".cc", ".cpp"}
SOURCE_SUFFIXES = COMPILED_SUFFIXES | {".h", ".hpp"}


def configure(source, scratch, cmake):
    """The link graph {target: set of targets it links} and the code model's targets."""
    shutil.rmtree(scratch, ignore_errors=True)
    query = scratch / ".cmake/api/v1/query"
    query.mkdir(parents=True)
    (query / "codemodel-v2").touch()
    # One graph file, not one per target.
    (scratch / "CMakeGraphVizOptions.cmake").write_text(
        "set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)\nset(GRAPHVIZ_GENERATE_DEPENDERS FALSE)\n")
    run = subprocess.run([cmake, "-S", str(source), "-B", str(scratch), f"--graphviz={scratch / 'targets.dot'}"],
                         capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"configuring {source} failed:\n{run.stdout}{run.stderr}")

    dot = (scratch / "targets.dot").read_text()
    names = dict(GRAPH_NODE.findall(dot))
    links = {}
    for a, b in GRAPH_EDGE.findall(dot):
        links.setdefault(names[a], set()).add(names[b])

    reply = scratch / ".cmake/api/v1/reply"
    index = json.loads(max(reply.glob("index-*.json")).read_text())
    model = next(o for o in index["objects"] if o["kind"] == "codemodel")
    configuration = json.loads((reply / model["jsonFile"]).read_text())["configurations"][0]
    targets = [json.loads((reply / t["jsonFile"]).read_text()) for t in configuration["targets"]]
    return links, targets


def closure(links, target):
    seen, todo = set(), [target]
    while todo:
        for linked in links.get(todo.pop(), ()):
            if linked not in seen:
                seen.add(linked)
                todo.append(linked)
    return seen


def circles(graph):
    """The strongly connected components of more than one node."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for next_node in graph.get(node, ()):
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


def unit_of(path):
    """A header and its sources: the path without its suffix."""
    return os.path.splitext(path)[0]


def check(source, scratch, cmake, programs):
    links, targets = configure(source, scratch, cmake)
    findings = []
    in_programs = lambda path: any(path == p or path.startswith(p + "/") for p in programs)

    # The folders' targets, the targets that compile each source, and the headers that targets
    # generate in the build tree (by file name, as they are included).
    defined = {}
    compiled_in = {}
    generated = {}
    for target in targets:
        folder = target["paths"]["source"]
        if not in_programs(folder):
            continue
        defined.setdefault(folder, []).append(target["name"])
        for s in target.get("sources", []):
            if "compileGroupIndex" in s:
                compiled_in.setdefault(s["path"], set()).add(target["name"])
            elif s.get("isGenerated") and Path(s["path"]).suffix in SOURCE_SUFFIXES:
                generated[Path(s["path"]).name] = (folder, target["name"])
    files = sorted(str(p.relative_to(source)) for program in programs for p in (source / program).rglob("*")
                   if p.suffix in SOURCE_SUFFIXES and p.is_file())
    folders = {os.path.dirname(f) for f in files}
    for folder in sorted(folders - set(defined)):
        findings.append(f"{folder}: holds sources but defines no target")
    # Sources are listed by name: one left out of its folder's list is built by nothing, silently.
    for f in files:
        if Path(f).suffix in COMPILED_SUFFIXES and f not in compiled_in:
            findings.append(f"{f}: compiled by no target")
    folder_target = {}
    for folder, names in sorted(defined.items()):
        if folder not in folders:
            continue
        lowest = [n for n in names if all(n == m or n in closure(links, m) for m in names)]
        if lowest:
            folder_target[folder] = lowest[0]
        else:
            findings.append(f"{folder}: defines {', '.join(sorted(names))}, none of which the others link")

    project_targets = set(folder_target.values()) | {n for names in defined.values() for n in names}
    # A test program names itself among its dependencies (test discovery runs it): no circle.
    target_graph = {t: {l for l in links.get(t, ()) if l in project_targets and l != t} for t in project_targets}
    for circle in circles(target_graph):
        edges = [f"{a} -> {b}" for a in circle for b in sorted(target_graph[a]) if b in circle]
        findings.append(f"targets in a circle: {', '.join(circle)} ({'; '.join(edges)})")

    # Every include resolved to a file of the program: the includer's folder first, as the
    # compiler looks, then the program's root, then the headers targets generate; each with
    # its folder and the target it belongs to.
    includes = {}
    for f in files:
        program = next(p for p in programs if f.startswith(p + "/"))
        includes[f] = []
        for name in INCLUDE.findall((source / f).read_text(errors="replace")):
            candidates = [os.path.normpath(os.path.join(os.path.dirname(f), name)), os.path.join(program, name)]
            found = next((c for c in candidates if (source / c).is_file()), None)
            if found is not None:
                folder = os.path.dirname(found)
                includes[f].append((found, folder, folder_target.get(folder)))
            elif name in generated:
                folder, target = generated[name]
                includes[f].append((name, folder, target))
            else:
                findings.append(f'{f}: "{name}" is no file of {program}/')

    # A header is compiled wherever a source that includes it is.
    contexts = {f: set(compiled_in.get(f, ())) for f in files}
    for unit, units_targets in compiled_in.items():
        if unit not in includes:
            continue
        todo, seen = [unit], {unit}
        while todo:
            for included, _, _ in includes.get(todo.pop(), ()):
                if included in contexts and included not in seen:
                    seen.add(included)
                    contexts[included] |= units_targets
                    todo.append(included)

    folder_graph = {}
    unit_graph = {}
    for f in files:
        here = os.path.dirname(f)
        own = folder_target.get(here)
        compiling = contexts[f] or ({own} if own else set())
        for included, there, below in includes[f]:
            if there == here:
                if unit_of(included) != unit_of(f):
                    unit_graph.setdefault(unit_of(f), set()).add(unit_of(included))
                continue
            folder_graph.setdefault(here, set()).add(there)
            if below is None:
                continue
            unbacked = sorted(t for t in compiling if t != below and below not in closure(links, t))
            if unbacked:
                findings.append(f'{f}: "{included}" is in {there}/, which {", ".join(unbacked)} does not link')
            elif own and own != below and own in closure(links, below):
                findings.append(f'{f}: "{included}" is in {there}/, a folder above {here}/')

    for circle in circles(folder_graph):
        edges = [f"{a}/ -> {b}/" for a in circle for b in sorted(folder_graph[a]) if b in circle]
        findings.append(f"folders including each other in a circle: {'; '.join(edges)}")
    for circle in circles(unit_graph):
        edges = [f"{a}.* -> {b}.*" for a in circle for b in sorted(unit_graph[a]) if b in circle]
        findings.append(f"files including each other in a circle: {'; '.join(edges)}")
    return findings


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", type=Path, required=True, help="the source tree")
    parser.add_argument("--scratch", type=Path, required=True, help="a directory to configure it in, emptied first")
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("programs", nargs="+", help="the programs' folders, relative to the source tree")
    args = parser.parse_args()
    findings = check(args.source.resolve(), args.scratch.resolve(), args.cmake, args.programs)
    for finding in findings:
        print(finding)
    print(f"{len(findings)} findings in {', '.join(args.programs)}")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
