#!/bin/sh
# Checks that each program is fit to ship as the 32-bit release: a PE image
# for i386, linked for the Windows GUI subsystem (no console window opens,
# also for the windowless Wirestep), without debug information, importing
# only from DLLs that come with Windows (and hhctrl.ocx, which comes with its
# HTML Help), so it runs copied alone beside the sidebar's DLL.
#   check-release.sh PROGRAM.exe...
# Prints one line per fault, naming the file and what is wrong, and exits 1
# when there was any; prints one line per good program otherwise.
OBJDUMP=${OBJDUMP:-objdump}

# Lower-case names of the DLLs a release program may import.
SYSTEM_DLLS="
kernel32.dll user32.dll gdi32.dll advapi32.dll comctl32.dll comdlg32.dll
shell32.dll shlwapi.dll ole32.dll oleaut32.dll wininet.dll ws2_32.dll
msvcrt.dll version.dll winmm.dll psapi.dll uxtheme.dll ntdll.dll
hhctrl.ocx
"

if [ $# -eq 0 ]; then
    echo "usage: check-release.sh PROGRAM.exe..." >&2
    exit 2
fi
command -v "$OBJDUMP" >/dev/null 2>&1 || {
    echo "check-release: $OBJDUMP not found (Debian package binutils)" >&2
    exit 2
}

faults=0
fault() {  # fault FILE TEXT
    echo "check-release: $1: $2" >&2
    faults=$((faults + 1))
    bad=1
}

for f in "$@"; do
    bad=
    if [ ! -f "$f" ]; then
        fault "$f" "missing"
        continue
    fi
    if ! head=$("$OBJDUMP" -f "$f" 2>&1); then
        fault "$f" "not a program objdump can read ($(echo "$head" | tail -n1))"
        continue
    fi
    format=$(echo "$head" | sed -n 's/.*file format //p')
    arch=$(echo "$head" | sed -n 's/^architecture: \([^,]*\),.*/\1/p')
    if [ "$format" != pei-i386 ] || [ "$arch" != i386 ]; then
        fault "$f" "not a 32-bit Windows program for i386 (file format $format, architecture $arch)"
        continue
    fi

    priv=$("$OBJDUMP" -p "$f")
    subsystem=$(echo "$priv" | sed -n 's/^Subsystem[[:space:]]*[0-9a-fA-F]*[[:space:]]*//p')
    [ "$subsystem" = "(Windows GUI)" ] ||
        fault "$f" "subsystem is $subsystem, not (Windows GUI)"

    # Debug information lives in .debug_* sections; the symbol table shows
    # as HAS_SYMS. A stripped program has neither.
    debug=$("$OBJDUMP" -h "$f" | awk '$2 ~ /^\.debug/ { printf "%s ", $2 }')
    [ -z "$debug" ] ||
        fault "$f" "carries debug information (sections ${debug% })"
    echo "$head" | grep -q HAS_SYMS &&
        fault "$f" "carries a symbol table (not stripped)"

    dlls=$(echo "$priv" | sed -n 's/^[[:space:]]*DLL Name: //p')
    [ -n "$dlls" ] || fault "$f" "imports no DLL at all (objdump -p shows no import table)"
    for dll in $dlls; do
        lower=$(echo "$dll" | tr 'A-Z' 'a-z')
        case " $(echo $SYSTEM_DLLS) " in
            *" $lower "*) ;;
            *) fault "$f" "imports $dll, which is not a system DLL (it would have to ship beside the program)" ;;
        esac
    done

    [ -n "$bad" ] || echo "check-release: $f: i386, Windows GUI, stripped, imports $(echo $dlls)"
done
[ $faults -eq 0 ] || exit 1
