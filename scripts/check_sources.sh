#!/usr/bin/env bash
# Compiles every source of VoskLib, OrbicleLib, the command and the benchmarks on its own with g++ (syntax and
# warnings, no code: -fsyntax-only -Wall -Wextra -Werror). The test tree is clang's; this keeps the sources good for
# the README's g++ build and catches an include that a file needs but does not name.
set -euo pipefail
cd "$(dirname "$0")/.."
find util lib cli bench -name '*.cpp' -print0 | sort -z |
  xargs -0 -r -P "$(nproc)" -n 4 g++ -std=c++20 -fsyntax-only -Wall -Wextra -Werror -Iutil -Ilib -Icli
