#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests: created in a temporary folder, reachable
# only through a Unix socket in that folder (no TCP port), removed afterwards. Nothing else
# on the machine is touched: no system service, no configuration outside the folder.
#
# Sourced by scripts/test.sh:
#   source scripts/pg_cluster.sh
#   korvo_pg_start        # exports KORVO_TEST_PG (connection string of the superuser)
#   korvo_pg_stop         # stops the server and removes the folder (also on EXIT via trap)
#   korvo_pg_halt DIR     # stops the server, keeping the cluster (a test of a server gone)
#   korvo_pg_resume DIR   # starts a halted cluster again, on the same socket
# Or by hand: `bash scripts/pg_cluster.sh start` prints the export line; `... stop DIR`,
# `... halt DIR`, `... resume DIR`.
#
# The server refuses to run as root: when the caller is root, the cluster belongs to the
# unprivileged account "nobody" and its programs run through setpriv.

korvo_pg_bindir()
{
  local d
  d=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  [ -n "$d" ] && [ -x "$d/initdb" ] && echo "$d"
}

# Runs a server program as the cluster's owner.
korvo_pg_as_owner()
{
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups --reset-env -- "$@"
  else
    "$@"
  fi
}

korvo_pg_start()
{
  local bindir
  bindir=$(korvo_pg_bindir) || { echo "PostgreSQL não está instalado: testes de servidor serão pulados" >&2; return 1; }
  KORVO_PG_DIR=$(mktemp -d /tmp/korvo-pg.XXXXXX)
  chmod 755 "$KORVO_PG_DIR"
  local pw
  pw=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
  printf '%s\n' "$pw" >"$KORVO_PG_DIR/pwfile"
  mkdir "$KORVO_PG_DIR/data" "$KORVO_PG_DIR/socket"
  if [ "$(id -u)" -eq 0 ]; then
    chown -R nobody:nogroup "$KORVO_PG_DIR"
  fi
  chmod 600 "$KORVO_PG_DIR/pwfile"
  if ! korvo_pg_as_owner "$bindir/initdb" -D "$KORVO_PG_DIR/data" -U korvo_admin --pwfile="$KORVO_PG_DIR/pwfile" \
      --auth-local=scram-sha-256 --auth-host=reject -E UTF8 --locale=C.UTF-8 >"$KORVO_PG_DIR/initdb.log" 2>&1; then
    cat "$KORVO_PG_DIR/initdb.log" >&2
    return 1
  fi
  rm -f "$KORVO_PG_DIR/pwfile"
  korvo_pg_resume "$KORVO_PG_DIR" || return 1
  export KORVO_PG_DIR
  export KORVO_TEST_PG="postgresql://korvo_admin:${pw}@/postgres?host=${KORVO_PG_DIR}/socket"
}

korvo_pg_resume()
{
  local dir=$1 bindir
  bindir=$(korvo_pg_bindir) || return 1
  if ! korvo_pg_as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses='' -c unix_socket_directories='$dir/socket' -c max_connections=200 -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
      start >/dev/null; then
    cat "$dir/server.log" >&2
    return 1
  fi
}

korvo_pg_halt()
{
  local dir=$1 bindir
  bindir=$(korvo_pg_bindir) || return 1
  korvo_pg_as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null
}

korvo_pg_stop()
{
  local dir=${1:-${KORVO_PG_DIR:-}}
  [ -n "$dir" ] && [ -d "$dir/data" ] || return 0
  local bindir
  bindir=$(korvo_pg_bindir) || return 0
  korvo_pg_as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  case "$dir" in /tmp/korvo-pg.*) rm -rf "$dir" ;; esac
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  case "${1:-}" in
    start) korvo_pg_start && echo "export KORVO_PG_DIR='$KORVO_PG_DIR' KORVO_TEST_PG='$KORVO_TEST_PG'" ;;
    stop) korvo_pg_stop "${2:-}" ;;
    halt) korvo_pg_halt "${2:?}" ;;
    resume) korvo_pg_resume "${2:?}" ;;
    *) echo "uso: $0 start | stop DIR | halt DIR | resume DIR" >&2; exit 2 ;;
  esac
fi
