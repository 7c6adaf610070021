#!/bin/sh
# Measures, in one run, against one loopback server (bench/loopback_server.py):
#  1. the processor time Lookfar.exe spends while it waits on a download that
#     the server stretches over 10 s, as a fraction of the wall time;
#  2. the throughput of DownloadToStream for a 64 MB body against curl
#     fetching the same URL, alternately, and the ratio of the medians.
# Needs the win64 build (Lookfar.exe, download_bench.exe). Uses a prefix and
# an Xvfb display of its own, so it can run beside ctest.
#   sh bench/download-measure.sh [build/win64]
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/win64}" && pwd)
state=$build/measure-state
prefix=$build/measure-prefix
runs=5

sh "$here/../tests/wine-fixture.sh" start "$state" "$prefix" >/dev/null
. "$state/env"
portfile=$(mktemp)
python3 "$here/loopback_server.py" 64 >"$portfile" &
server=$!
cleanup() {
    kill "$server" 2>/dev/null || true
    [ -n "$lookfar" ] && kill "$lookfar" 2>/dev/null || true
    rm -f "$portfile"
    sh "$here/../tests/wine-fixture.sh" stop "$state" "$prefix" >/dev/null
}
trap cleanup EXIT
while [ ! -s "$portfile" ]; do sleep 0.1; done
port=$(head -n1 "$portfile")
base="http://127.0.0.1:$port"

# --- 1. processor time while waiting -------------------------------------
ticks() {  # utime + stime of a process, in clock ticks
    awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}
hz=$(getconf CLK_TCK)
wine "$build/bin/Lookfar.exe" "xmlnewsfeeds:/$base/slow?seconds=10&blocks=100" >/dev/null 2>&1 &
lookfar=$!
sleep 2  # past the start-up, inside the download (the wine script has exec'd by now)
echo "measuring: $(tr '\0' ' ' <"/proc/$lookfar/cmdline")"
# The prefix's wineserver works for every message call of the program: count
# it too (it serves nothing else here, the prefix being this script's own).
ws=
for p in /proc/[0-9]*; do
    case $(tr '\0' ' ' <"$p/cmdline" 2>/dev/null) in
    *wineserver*) tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$prefix" && ws=${p#/proc/} ;;
    esac
done
c0=$(ticks "$lookfar"); s0=$(ticks "${ws:-self}"); t0=$(date +%s.%N)
sleep 7
c1=$(ticks "$lookfar"); s1=$(ticks "${ws:-self}"); t1=$(date +%s.%N)
[ -n "$ws" ] || { s0=0; s1=0; echo "(wineserver not found: not counted)"; }
kill "$lookfar" 2>/dev/null || true
wait "$lookfar" 2>/dev/null || true
lookfar=
echo "$c0 $c1 $s0 $s1 $t0 $t1 $hz" | awk '{
    cpu = ($2 - $1) / $7; srv = ($4 - $3) / $7; wall = $6 - $5;
    printf "waiting on a 10 s download: Lookfar.exe %.3f s processor in %.2f s wall = %.2f%%", cpu, wall, 100 * cpu / wall;
    printf " (with wineserver: %.2f%%)\n", 100 * (cpu + srv) / wall }'

# --- 2. throughput of a 64 MB body ----------------------------------------
url="$base/big?mb=64"
ours=""; theirs=""
i=0
while [ $i -lt $runs ]; do
    o=$(wine "$build/bin/download_bench.exe" "$url" 1 2>/dev/null | awk '/^median/ { print $2 }')
    t=$(curl -s -o /dev/null -w '%{speed_download}' "$url" | awk '{ printf "%.1f", $1 / 1048576 }')
    echo "run $i: DownloadToStream $o MB/s, curl $t MB/s"
    ours="$ours $o"; theirs="$theirs $t"
    i=$((i + 1))
done
median() { echo "$@" | tr ' ' '\n' | grep . | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
mo=$(median $ours); mt=$(median $theirs)
echo "64 MB over loopback, median of $runs: DownloadToStream $mo MB/s, curl $mt MB/s, ratio $(echo "$mo $mt" | awk '{ printf "%.2f", $1 / $2 }')"
