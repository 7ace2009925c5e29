#!/usr/bin/env bash
# Installs, from Debian packages, whatever the build, the tests and the fuzzers need and this
# machine lacks. Quiet and quick when everything is already there.
set -euo pipefail

packages=(g++ clang cmake make rapidjson-dev libboost1.81-dev libboost-url1.81-dev googletest libgtest-dev
          libbenchmark-dev libclang-rt-14-dev llvm libcli11-dev
          # the Python package and its tests, with Debian's own python3
          python3 python3-pandas python3-dask python3-distributed python3-pytest python3-pip
          python3-setuptools python3-venv
          # the recorded answers the plug-in tests read, kept gzip-compressed
          zlib1g-dev
          # the install and package tests: dependencies from the binaries, pkg-config, man
          dpkg-dev file pkgconf groff-base
          # the workbench's browser test (headless Chromium driven through Selenium) and the
          # run report page's
          chromium chromium-driver python3-selenium)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run: sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
