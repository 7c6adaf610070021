#!/bin/sh
# The release check against small programs built here with the mingw-w64
# compilers, one per fault it must catch and one it must pass.
#   release-check-test.sh CHECK-RELEASE.sh WORK_DIR
check=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
cc32=i686-w64-mingw32-gcc-posix
cc64=x86_64-w64-mingw32-gcc-posix
for c in $cc32 $cc64; do
    command -v $c >/dev/null || { echo "FAIL: $c not found (run make setup)"; exit 1; }
done

cat >gui.c <<'EOF'
#include <windows.h>
int WINAPI WinMain(HINSTANCE i, HINSTANCE p, LPSTR c, int s) {
    (void)i; (void)p; (void)c; (void)s;
    return MessageBeep(0) ? 0 : 1;
}
EOF
cat >helper.c <<'EOF'
__declspec(dllexport) int helper(void) { return 7; }
EOF
cat >uses-helper.c <<'EOF'
#include <windows.h>
__declspec(dllimport) int helper(void);
int WINAPI WinMain(HINSTANCE i, HINSTANCE p, LPSTR c, int s) {
    (void)i; (void)p; (void)c; (void)s;
    return helper();
}
EOF
set -e
$cc32 -O2 -s -mwindows gui.c -o good.exe
$cc32 -O2 -s gui.c -o console.exe
$cc32 -O2 -g -mwindows gui.c -o debug.exe
$cc32 -O2 -mwindows gui.c -o symbols.exe
$cc64 -O2 -s -mwindows gui.c -o x64.exe
$cc32 -O2 -s -shared helper.c -o helper.dll
$cc32 -O2 -s -mwindows uses-helper.c helper.dll -o uses-helper.exe
echo "not a program" >text.exe
set +e

failures=0
# expect NAME STATUS PATTERN FILE...: the check exits with STATUS and its
# output matches PATTERN (a grep -E expression).
expect() {
    name=$1 status=$2 pattern=$3
    shift 3
    out=$(sh "$check" "$@" 2>&1)
    rc=$?
    if [ $rc -ne "$status" ] || ! echo "$out" | grep -Eq "$pattern"; then
        echo "FAIL: $name: exit $rc (wanted $status), output:"
        echo "$out" | sed 's/^/    /'
        echo "    wanted a line matching: $pattern"
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

expect "a stripped GUI program importing system DLLs passes" 0 \
    'good.exe: i386, Windows GUI, stripped, imports .*KERNEL32.dll' good.exe
expect "a console program is refused" 1 \
    'console.exe: subsystem is \(Windows CUI\), not \(Windows GUI\)' console.exe
expect "debug information is refused" 1 \
    'debug.exe: carries debug information \(sections .*\.debug_info' debug.exe
expect "an unstripped symbol table is refused" 1 \
    'symbols.exe: carries a symbol table' symbols.exe
expect "an x86_64 program is refused" 1 \
    'x64.exe: not a 32-bit Windows program for i386 \(file format pei-x86-64' x64.exe
expect "an import from a non-system DLL is refused, naming the DLL" 1 \
    'uses-helper.exe: imports helper.dll, which is not a system DLL' uses-helper.exe
expect "a file that is no program is refused" 1 'text.exe: not a program objdump can read' text.exe
expect "a missing file is refused" 1 'absent.exe: missing' absent.exe
# One bad file among good ones fails the whole check, and the good one is
# still reported.
expect "one bad file fails the run" 1 'good.exe: i386' good.exe console.exe
expect "one bad file fails the run, named" 1 'console.exe: subsystem' good.exe console.exe
expect "no arguments is a usage error" 2 'usage' 

echo "$failures failed"
[ $failures -eq 0 ]
