#!/bin/sh
# Installs everything Zq needs to build and test on Debian 12:
# the Debian packages, and Tcl 9.0 built from Debian's own source package
# into a fixed prefix outside the clone (reused when already there).
#   scripts/install-deps.sh [--purify]
# With --purify it also builds the same Tcl a second time with -DPURIFY into
# its own prefix: every Tcl allocation then goes to the C library, so the
# sanitizer build sees use-after-free of records Tcl allocated.
set -eu

TCL_PREFIX=${ZQ_TCL_PREFIX:-/opt/zq-deps/tcl9.0}
TCL_PURIFY_PREFIX=${ZQ_TCL_PURIFY_PREFIX:-$TCL_PREFIX-purify}
SUDO=
[ "$(id -u)" -eq 0 ] || SUDO=sudo

BUILD_PKGS="g++ clang-14 clang-format-14 cmake ninja-build pkg-config ccache libx11-dev libxft-dev
  libfontconfig-dev libharfbuzz-dev libfribidi-dev libxss-dev libxrender-dev
  libxext-dev libxtst-dev libcups2-dev zlib1g-dev libgtest-dev"
TEST_PKGS="xvfb xauth x11-utils x11-xserver-utils x11-apps netpbm xdotool openbox fonts-dejavu-core
  fonts-dejavu-extra libicu72 tmux locales cups-daemon cups-client cups-ipp-utils libnotify4
  dbus-daemon python3-dbus python3-gi xclip xsel"

missing_pkgs() {
    for p in $BUILD_PKGS $TEST_PKGS; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || echo "$p"
    done
}

install_debian_packages() {
    pkgs=$(missing_pkgs)
    [ -z "$pkgs" ] && return 0
    echo "Installing Debian packages:" $pkgs
    $SUDO apt-get update -qq >/dev/null
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $pkgs >/dev/null
}

# The URI of the machine's own Debian archive, so no host name lives here.
debian_uri() {
    uri=""
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        uri=$(awk '/^URIs:/ {print $2; exit}' "$f")
        [ -n "$uri" ] && break
    done
    if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
        uri=$(awk '$1=="deb" {for(i=2;i<=NF;i++) if ($i ~ /^[a-z]+:\/\//) {print $i; exit}}' /etc/apt/sources.list)
    fi
    echo "$uri"
}

tcl_from_apt() {
    # Debian 13 and later package Tcl 9 directly.
    apt-cache show tcl9.0-dev >/dev/null 2>&1 || return 1
    $SUDO apt-get install -y -qq tcl9.0-dev tcl9.0 >/dev/null || return 1
    [ -x /usr/bin/tclsh9.0 ]
}

fetch_tcl_source() {
    work=$1
    uri=$(debian_uri)
    [ -n "$uri" ] || { echo "no Debian archive URI found" >&2; exit 1; }
    mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/etc"
    cat > "$work/apt/etc/sources.list" <<SRC
deb-src $uri sid main
deb-src $uri trixie main
SRC
    : > "$work/apt/etc/preferences"
    set -- -o Dir::Etc::SourceList="$work/apt/etc/sources.list" \
        -o Dir::Etc::SourceParts=/dev/null \
        -o Dir::Etc::Preferences="$work/apt/etc/preferences" \
        -o Dir::Etc::PreferencesParts=/dev/null \
        -o Dir::State::Lists="$work/apt/lists" \
        -o Dir::Cache="$work/apt/cache" \
        -o APT::Sandbox::User=root \
        -o Acquire::Check-Valid-Until=false \
        -o Acquire::AllowInsecureRepositories=true
    apt-get "$@" update -qq >/dev/null 2>&1 || apt-get "$@" update
    (cd "$work" && apt-get "$@" source --download-only tcl9.0 >/dev/null 2>&1) || true
    ls "$work"/tcl9.0_*.orig.tar.gz >/dev/null 2>&1 || {
        # The .dsc may be unavailable: fetch the upstream tarball alone.
        (cd "$work" && apt-get "$@" source --print-uris tcl9.0 2>/dev/null \
            | awk -F"'" '/orig\.tar/ {print $2}' | head -1 | xargs -r curl -fsSLO)
    }
    ls "$work"/tcl9.0_*.orig.tar.gz | head -1
}

# Configures, builds and installs the Tcl source in $1 into prefix $2 with
# extra compiler flags $3.
make_tcl() {
    (cd "$1/unix" && if [ -n "$3" ]; then export CFLAGS="$3"; fi \
        && ./configure --prefix="$2" >/dev/null && make -j"$(nproc)" >/dev/null && $SUDO make install >/dev/null)
}

# A pool-free Tcl finalizes fully at exit and frees the environment array
# and strings that `environ` still points at; libraries' own exit code
# (gnutls, through CUPS) then reads freed memory. Keep them.
keep_environment() {
    sed -i -e '/^TclFinalizeEnvironment(void)/,/^}/{
        s|^#ifdef PURIFY$|#if 0 /* environ still points at these strings */|
        s|Tcl_Free(env.ourEnviron);|/* kept: environ still points here */|
    }' "$1"
    grep -q "kept: environ still points here" "$1"
}

# Builds what is missing of the normal Tcl and, with $1 = purify, the
# pool-free one, from one download of the source.
build_tcl() {
    need_plain=1
    [ -x "$TCL_PREFIX/bin/tclsh9.0" ] && need_plain=0
    [ $need_plain = 1 ] && tcl_from_apt && need_plain=0
    need_purify=0
    [ "$1" = purify ] && [ ! -x "$TCL_PURIFY_PREFIX/bin/tclsh9.0" ] && need_purify=1
    [ $need_plain = 0 ] && [ $need_purify = 0 ] && return 0
    work=$(mktemp -d /tmp/zq-tcl.XXXXXX)
    tarball=$(fetch_tcl_source "$work")
    if [ $need_plain = 1 ]; then
        echo "Building Tcl 9.0 into $TCL_PREFIX"
        mkdir "$work/plain" && tar -C "$work/plain" -xzf "$tarball"
        make_tcl "$(find "$work/plain" -maxdepth 1 -type d -name 'tcl9*' | head -1)" "$TCL_PREFIX" ""
    fi
    if [ $need_purify = 1 ]; then
        echo "Building pool-free Tcl 9.0 into $TCL_PURIFY_PREFIX"
        mkdir "$work/purify" && tar -C "$work/purify" -xzf "$tarball"
        src=$(find "$work/purify" -maxdepth 1 -type d -name 'tcl9*' | head -1)
        keep_environment "$src/generic/tclEnv.c"
        make_tcl "$src" "$TCL_PURIFY_PREFIX" "-O2 -g -fno-omit-frame-pointer -DPURIFY"
    fi
    rm -rf "$work"
}

install_debian_packages
build_tcl "$( [ "${1:-}" = --purify ] && echo purify || echo plain)"
echo "Tcl 9: $( [ -x "$TCL_PREFIX/bin/tclsh9.0" ] && echo "$TCL_PREFIX" || echo /usr)"
[ "${1:-}" = --purify ] && echo "Pool-free Tcl 9: $TCL_PURIFY_PREFIX"
exit 0
