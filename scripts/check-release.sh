#!/bin/sh
# Checks that each program is fit to ship as the 32-bit release: a PE image
# for i386, linked for the Windows GUI subsystem (no console window opens,
# also for the windowless Wirestep) of the Windows version the sources are
# written for, not large-address-aware, without debug information, carrying
# a manifest that asks for the rights of whoever starts it, and importing
# only from DLLs that come with Windows (and hhctrl.ocx, which comes with its
# HTML Help), so it runs copied alone beside the sidebar's DLL.
#   check-release.sh PROGRAM.exe...
# Prints one line per fault, naming the file and what is wrong, and exits 1
# when there was any; prints one line per good program otherwise.
OBJDUMP=${OBJDUMP:-objdump}
WINDRES=${WINDRES:-i686-w64-mingw32-windres}

# The subsystem version: Windows 7, as _WIN32_WINNT in cmake/Project.cmake.
# An older one is loaded with legacy behaviour (4.0, the i686 linker's
# default, gets the old window-frame metrics); a newer one refuses Windows 7.
SUBSYSTEM_VERSION=6.1

# Lower-case names of the DLLs a release program may import.
SYSTEM_DLLS="
kernel32.dll user32.dll gdi32.dll advapi32.dll comctl32.dll comdlg32.dll
shell32.dll shlwapi.dll ole32.dll oleaut32.dll wininet.dll ws2_32.dll
msvcrt.dll version.dll winmm.dll psapi.dll uxtheme.dll ntdll.dll normaliz.dll
urlmon.dll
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
command -v "$WINDRES" >/dev/null 2>&1 || {
    echo "check-release: $WINDRES not found (Debian package binutils-mingw-w64-i686)" >&2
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

    major=$(echo "$priv" | sed -n 's/^MajorSubsystemVersion[[:space:]]*//p')
    minor=$(echo "$priv" | sed -n 's/^MinorSubsystemVersion[[:space:]]*//p')
    [ "$major.$minor" = "$SUBSYSTEM_VERSION" ] ||
        fault "$f" "subsystem version is $major.$minor, not $SUBSYSTEM_VERSION (Windows 7, the oldest system the sources are written for)"

    # Above 2 GB a 32-bit program meets addresses that no test here ever
    # gave it, and its memory budget is reckoned without them.
    echo "$priv" | grep -q '^[[:space:]]*large address aware' &&
        fault "$f" "is large-address-aware (the release keeps to the 2 GB its memory budget is reckoned in)"

    # The loader reads the manifest of a program from resource 1 of type 24.
    # Without one that asks for asInvoker, Windows treats a 32-bit program
    # as one written before user account control: it may redirect its writes
    # or, guessing from its name, ask for administrator rights.
    if ! resources=$("$WINDRES" -J coff -i "$f" -O rc 2>&1); then
        case $resources in
            *"no resource section"*) fault "$f" "has no manifest (no resources at all)" ;;
            *) fault "$f" "resources cannot be read ($(echo "$resources" | tail -n1))" ;;
        esac
    else
        # windres writes the resource as C strings, a line each, quotes doubled.
        manifest=$(echo "$resources" |
            awk '/^1 24 / { inside = 1; next } inside && /^END/ { exit } inside && !/^BEGIN/ { print }' |
            sed 's/^[[:space:]]*"//; s/"[[:space:]]*$//; s/""/"/g; s/\\n$//' | tr '\n' ' ')
        if [ -z "$manifest" ]; then
            fault "$f" "has no manifest (no resource 1 of type 24)"
        elif ! echo "$manifest" | grep -q '<assembly[[:space:]]'; then
            fault "$f" "has a manifest that is no assembly manifest"
        elif ! echo "$manifest" | grep -q 'requestedExecutionLevel[[:space:]][^>]*level="asInvoker"'; then
            fault "$f" "has a manifest that does not ask for asInvoker (requestedExecutionLevel)"
        fi
    fi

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

    [ -n "$bad" ] ||
        echo "check-release: $f: i386, Windows GUI $SUBSYSTEM_VERSION, 2 GB, manifest asInvoker, stripped, imports $(echo $dlls)"
done
[ $faults -eq 0 ] || exit 1
