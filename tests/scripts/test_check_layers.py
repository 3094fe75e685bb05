#!/usr/bin/env python3
"""The layer check on small module trees: a tree that keeps its order passes, an include that reaches up,
through a folder, its face or a single-file module, fails naming the line, and an order that leaves out a
folder is refused."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check_layers.py")

GOOD = {
    "mod/CMakeLists.txt": "# Layers, lowest first: low mid high\n",
    "mod/low/a.h": "#pragma once\n#include <string>\n",
    "mod/low/a.cpp": '#include "mod/low/a.h"\n',
    "mod/mid.h": '#include "mod/low/a.h"\n',  # the face of mid/
    "mod/mid/b.cpp": '#include "mod/mid.h"\n#include "mod/low/a.h"\n#include "other/high/x.h"\n'
                     '#include "mod/util.h"\n',
    "mod/high/c.cpp": '#include "mod/mid.h"\n#include "mod/low/a.h"\n',
    "mod/single.h": '#include "mod/high/c.h"\n',  # a single-file module as high as high/; none below includes it
    "mod/util.h": '#include "mod/tool.h"\n',  # single-file modules reaching only low/, so mid/ may include them
    "mod/util.cpp": '#include "mod/util.h"\n#include "mod/low/a.h"\n',
    "mod/tool.h": '#include "mod/util.h"\n',  # a loop of single-file modules ends
    "mod/static/page.js": "",  # no code: needs no place in the order
    "plain/x.cpp": '#include "plain/y/z.h"\n',  # no order line: not checked
}


def run(tree, *modules):
    with tempfile.TemporaryDirectory() as src:
        for rel, text in tree.items():
            path = os.path.join(src, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, src, *modules], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckLayers(unittest.TestCase):
    def test_a_tree_in_order_passes(self):
        self.assertEqual(run(GOOD), (0, ""))

    def test_an_include_that_reaches_up_fails(self):
        cases = [
            ("through a folder", "mod/low/a.cpp", '#include "mod/low/a.h"\n#include "mod/high/c.h"\n',
             "mod/low/a.cpp:2: low/ includes mod/high/c.h, of high/ above it"),
            ("through a face", "mod/low/a.h", '#pragma once\n#include "mod/mid.h"\n',
             "mod/low/a.h:2: low/ includes mod/mid.h, of mid/ above it"),
            ("from a face", "mod/mid.h", '#include "mod/high/c.h"\n',
             "mod/mid.h:1: mid/ includes mod/high/c.h, of high/ above it"),
            ("through a single-file module's source", "mod/util.cpp",
             '#include "mod/util.h"\n#include "mod/high/c.h"\n',
             "mod/mid/b.cpp:4: mid/ includes mod/util.h, which reaches high/ above it through mod/util.cpp:2"),
            ("through a chain of them", "mod/tool.h", '#include "mod/util.h"\n#include "mod/single.h"\n',
             "mod/mid/b.cpp:4: mid/ includes mod/util.h, which reaches high/ above it through mod/util.h:1"
             " mod/tool.h:2 mod/single.h:1"),
        ]
        for what, rel, text, line in cases:
            with self.subTest(what):
                code, out = run({**GOOD, rel: text})
                self.assertEqual(code, 1)
                self.assertEqual(out.splitlines(), [line + " (order: low mid high)"])

    def test_an_order_that_misses_a_folder_is_refused(self):
        code, out = run({**GOOD, "mod/new/d.cpp": '#include "mod/high/c.h"\n'})
        self.assertEqual(code, 2)
        self.assertIn("not named: new", out)
        code, out = run({**GOOD, "mod/CMakeLists.txt": "# Layers, lowest first: low mid high gone\n"})
        self.assertEqual(code, 2)
        self.assertIn("no such folder: gone", out)

    def test_a_module_without_its_order_is_refused(self):
        self.assertEqual(run(GOOD, "mod")[0], 0)
        code, out = run(GOOD, "mod", "plain")
        self.assertEqual(code, 2)
        self.assertIn("plain/CMakeLists.txt: no layer order", out)
        self.assertEqual(run({"plain/x.cpp": ""})[0], 2)


if __name__ == "__main__":
    unittest.main()
