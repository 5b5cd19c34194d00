#!/usr/bin/env bash
# Runs every test: installs what is missing, builds, runs ctest headless.
# Set KORVO_SANITIZE=1 to run the suite under AddressSanitizer + UBSan (build-asan/).
# The plain run ends with a short run of the translator fuzz target (scripts/fuzz.sh,
# KORVO_FUZZ_SECONDS, default 60; 0 skips it).
# A throw-away PostgreSQL cluster runs for the duration of the suite (scripts/pg_cluster.sh);
# its connection string reaches the tests as KORVO_TEST_PG. When KORVO_TEST_PG is already
# set, that server is used instead and left alone. Likewise an X display (Xvfb when the
# session has none) for the few tests that open real windows.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
if [ "${KORVO_SANITIZE:-0}" = 1 ]; then
  export BUILD_DIR=build-asan
  bash scripts/build.sh -DKORVO_SANITIZE=ON -DKORVO_BUILD_BENCH=OFF
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
  export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp
else
  export BUILD_DIR=build
  bash scripts/build.sh
fi
pg_started=0
xvfb_pid=""
cleanup()
{
  if [ "$pg_started" = 1 ]; then korvo_pg_stop; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
if [ -z "${KORVO_TEST_PG:-}" ]; then
  source scripts/pg_cluster.sh
  pg_started=1
  korvo_pg_start
fi
# The tests that open real windows (a host written in C loading the module) get an X display
# as KORVO_TEST_DISPLAY: the session's own, or an Xvfb started here for the suite and stopped
# afterwards. Every other test stays offscreen.
if [ -z "${KORVO_TEST_DISPLAY:-}" ]; then
  if [ -n "${DISPLAY:-}" ]; then
    export KORVO_TEST_DISPLAY=$DISPLAY
  else
    # -displayfd: the server takes the first free number and writes it once it accepts
    # connections, so runs side by side never share a display. -noreset: by default the
    # server resets whenever its last client leaves and refuses whoever connects meanwhile;
    # the tests' own short-lived clients (xdotool) would make the next program fail to open it.
    displayfile=$(mktemp)
    Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" 2>/dev/null &
    xvfb_pid=$!
    # A busy machine may take a while to start it.
    for _ in $(seq 600); do
      [ -s "$displayfile" ] && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -s "$displayfile" ]; then
      export KORVO_TEST_DISPLAY=":$(tr -d '[:space:]' <"$displayfile")"
    else
      echo "Xvfb did not start: no display for the tests that open windows" >&2
      exit 1
    fi
    rm -f "$displayfile"
  fi
fi
cd "$BUILD_DIR"
log=$(mktemp)
set +e
ctest --output-on-failure --timeout 600 -j"$(nproc)" 2>&1 | tee "$log"
rc=${PIPESTATUS[0]}
set -e
if grep -q "No tests were found" "$log"; then
  echo "no tests ran: failing" >&2
  exit 1
fi
[ "$rc" = 0 ] || exit "$rc"
cd ..
if [ "${KORVO_SANITIZE:-0}" != 1 ] && [ "${KORVO_FUZZ_SECONDS:-60}" != 0 ]; then
  bash scripts/fuzz.sh "${KORVO_FUZZ_SECONDS:-60}"
fi
