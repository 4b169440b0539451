#!/usr/bin/env bash
# Tries the Debian package as an administrator would, on this machine: builds it,
# checks it with lintian, installs it with apt, and as an ordinary user makes the
# demo database, starts the program with the menu entry's command under Xvfb,
# signs in, opens the invoices and prints one to PDF by keyboard; then removes
# the package and shows the user's files are still there. Needs root (or sudo);
# bounded in time (VENDROLIS_TRY_TIMEOUT seconds, 600 by default).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

if [[ -z ${VENDROLIS_TRY_BOUNDED:-} ]]; then
  export VENDROLIS_TRY_BOUNDED=1
  exec timeout --kill-after=20 "${VENDROLIS_TRY_TIMEOUT:-600}" "$0" "$@"
fi

log() { echo "try-package: $*" >&2; }
die() { log "FAILED: $*"; exit 1; }

sudo=()
if [[ $(id -u) != 0 ]]; then
  command -v sudo >/dev/null || die "needs root or sudo"
  sudo=(sudo)
fi
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -y -o Dpkg::Use-Pty=0)

user=vendrolis-proba
home=/home/$user
cleanup() {
  set +e
  if dpkg-query -W -f='${Status}' vendrolis 2>/dev/null | grep -q 'install ok installed'; then
    "${apt[@]}" purge vendrolis >/dev/null 2>&1
  fi
  if id "$user" >/dev/null 2>&1; then
    "${sudo[@]}" userdel -r -f "$user" >/dev/null 2>&1
  fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The tools of this check only: the package checker, a keyboard for Xvfb, and
# systemd-analyze for the timer.
need=()
for p in lintian xdotool systemd; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if ((${#need[@]})); then
  log "installing ${need[*]}"
  "${apt[@]}" install --no-install-recommends "${need[@]}" >&2 \
    || { "${apt[@]}" update >&2 && "${apt[@]}" install --no-install-recommends "${need[@]}" >&2; }
fi

log "building the package"
deb=$(scripts/package.sh | tail -n 1)
[[ -f $deb ]] || die "no package built"
dpkg-deb --field "$deb" Package Version Depends >&2

log "lintian"
lintian --fail-on error "$deb" >&2 || die "lintian reports errors"

log "installing $deb with apt"
"${apt[@]}" install "$deb" >&2 || { "${apt[@]}" update >&2 && "${apt[@]}" install "$deb" >&2; } \
  || die "apt could not install the package"
for f in /usr/bin/vendrolis /usr/bin/vendrolis-db /usr/share/applications/vendrolis.desktop \
         /usr/share/vendrolis/Stampa/StampaFakt.html /usr/share/icons/hicolor/48x48/apps/vendrolis.png \
         /usr/share/man/man1/vendrolis.1.gz /usr/lib/systemd/user/vendrolis-kursna-lista.timer; do
  [[ -e $f ]] || die "$f is not installed"
done
# The timer's units as the user's systemd would read them (their command and
# manual page included); nothing enables them.
units=(/usr/lib/systemd/user/vendrolis-kursna-lista.timer /usr/lib/systemd/user/vendrolis-kursna-lista.service)
runtime=$(mktemp -d)
XDG_RUNTIME_DIR=$runtime systemd-analyze verify --user "${units[@]}" >&2 || die "systemd finds fault with the timer's units"
rm -rf "$runtime"

if id "$user" >/dev/null 2>&1; then
  "${sudo[@]}" userdel -r -f "$user" >/dev/null 2>&1 || true
fi
"${sudo[@]}" useradd -m -s /bin/bash "$user"
as_user() {
  "${sudo[@]}" runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" \
    PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 "$@"
}

log "as $user: vendrolis-db create --demo"
as_user vendrolis-db create --demo "Provider=QSQLITE;Initial Catalog=Demo;Data Source=(lokalni)" >&2
[[ -f $home/.local/share/vendrolis/Baze/Demo.sqlite ]] || die "the demo database is not in the user's data folder"

# Runs as the user inside xvfb-run: the program from the menu entry's command,
# driven by the keyboard as a person would.
drive() {
  set -euo pipefail
  say() { echo "try-package: $*" >&2; }
  # The newest visible window whose title matches, given the keyboard focus.
  # With no window manager a program's first window becomes active only when
  # clicked; `click` does that at its top left corner, where no control is.
  window() {
    local id= _
    for _ in $(seq 150); do
      id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n 1 || true)
      [[ -n $id ]] && break
      sleep 0.2
    done
    if [[ -z $id ]]; then
      say "no window \"$1\"; windows:"
      xdotool search --onlyvisible --name . getwindowname %@ >&2 || true
      return 1
    fi
    xdotool windowfocus --sync "$id"
    [[ ${2:-} == click ]] && xdotool mousemove --window "$id" 2 2 click 1
    sleep 0.5
  }
  keys() { xdotool key --delay 100 "$@"; sleep 0.5; }
  text() { xdotool type --delay 60 "$1"; sleep 0.3; }

  command=$(sed -n 's/^Exec=//p' /usr/share/applications/vendrolis.desktop)
  say "starting \"$command\" from the menu entry"
  $command >"$HOME/vendrolis.log" 2>&1 &
  app=$!
  trap 'kill $app 2>/dev/null || true' EXIT

  say "first start: the embedded server (lokalni), SQL sign-in, OK"
  window '^Inicijalizacija servera$' click
  keys Tab Tab Return
  say "login: user, business line, database, U redu"
  window '^Vendrolis - $'
  text proba
  keys Tab Tab Tab Tab Tab
  text Veleprodaja
  keys Tab
  text Demo
  keys alt+u
  say "main window: documents (F1), invoices (F2)"
  window '^Vendrolis - Veleprodaja$'
  keys F1
  window '^Unos dokumenata$'
  keys F2
  window '^Izlazni dokumenti$'
  say "print (Ctrl+P), export to PDF (Ctrl+E)"
  keys ctrl+p
  window '^Pregled štampe'
  keys ctrl+e
  window '^Izvoz u PDF$'
  keys ctrl+a
  text "$HOME/faktura.pdf"
  keys Return
  for _ in $(seq 150); do
    [[ -s $HOME/faktura.pdf ]] && break
    sleep 0.2
  done
  [[ -s $HOME/faktura.pdf ]] || { say "no PDF written"; cat "$HOME/vendrolis.log" >&2; return 1; }
  sleep 1
  kill $app
  wait $app 2>/dev/null || true
}

log "as $user: the program under Xvfb"
as_user xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "$(declare -f drive); drive" \
  || die "the program could not be driven to a printed invoice"
pdf=$home/faktura.pdf
text=$(pdftotext -layout "$pdf" - 2>/dev/null || true)
for want in 'Faktura br\. F-' 'Kupac:' 'Svega:'; do
  grep -q "$want" <<<"$text" || die "the PDF holds no invoice (no \"$want\"): $(head -c 400 <<<"$text")"
done
log "printed: $(grep -m1 -o 'Faktura br\. [^ ]*' <<<"$text"), $(grep -m1 -o 'Svega: *[0-9.,]*' <<<"$text" | tr -s ' ')"
[[ -f $home/.local/share/vendrolis/Stampa/StampaFakt.html ]] || die "the print template was not copied for the user"
grep -q 'BAZA=Demo' "$home/.config/vendrolis/Vendrolis.ini" || die "the login's choices are not in the user's settings"

log "removing the package"
"${apt[@]}" purge vendrolis >&2
[[ ! -e /usr/bin/vendrolis && ! -e /usr/share/vendrolis ]] || die "the package left its files"
for f in .config/vendrolis/Vendrolis.ini .local/share/vendrolis/Baze/Demo.sqlite \
         .local/share/vendrolis/Stampa/StampaFakt.html; do
  [[ -f $home/$f ]] || die "$f of the user is gone with the package"
done
log "the user's files after the package is gone:"
(cd "$home" && find .config/vendrolis .local/share/vendrolis -type f | sort | sed 's/^/  ~\//') >&2
log "passed"
