#!/usr/bin/env bash
# Builds the Debian package: the two programs and what they ship, from the
# CMake install rules. Prints the package's path as the last line.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build_dir=${VENDROLIS_BUILD_DIR:-build}
[[ $build_dir == /* ]] || build_dir=$root/$build_dir

scripts/install-deps.sh
# Only what goes into the package; a build made for the tests is reused.
scripts/build.sh --target vendrolis vendrolis-db package-files templates

rm -f "$build_dir"/package/vendrolis_*.deb
(cd "$build_dir" && cpack -G DEB >&2)
deb=$(ls "$build_dir"/package/vendrolis_*.deb)
echo "package: $deb" >&2
echo "$deb"
