#!/bin/sh
# The XML benchmark with every figure in one run: warm and cold throughput
# and speed ratios per round, peak memory, the loaded tree's heap and
# resident memory, repeated loads, at 1 MB and 32 MB; plus the instructions
# per byte that valgrind's callgrind counts for parse, walk and teardown at
# 1 MB, for every contender and for our scanner's byte loops (what the i686
# release runs). Instruction counts do not depend on what else the machine is
# doing; the times do.
#
#   sh bench/xml-measure.sh [xml_bench options]   (after `make native`)
#
# Extra options go to xml_bench, e.g. --quick (8 MB instead of 32 MB),
# --rounds 5, or --size 1 for the 1 MB documents only.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
bench="$here/build/native/bin/xml_bench"
for program in "$bench" "${bench}_scalar"; do
    if [ ! -x "$program" ]; then
        echo "xml-measure: $program is missing; run 'make native' first" >&2
        exit 1
    fi
done
if ! command -v valgrind >/dev/null 2>&1; then
    echo "xml-measure: valgrind is missing; run 'make setup' as root" >&2
    exit 1
fi
exec "$bench" --callgrind "$@"
