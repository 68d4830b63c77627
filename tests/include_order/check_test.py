#!/usr/bin/env python3
"""The include-order check on a small tree with one fault of each kind: it finds every one of
them, and nothing else."""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent


class Findings(unittest.TestCase):
    def test_every_fault_and_nothing_else(self):
        with tempfile.TemporaryDirectory() as scratch:
            run = subprocess.run([sys.executable, str(HERE / "check.py"), "--source", str(HERE / "fixture"),
                                  "--scratch", scratch, "--cmake", os.environ.get("CMAKE", "cmake"), "app"],
                                 capture_output=True, text=True)
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertEqual(run.stdout.splitlines(), [
            "app/loose: holds sources but defines no target",
            "app/low/forgotten.cpp: compiled by no target",
            "targets in a circle: ring_a, ring_b (ring_a -> ring_b; ring_b -> ring_a)",
            'app/high/high.cpp: "missing.h" is no file of app/',
            'app/low/low.cpp: "app/high/high.h" is in app/high/, which low does not link',
            'app/low/low_test.cpp: "app/high/high.h" is in app/high/, a folder above app/low/',
            'app/ring_a/a.cpp: "app/ring_b/b.h" is in app/ring_b/, a folder above app/ring_a/',
            'app/ring_a/a.cpp: "generated.h" is in app/low/, which ring_a does not link',
            'app/ring_b/b.cpp: "app/ring_a/a.h" is in app/ring_a/, a folder above app/ring_b/',
            "folders including each other in a circle: app/high/ -> app/low/; app/low/ -> app/high/",
            "folders including each other in a circle: app/ring_a/ -> app/ring_b/; app/ring_b/ -> app/ring_a/",
            "files including each other in a circle: app/high/high.* -> app/high/parts.*; "
            "app/high/parts.* -> app/high/high.*",
            "12 findings in app",
        ])


if __name__ == "__main__":
    unittest.main()
