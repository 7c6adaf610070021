#!/bin/sh
# The XML benchmark on the four 1 MB directory shapes with instruction counts:
# warm and cold throughput and peak memory per contender (as xml_bench always
# prints them), plus the instructions per byte that valgrind's callgrind counts
# for parse, walk and teardown, in the same run. Instruction counts do not
# depend on what else the machine is doing; the times do.
#
#   sh bench/xml-measure.sh [xml_bench options]   (after `make native`)
#
# Extra options go to xml_bench, e.g. --size 8 or --reps 11.
set -e
here=$(cd "$(dirname "$0")/.." && pwd)
bench="$here/build/native/bin/xml_bench"
if [ ! -x "$bench" ]; then
    echo "xml-measure: $bench is missing; run 'make native' first" >&2
    exit 1
fi
if ! command -v valgrind >/dev/null 2>&1; then
    echo "xml-measure: valgrind is missing; run 'make setup' as root" >&2
    exit 1
fi
exec "$bench" --size 1 --callgrind "$@"
