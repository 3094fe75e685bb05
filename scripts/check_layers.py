#!/usr/bin/env python3
"""Checks that the folders of a module of many folders stay layers.

A module names its layer order in its CMakeLists.txt, on one line, lowest first:
    # Layers, lowest first: core rules plan ...
A file of a folder includes headers of its own folder and of folders below it only. A header X.h (and X.cpp)
beside the folders is the face of folder X and counts as that folder. The module's other top files are
single-file modules (X.h with its X.cpp): each stands as high as the highest folder it reaches through what it
includes, other single-file modules among them, so a folder that includes one reaching above it fails as if it
had included that folder itself. Every folder that holds code must be named in the order.

    check_layers.py [SRC [MODULE...]]
        SRC: the source tree include lines start from (default: the repository's src/); each MODULE (a folder
        under SRC, e.g. toolkit/stockreel) must name an order, so that a lost order line cannot pass unseen

Prints one line per include that reaches up, and exits 1 when there is any (2 when an order is broken).
"""
import os
import re
import sys

ORDER_LINE = re.compile(r"^#\s*Layers, lowest first:(.*)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
CODE = (".h", ".cpp")


def layer_order(cmake_file):
    with open(cmake_file, encoding="utf-8") as f:
        for line in f:
            m = ORDER_LINE.match(line.strip())
            if m:
                return m.group(1).split()
    return None


def code_folders(module_dir):
    out = []
    for name in sorted(os.listdir(module_dir)):
        path = os.path.join(module_dir, name)
        if os.path.isdir(path) and any(f.endswith(CODE) for _, _, fs in os.walk(path) for f in fs):
            out.append(name)
    return out


def folder_of(rel, folders):
    """The folder a path relative to the module belongs to, or None for a top file outside the order."""
    parts = rel.split("/")
    if len(parts) > 1:
        return parts[0]
    stem = os.path.splitext(parts[0])[0]
    return stem if stem in folders else None


def module_includes(path, module):
    """(line number, path under the module) of each include of a file of the module."""
    out = []
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m and m.group(1).startswith(module + "/"):
                out.append((number, m.group(1)[len(module) + 1:]))
    return out


def reaches(units, rank):
    """For each single-file module, the highest folder it reaches and the include lines that lead there, or
    None when it reaches none."""
    memo = {}

    def reach(stem, seen):
        if stem in memo:
            return memo[stem]
        best = None
        for where, number, target in units[stem]:
            there = folder_of(target, rank)
            if there is not None:
                found = (there, [f"{where}:{number}"])
            else:
                other = os.path.splitext(target)[0]
                if other not in units or other in seen:
                    continue
                below = reach(other, seen | {other})
                if below is None:
                    continue
                found = (below[0], [f"{where}:{number}"] + below[1])
            if best is None or rank[found[0]] > rank[best[0]]:
                best = found
        if not seen - {stem}:  # only a walk started at this module may keep its answer
            memo[stem] = best
        return best

    return {stem: reach(stem, {stem}) for stem in units}


def check_module(src, module_dir, order, out):
    module = os.path.relpath(module_dir, src).replace(os.sep, "/")
    folders = code_folders(module_dir)
    problems = 0
    missing = [f for f in folders if f not in order]
    stale = [f for f in order if f not in folders]
    if missing or stale or len(set(order)) != len(order):
        out.append(f"{module}/CMakeLists.txt: the layer order ({' '.join(order)}) must name each code folder once"
                   f" (not named: {' '.join(missing) or '-'}; no such folder: {' '.join(stale) or '-'})")
        return 2
    rank = {name: i for i, name in enumerate(order)}
    placed = []
    units = {}
    for d, _, files in sorted(os.walk(module_dir)):
        for name in sorted(files):
            if not name.endswith(CODE):
                continue
            path = os.path.join(d, name)
            rel = os.path.relpath(path, module_dir).replace(os.sep, "/")
            here = folder_of(rel, rank)
            includes = module_includes(path, module)
            if here is None:
                where = os.path.relpath(path, src).replace(os.sep, "/")
                units.setdefault(os.path.splitext(rel)[0], []).extend((where, n, t) for n, t in includes)
            else:
                placed.append((path, here, includes))
    reach = reaches(units, rank)
    for path, here, includes in placed:
        for number, target in includes:
            there = folder_of(target, rank)
            if there is not None:
                how = f"of {there}/ above it"
            else:
                found = reach.get(os.path.splitext(target)[0])
                if found is None:
                    continue
                there, chain = found
                how = f"which reaches {there}/ above it through {' '.join(chain)}"
            if rank[there] > rank[here]:
                out.append(f"{os.path.relpath(path, src)}:{number}: {here}/ includes {module}/{target},"
                           f" {how} (order: {' '.join(order)})")
                problems = max(problems, 1)
    return problems


def main(argv):
    src = os.path.abspath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src"))
    status = 0
    out = []
    modules = 0
    for module in argv[2:]:
        cmake_file = os.path.join(src, module, "CMakeLists.txt")
        if not os.path.isfile(cmake_file) or layer_order(cmake_file) is None:
            out.append(f"{module}/CMakeLists.txt: no layer order (# Layers, lowest first: ...)")
            status = 2
    for d, _, files in sorted(os.walk(src)):
        if "CMakeLists.txt" in files:
            order = layer_order(os.path.join(d, "CMakeLists.txt"))
            if order is not None:
                modules += 1
                status = max(status, check_module(src, d, order, out))
    for line in out:
        print(line)
    if modules == 0:
        print(f"no layer order found under {src}")
        return 2
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
