#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine for Plovera and builds it.
#   tools/setup.sh run    install what is missing, build, start the editor
#   tools/setup.sh test   install what is missing, build with AddressSanitizer and
#                         UndefinedBehaviorSanitizer, run every test (the format check too)
set -euo pipefail

mode=${1:-run}
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libqt6opengl6-dev libgl-dev qt6-translations-l10n qt6-svg-dev
  qt6-tools-dev qt6-l10n-tools
  libcoin-dev zlib1g-dev
  libassimp-dev libtinygltf-dev
  libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  fonts-ipafont-gothic fonts-dejavu-core
  libegl-dev libegl-mesa0 libgl1-mesa-dri
  xvfb xauth strace
  desktop-file-utils dpkg-dev
  libzip-dev
  chromium
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node.js and npm (three.js for the scene's web page, the glTF validator of the tests): Debian's,
# unless a Node.js with its own npm is there already.
command -v node >/dev/null && command -v npm >/dev/null || missing+=(nodejs npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

jobs=$(nproc)
case "$mode" in
  run)
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DPLOVERA_BENCH=OFF
    cmake --build build -j "$jobs"
    exec build/app/plovera
    ;;
  test)
    # The asan preset (CMakePresets.json): build-test, with the format test.
    cmake --preset asan
    cmake --build --preset asan -j "$jobs"
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset asan -j "$jobs"
    ;;
  *)
    echo "usage: tools/setup.sh run|test" >&2
    exit 2
    ;;
esac
