# Sourced, not run: how the test fixture and the demo start Wine headless.
# A private prefix with the quiet environment, an Xvfb display of its own on a
# free display number, and one wineserver kept alive with the prefix booted.

# wine_session_env PREFIX: exports the environment for quiet, unattended runs
# in PREFIX (no debug channels, no Mono/Gecko install prompts).
wine_session_env() {
    export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    mkdir -p "$1"
}

# xvfb_start DIR: starts Xvfb and exports DISPLAY. Keeps its pid, display
# number and log in DIR (xvfb.pid, display, xvfb.log). Fails with the log on
# standard error when no display came up.
xvfb_start() {
    _xs_dir=$1
    rm -f "$_xs_dir/display"
    # -displayfd lets Xvfb pick a free display, so parallel runs do not clash.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
        3>"$_xs_dir/display" </dev/null >"$_xs_dir/xvfb.log" 2>&1 &
    echo $! >"$_xs_dir/xvfb.pid"
    # Xvfb writes the number once it accepts connections; stop waiting early
    # if it died.
    _xs_i=0
    while [ ! -s "$_xs_dir/display" ] && [ $_xs_i -lt 100 ] &&
          kill -0 "$(cat "$_xs_dir/xvfb.pid")" 2>/dev/null; do
        sleep 0.1
        _xs_i=$((_xs_i + 1))
    done
    if [ ! -s "$_xs_dir/display" ]; then
        echo "Xvfb did not start:" >&2
        cat "$_xs_dir/xvfb.log" >&2
        xvfb_stop "$_xs_dir"
        return 1
    fi
    DISPLAY=":$(head -n1 "$_xs_dir/display")"
    export DISPLAY
}

# xvfb_stop DIR: stops the Xvfb that xvfb_start DIR started, if any.
xvfb_stop() {
    if [ -f "$1/xvfb.pid" ]; then
        kill "$(cat "$1/xvfb.pid")" 2>/dev/null || true
        rm -f "$1/xvfb.pid"
    fi
}

# wine_boot LOG: keeps one wineserver running for the prefix in WINEPREFIX and
# boots the prefix (created on first use, which takes a few seconds). The boot
# writes to LOG, not to our output: Wine's helper processes inherit the first
# program's standard output and would hold a reader's pipe open.
wine_boot() {
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c echo booted </dev/null >"$1" 2>&1
    wine_link_fonts
}

# wine_link_fonts: makes Wine's own fonts (package fonts-wine: Tahoma, the
# dialogs' face, and Marlett, whose letters "0 1 r" are the caption buttons)
# visible in WINEPREFIX. Debian's Wine 8 looks for them at
# WINEDATADIR\../fonts, a path its file lookup does not resolve, but it reads
# every font in the prefix's windows\Fonts folder, so they are linked there.
WINE_FONTS_DIR=${WINE_FONTS_DIR:-/usr/share/wine/fonts}
wine_link_fonts() {
    if [ ! -d "$WINE_FONTS_DIR" ]; then
        echo "note: $WINE_FONTS_DIR missing (package fonts-wine): caption buttons show as letters" >&2
        return 0
    fi
    for _wf_font in "$WINE_FONTS_DIR"/*; do
        ln -sf "$_wf_font" "$WINEPREFIX/drive_c/windows/Fonts/"
    done
    wine_font_fallback
}

# wine_font_fallback: Tahoma holds Latin, Greek, Cyrillic, Arabic and Hebrew,
# not Chinese, Japanese or Korean: without a font to fall back on, titles in
# those show as boxes. Links the fallback fonts (packages fonts-wqy-microhei
# and fonts-dejavu-core) into the prefix and tells Wine about them in one
# registry import: GDI's font linking (SystemLink), which static texts and
# list views draw through, and the Windows CJK fonts' names replaced by
# WenQuanYi Micro Hei, which is where the edit controls' script fallback looks.
WINE_CJK_FONT=${WINE_CJK_FONT:-/usr/share/fonts/truetype/wqy/wqy-microhei.ttc}
WINE_CJK_FACE="WenQuanYi Micro Hei"
WINE_EXTRA_FONT=${WINE_EXTRA_FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}
WINE_EXTRA_FACE="DejaVu Sans"
wine_font_fallback() {
    _ff_links=""
    for _ff_pair in "$WINE_CJK_FONT|$WINE_CJK_FACE" "$WINE_EXTRA_FONT|$WINE_EXTRA_FACE"; do
        _ff_file=${_ff_pair%%|*}
        if [ ! -f "$_ff_file" ]; then
            echo "note: $_ff_file missing (scripts/setup.sh installs it): some scripts show as boxes" >&2
            continue
        fi
        ln -sf "$_ff_file" "$WINEPREFIX/drive_c/windows/Fonts/"
        # SystemLink entries are "FILE,FACE", the file by its name alone.
        _ff_links="$_ff_links${_ff_file##*/},${_ff_pair#*|}|"
    done
    [ -n "$_ff_links" ] || return 0
    # REG_MULTI_SZ as REGEDIT4 writes it: each 8-bit string ended by a NUL,
    # and one more NUL at the end.
    _ff_hex=$( (printf '%s' "$_ff_links" | tr '|' '\000'; printf '\000') |
              od -An -tx1 -v | tr -s ' \n' ',' | sed 's/^,//; s/,$//')
    _ff_reg="$WINEPREFIX/font-fallback.reg"
    {
        printf 'REGEDIT4\r\n\r\n'
        printf '[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]\r\n'
        for _ff_base in Tahoma "Microsoft Sans Serif" "MS Shell Dlg" "MS Shell Dlg 2"; do
            printf '"%s"=hex(7):%s\r\n' "$_ff_base" "$_ff_hex"
        done
        if [ -f "$WINE_CJK_FONT" ]; then
            printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
            for _ff_name in SimSun NSimSun "MS Song" "Microsoft YaHei" "Microsoft JhengHei" PMingLiU MingLiU \
                "MS UI Gothic" "MS Gothic" "MS Mincho" Gulim Batang "Malgun Gothic" Meiryo; do
                printf '"%s"="%s"\r\n' "$_ff_name" "$WINE_CJK_FACE"
            done
        fi
    } >"$_ff_reg"
    wine reg import "$_ff_reg" </dev/null >/dev/null 2>&1 ||
        echo "note: the font fallback was not imported into $WINEPREFIX" >&2
}

# wine_stop: stops the wineserver of WINEPREFIX and every Wine process in it.
wine_stop() {
    wineserver -k </dev/null >/dev/null 2>&1 || true
}
