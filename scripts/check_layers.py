#!/usr/bin/env python3
"""Fails when a source includes a header of a layer above its own.

The layers, lowest first: util (VoskLib), lib/config, lib/framework, lib/parsers, lib/core, lib/output, cli. A file
may include headers of its own layer and of the layers below it; the build splits along these lines and a parser
stays cheap to compile only while it sees nothing above the framework.

    scripts/check_layers.py [ROOT]      checks the tree at ROOT (default: the repository)
    scripts/check_layers.py --self-test checks that an upward include is found, then checks the repository
"""
import os
import re
import sys
import tempfile

LAYERS = ["util", "lib/config", "lib/framework", "lib/parsers", "lib/core", "lib/output", "cli"]
# How the library's headers are named in an include: from the lib/ folder.
LIB_PREFIXES = {"config/": "lib/config", "framework/": "lib/framework", "parsers/": "lib/parsers",
                "core/": "lib/core", "output/": "lib/output"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".inc")


def layer_of_path(relative):
    for index in range(len(LAYERS) - 1, -1, -1):
        if relative == LAYERS[index] or relative.startswith(LAYERS[index] + "/"):
            return index
    return None


def layer_of_include(root, including, name):
    """The layer of the header an include names; None for a header outside the layers."""
    for prefix, layer in LIB_PREFIXES.items():
        if name.startswith(prefix):
            return LAYERS.index(layer)
    beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
    if os.path.isfile(os.path.join(root, beside)):
        return layer_of_path(beside.replace(os.sep, "/"))
    for flat in ("util", "cli"):
        if os.path.isfile(os.path.join(root, flat, name)):
            return LAYERS.index(flat)
    return None


def check(root):
    faults = []
    for top in ("util", "lib", "cli"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for file in sorted(files):
                if not file.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(folder, file), root).replace(os.sep, "/")
                own = layer_of_path(path)
                if own is None:
                    continue
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        layer = layer_of_include(root, path, match.group(1))
                        if layer is not None and layer > own:
                            faults.append(f"{path}:{number}: includes {match.group(1)} of {LAYERS[layer]}, "
                                          f"a layer above {LAYERS[own]}")
    return faults


def self_test():
    with tempfile.TemporaryDirectory() as root:
        files = {
            "util/Text.h": "#pragma once\n",
            "lib/config/Options.h": '#include "Text.h"\n',
            "lib/framework/Parser.h": '#include "config/Options.h"\n',
            "lib/core/Analysis.h": '#include "framework/Parser.h"\n',
            "lib/parsers/dv/Dv.cpp": '#include "framework/Parser.h"\n#include "core/Analysis.h"\n',
            "cli/Main.cpp": '#include "core/Analysis.h"\n',
        }
        for name, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "w") as f:
                f.write(text)
        faults = check(root)
        expected = ["lib/parsers/dv/Dv.cpp:2: includes core/Analysis.h of lib/core, a layer above lib/parsers"]
        if faults != expected:
            print("check_layers self-test: expected", expected, "got", faults, file=sys.stderr)
            return False
    return True


def main():
    arguments = sys.argv[1:]
    if arguments[:1] == ["--self-test"]:
        if not self_test():
            return 1
        arguments = arguments[1:]
    root = arguments[0] if arguments else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    faults = check(root)
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"check_layers: {len(faults)} include(s) of a layer above", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
