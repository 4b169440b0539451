#!/usr/bin/env bash
# Installs, builds, creates the demo database on first run and starts the
# program. Extra arguments go to vendrolis.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build_dir=${VENDROLIS_BUILD_DIR:-build}
[[ $build_dir == /* ]] || build_dir=$root/$build_dir
bin=$build_dir/bin

scripts/install-deps.sh
scripts/build.sh

if [[ ! -f $bin/Baze/Demo.sqlite ]]; then
  echo "run: creating the demo database in $bin/Baze" >&2
  mkdir -p "$bin/Baze"
  "$bin/vendrolis-db" create --demo "Provider=QSQLITE;Initial Catalog=Demo;Data Source=$bin/Baze"
fi

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "run: no DISPLAY or WAYLAND_DISPLAY, starting under xvfb-run (the window will not be visible)" >&2
  exec xvfb-run -a "$bin/vendrolis" "$@"
fi
exec "$bin/vendrolis" "$@"
