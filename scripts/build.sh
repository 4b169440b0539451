#!/usr/bin/env bash
# Configures once, then builds. Extra arguments go to `cmake --build`
# (e.g. `scripts/build.sh --target vendrolis-db`).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build_dir=${VENDROLIS_BUILD_DIR:-build}
# A fresh clone elsewhere reuses what ccache compiled for another checkout.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

if [[ ! -f $build_dir/build.ninja ]]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build_dir" "$@"
