#!/usr/bin/env bash
# Formats the C and C++ sources with the committed .clang-format.
#   scripts/format.sh           rewrites the files in place
#   scripts/format.sh --check   changes nothing; lists the files that differ and fails (CI)
# Always clang-format 14, the one Debian 12 installs (scripts/deps.sh): another version
# formats some constructs differently, and the check must give the same answer everywhere.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  "") mode=fix ;;
  --check) mode=check ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac
tool=${CLANG_FORMAT:-clang-format-14}
if ! version=$("$tool" --version 2>/dev/null); then
  echo "$tool not found: bash scripts/deps.sh installs it" >&2
  exit 1
fi
if [[ $version != *"version 14."* ]]; then
  echo "$tool is not clang-format 14 ($version)" >&2
  exit 1
fi
# Every tracked source; the build folders are not tracked.
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' '*.c')
if [ "$mode" = fix ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$(nproc)" "$tool" -i --style=file --fallback-style=none
  exit 0
fi
export tool
differ=$(printf '%s\0' "${files[@]}" | xargs -0 -n 1 -P "$(nproc)" sh -c \
  '"$tool" --style=file --fallback-style=none "$1" | cmp -s - "$1" || echo "$1"' sh | sort)
if [ -n "$differ" ]; then
  echo "Not formatted (bash scripts/format.sh rewrites them):" >&2
  echo "$differ" >&2
  exit 1
fi
echo "format: ${#files[@]} files checked"
