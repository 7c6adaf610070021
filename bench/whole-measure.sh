#!/bin/sh
# The whole program's run beside the bare download, in one interleaved run:
# generated channel directories (rssfeeds, or SHAPE) of a few channels, of
# 1 MB and of just under the 32 MiB body limit are served from a loopback
# server (bench/loopback_server.py); in each round, in turns that start with
# a different one each time, Lookfar.exe is started on each (launch to
# listed, timed by whole_run_bench.exe from outside), and the bare WinInet
# download (bare_download.exe: the same flags and 8 KB reads, nothing else)
# fetches the same document, once as it is and once with a look at an event
# after every block. Prints per size the medians and ranges of:
#   progress   launch to the progress window shown
#   request    launch to the request at the server
#   body       the request to the client having read the last byte (the
#              server watches the sockets' queues)
#   build      the last byte read to the browser window shown: the document
#              built and parsed, the tree freed, the channels handed over
#   list       the browser shown to its list holding every row
#   listed     launch to listed; beside it the bare download, launch to
#              done, and their ratio (the median of the rounds' ratios)
#   peak       Lookfar's peak working set (MiB, over the document, and
#              over the document above the run on a few channels)
# Figures only: nothing passes or fails.
#   sh bench/whole-measure.sh [--rounds N] [--shape 0-3] [--before DIR] [build/win64]
# --before DIR: a win64 bin directory of an earlier build; its Lookfar.exe
# takes its turn in each round too ("before").
# Needs the win64 build and the native one (xml_bench --write, lookfar-xml).
# Uses a prefix and an Xvfb display of its own, so it can run beside ctest.
set -e
here=$(cd "$(dirname "$0")" && pwd)
rounds=9 shape=2 before=
while [ $# -gt 0 ]; do
    case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --shape) shape=$2; shift 2 ;;
    --before) before=$(cd "$2" && pwd); shift 2 ;;
    *) break ;;
    esac
done
build=$(cd "${1:-$here/../build/win64}" && pwd)
native=$here/../build/native/bin
state=$build/whole-state
prefix=$build/whole-prefix
work=$(mktemp -d)

# The documents, and the rows each gives (the directory parser's channels).
limit=$((32 * 1024 * 1024))
"$native/xml_bench" --write "$shape" 0.0018 "$work/few.xml"
"$native/xml_bench" --write "$shape" 1 "$work/1mb.xml"
"$native/xml_bench" --write "$shape" 32 "$work/32mb.xml"
for f in few 1mb 32mb; do
    size=$(wc -c <"$work/$f.xml")
    [ "$size" -le "$limit" ] || { echo "$f.xml: $size bytes, over the body limit" >&2; exit 1; }
    lines=$("$native/lookfar-xml" channels "$work/$f.xml" | wc -l)
    rows=$((lines - 1))  # the parser's name, then a channel a line
    echo "$f $size $rows" >>"$work/docs"
done
cp "$build/bin/Lookfar.exe" "$build/bin/whole-after.exe"
[ -n "$before" ] && cp "$before/Lookfar.exe" "$build/bin/whole-before.exe"
# The tested build carries its debug information inside the image, and Wine
# reads the sections that do not start on a page of the file into the
# process's memory: 3 to 14 MiB of the working set, by where the linker laid
# them. The release is stripped; so are the programs measured here.
strip=x86_64-w64-mingw32-strip
if command -v "$strip" >/dev/null 2>&1; then
    for f in "$build/bin/whole-after.exe" "$build/bin/whole-before.exe"; do
        [ -f "$f" ] && "$strip" "$f"
    done
else
    echo "no $strip: the peak working set includes Lookfar's debug information" >&2
fi

sh "$here/../tests/wine-fixture.sh" start "$state" "$prefix" >/dev/null
. "$state/env"
python3 "$here/loopback_server.py" 1 --files "$work" --log "$work/server.log" >"$work/port" &
server=$!
cleanup() {
    kill "$server" 2>/dev/null || true
    sh "$here/../tests/wine-fixture.sh" stop "$state" "$prefix" >/dev/null
    rm -f "$build/bin/whole-after.exe" "$build/bin/whole-before.exe"
    rm -rf "$work"
}
trap cleanup EXIT
while [ ! -s "$work/port" ]; do sleep 0.1; done
base="http://127.0.0.1:$(head -n1 "$work/port")/file"

