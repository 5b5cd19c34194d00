#!/usr/bin/env bash
# Builds the Debian package from the install rules: scripts/package.sh [BUILD_DIR [OUT_DIR]]
# (defaults build and BUILD_DIR/package). Builds what is out of date first; prints the path.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
out=$(realpath -m "${2:-$build/package}")
[ -f "$build/CPackConfig.cmake" ] || BUILD_DIR=$build bash scripts/build.sh >/dev/null
cmake --build "$build" >/dev/null
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
ls "$out"/korvo-expedicao_*.deb
