#!/usr/bin/env bash
# Whether the whole plant's analytic statement on PostgreSQL got slower between two builds:
# each build makes its own plant (its own runtime and server objects) in one throw-away
# cluster, and the two builds' bench_shipping_scale --mode whole then run alternately,
# A, B, A, B, ..., so that the machine's load falls on both alike. Each round prints both
# runs with the load average; the end prints each side's median wall time and first-row time.
# The rounds run twice: with the server's JIT as configured, and with jit=off, which keeps
# the compile time of the statement's expressions out of the figure.
#
#   bench/plantdb/run_whole_ab.sh <bin dir A> <bin dir B>
#
#   KORVO_BENCH_SCALES  default "62 250" (about 250k and 1M shipped boxes)
#   KORVO_BENCH_RUNS    rounds per scale and JIT setting, default 5
#
# A build of an older state is made in a worktree of its own, e.g.
#   git worktree add ../base <commit> && (cd ../base && bash scripts/build.sh)
#   bench/plantdb/run_whole_ab.sh build/bin ../base/build/bin
set -euo pipefail
bin_a=$(cd "${1:?usage: run_whole_ab.sh <bin dir A> <bin dir B>}" && pwd)
bin_b=$(cd "${2:?usage: run_whole_ab.sh <bin dir A> <bin dir B>}" && pwd)
scales=${KORVO_BENCH_SCALES:-62 250}
runs=${KORVO_BENCH_RUNS:-5}
here=$(cd "$(dirname "$0")/../.." && pwd)
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"

# shellcheck source=../../scripts/pg_cluster.sh
source "$here/scripts/pg_cluster.sh"
korvo_pg_start
trap korvo_pg_stop EXIT
admin=$KORVO_TEST_PG
# The cluster of the tests keeps PostgreSQL's small default; the scale benchmark's server has more.
psql "$admin" -qc "ALTER SYSTEM SET shared_buffers = '256MB'"
korvo_pg_halt "$KORVO_PG_DIR"
korvo_pg_resume "$KORVO_PG_DIR"

password=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
database_uri() {  # the admin connection string on another database, as the given login
  local base=${admin%%\?*}
  local rest=${base#*@}
  echo "postgresql://$2@${rest%/*}/$1?${admin#*\?}"
}
admin_login=${admin#postgresql://}
admin_login=${admin_login%%@*}

for s in $scales; do
  for side in a b; do
    [ $side = a ] && bin=$bin_a || bin=$bin_b
    psql "$admin" -qc "CREATE DATABASE plant_${side}_$s"
    echo "== plant of scale $s for build ${side^^} ($bin)"
    if ! out=$(KORVO_PLANT_PASSWORD=$password "$bin/korvo-plant" create \
      --db "$(database_uri "plant_${side}_$s" "$admin_login")" --scale "$s" 2>&1); then
      echo "$out" >&2
      exit 1
    fi
    grep -m 1 -v '^NOTICE' <<<"$out"
    psql "$(database_uri "plant_${side}_$s" "$admin_login")" -qc "VACUUM ANALYZE"
  done
done

median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.0f\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for s in $scales; do
  for jit in server off; do
    echo "== whole plant, scale $s, JIT $jit, $runs rounds A/B"
    log=$(mktemp)
    for r in $(seq 1 "$runs"); do
      for side in a b; do
        [ $side = a ] && bin=$bin_a || bin=$bin_b
        opts=
        [ $jit = off ] && opts='-c jit=off'
        line=$(PGOPTIONS=$opts "$bin/bench_shipping_scale" --db "$(database_uri "plant_${side}_$s" "KORVO:$password")" --mode whole |
          tr '\n' ' ')
        echo "$r ${side^^} $line"
        echo "$side $line" >>"$log"
      done
    done
    for side in a b; do
      wall=$(grep "^$side " "$log" | sed -E 's/.* ([0-9]+) ms wall.*/\1/' | median)
      first=$(grep "^$side " "$log" | sed -E 's/.*first row ([0-9]+) ms.*/\1/' | median)
      echo "${side^^} median: $wall ms wall, first row $first ms"
    done
    rm -f "$log"
  done
done