kinds="after bare look"
[ -n "$before" ] && kinds="before after bare look"
# One run: its helper's line, then the server's line of its request.
run() {  # kind doc rows round
    lines=$(wc -l <"$work/server.log" 2>/dev/null || echo 0)
    case $1 in
    after|before) out=$(wine "$build/bin/whole_run_bench.exe" lookfar "$base/$2.xml" "$3" "whole-$1.exe" 2>/dev/null) || true ;;
    bare) out=$(wine "$build/bin/whole_run_bench.exe" bare "$base/$2.xml" 2>/dev/null) || true ;;
    look) out=$(wine "$build/bin/whole_run_bench.exe" bare "$base/$2.xml" --stop-look 2>/dev/null) || true ;;
    esac
    # The server notes a request once its client has read it all.
    i=0
    while [ "$(wc -l <"$work/server.log" 2>/dev/null || echo 0)" -le "$lines" ] && [ $i -lt 100 ]; do
        sleep 0.05; i=$((i + 1))
    done
    echo "$4 $1 $2 $(echo "$out" | tr -d '\r' | tail -n1) | $(tail -n1 "$work/server.log")" >>"$work/runs"
}
wine "$build/bin/whole_run_bench.exe" bare "$base/few.xml" >/dev/null 2>&1 || true  # Wine's first start
r=0
while [ $r -lt "$rounds" ]; do
    set -- $kinds
    n=$#
    k=0
    while [ $k -lt $((r % n)) ]; do  # a different one first in each round
        first=$1; shift; set -- "$@" "$first"; k=$((k + 1))
    done
    for kind in "$@"; do
        while read -r doc size rows; do run "$kind" "$doc" "$rows" "$r"; done <"$work/docs"
    done
    echo "round $((r + 1)) of $rounds done" >&2
    r=$((r + 1))
done

python3 - "$work/runs" "$work/docs" <<'PY'
import statistics, sys
docs = {}
for line in open(sys.argv[2]):
    name, size, rows = line.split()
    docs[name] = (int(size), int(rows))
runs = {}
for line in open(sys.argv[1]):
    head, _, srv = line.partition(" | ")
    f = head.split()
    rnd, kind, doc = int(f[0]), f[1], f[2]
    kv = dict(p.split("=", 1) for p in f[4:] if "=" in p)
    s = srv.split()
    if not kv or len(s) < 5:
        continue
    launch = float(kv["launch"])
    arrived, drained = float(s[1]), float(s[3])
    r = {"request": arrived - launch, "body": drained - arrived}
    if kind in ("after", "before"):
        if float(kv["listed"]) < 0:
            continue
        r.update(progress=float(kv["progress"]), build=float(kv["browser"]) - (drained - launch),
                 list=float(kv["listed"]) - float(kv["browser"]), listed=float(kv["listed"]),
                 peak=float(kv["peak_mib"]))
    else:
        r["done"] = float(kv["done"])
    runs.setdefault((doc, kind), {})[rnd] = r

def fig(vals, fmt="%.3f"):
    if not vals:
        return "-"
    return (fmt + " (" + fmt + "-" + fmt + ")") % (statistics.median(vals), min(vals), max(vals))

print("\n%d rounds; times in seconds from Lookfar's launch, median (range)" % max(
    len(v) for v in runs.values()))
for doc in ("few", "1mb", "32mb"):
    size, rows = docs[doc]
    print("\n== %s: %d bytes, %d channels" % (doc, size, rows))
    for kind in ("before", "after"):
        rs = runs.get((doc, kind))
        if not rs:
            continue
        col = lambda k: [r[k] for r in rs.values()]
        print("  Lookfar %-6s progress %s  request %s  body %s  build %s  list %s" % (
            kind, fig(col("progress")), fig(col("request")), fig(col("body")), fig(col("build")),
            fig(col("list"))))
        bare = runs.get((doc, "bare"), {})
        ratios = [rs[i]["listed"] / bare[i]["done"] for i in rs if i in bare]
        print("  Lookfar %-6s launch to listed %s; bare launch to done %s: %s x" % (
            kind, fig(col("listed")), fig([r["done"] for r in bare.values()]), fig(ratios, "%.2f")))
        few = runs.get(("few", kind), {})
        if doc == "few":
            print("  Lookfar %-6s peak working set %s MiB" % (kind, fig(col("peak"), "%.1f")))
        else:
            above = [(rs[i]["peak"] - few[i]["peak"]) * (1 << 20) / size for i in rs if i in few]
            print("  Lookfar %-6s peak working set %s MiB = %s x the document (%s x above the few channels')" % (
                kind, fig(col("peak"), "%.1f"), fig([p * (1 << 20) / size for p in col("peak")], "%.2f"),
                fig(above, "%.2f")))
    for kind, what in (("bare", "bare download"), ("look", "bare + a look at an event per block")):
        rs = runs.get((doc, kind))
        if rs:
            print("  %-38s launch to done %s, request %s, body %s" % (
                what, fig([r["done"] for r in rs.values()]), fig([r["request"] for r in rs.values()]),
                fig([r["body"] for r in rs.values()])))
PY
