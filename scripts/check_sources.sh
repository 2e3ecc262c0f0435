#!/usr/bin/env bash
# Compiles every source of VoskLib, OrbicleLib, the command and the benchmarks on its own with g++ (syntax and
# warnings, no code: -fsyntax-only -Wall -Wextra -Werror). The test tree is clang's; this keeps the sources good for
# the README's g++ build and catches an include that a file needs but does not name.
#
# Two thirds of the sources reach the parser framework's File__Analyze.h through their own includes, and parsing it
# was most of their cost: it is parsed once into a precompiled header that those sources, and only those, take in
# first. A source that does not reach it is compiled without it, so its missing includes still show.
set -euo pipefail
cd "$(dirname "$0")/.."
flags=(-std=c++20 -Wall -Wextra -Werror -Iutil -Ilib -Icli -Itests/support -Itests)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo '#include "framework/File__Analyze.h"' >"$scratch/framework_first.h"
g++ "${flags[@]}" -x c++-header "$scratch/framework_first.h" -o "$scratch/framework_first.h.gch"

# Sources whose quoted includes, followed through the project's own headers, reach lib/framework/File__Analyze.h.
python3 - "$scratch" <<'PYTHON'
import os, re, subprocess, sys

include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
search = ["util", "lib", "cli"]
target = os.path.normpath("lib/framework/File__Analyze.h")
reaches = {}

def resolve(name, including):
    for folder in [os.path.dirname(including)] + search:
        path = os.path.normpath(os.path.join(folder, name))
        if os.path.isfile(path):
            return path
    return None

def reaches_framework(path, visiting):
    if path == target:
        return True
    if path in reaches:
        return reaches[path]
    if path in visiting:
        return False
    visiting.add(path)
    with open(path, encoding="utf-8", errors="replace") as source:
        names = include.findall(source.read())
    found = False
    for name in names:
        header = resolve(name, path)
        if header and reaches_framework(header, visiting):
            found = True
            break
    visiting.discard(path)
    reaches[path] = found
    return found

sources = sorted(os.path.join(root, name) for top in ("util", "lib", "cli", "bench")
                 for root, _, names in os.walk(top) for name in names if name.endswith(".cpp"))
with open(os.path.join(sys.argv[1], "with"), "w") as with_list, open(os.path.join(sys.argv[1], "without"), "w") as without_list:
    for source in sources:
        (with_list if reaches_framework(source, set()) else without_list).write(source + "\0")
PYTHON

# Both lists at once, so that neither waits for the other's last files.
jobs=$(nproc)
xargs -0 -r -P "$jobs" -n 4 g++ "${flags[@]}" -fsyntax-only -include "$scratch/framework_first.h" <"$scratch/with" &
with=$!
xargs -0 -r -P "$jobs" -n 4 g++ "${flags[@]}" -fsyntax-only <"$scratch/without" &
without=$!
status=0
wait "$with" || status=1
wait "$without" || status=1
exit "$status"
