#!/usr/bin/env bash
# Installs what the build, the tests and the benchmarks need on a Debian 12 machine.
set -euo pipefail
packages=(g++ cmake ninja-build ccache pkg-config python3 libgtest-dev libgmock-dev libbenchmark-dev libfmt-dev libtinyxml2-dev zlib1g-dev clang libclang-rt-14-dev lld libgvc6 libcurl4 libcurl4-openssl-dev openssl locales)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
