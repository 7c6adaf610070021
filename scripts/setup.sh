#!/bin/sh
# Installs every Debian package the project builds, tests or demos with.
# Idempotent: asks apt only for what is missing, and updates the package
# lists once, only when something has to be installed. Run as root.
# Recommended packages are skipped, so what Wine would bring that way is named
# here: fonts-wine holds Wine's own fonts (Tahoma for the dialogs, Marlett for
# the caption buttons, which without it show as the letters "0 1 r").
# Tahoma holds Latin, Greek and Cyrillic only; the windows show titles in any
# script, so two small packages cover the rest, for Wine to fall back on
# (scripts/wine-session.sh): fonts-wqy-microhei (Chinese, Japanese, Korean)
# and fonts-dejavu-core (Arabic and Persian, Hebrew, and more).
set -e
PACKAGES="
make cmake g++ clang libclang-rt-14-dev python3 curl valgrind
googletest libgtest-dev libgmock-dev libbenchmark-dev
g++-mingw-w64-x86-64 g++-mingw-w64-i686 mingw-w64-tools binutils-mingw-w64-x86-64 binutils-mingw-w64-i686
wine wine64 xvfb xauth imagemagick xdotool x11-apps fp-utils
fonts-wine fonts-wqy-microhei fonts-dejavu-core
libpugixml-dev libtinyxml2-dev libxml2-dev libexpat1-dev
"
# One query for the whole list: every make target runs this check first.
installed=" $(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' $PACKAGES 2>/dev/null |
              awk '$2 == "ii" { printf "%s ", $1 }')"
missing=""
for p in $PACKAGES; do
    case $installed in
        *" $p "*) ;;
        *) missing="$missing $p" ;;
    esac
done
if [ -z "$missing" ]; then
    exit 0
fi
if [ "$(id -u)" != 0 ]; then
    echo "setup: missing packages:$missing; run 'make setup' as root" >&2
    exit 1
fi
echo "setup: installing$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends $missing
