#!/bin/sh
# Installs a build into a temporary prefix and compiles and links a small C
# program (and the same as C++) against the installed headers and library.
#   tools/check-install.sh BUILD_DIR
set -eu
build=$1
tcl=${ZQ_TCL_PREFIX:-/opt/zq-deps/tcl9.0}
[ -f "$tcl/include/tcl.h" ] || tcl=/usr
tclinc=$tcl/include
[ -f "$tclinc/tcl.h" ] || tclinc=/usr/include/tcl9.0
prefix=$(mktemp -d /tmp/zq-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
cat > "$prefix/probe.c" <<'SRC'
/* Uses the public interface as an embedding program would. */
#include <zq.h>

int main(int argc, char **argv)
{
    Zq_Window *(*mainWindow)(Tcl_Interp *) = Zq_MainWindow;
    (void)argv;
    return argc > 100 ? Zq_Init(NULL) : mainWindow == NULL;
}
SRC
cp "$prefix/probe.c" "$prefix/probe.cc"
flags="-I$prefix/include/zq9.1 -I$tclinc $(pkg-config --cflags x11)"
libs="-L$prefix/lib -ltcl9zq9.1 $(pkg-config --libs x11)"
# shellcheck disable=SC2086
cc -std=c11 -Wall -Wextra -Werror $flags "$prefix/probe.c" -o "$prefix/probe-c" $libs
# shellcheck disable=SC2086
c++ -std=c++20 -Wall -Wextra -Werror $flags "$prefix/probe.cc" -o "$prefix/probe-cc" $libs
echo "installed headers and library compile and link (C and C++)"
