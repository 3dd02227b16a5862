#!/usr/bin/env bash
# Builds the Debian package from the dev build (scripts/build.sh first) and checks it with
# lintian. With --try it then installs the package on this machine, runs the installed
# program (its version, two commands, then its window) and removes the package again (the data folder stays, as on an agency's machine).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

cmake --build build/dev --target brlmb brl_package_files
rm -rf build/packages
(cd build/dev && cpack -G DEB -B ../packages >/dev/null)
deb=$(ls build/packages/brlmb_*_amd64.deb)
echo "package: $deb"
status=0
report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
printf '%s\n' "$report" | grep -v 'running with root privileges' || true
[ "$status" -eq 0 ] || { echo "lintian found errors" >&2; exit 1; }

if [ "${1:-}" = "--try" ]; then
  if dpkg-query -W -f='${Status}' brlmb 2>/dev/null | grep -q "install ok installed"; then
    echo "brlmb is installed on this machine already; not trying the package here" >&2
    exit 0
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "./$deb" >/dev/null
  trap '"${sudo[@]}" apt-get remove -y -q brlmb >/dev/null' EXIT
  version=$(/usr/bin/brlmb --version)
  echo "installed: $version"
  [ "$version" = "brlmb $(sed -n 's/^project(brlmb VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ]
  test -d /var/lib/brlmb && test "$(stat -c %G /var/lib/brlmb)" = brlmb
  test -f /usr/share/brlmb/help/index.html
  # The installed commands, without a display: a small sample agency built, then checked.
  data=$(mktemp -d)
  env -u DISPLAY /usr/bin/brlmb sample "$data/sample" --seed 7 --scale 0.05 >"$data/sample.log" 2>&1 \
    || { echo "the installed brlmb sample failed:" >&2; cat "$data/sample.log" >&2; rm -rf "$data"; exit 1; }
  env -u DISPLAY /usr/bin/brlmb verify --data "$data/sample" >"$data/verify.log" 2>&1 \
    || { echo "the installed brlmb verify failed:" >&2; cat "$data/verify.log" >&2; rm -rf "$data"; exit 1; }
  echo "installed commands: a sample agency built and its tables verified"
  rm -rf "$data"
  # Started as a clerk would, on a data folder of its own. First without a display: it must
  # make its data folder and keep running (a missing library or plugin ends it at once).
  data=$(mktemp -d)
  BRLMB_APPDIR="$data/agency" QT_QPA_PLATFORM=offscreen /usr/bin/brlmb >"$data/offscreen.log" 2>&1 &
  pid=$!
  sleep 10
  if ! kill -0 $pid 2>/dev/null; then
    echo "the installed program ended at start:" >&2; cat "$data/offscreen.log" >&2
    rm -rf "$data"; exit 1
  fi
  kill $pid; wait $pid 2>/dev/null || true
  [ -d "$data/agency" ] || { echo "the installed program made no data folder" >&2; rm -rf "$data"; exit 1; }
  echo "installed program came up and made its data folder"
  # Then on a virtual display, up to the log-on window. Window managers and virtual displays
  # differ between machines, so what it reached is reported, not required.
  BRLMB_APPDIR="$data/shown" xvfb-run -a sh -c '
    openbox >/dev/null 2>&1 & wm=$!
    # A window asked to show while the window manager is still taking over the display can
    # stay unmapped: start only once it has announced itself, and give it a moment more.
    for i in $(seq 1 40); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
      sleep 0.25
    done
    sleep 1
    /usr/bin/brlmb & pid=$!
    trap "kill $wm 2>/dev/null" EXIT
    # The main window comes up first and opens the log-on by itself. No key is pressed: a key
    # sent while the log-on is still opening would land on it.
    shown=no
    for i in $(seq 1 120); do
      if xdotool search --onlyvisible --name "^User Logon$" >/dev/null 2>&1; then kill $pid; exit 0; fi
      xdotool search --onlyvisible --name "^Qel - Brastia Ri-Zevu Razoza$" >/dev/null 2>&1 && shown=yes
      sleep 0.5
    done
    echo "windows on the display:"; xdotool search --name . getwindowname %@ 2>/dev/null | sort -u | head -20
    kill $pid
    [ $shown = yes ] && exit 3 || exit 1' >"$data/shown.log" 2>&1 && outcome=0 || outcome=$?
  case $outcome in
    0) echo "on a virtual display it came up to the log-on window" ;;
    3) echo "on a virtual display it came up to its main window (the log-on did not open there)" ;;
    *) echo "on a virtual display no window of it was found; what it printed:"; cat "$data/shown.log" ;;
  esac
  rm -rf "$data"
fi
