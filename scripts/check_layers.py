#!/usr/bin/env python3
"""Checks that the folders of a module of many folders stay layers.

A module names its layer order in its CMakeLists.txt, on one line, lowest first:
    # Layers, lowest first: core rules plan ...
A file of a folder includes headers of its own folder and of folders below it only. A header X.h (and X.cpp)
beside the folders is the face of folder X and counts as that folder; the module's other top files are
single-file modules and stand outside the order. Every folder that holds code must be named in the order.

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
    for d, _, files in sorted(os.walk(module_dir)):
        for name in sorted(files):
            if not name.endswith(CODE):
                continue
            path = os.path.join(d, name)
            here = folder_of(os.path.relpath(path, module_dir).replace(os.sep, "/"), rank)
            if here is None:
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m or not m.group(1).startswith(module + "/"):
                        continue
                    there = folder_of(m.group(1)[len(module) + 1:], rank)
                    if there is not None and rank[there] > rank[here]:
                        out.append(f"{os.path.relpath(path, src)}:{number}: {here}/ includes {m.group(1)},"
                                   f" of {there}/ above it (order: {' '.join(order)})")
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
