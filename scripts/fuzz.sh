#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) in build-fuzz/ and runs the
# translator fuzz target for a fixed time over the corpus in fuzz/corpus/translator, then
# the contract reader's over fuzz/corpus/xml.
#   scripts/fuzz.sh [seconds] [more libFuzzer options...]
# Seconds default to KORVO_FUZZ_SECONDS or 60; the reader runs KORVO_FUZZ_XML_SECONDS
# (default: half of those; 0 skips it). The options go to the translator's run. New inputs go to a scratch folder, so the
# repository's corpus stays small; a crash is written to build-fuzz/findings/ and the
# script fails. See fuzz/README.md for longer runs.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${KORVO_FUZZ_SECONDS:-60}}
[ $# -gt 0 ] && shift
# Inputs up to 16 KB: the composed shipping statements (about 7 KB) fit whole, and long
# chains and nestings far past the translator's depth limit of 100 are reached (deeper
# ones are refused, so the stack stays bounded). Longer inputs run a few times slower.
max_len=${KORVO_FUZZ_MAX_LEN:-16384}
# A statement the translator accepts and SQLite cannot parse is a finding too.
export KORVO_FUZZ_STRICT=${KORVO_FUZZ_STRICT:-1}

if [ ! -f build-fuzz/build.ninja ]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVO_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi
cmake --build build-fuzz -j"$(nproc)" --target korvo_fuzz_translator korvo_fuzz_xml

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p build-fuzz/findings
if [ -x /usr/bin/llvm-symbolizer-14 ]; then
  export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14
fi
# The stack traces AddressSanitizer keeps of every allocation and release make the
# translator's resident size grow by about 8 MB a second while its live heap stays near
# 40 MB, so a run of more than a few minutes ends at the memory limit. Long runs keep no
# such traces; a finding's input replayed by hand (fuzz/README.md) shows them again.
if [ "$seconds" -gt 120 ]; then
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:malloc_context_size=0}
else
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
fi
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$PWD/fuzz/known_findings.supp}
build-fuzz/bin/korvo_fuzz_translator -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2560 \
  -max_len="$max_len" -dict=fuzz/oracle.dict -artifact_prefix=build-fuzz/findings/ -print_final_stats=1 \
  "$@" "$work" fuzz/corpus/translator

xml_seconds=${KORVO_FUZZ_XML_SECONDS:-$((seconds / 2))}
if [ "$xml_seconds" != 0 ]; then
  mkdir -p "$work/xml"
  # Messages of a whole cargo run to tens of kilobytes.
  build-fuzz/bin/korvo_fuzz_xml -max_total_time="$xml_seconds" -timeout=30 -rss_limit_mb=2560 \
    -max_len=65536 -artifact_prefix=build-fuzz/findings/ -print_final_stats=1 "$work/xml" fuzz/corpus/xml
fi
