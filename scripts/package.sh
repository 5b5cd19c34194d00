#!/usr/bin/env bash
# Builds the Debian package from the install rules: scripts/package.sh [BUILD_DIR [OUT_DIR]]
# (defaults: the project's build folder and BUILD_DIR/package; relative paths are taken from
# where the script is called). Builds what is out of date first (KORVO_PACKAGE_BUILD=0: packs
# the build as it is, as the test run does while other tests use it); prints the package's path.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
out=$(realpath -m "${2:-$build/package}")
cd "$root"
if [ "${KORVO_PACKAGE_BUILD:-1}" != 0 ]; then
  [ -f "$build/CPackConfig.cmake" ] || BUILD_DIR=$build bash scripts/build.sh >/dev/null
  cmake --build "$build" >/dev/null
fi
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
ls "$out"/korvo-expedicao_*.deb
