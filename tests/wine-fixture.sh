#!/bin/sh
# Starts or stops what the Windows tests share: an Xvfb display, one wineserver
# kept alive for the whole run, and a booted private prefix.
#   wine-fixture.sh start|stop STATE_DIR PREFIX
set -e
cmd=$1 state=$2 prefix=$3
mkdir -p "$state" "$prefix"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

stop() {
    if [ -f "$state/env" ]; then
        . "$state/env"
        wineserver -k >/dev/null 2>&1 || true
    fi
    if [ -f "$state/xvfb.pid" ]; then
        kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
        rm -f "$state/xvfb.pid"
    fi
}

case $cmd in
start)
    stop
    # -displayfd lets Xvfb pick a free display, so parallel runs do not clash.
    rm -f "$state/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
        3>"$state/display" </dev/null >"$state/xvfb.log" 2>&1 &
    echo $! >"$state/xvfb.pid"
    i=0
    while [ ! -s "$state/display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done
    [ -s "$state/display" ] || { echo "Xvfb did not start" >&2; cat "$state/xvfb.log" >&2; exit 1; }
    display=":$(head -n1 "$state/display")"
    cat >"$state/env" <<EOT
export WINEPREFIX='$prefix' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' DISPLAY='$display'
EOT
    . "$state/env"
    wineserver -p </dev/null >/dev/null 2>&1
    # Boot the prefix with output to a file: Wine's helper processes inherit the
    # first program's standard output and would hold a test's pipe open.
    wine cmd /c echo booted </dev/null >"$state/boot.log" 2>&1
    # With no window manager, Wine waits 2 s for one at every hide of a
    # managed window; unmanaged windows skip that wait.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >>"$state/boot.log" 2>&1
    echo "wine prefix $prefix ready on display $display"
    ;;
stop)
    stop
    echo "wine stopped"
    ;;
esac
