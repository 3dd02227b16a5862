#!/usr/bin/env bash
# Builds the program and starts it. Its data live beside the program file (build/dev/bin/)
# unless BRLMB_APPDIR names another folder.
#   scripts/run.sh --sample   runs it on the sample agency in build/dev/sample-agency, built
#                             there first when the folder is not there yet (the trainer's clerk
#                             id and password are printed then, once: note them).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
if [ "${1:-}" = "--sample" ]; then
    shift
    sample="$PWD/build/dev/sample-agency"
    if [ ! -e "$sample" ]; then
        build/dev/bin/brlmb sample "$sample"
    fi
    export BRLMB_APPDIR="$sample"
fi
exec build/dev/bin/brlmb "$@"
