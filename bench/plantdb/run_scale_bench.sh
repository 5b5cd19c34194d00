#!/usr/bin/env bash
# Whether one load list's report costs the same on a small and on a large plant, on SQLite
# and on PostgreSQL:
#   - each shipping template (and the slaughter-lot summary) for one load list, on plants of
#     about 250k, 1M and 4M shipped boxes (scales 62, 250 and 1000), both engines;
#   - the whole plant's analytic statement on the 1M plant, both engines, and the whole plant's
#     report to PDF beside its own two statements read whole (CPU, wall, peak memory), and
#     its first page;
#   - 8 and 32 report sessions at once on the PostgreSQL 1M plant, each printing one load
#     list's analytic report in a loop for 60 s (reports per second, latency percentiles),
#     each followed by pgbench with as many clients on the report's own two statements as
#     the server receives them (transactions per second, the same percentiles): the
#     server's own throughput, which the sessions are measured against.
# The machine's load average is printed beside every group of figures.
#
#   bench/plantdb/run_scale_bench.sh <bin dir>
#
# Plants are generated once and kept (generation times are printed when they are made):
#   KORVO_BENCH_CACHE    folder of the SQLite plants plant-<scale>.db (default ~/.cache/korvo-bench)
#   KORVO_BENCH_PG       superuser connection string of a PostgreSQL server that holds the
#                        plants (databases plant_<scale>); without it a cluster of our own is
#                        kept in $KORVO_BENCH_CACHE/pg (as root in /var/tmp/korvo-bench-pg: the
#                        server then runs as "nobody", which must reach its folder), started for
#                        the run and stopped after it, reachable only through its Unix socket
#   KORVO_BENCH_SCALES   default "62 250 1000"
#   KORVO_BENCH_SESSIONS default "8 32"; KORVO_BENCH_SECONDS default 60; KORVO_BENCH_RUNS default 15
#   KORVO_BENCH_ONLY     "templates", "whole" or "sessions" to run one group only
set -euo pipefail
bin=$(cd "${1:?usage: run_scale_bench.sh <bin dir>}" && pwd)
cache=${KORVO_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvo-bench}
scales=${KORVO_BENCH_SCALES:-62 250 1000}
sessions=${KORVO_BENCH_SESSIONS:-8 32}
seconds=${KORVO_BENCH_SECONDS:-60}
runs=${KORVO_BENCH_RUNS:-15}
only=${KORVO_BENCH_ONLY:-}
mid=250  # the plant of the whole-plant statement and of the sessions
mkdir -p "$cache"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"

load() { echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"; }

# SQLite plants.
for s in $scales; do
  if [ ! -f "$cache/plant-$s.db" ]; then
    echo "== generating the SQLite plant of scale $s"
    load
    "$bin/korvo-plant" create --db "$cache/plant-$s.db" --scale "$s"
  fi
done

# The PostgreSQL server: given, or a cluster of our own.
admin=${KORVO_BENCH_PG:-}
state=$cache/pg-state
if [ -z "$admin" ]; then
  pgdir=$cache/pg
  [ "$(id -u)" -eq 0 ] && pgdir=/var/tmp/korvo-bench-pg
  state=$pgdir
  pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  [ -x "$pgbin/initdb" ] || { echo "PostgreSQL não está instalado (scripts/deps.sh)" >&2; exit 1; }
  as_owner() {
    if [ "$(id -u)" -eq 0 ]; then setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env -- "$@"; else "$@"; fi
  }
  if [ ! -f "$pgdir/data/PG_VERSION" ]; then
    mkdir -p "$pgdir/data" "$pgdir/socket"
    head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' >"$pgdir/pwfile"
    [ "$(id -u)" -eq 0 ] && chown -R nobody:nogroup "$pgdir"
    chmod 700 "$pgdir/data"
    chmod 600 "$pgdir/pwfile"
    as_owner "$pgbin/initdb" -D "$pgdir/data" -U korvo_admin --pwfile="$pgdir/pwfile" --auth-local=scram-sha-256 \
      --auth-host=reject -E UTF8 --locale=C.UTF-8 >"$pgdir/initdb.log"
  fi
  if ! as_owner "$pgbin/pg_ctl" -D "$pgdir/data" status >/dev/null 2>&1; then  # one already running is left alone
    as_owner "$pgbin/pg_ctl" -D "$pgdir/data" -l "$pgdir/server.log" -w -t 60 \
      -o "-c listen_addresses='' -c unix_socket_directories='$pgdir/socket' -c max_connections=50 -c shared_buffers=256MB -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
      start >/dev/null
    trap 'as_owner "$pgbin/pg_ctl" -D "$pgdir/data" -m fast -w stop >/dev/null 2>&1 || true' EXIT
  fi
  admin="postgresql://korvo_admin:$(cat "$pgdir/pwfile")@/postgres?host=$pgdir/socket"
fi
mkdir -p "$state"
# The sessions log in as the plant's user KORVO (USER decides the permissions): a password
# of our own for the plant's logins, kept beside the plants' state.
[ -f "$state/korvo_pw" ] || { head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' >"$state/korvo_pw"; chmod 600 "$state/korvo_pw"; }
database_uri() {  # the admin connection string on another database
  local base=${admin%%\?*} query=
  [ "$base" != "$admin" ] && query="?${admin#*\?}"
  echo "${base%/*}/$1$query"
}
for s in $scales; do
  if [ ! -f "$state/plant_$s.done" ]; then
    echo "== generating the PostgreSQL plant of scale $s"
    load
    psql "$admin" -qAtc "SELECT 1 FROM pg_database WHERE datname = 'plant_$s'" | grep -q 1 ||
      psql "$admin" -qc "CREATE DATABASE plant_$s"
    KORVO_PLANT_PASSWORD=$(cat "$state/korvo_pw") "$bin/korvo-plant" create --db "$(database_uri "plant_$s")" --scale "$s"
    touch "$state/plant_$s.done"
  fi
done
# A server whose KORVO login was made before (by another plant) gets our password for it.
psql "$admin" -qc "ALTER ROLE \"KORVO\" PASSWORD '$(cat "$state/korvo_pw")'"
korvo_uri() {
  local uri
  uri=$(database_uri "plant_$1")
  echo "postgresql://KORVO:$(cat "$state/korvo_pw")@${uri#*@}"
}

if [ -z "$only" ] || [ "$only" = templates ]; then
  for s in $scales; do
    echo "== templates, SQLite, scale $s"
    "$bin/bench_shipping_scale" --db "$cache/plant-$s.db" --mode templates --runs "$runs"
  done
  for s in $scales; do
    echo "== templates, PostgreSQL, scale $s"
    "$bin/bench_shipping_scale" --db "$(korvo_uri "$s")" --mode templates --runs "$runs"
  done
fi
if [ -z "$only" ] || [ "$only" = whole ]; then
  echo "== whole plant, scale $mid"
  "$bin/bench_shipping_scale" --db "$cache/plant-$mid.db" --mode whole
  "$bin/bench_shipping_scale" --db "$(korvo_uri "$mid")" --mode whole
  for target in "$cache/plant-$mid.db" "$(korvo_uri "$mid")"; do
    for m in query whole-pdf whole-first-page; do "$bin/bench_shipping_report" --db "$target" --mode "$m"; done
  done
fi
if [ -z "$only" ] || [ "$only" = sessions ]; then
  pgbench_dir=$(mktemp -d)
  "$bin/bench_shipping_scale" --db "$(korvo_uri "$mid")" --mode pgbench --out "$pgbench_dir/report.sql"
  uri=$(korvo_uri "$mid")
  for n in $sessions; do
    echo "== $n report sessions, PostgreSQL, scale $mid, $seconds s"
    "$bin/bench_shipping_scale" --db "$uri" --mode sessions --sessions "$n" --seconds "$seconds"
    echo "== pgbench, $n clients, the report's two statements, $seconds s"
    load
    rm -f "$pgbench_dir"/log*
    # The session the report's connection prepares (national-language settings, company).
    PGOPTIONS='-c korvo.nls_date_format=DD/MM/YYYY -c korvo.nls_numeric_characters=,. -c korvo.nls_date_language=BRAZILIAN\ PORTUGUESE -c korvo.nls_currency=R$ -c korvo.empresa=1' \
      pgbench -n -M prepared -c "$n" -j "$n" -T "$seconds" -f "$pgbench_dir/report.sql" -l --log-prefix="$pgbench_dir/log" "$uri" |
      grep -E '^(number of transactions actually processed|tps)'
    cat "$pgbench_dir"/log* | awk '{ print $3 / 1000 }' | sort -n |
      awk '{ v[NR] = $1 } END { p = "p50 p90 p99"; split(p, n); split("0.5 0.9 0.99", q)
        for (i = 1; i <= 3; i++) printf "%s %.1f ms%s", n[i], v[int(NR * q[i]) + 1], i < 3 ? ", " : "\n" }' |
      sed 's/^/latency /'
    load
  done
  rm -rf "$pgbench_dir"
fi
