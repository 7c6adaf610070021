#!/bin/sh
# Starts or stops what the Windows tests share: an Xvfb display, one wineserver
# kept alive for the whole run, and a booted private prefix.
#   wine-fixture.sh start|stop STATE_DIR PREFIX
set -e
cmd=$1 state=$2 prefix=$3
. "$(dirname "$0")/../scripts/wine-session.sh"
mkdir -p "$state"
wine_session_env "$prefix"

stop() {
    if [ -f "$state/env" ]; then
        . "$state/env"
        wine_stop
    fi
    xvfb_stop "$state"
}

case $cmd in
start)
    stop
    xvfb_start "$state"
    # What wine-run.sh needs to run a test program in this session.
    cat >"$state/env" <<EOT
export WINEPREFIX='$WINEPREFIX' WINEDEBUG='$WINEDEBUG' WINEDLLOVERRIDES='$WINEDLLOVERRIDES' DISPLAY='$DISPLAY'
EOT
    wine_boot "$state/boot.log"
    # With no window manager, Wine waits 2 s for one at every hide of a
    # managed window; unmanaged windows skip that wait.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >>"$state/boot.log" 2>&1
    echo "wine prefix $prefix ready on display $DISPLAY"
    ;;
stop)
    stop
    echo "wine stopped"
    ;;
esac
