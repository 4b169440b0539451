#!/usr/bin/env bash
# Installs every Debian package the project needs. Cheap when nothing is
# missing, so the other scripts can call it unconditionally.
set -euo pipefail

packages=(
  cmake ninja-build ccache g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  qt6-httpserver-dev qt6-websockets-dev
  libsqlite3-dev sqlite3 libpq-dev postgresql
  libxlsxwriter-dev libkainjow-mustache-dev libsimpleini-dev
  libgtest-dev libgmock-dev
  poppler-utils python3-openpyxl xvfb xauth xdg-utils
  dpkg-dev file
)

# One dpkg-query for all of them: unknown packages make it exit non-zero,
# which only means they are missing.
declare -A installed=()
while read -r name status; do
  [[ $status == "install ok installed" ]] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)

missing=()
for p in "${packages[@]}"; do
  [[ -n ${installed[$p]:-} ]] || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0

echo "install-deps: installing ${missing[*]}" >&2
sudo=()
if [[ $(id -u) != 0 ]]; then
  command -v sudo >/dev/null || { echo "install-deps: not root and no sudo" >&2; exit 1; }
  sudo=(sudo)
fi
# sudo drops the environment, so the frontend is passed through env.
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q)
"${apt[@]}" update >&2
"${apt[@]}" install -y --no-install-recommends "${missing[@]}" >&2
