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
# manifest NAME LEVEL: an assembly manifest asking for LEVEL ("" for none).
manifest() {
    {
        echo '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        echo '<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">'
        echo '  <assemblyIdentity type="win32" name="Test.Program" version="1.0.0.0"/>'
        if [ -n "$2" ]; then
            echo '  <trustInfo xmlns="urn:schemas-microsoft-com:asm.v3"><security><requestedPrivileges>'
            echo "    <requestedExecutionLevel level=\"$2\" uiAccess=\"false\"/>"
            echo '  </requestedPrivileges></security></trustInfo>'
        fi
        echo '</assembly>'
    } >"$1"
}
# resources NAME ID FILE: a resource object holding FILE as resource ID of
# type 24 (a manifest).
resources() {
    printf '%s 24 "%s"\n' "$2" "$3" >"$1.rc"
    i686-w64-mingw32-windres "$1.rc" -O coff -o "$1"
}
manifest invoker.manifest asInvoker
manifest admin.manifest requireAdministrator
manifest bare.manifest ""
echo "not a manifest" >text.manifest

set -e
resources good.res 1 invoker.manifest
resources admin.res 1 admin.manifest
resources bare.res 1 bare.manifest
resources text.res 1 text.manifest
resources second.res 2 invoker.manifest
# What the release is linked with; each program below differs in one thing.
win7="-Wl,--major-subsystem-version,6,--minor-subsystem-version,1"
$cc32 -O2 -s -mwindows $win7 gui.c good.res -o good.exe
$cc32 -O2 -s $win7 gui.c good.res -o console.exe
$cc32 -O2 -g -mwindows $win7 gui.c good.res -o debug.exe
$cc32 -O2 -mwindows $win7 gui.c good.res -o symbols.exe
$cc64 -O2 -s -mwindows $win7 gui.c -o x64.exe
$cc32 -O2 -s -mwindows gui.c good.res -o old-subsystem.exe
$cc32 -O2 -s -mwindows $win7 -Wl,--large-address-aware gui.c good.res -o laa.exe
$cc32 -O2 -s -mwindows $win7 gui.c -o no-resources.exe
$cc32 -O2 -s -mwindows $win7 gui.c second.res -o manifest-2.exe
$cc32 -O2 -s -mwindows $win7 gui.c text.res -o not-assembly.exe
$cc32 -O2 -s -mwindows $win7 gui.c bare.res -o no-level.exe
$cc32 -O2 -s -mwindows $win7 gui.c admin.res -o admin.exe
$cc32 -O2 -s -shared helper.c -o helper.dll
$cc32 -O2 -s -mwindows $win7 uses-helper.c good.res helper.dll -o uses-helper.exe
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

expect "a stripped GUI program for Windows 7 with its manifest, importing system DLLs, passes" 0 \
    'good.exe: i386, Windows GUI 6.1, 2 GB, manifest asInvoker, stripped, imports .*KERNEL32.dll' good.exe
expect "a console program is refused" 1 \
    'console.exe: subsystem is \(Windows CUI\), not \(Windows GUI\)' console.exe
expect "debug information is refused" 1 \
    'debug.exe: carries debug information \(sections .*\.debug_info' debug.exe
expect "an unstripped symbol table is refused" 1 \
    'symbols.exe: carries a symbol table' symbols.exe
expect "an x86_64 program is refused" 1 \
    'x64.exe: not a 32-bit Windows program for i386 \(file format pei-x86-64' x64.exe
expect "the linker's default subsystem version is refused" 1 \
    'old-subsystem.exe: subsystem version is 4.0, not 6.1' old-subsystem.exe
expect "a large-address-aware program is refused" 1 \
    'laa.exe: is large-address-aware' laa.exe
expect "a program without resources has no manifest" 1 \
    'no-resources.exe: has no manifest \(no resources at all\)' no-resources.exe
expect "a manifest the loader does not read (resource 2) is none" 1 \
    'manifest-2.exe: has no manifest \(no resource 1 of type 24\)' manifest-2.exe
expect "a manifest resource that is no manifest is refused" 1 \
    'not-assembly.exe: has a manifest that is no assembly manifest' not-assembly.exe
expect "a manifest without an execution level is refused" 1 \
    'no-level.exe: has a manifest that does not ask for asInvoker' no-level.exe
expect "a manifest asking for administrator rights is refused" 1 \
    'admin.exe: has a manifest that does not ask for asInvoker' admin.exe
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
