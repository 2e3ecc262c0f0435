#!/usr/bin/env bash
# Compiles every source of VoskLib, OrbicleLib, the command and the benchmarks on its own with g++ (syntax and
# warnings, no code: -fsyntax-only -Wall -Wextra -Werror). The test tree is clang's; this keeps the sources good for
# the README's g++ build and catches an include that a file needs but does not name.
#
# Most of a source's cost is the headers it takes in, parsed again for every source. Two kinds of precompiled header
# spare that without hiding a missing include:
# - a header that many sources name as their first include, before anything else of theirs (a large format's own
#   header, shared by the sources of its folder), is precompiled once and taken in first by those sources: the text
#   such a source reads first anyway. Precompiling a header costs about what ten sources save by it;
# - of the other sources, those whose quoted includes, followed through the project's own headers, reach the parser
#   framework's File__Analyze.h take that header in first, precompiled.
# A source that reaches neither is compiled as it is, so its missing includes still show.
set -euo pipefail
cd "$(dirname "$0")/.."
flags=(-std=c++20 -Wall -Wextra -Werror -Iutil -Ilib -Icli -Itests/support -Itests)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Writes $scratch/headers (the headers to precompile: NUL-separated wrapper names) and $scratch/jobs (pairs of the
# wrapper a source takes in first, or "-", and the source).
python3 - "$scratch" <<'PYTHON'
import os, re, sys

scratch = sys.argv[1]
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
search = ["util", "lib", "cli"]
target = os.path.normpath("lib/framework/File__Analyze.h")
shared_by = 16  # sources naming the same first header before it gets a precompiled form of its own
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

def strip_comments(text):
    return re.sub(r'//[^\n]*|/\*.*?\*/', lambda m: re.sub(r'[^\n]', ' ', m.group(0)), text, flags=re.S)

def first_header(path):
    # The header a source includes before any other line of code or directive of its own, or None.
    with open(path, encoding="utf-8", errors="replace") as source:
        text = strip_comments(source.read())
    for line in text.splitlines():
        if not line.strip():
            continue
        found = include.match(line)
        return resolve(found.group(1), path) if found else None
    return None

sources = sorted(os.path.join(root, name) for top in ("util", "lib", "cli", "bench")
                 for root, _, names in os.walk(top) for name in names if name.endswith(".cpp"))
firsts = {source: first_header(source) for source in sources}
counts = {}
for header in firsts.values():
    if header:
        counts[header] = counts.get(header, 0) + 1
wrappers = {}
for header in sorted(h for h, n in counts.items() if n >= shared_by):
    wrapper = os.path.join(scratch, "first_%d.h" % len(wrappers))
    with open(wrapper, "w") as out:
        out.write('#include "%s"\n' % os.path.abspath(header))
    wrappers[header] = wrapper
framework = os.path.join(scratch, "framework_first.h")
with open(framework, "w") as out:
    out.write('#include "framework/File__Analyze.h"\n')
with open(os.path.join(scratch, "headers"), "w") as out:
    for wrapper in [framework] + list(wrappers.values()):
        out.write(wrapper + "\0")
# The sources of the largest groups first, so that no long source is left alone at the end.
jobs = []
for source in sources:
    header = firsts[source]
    if header in wrappers:
        jobs.append((0, wrappers[header], source))
    elif reaches_framework(source, set()):
        jobs.append((1, framework, source))
    else:
        jobs.append((2, "-", source))
with open(os.path.join(scratch, "jobs"), "w") as out:
    for _, wrapper, source in sorted(jobs):
        out.write(wrapper + "\0" + source + "\0")
PYTHON

jobs=$(nproc)
export TRELVOX_CHECK_FLAGS="${flags[*]}"
xargs -0 -r -P "$jobs" -I{} sh -c 'exec g++ $TRELVOX_CHECK_FLAGS -x c++-header "$1" -o "$1.gch"' sh {} <"$scratch/headers"
# shellcheck disable=SC2016
xargs -0 -r -P "$jobs" -n 2 sh -c '
  if [ "$1" = - ]; then exec g++ $TRELVOX_CHECK_FLAGS -fsyntax-only "$2"; fi
  exec g++ $TRELVOX_CHECK_FLAGS -fsyntax-only -include "$1" "$2"' sh <"$scratch/jobs"
