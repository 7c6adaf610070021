#!/bin/sh
# The demo: runs the suite under Wine in a private prefix inside the build tree
# and shows what it did.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/build/win64/bin"
export WINEPREFIX="$root/build/win64/demo-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineserver -p >/dev/null 2>&1
wine cmd /c echo >"$root/build/win64/demo-boot.log" 2>&1

echo "== Wirestep: registering the two context-menu entries"
wine "$bin/Wirestep.exe" </dev/null >/dev/null 2>&1
echo "exit code $?"
for text in "Add XML News to Tallyrail" "Browse XML News Feeds"; do
    wine reg query "HKCU\\Software\\Microsoft\\Internet Explorer\\MenuExt\\$text" </dev/null 2>/dev/null | tr -d '\r' > "$root/build/win64/demo-reg.txt"
    cat "$root/build/win64/demo-reg.txt"
done
