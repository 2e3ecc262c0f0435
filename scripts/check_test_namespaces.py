#!/usr/bin/env python3
"""Fails when a test file does not keep its code in a namespace named after the file.

The sanitizer tree compiles each area's test files as one source (TRELVOX_TEST_UNITY), where the helpers of two
files would meet: tests/<area>/Foo_Test.cpp holds its code in `namespace foo_test {` (a file whose name does not end
in _Test adds it: Bar.cpp, `namespace bar_test {`), placed after its includes or, when the file extends a named
namespace, just inside that one.

    scripts/check_test_namespaces.py [ROOT]   checks the tree at ROOT (default: the repository)
"""
import glob
import os
import sys


def expected_namespace(path):
    stem = os.path.basename(path)[:-4].lower()
    return stem if stem.endswith("_test") else stem + "_test"


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    missing = []
    for path in sorted(glob.glob(os.path.join(root, "tests", "*", "*.cpp"))):
        if os.sep + "support" + os.sep in path:
            continue
        with open(path, encoding="utf-8", errors="replace") as source:
            if "namespace %s {" % expected_namespace(path) not in source.read():
                missing.append(path)
    for path in missing:
        print("%s: its code belongs in namespace %s { ... }" % (os.path.relpath(path, root), expected_namespace(path)))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
