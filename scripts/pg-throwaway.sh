#!/usr/bin/env bash
# A disposable PostgreSQL 15 cluster for tests.
#
#   eval "$(scripts/pg-throwaway.sh start)"   # exports VENDROLIS_PG_*
#   scripts/pg-throwaway.sh env [DIR]         # exports again, plus VENDROLIS_TEST_PG
#   scripts/pg-throwaway.sh restart [DIR]     # restarts it on the same port and socket
#   scripts/pg-throwaway.sh stop [DIR]        # stops it and removes the folder
#
# The local socket trusts everyone, TCP on 127.0.0.1 wants a password, so a
# test can exercise real authentication failures over TCP. Only export lines
# go to stdout, everything else to stderr.
set -euo pipefail

pg_bin=/usr/lib/postgresql/15/bin
first_port=55432
last_port=55631

log() { echo "pg-throwaway: $*" >&2; }
die() { log "$*"; exit 1; }

# PostgreSQL refuses to run as root, so root hands the work to the postgres
# account. The cd keeps it from complaining about a cwd it cannot enter.
as_owner() {
  if [[ $(id -u) == 0 ]]; then
    (cd / && runuser -u postgres -- "$@")
  else
    "$@"
  fi
}

port_in_use() {
  [[ -n $(ss -Hltn "sport = :$1" 2>/dev/null) ]]
}

# A zombie counts as gone: some init processes reap late, and kill -0 would
# still succeed on it.
alive() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [[ $state != Z* ]]
}

# Only ever delete folders this script made.
is_ours() {
  [[ $1 == /tmp/vendrolis-pg.* && -f $1/.vendrolis-pg ]]
}

print_env() {
  local dir=$1 pidfile=$1/data/postmaster.pid
  [[ -f $pidfile ]] || die "no running cluster in $dir"
  local pid port socket
  { read -r pid; read -r _; read -r _; read -r port; read -r socket; } < "$pidfile"
  printf 'export VENDROLIS_PG_DIR=%q\n' "$dir"
  printf 'export VENDROLIS_PG_PORT=%q\n' "$port"
  printf 'export VENDROLIS_PG_SOCKET=%q\n' "$socket"
  printf 'export VENDROLIS_PG_PID=%q\n' "$pid"
}

cmd_start() {
  [[ -x $pg_bin/initdb ]] || die "$pg_bin/initdb not found (run scripts/install-deps.sh)"
  local dir
  dir=$(mktemp -d /tmp/vendrolis-pg.XXXXXXXX)
  touch "$dir/.vendrolis-pg"
  # Interrupted half way, leave nothing behind.
  trap 'cmd_stop "$dir" >/dev/null 2>&1; exit 130' INT TERM
  if [[ $(id -u) == 0 ]]; then
    chown -R postgres: "$dir"
  fi

  if ! as_owner "$pg_bin/initdb" -D "$dir/data" -U postgres \
      --auth-local=trust --auth-host=scram-sha-256 --no-sync \
      -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1; then
    cat "$dir/initdb.log" >&2
    rm -rf "$dir"
    die "initdb failed"
  fi

  # Another process may take a port between the check and the bind, so a
  # failed start moves on to the next port.
  local port started=
  for ((port = first_port; port <= last_port; port++)); do
    port_in_use "$port" && continue
    # Truncate rather than delete: the file must stay owned by postgres.
    if [[ -f $dir/postgres.log ]]; then : >"$dir/postgres.log"; fi
    if as_owner "$pg_bin/pg_ctl" -D "$dir/data" -w -l "$dir/postgres.log" \
        -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off -c synchronous_commit=off" \
        start >/dev/null 2>&1; then
      started=1
      break
    fi
    grep -q 'could not bind\|already in use' "$dir/postgres.log" 2>/dev/null || break
  done
  if [[ -z $started ]]; then
    tail -n 20 "$dir/postgres.log" >&2 2>/dev/null || true
    rm -rf "$dir"
    die "could not start PostgreSQL"
  fi
  log "started on port $port, socket in $dir"
  print_env "$dir"
}

cmd_env() {
  local dir=${1:-${VENDROLIS_PG_DIR:-}}
  [[ -n $dir ]] || die "VENDROLIS_PG_DIR is not set"
  print_env "$dir"
  local port socket
  port=$(sed -n 4p "$dir/data/postmaster.pid")
  socket=$(sed -n 5p "$dir/data/postmaster.pid")
  printf 'export VENDROLIS_TEST_PG=%q\n' \
    "Provider=QPSQL;User ID=postgres;Initial Catalog=postgres;Data Source=$socket:$port"
}

# Fast mode ends every session as a real restart does; the options of the
# first start (port, socket folder) are kept by pg_ctl.
cmd_restart() {
  local dir=${1:-${VENDROLIS_PG_DIR:-}}
  [[ -n $dir ]] || die "VENDROLIS_PG_DIR is not set"
  is_ours "$dir" || die "$dir is not a cluster made by this script"
  as_owner "$pg_bin/pg_ctl" -D "$dir/data" -m fast -w -l "$dir/postgres.log" restart >/dev/null 2>&1 \
    || { tail -n 20 "$dir/postgres.log" >&2 2>/dev/null || true; die "restart failed"; }
  log "restarted"
}

cmd_stop() {
  local dir=${1:-${VENDROLIS_PG_DIR:-}}
  [[ -n $dir ]] || die "VENDROLIS_PG_DIR is not set"
  # The exported PID is the fallback for when postmaster.pid is gone, but
  # only if it belongs to this folder's cluster.
  local pid=
  if [[ -f $dir/data/postmaster.pid ]]; then
    pid=$(head -n 1 "$dir/data/postmaster.pid")
  elif [[ $dir == "${VENDROLIS_PG_DIR:-}" ]]; then
    pid=${VENDROLIS_PG_PID:-}
  fi
  if [[ -n $pid ]] && ! tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "$dir/data"; then
    pid=
  fi

  if [[ -d $dir/data ]]; then
    as_owner "$pg_bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  if [[ -n $pid ]] && alive "$pid"; then
    log "pg_ctl stop did not finish, killing $pid"
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do alive "$pid" || break; sleep 0.1; done
    if alive "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
  fi

  if is_ours "$dir"; then
    rm -rf "$dir"
  elif [[ -e $dir ]]; then
    log "not removing $dir: not made by this script"
  fi
  log "stopped"
}

case ${1:-} in
  start) shift; cmd_start "$@" ;;
  env) shift; cmd_env "$@" ;;
  restart) shift; cmd_restart "$@" ;;
  stop) shift; cmd_stop "$@" ;;
  *) echo "usage: $0 start|env [DIR]|restart [DIR]|stop [DIR]" >&2; exit 2 ;;
esac
