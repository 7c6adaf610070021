#!/bin/sh
# Runs every input kept in a folder through one libFuzzer target, once each.
#   replay.sh FUZZER FOLDER
# The folder is listed at run time, so a file dropped into it is replayed
# without touching the build. Its README.md is the only file left out. Given
# file paths (not a folder) libFuzzer runs exactly those inputs and stops at
# the first failure, naming the file.
fuzzer=$1
folder=$2
if [ ! -x "$fuzzer" ] || [ ! -d "$folder" ]; then
    echo "usage: replay.sh FUZZER FOLDER" >&2
    exit 2
fi
set --
for f in "$folder"/*; do
    [ -f "$f" ] || continue
    [ "$(basename "$f")" = README.md ] && continue
    set -- "$@" "$f"
done
if [ $# -eq 0 ]; then
    echo "replay.sh: no inputs in $folder" >&2
    exit 1
fi
echo "replaying $# inputs of $folder through $(basename "$fuzzer")"
exec "$fuzzer" -timeout=60 "$@"
