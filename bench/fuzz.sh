#!/usr/bin/env bash
# Fuzzes the exchange-rate list and white-pages parsers with libFuzzer for a
# bounded time, starting from the seed pages in bench/fuzz/corpus (real shapes
# and broken ones). Not part of the test suite.
#
#   bench/fuzz.sh [SECONDS]     # default 60
#
# Builds with clang (address and undefined-behaviour sanitizers) in its own
# build folder, $VENDROLIS_FUZZ_BUILD_DIR or build-fuzz; the normal build stays
# on g++. New inputs go to a scratch corpus; a crash leaves its input in the
# scratch folder, which is then kept and named.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
seconds=${1:-60}
build_dir=${VENDROLIS_FUZZ_BUILD_DIR:-build-fuzz}
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

scripts/install-deps.sh
if ! command -v clang++ >/dev/null; then
  echo "fuzz: installing clang" >&2
  sudo=()
  [[ $(id -u) == 0 ]] || sudo=(sudo)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q install -y --no-install-recommends clang >&2
fi

if [[ ! -f $build_dir/build.ninja ]]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fsanitize=fuzzer-no-link -fno-sanitize-recover=undefined" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DVENDROLIS_WERROR=OFF -DVENDROLIS_TESTS=OFF -DVENDROLIS_FUZZ=ON
fi
cmake --build "$build_dir" --target fuzz_parsers

scratch=$(mktemp -d /tmp/vendrolis-fuzz.XXXXXXXX)
cp bench/fuzz/corpus/* "$scratch/"
status=0
# -timeout: one page taking seconds is a hang; the limits keep a run bounded.
"$build_dir/bin/fuzz_parsers" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
  -artifact_prefix="$scratch/" -print_final_stats=1 "$scratch" || status=$?
if ((status != 0)); then
  echo "fuzz: failed (status $status); inputs and artifacts kept in $scratch" >&2
  exit "$status"
fi
rm -rf "$scratch"
