#!/bin/sh
# Runs one Windows program under wine64 in the test run's private prefix.
#   wine-run.sh STATE_DIR PROGRAM.exe [ARGS...]
# STATE_DIR is where wine-fixture.sh keeps the prefix path and the display.
state=$1; shift
. "$state/env"
exec wine "$@"
