#!/usr/bin/env bash
# Installs, builds and runs every test, against SQLite and a throwaway
# PostgreSQL cluster that is removed again however the run ends.
# Extra arguments go to ctest (e.g. `scripts/test.sh -R Partner`).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build_dir=${VENDROLIS_BUILD_DIR:-build}

scripts/install-deps.sh
scripts/build.sh

# Only stop the cluster this run started, not one the caller may have
# exported in its own shell.
pg_dir=
cleanup() {
  if [[ -n $pg_dir ]]; then
    scripts/pg-throwaway.sh stop "$pg_dir" || true
  fi
}
trap cleanup EXIT
# Turn signals into a normal exit so the EXIT trap runs.
trap 'exit 130' INT
trap 'exit 143' TERM

pg_env=$(scripts/pg-throwaway.sh start)
eval "$pg_env"
pg_dir=$VENDROLIS_PG_DIR
export VENDROLIS_PG_DIR VENDROLIS_PG_PORT VENDROLIS_PG_SOCKET VENDROLIS_PG_PID
export VENDROLIS_TEST_PG="Provider=QPSQL;User ID=postgres;Initial Catalog=postgres;Data Source=$VENDROLIS_PG_SOCKET:$VENDROLIS_PG_PORT"
export QT_QPA_PLATFORM=offscreen

# An empty test list is a broken build, not a pass.
status=0
ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j2 "$@" || status=$?
exit "$status"
