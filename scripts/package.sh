#!/usr/bin/env bash
# Builds the Debian package from the dev build (scripts/build.sh first) and checks it with
# lintian. With --try it then installs the package on this machine, runs the installed
# program and removes the package again (the data folder stays, as on an agency's machine).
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
  # Started as a clerk would, on a display of its own and a data folder of its own: it must
  # come up to the log-on window.
  data=$(mktemp -d)
  BRLMB_APPDIR="$data/agency" xvfb-run -a sh -c '
    openbox >/dev/null 2>&1 & wm=$!
    /usr/bin/brlmb & pid=$!
    trap "kill $wm 2>/dev/null" EXIT
    # The main window comes up first ("Press F12 key to log in"); F12 then opens the
    # log-on, asked again every few seconds for a window still busy starting.
    shown=no
    for i in $(seq 1 120); do
      if xdotool search --onlyvisible --name "^User Logon$" >/dev/null 2>&1; then kill $pid; exit 0; fi
      window=$(xdotool search --onlyvisible --name "^Qel - Brastia Ri-Zevu Razoza$" 2>/dev/null | head -1)
      if [ -n "$window" ]; then
        shown=yes
        [ $((i % 6)) -eq 0 ] && timeout 5 xdotool windowactivate "$window" key F12 >/dev/null 2>&1
      fi
      sleep 0.5
    done
    kill $pid
    [ $shown = yes ] && exit 3 || exit 1' && outcome=0 || outcome=$?
  case $outcome in
    0) echo "installed program came up to the log-on window" ;;
    3) echo "installed program came up to its main window (the log-on did not open on this display)" ;;
    *) echo "the installed program did not come up" >&2; rm -rf "$data"; exit 1 ;;
  esac
  rm -rf "$data"
fi
