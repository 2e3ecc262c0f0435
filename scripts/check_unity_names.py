#!/usr/bin/env python3
"""Fails when two sources of one folder define the same file-local name.

The sanitizer tree compiles the sources of a folder together, in groups (TRELVOX_UNITY): a name that two sources of a
folder each keep to themselves (in an anonymous namespace, or `static` at namespace scope) would then be defined twice.
Which sources share a group changes as they grow, so the names are kept unique within the whole folder.

This reads the sources, not the compiler's view: it takes the names that a line at the start of a column-0
declaration defines inside `namespace {` or with `static`, which is how this tree writes them.

    scripts/check_unity_names.py [ROOT]      checks util/, lib/, cli/ and fuzz/ under ROOT (default: the repository)
    scripts/check_unity_names.py --self-test checks that a repeated name is found, then checks the repository
"""
import collections
import os
import re
import sys
import tempfile

TOPS = ("util", "lib", "cli", "fuzz")
TYPE_DEFINITION = re.compile(r"^(?:struct|class|enum(?:\s+class)?|union)\s+([A-Za-z_]\w*)\s*(?:[:{]|final|$)")
ALIAS = re.compile(r"^using\s+([A-Za-z_]\w*)\s*=")
SKIPPED = ("namespace", "using namespace", "using ", "template <>", "extern \"C\"", "return", "typedef")


def declared_name(line):
    """The name a column-0 declaration defines: the last identifier before its "=", "(", "{", "[" or ";"
    outside template brackets (None for an operator or a qualified name, which are not file-local)."""
    for pattern in (TYPE_DEFINITION, ALIAS):
        match = pattern.match(line)
        if match:
            return match.group(1)
    if line.startswith(SKIPPED):
        return None
    angle = 0
    for index, char in enumerate(line):
        if char == "<":
            angle += 1
        elif char == ">":
            angle = max(0, angle - 1)
        elif angle == 0 and char in "=({[;":
            head = line[:index].rstrip()
            if "operator" in head:
                return None
            match = re.search(r"(::)?\s*([A-Za-z_]\w*)$", head)
            if not match or match.group(1) or " " not in head.strip():
                return None
            return match.group(2)
    return None


def strip_comments_and_strings(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r'R"([^(]*)\(.*?\)\1"', '""', text, flags=re.S)
    text = re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)
    text = re.sub(r"'(?:\\.|[^'\\\n])*'", "''", text)
    return re.sub(r"//[^\n]*", "", text)


def local_names(path):
    """The names a source keeps to itself, with their line numbers."""
    with open(path, encoding="utf-8", errors="replace") as source:
        text = strip_comments_and_strings(source.read())
    names = {}
    depth = 0
    anonymous_depths = []
    for number, line in enumerate(text.split("\n"), 1):
        in_anonymous = bool(anonymous_depths) and depth == anonymous_depths[-1]
        if line and not line[0].isspace() and line[0] not in "#}":
            body = re.sub(r"^template\s*<[^>]*>\s*", "", line)
            static = body.startswith("static ")
            name = declared_name(re.sub(r"^(?:(?:static|inline|constexpr|constinit|const|thread_local)\s+)+", "", body)
                                 if static or in_anonymous else body)
            if name and (in_anonymous or static):
                names.setdefault(name, number)
        if re.match(r"^namespace\s*\{", line):
            anonymous_depths.append(depth + 1)
        depth += line.count("{") - line.count("}")
        while anonymous_depths and depth < anonymous_depths[-1]:
            anonymous_depths.pop()
    return names


def check(root):
    faults = []
    for top in TOPS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            seen = collections.defaultdict(list)
            for file in sorted(files):
                if file.endswith(".cpp"):
                    path = os.path.join(folder, file)
                    for name, number in local_names(path).items():
                        seen[name].append(f"{os.path.relpath(path, root)}:{number}")
            for name, places in sorted(seen.items()):
                if len(places) > 1:
                    faults.append(f"{name}: defined by several sources of one folder: {', '.join(places)}")
    return faults


def self_test():
    with tempfile.TemporaryDirectory() as root:
        files = {
            "lib/a/One.cpp": "namespace orbicle {\nnamespace {\nconstexpr int Limit = 1;\nint Twice(int v) {\n"
                             "    return 2 * v;\n}\nstruct Row {\n    int x;\n};\n} // namespace\nint Shared() {\n"
                             "    return Limit;\n}\n} // namespace orbicle\n",
            "lib/a/Two.cpp": "namespace orbicle {\nnamespace {\nconstexpr int Limit = 2;\n} // namespace\n"
                             "static int Twice(int v) {\n    return v + v;\n}\nint Shared2() {\n    return Limit;\n}\n"
                             "} // namespace orbicle\n",
            "lib/b/Three.cpp": "namespace {\nstruct Row {\n    int y;\n};\n}\n",
        }
        for name, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
            with open(os.path.join(root, name), "w") as f:
                f.write(text)
        faults = check(root)
        expected = [
            "Limit: defined by several sources of one folder: lib/a/One.cpp:3, lib/a/Two.cpp:3",
            "Twice: defined by several sources of one folder: lib/a/One.cpp:4, lib/a/Two.cpp:5",
        ]
        if faults != expected:
            print("check_unity_names self-test: expected", expected, "got", faults, file=sys.stderr)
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
        print(f"check_unity_names: {len(faults)} name(s) that the sources of a folder each keep; make them unique "
              "(the folder's sources are compiled together in the sanitizer tree)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
