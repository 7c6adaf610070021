#!/bin/sh
# The demo: runs the suite under Wine in a private prefix inside the build tree
# and shows what it did.
#   run-demo.sh [FORMAT]     FORMAT: rssfeeds (default), rss, opml, ocs or
#                            folders (OPML in folders, titles in several scripts)
# With a display, Lookfar opens on it and the demo waits until you close the
# browser window. Without one, it runs on a private Xvfb display and drives one
# subscription by itself, saving screenshots.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/build/win64/bin"
out="$root/build/win64/demo-run"
format=${1:-rssfeeds}
case $format in
    rssfeeds) file=rssfeeds.xml ;;
    rss)      file=rss.xml ;;
    opml)     file=opml.xml ;;
    ocs)      file=ocs.rdf ;;
    folders)  file=folders.xml ;;
    *) echo "unknown format '$format': use rssfeeds, rss, opml, ocs or folders" >&2; exit 2 ;;
esac
mkdir -p "$out"
rm -f "$out"/*.png "$out/port" "$out/listener.txt"

. "$root/scripts/wine-session.sh"
wine_session_env "$root/build/win64/demo-prefix"

server_pid= lookfar_pid= listener_pid= headless=
cleanup() {
    for p in $lookfar_pid $listener_pid; do kill "$p" 2>/dev/null || true; done
    wine_stop
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
    [ -n "$headless" ] && xvfb_stop "$out"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -z "$DISPLAY" ]; then
    headless=1
    xvfb_start "$out"
fi

wine_boot "$out/boot.log"

echo "== Wirestep: registering the two context-menu entries"
wine "$bin/Wirestep.exe" </dev/null >/dev/null 2>&1
echo "exit code $?"
for text in "Add XML News to Tallyrail" "Browse XML News Feeds"; do
    wine reg query "HKCU\\Software\\Microsoft\\Internet Explorer\\MenuExt\\$text" </dev/null 2>/dev/null | tr -d '\r' > "$out/reg.txt"
    cat "$out/reg.txt"
done

echo "== The stand-in sidebar: registering its band object, starting its listener"
wine "$bin/TallyRegister.exe" </dev/null >"$out/register.log" 2>&1
wine "$bin/TallyListener.exe" /out 'Z:'"$(echo "$out/listener.txt" | tr / '\\\\')" </dev/null >"$out/listener.log" 2>&1 &
listener_pid=$!

echo "== Serving demo/directories on 127.0.0.1"
python3 "$root/demo/serve.py" "$root/demo/directories" "$out/port" 2>"$out/http.log" &
server_pid=$!
i=0
while [ ! -s "$out/port" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done
[ -s "$out/port" ] || { echo "the HTTP server did not start" >&2; exit 1; }
url="http://127.0.0.1:$(cat "$out/port")/$file"
echo "$url ($format)"

shot() {  # shot NAME WINDOW-ID
    import -window "$2" "$out/$1.png" 2>/dev/null && echo "screenshot $out/$1.png"
}
wait_window() {  # wait_window CAPTION -> prints the X window id
    i=0
    while [ $i -lt 300 ]; do
        w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.1; i=$((i+1))
    done
    return 1
}

echo "== Lookfar"
if [ -z "$headless" ]; then
    echo "Browse, sort by clicking a header, select a channel and press Enter (or double-click)"
    echo "to subscribe; the stand-in sidebar's window shows the tab list. Close the browser window to end."
    wine "$bin/Lookfar.exe" "xmlnewsfeeds:/$url" </dev/null >"$out/lookfar.log" 2>&1 || true
else
    wine "$bin/Lookfar.exe" "xmlnewsfeeds:/$url" </dev/null >"$out/lookfar.log" 2>&1 &
    lookfar_pid=$!
    browser=$(wait_window "Browse XML news channels") || { echo "no browser window" >&2; exit 1; }
    sleep 1
    shot browser "$browser"
    # Sort by Description: a click on its header (the X window is the client
    # area: Wine draws no frame without a window manager).
    xdotool mousemove --window "$browser" 300 10 click 1
    sleep 1
    shot browser-sorted-by-description "$browser"
    # Pick the third row with the keyboard and subscribe it.
    xdotool windowfocus --sync "$browser" 2>/dev/null || true
    xdotool key --window "$browser" Home Down Down Return
    dialog=$(wait_window "Add XML news channel to sidebar") || { echo "no subscribe dialog" >&2; exit 1; }
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    xdotool key --window "$dialog" End
    xdotool type --window "$dialog" " (demo)"
    sleep 0.5
    shot subscribe-dialog "$dialog"
    xdotool key --window "$dialog" Return
    i=0
    while ! grep -q '^notice 1$' "$out/listener.txt" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done
    sleep 0.5
    shot browser-after-subscribing "$browser"
    # The About box from the context menu (menu key, then its accelerator).
    xdotool windowfocus --sync "$browser" 2>/dev/null || true
    xdotool key --window "$browser" Menu
    sleep 0.5
    xdotool key a
    if about=$(wait_window "About"); then
        sleep 0.5
        shot about-box "$about"
        xdotool key --window "$about" Escape
    fi
    sleep 0.5
    # A preview of the channel the demo's server answers: typing its name
    # selects it, Ctrl+P opens the preview; Down selects the first item, whose
    # whole text the reading pane then shows.
    if [ "$format" = rssfeeds ]; then
        xdotool windowfocus --sync "$browser" 2>/dev/null || true
        xdotool type --window "$browser" "Harbour"
        sleep 0.5
        xdotool key --window "$browser" ctrl+p
        if preview=$(wait_window "Harbour Weather - Preview"); then
            i=0
            while ! grep -q 'channels/harbour-weather.rss' "$out/http.log" 2>/dev/null && [ $i -lt 100 ]; do
                sleep 0.1; i=$((i+1))
            done
            sleep 1.5
            xdotool windowfocus --sync "$preview" 2>/dev/null || true
            xdotool key --window "$preview" Down
            sleep 0.5
            shot preview "$preview"
            xdotool key --window "$preview" Escape
        else
            echo "no preview window" >&2
        fi
        sleep 0.5
    fi
    xdotool key --window "$browser" alt+F4
    i=0
    while kill -0 "$lookfar_pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done
fi

echo "== The sidebar's tab list, read back from the registry"
# Exported, not queried: reg query writes in the console's 8-bit code page,
# which has no letters for most scripts; the export is UTF-16, every character
# as stored, and is shown here in UTF-8.
rm -f "$out/tabs.reg"
wine reg export 'HKCU\Software\Vellomark\Tallyrail\Tabs' 'Z:'"$(echo "$out/tabs.reg" | tr / '\\')" /y </dev/null >/dev/null 2>&1 || true
if [ -s "$out/tabs.reg" ]; then
    iconv -f UTF-16 -t UTF-8 "$out/tabs.reg" | tr -d '\r' | sed '/^$/d; /^Windows Registry Editor/d' > "$out/tabs.txt"
else
    echo "(no tabs)" > "$out/tabs.txt"
fi
cat "$out/tabs.txt"
if [ -s "$out/listener.txt" ]; then
    echo "== What the stand-in sidebar heard (its last reading)"
    cat "$out/listener.txt"
fi
