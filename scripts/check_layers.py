#!/usr/bin/env python3
"""Fails when a source includes a header of a layer above its own, or a parser family includes a sibling family.

The layers, lowest first: util (VoskLib), lib/config, lib/framework, lib/parsers, lib/core, lib/output, cli. A file
may include headers of its own layer and of the layers below it; the build splits along these lines and a parser
stays cheap to compile only while it sees nothing above the framework.

Inside lib/parsers, the parser families: each folder of lib/parsers/container/ is a container family, and every
other folder of lib/parsers/ (dv, video, audio, text, image, tag, archive, package) is a family with its formats'
folders inside it, except lib/parsers/shared/: the layer the families share (the creation points of every parser,
the name tables, the colour and HDR services, the sync-byte scan): its headers see only the framework and below, its
sources may include any family (they create the parsers). The MPEG-4 systems descriptors belong to the QuickTime/MP4
family; the program and transport streams and IAMF read them too, so their header is the one family header that
any family may include. A family file may include its own family, the shared
layer and the framework; a container family or a package also the families of the streams it carries (dv, video,
audio, text, image, tag), whose parsers it creates and drives. No family includes a sibling: another container
family, or (for a stream family) any other family; what crosses goes through the shared layer.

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
PARSERS = "lib/parsers"
SHARED = "shared"
# Headers of a family that every family may include, as the shared layer's.
OPEN_HEADERS = {"lib/parsers/container/mpeg4/File_Mpeg4_Descriptors.h"}
# The families whose streams containers and packages carry: below them.
CARRIED_FAMILIES = {"dv", "video", "audio", "text", "image", "tag"}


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


def family_of(relative):
    """The parser family of a path under lib/parsers ("" for the shared layer), None outside lib/parsers."""
    if not relative.startswith(PARSERS + "/"):
        return None
    parts = relative[len(PARSERS) + 1:].split("/")
    if len(parts) == 1 or parts[0] == SHARED:
        return ""
    if parts[0] == "container" and len(parts) > 2:
        return "container/" + parts[1]
    return parts[0]


def included_path(root, including, name):
    """The repository path of the header an include names, when it is one of the tree's."""
    for candidate in (os.path.join(os.path.dirname(including), name), os.path.join("lib", name)):
        candidate = os.path.normpath(candidate).replace(os.sep, "/")
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def family_fault(own_path, included):
    """Why a parser file may not include a header of another family, or None."""
    own = family_of(own_path)
    other = "" if included in OPEN_HEADERS else family_of(included)
    if own is None or other is None or own == other or other == "":
        return None
    if own == "":
        if own_path.endswith(".h"):
            return "the shared layer's headers see only the framework and below"
        return None
    carrier = own.startswith("container/") or own == "package"
    if carrier and other in CARRIED_FAMILIES:
        return None
    return f"family {own} includes family {other}, a sibling: go through the shared layer of lib/parsers"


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
                            continue
                        included = included_path(root, path, match.group(1))
                        why = family_fault(path, included) if included else None
                        if why:
                            faults.append(f"{path}:{number}: includes {match.group(1)}: {why}")
    return faults


def self_test():
    with tempfile.TemporaryDirectory() as root:
        files = {
            "util/Text.h": "#pragma once\n",
            "lib/config/Options.h": '#include "Text.h"\n',
            "lib/framework/Parser.h": '#include "config/Options.h"\n',
            "lib/core/Analysis.h": '#include "framework/Parser.h"\n',
            "lib/parsers/dv/Dv.cpp": '#include "framework/Parser.h"\n#include "core/Analysis.h"\n',
            "lib/parsers/dv/Dv.h": '#include "framework/Parser.h"\n',
            "lib/parsers/text/Captions.h": '#include "parsers/shared/Creation.h"\n',
            "lib/parsers/text/Captions.cpp": '#include "parsers/dv/Dv.h"\n#include "Captions.h"\n',
            "lib/parsers/shared/Creation.h": '#include "framework/Parser.h"\n',
            "lib/parsers/shared/Creation.cpp": '#include "parsers/dv/Dv.h"\n#include "parsers/container/mov/Mov.h"\n',
            "lib/parsers/shared/Shared.h": '#include "parsers/dv/Dv.h"\n',
            "lib/parsers/container/mov/Mov.h": '#include "parsers/shared/Creation.h"\n',
            "lib/parsers/container/mpeg4/File_Mpeg4_Descriptors.h": '#include "framework/Parser.h"\n',
            "lib/parsers/container/mpeg4/File_Mpeg4.h": '#include "File_Mpeg4_Descriptors.h"\n',
            "lib/parsers/audio/iamf/Iamf.cpp": '#include "parsers/container/mpeg4/File_Mpeg4_Descriptors.h"\n'
                                               '#include "parsers/container/mpeg4/File_Mpeg4.h"\n',
            "lib/parsers/container/mov/Mov.cpp": '#include "parsers/dv/Dv.h"\n#include "parsers/container/avi/Avi.h"\n',
            "lib/parsers/container/avi/Avi.h": '#include "../mov/Mov.h"\n',
            "lib/parsers/video/avc/Avc.cpp": '#include "parsers/video/Names.h"\n#include "parsers/text/Captions.h"\n',
            "lib/parsers/video/Names.h": "#pragma once\n",
            "cli/Main.cpp": '#include "core/Analysis.h"\n',
        }
        for name, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "w") as f:
                f.write(text)
        faults = check(root)
        sibling = ": go through the shared layer of lib/parsers"
        expected = [
            "lib/parsers/shared/Shared.h:1: includes parsers/dv/Dv.h: the shared layer's headers see only the "
            "framework and below",
            "lib/parsers/audio/iamf/Iamf.cpp:2: includes parsers/container/mpeg4/File_Mpeg4.h: family audio "
            "includes family container/mpeg4, a sibling" + sibling,
            "lib/parsers/container/avi/Avi.h:1: includes ../mov/Mov.h: family container/avi includes family "
            "container/mov, a sibling" + sibling,
            "lib/parsers/container/mov/Mov.cpp:2: includes parsers/container/avi/Avi.h: family container/mov "
            "includes family container/avi, a sibling" + sibling,
            "lib/parsers/dv/Dv.cpp:2: includes core/Analysis.h of lib/core, a layer above lib/parsers",
            "lib/parsers/text/Captions.cpp:1: includes parsers/dv/Dv.h: family text includes family dv, a sibling"
            + sibling,
            "lib/parsers/video/avc/Avc.cpp:2: includes parsers/text/Captions.h: family video includes family text, "
            "a sibling" + sibling,
        ]
        if sorted(faults) != sorted(expected):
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
        print(f"check_layers: {len(faults)} include(s) across layers or families", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
