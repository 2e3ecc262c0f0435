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
#
# A source whose text has passed before is not compiled again. scripts/check_sources_passed.txt records a key for
# each source that passed: a digest of the compiler's version, the flags, the header the source takes in first, the
# source, every project header it reaches (the files as found on the include path) and every system header that the
# project's sources name (the files the compiler reads for them). A change to any of these changes the key, and the
# source is compiled. With --record (the README's test command passes it), a run that passes writes the keys of every
# source to that file, for the commit that changes them.
set -euo pipefail
cd "$(dirname "$0")/.."
flags=(-std=c++20 -Wall -Wextra -Werror -Iutil -Ilib -Icli -Itests/support -Itests)
passed=scripts/check_sources_passed.txt
record=0
[ "${1:-}" = --record ] && record=1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Writes $scratch/headers (the headers to precompile: NUL-separated wrapper names) and $scratch/jobs (pairs of the
# wrapper a source takes in first, or "-", and the source).
python3 - "$scratch" "$passed" "${flags[@]}" <<'PYTHON'
import hashlib, os, re, subprocess, sys

scratch, passed, flags = sys.argv[1], sys.argv[2], sys.argv[3:]
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
search = ["util", "lib", "cli"]
target = os.path.normpath("lib/framework/File__Analyze.h")
shared_by = 16  # sources naming the same first header before it gets a precompiled form of its own
reaches = {}

def resolve(name, including, folders=search):
    # A quoted name as the compiler finds it: beside the including file, then in the folders.
    for folder in [os.path.dirname(including)] + folders:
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
jobs = []
for source in sources:
    header = firsts[source]
    if header in wrappers:
        jobs.append((0, wrappers[header], source, "first " + header))
    elif reaches_framework(source, set()):
        jobs.append((1, framework, source, "framework"))
    else:
        jobs.append((2, "-", source, "-"))

# The keys of the sources. Quoted names are looked for beside the including file, then on the include path, as the
# compiler does; a name found on neither, and every name in angle brackets, is a system header.
any_include = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.M)
include_path = [f[2:] for f in flags if f.startswith("-I")]
project = {}  # path: (digest, project headers it names)
system_names = set()

def scan(path):
    if path not in project:
        with open(path, "rb") as source:
            data = source.read()
        named = []
        for kind, name in any_include.findall(data.decode("utf-8", errors="replace")):
            found = resolve(name, path, include_path) if kind == '"' else None
            if found:
                named.append(found)
            else:
                system_names.add(name)
        project[path] = (hashlib.sha256(data).hexdigest(), named)
    return project[path]

def reached(source):
    seen, pending = set(), [source]
    while pending:
        path = pending.pop()
        if path not in seen:
            seen.add(path)
            pending.extend(scan(path)[1])
    return seen

closures = {source: reached(source) for source in sources}

def system_key():
    # The compiler's version and the files it reads for every system header named; None when it cannot be had.
    probe = os.path.join(scratch, "system_probe.cpp")
    with open(probe, "w") as out:
        for name in sorted(system_names):
            out.write("#if __has_include(<%s>)\n#include <%s>\n#endif\n" % (name, name))
    try:
        version = subprocess.run(["g++", "--version"], capture_output=True, check=True).stdout
        deps = subprocess.run(["g++"] + flags + ["-M", probe], capture_output=True, check=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    digest = hashlib.sha256(version + " ".join(flags).encode())
    for path in sorted(set(deps.replace("\\\n", " ").split()[2:])):
        with open(path, "rb") as header:
            digest.update(path.encode() + b"\0" + hashlib.sha256(header.read()).digest())
    return digest.hexdigest()

base = system_key()
keys = {}
for _, _, source, first in jobs:
    if base is None:
        continue
    digest = hashlib.sha256((base + "\0" + first + "\0").encode())
    for path in sorted(closures[source]):
        digest.update((path + "\0" + project[path][0] + "\0").encode())
    keys[source] = digest.hexdigest()
known = set()
if os.path.isfile(passed):
    with open(passed) as recorded:
        known = {line.split()[0] for line in recorded if line.strip() and not line.startswith("#")}
with open(os.path.join(scratch, "keys"), "w") as out:
    out.write("# Keys of the sources that scripts/check_sources.sh compiled without an error or a warning.\n")
    for source in sources:
        if source in keys:
            out.write("%s %s\n" % (keys[source], source))
remaining = [job for job in jobs if job[2] not in keys or keys[job[2]] not in known]
print("check_sources: %d of %d sources to compile, the others passed as they are (%s)"
      % (len(remaining), len(sources), passed))
used = {wrapper for _, wrapper, _, _ in remaining}
with open(os.path.join(scratch, "headers"), "w") as out:
    for wrapper in [framework] + list(wrappers.values()):
        if wrapper in used:
            out.write(wrapper + "\0")
# The sources of the largest groups first, so that no long source is left alone at the end.
with open(os.path.join(scratch, "jobs"), "w") as out:
    for _, wrapper, source, _ in sorted(remaining):
        out.write(wrapper + "\0" + source + "\0")
PYTHON

jobs=$(nproc)
export TRELVOX_CHECK_FLAGS="${flags[*]}"
xargs -0 -r -P "$jobs" -I{} sh -c 'exec g++ $TRELVOX_CHECK_FLAGS -x c++-header "$1" -o "$1.gch"' sh {} <"$scratch/headers"
# shellcheck disable=SC2016
xargs -0 -r -P "$jobs" -n 2 sh -c '
  if [ "$1" = - ]; then exec g++ $TRELVOX_CHECK_FLAGS -fsyntax-only "$2"; fi
  exec g++ $TRELVOX_CHECK_FLAGS -fsyntax-only -include "$1" "$2"' sh <"$scratch/jobs"
if ((record)); then cp "$scratch/keys" "$passed"; fi
