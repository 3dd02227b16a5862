#!/usr/bin/env bash
# Builds the program and starts it. Its data live beside the program file (build/dev/bin/)
# unless BRLMB_APPDIR names another folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
exec build/dev/bin/brlmb "$@"
