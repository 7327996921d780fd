#!/bin/sh
# Lists every call of the library's C and C++ code that may run a script
# (the kinds of call are listed below, each with why it may) made outside
# core/script_guard.*, and fails on any that tools/script-calls.allow does not
# list, and on a line of the list that matches no call any more.
#   tools/check-script-calls.sh          checks
#   tools/check-script-calls.sh --list   prints every call found: file function call
# A line of the allow-list is "file function call why...": the call is
# allowed anywhere in that function (# starts a comment line).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mode=${1:-check}
allow=tools/script-calls.allow
folders="core resources images x11 widgets canvaswidget textwidget themed"

# The calls that may run a script, one alternative of a regular expression
# per line (# starts a comment line).
calls=$(sed -e '/^[ \t]*#/d' -e '/^[ \t]*$/d' <<'EOF_CALLS' | paste -sd '|'
# Evaluations.
Tcl_Eval[A-Za-z]*
Tcl_RecordAndEval[A-Za-z]*
Tcl_VarEval[A-Za-z]*
Tcl_GlobalEval[A-Za-z]*
Tcl_Expr[A-Za-z]*
# Variable access a trace may watch, and linked variables.
Tcl_(Obj)?(Set|Get|Unset)Var2?(Ex)?
Tcl_LinkVar
Tcl_UpdateLinkedVar
# A class file loaded on first use.
ZqLoadClassLibrary
ZqSourceLibraryScript
Zq_SetClass
# Event loops, and an event dispatched at once.
Tcl_DoOneEvent
Tcl_ServiceEvent
Tcl_ServiceAll
Zq_HandleEvent
# An interpreter deleted: the aliases into it go, with their traces.
Tcl_DeleteInterp
# A write, flush or close of a channel: a channel a script made runs its
# handler.
Tcl_Write(Chars|Obj)?
Tcl_Flush
Tcl_Close(Ex)?
Tcl_UnregisterChannel
# A window mapped or unmapped: its <Map> or <Unmap>, and a <Configure> owed
# since before it existed, reach its bindings at once.
Zq_MapWindow
Zq_UnmapWindow
# A window moved, resized or given a new border width, internal border or
# minimum size: its <Configure> reaches its bindings at once; likewise a
# <Configure> sent at once.
Zq_ConfigureWindow
Zq_MoveWindow
Zq_ResizeWindow
Zq_MoveResizeWindow
Zq_SetWindowBorderWidth
ZqDoConfigureNotify
Zq_SetInternalBorder(Ex)?
Zq_SetMinimumRequestSize
# A window destroyed: its <Destroy> bindings, its handlers and the delete
# procedures of its records run at once, for it and for each descendant;
# they may destroy other windows, free records or delete the application.
Zq_DestroyWindow

# A command made or deleted: making one over a name in use deletes the old
# command first, and a deletion runs the command's delete traces and its
# delete procedure.
Tcl_CreateObjCommand2?
Tcl_CreateCommand
Tcl_CreateEnsemble
Tcl_DeleteCommand[A-Za-z]*

# A window's X window made: the <Configure> it was owed since before it
# existed reaches its bindings at once, after its parents' (made first).
Zq_MakeWindowExist

# Type procedures of images, canvas items, text segments, option types and
# window classes, which extensions may define too: an image type tells the
# widgets that show its image of a change and deletes its command with the
# image; a canvas item deleted unmaps its window; a text segment deleted
# frees its image.
->(createProc|deleteProc|freeProc|getProc|changeProc)
# A geometry request: the manager's request procedure may place the window
# at once (a place of fixed size sends its <Configure>, a labelframe places
# its label), running bindings.
Zq_GeometryRequest

# A use of an image got or freed: an extension's image type may run scripts
# from its get and free procedures, and a first use's data may tell the
# other uses of a change.
Zq_GetImage
Zq_FreeImage
# An image drawn: an extension's image type may run scripts from its display
# procedure.
Zq_RedrawImage
EOF_CALLS
)

found=$(mktemp)
trap 'rm -f "$found"' EXIT
# shellcheck disable=SC2086
find $folders -type f \( -name '*.h' -o -name '*.c' -o -name '*.cc' \) \
    ! -name 'script_guard.*' | sort | while read -r file; do
    awk -v file="$file" -v calls="($calls)[ \t]*\(" '
    # Drops comments, keeping string literals and line numbers.
    function strip(line,   out, c, i, n, quote) {
	out = ""; n = length(line); quote = 0
	for (i = 1; i <= n; i++) {
	    c = substr(line, i, 1)
	    if (incomment) {
		if (c == "*" && substr(line, i + 1, 1) == "/") { incomment = 0; i++ }
		continue
	    }
	    if (quote) {
		out = out c
		if (c == "\\") { out = out substr(line, i + 1, 1); i++ }
		else if (c == "\"") quote = 0
		continue
	    }
	    if (c == "\"") { quote = 1; out = out c; continue }
	    if (c == "/" && substr(line, i + 1, 1) == "*") { incomment = 1; i++; continue }
	    if (c == "/" && substr(line, i + 1, 1) == "/") break
	    out = out c
	}
	return out
    }
    # A definition or declaration starts at the first column: its name is
    # the word before the first parenthesis.
    function header(line,   name) {
	sub(/^extern "C"[ \t]+/, "", line)
	if (line !~ /^[A-Za-z_]/ || line ~ /^(template|static_assert|namespace|extern|struct|class|enum|typedef|using)[^A-Za-z_0-9]/) return ""
	if (index(line, "(") == 0) return ""
	name = substr(line, 1, index(line, "(") - 1)
	sub(/[ \t]+$/, "", name)
	sub(/.*[ \t*&]/, "", name)
	return name
    }
    {
	line = strip($0)
	h = header(line)
	if (h != "") { fn = h; next }
	rest = line
	while (match(rest, calls)) {
	    call = substr(rest, RSTART, RLENGTH)
	    sub(/[ \t]*\($/, "", call)
	    print file, (fn == "" ? "-" : fn), call
	    rest = substr(rest, RSTART + RLENGTH)
	}
	if (line ~ /"image create/) print file, (fn == "" ? "-" : fn), "image-create"
    }' "$file"
done | sort -u >"$found"

if [ "$mode" = --list ]; then
    cat "$found"
    exit 0
fi
awk -v allowfile="$allow" '
BEGIN {
    while ((getline line < allowfile) > 0) {
	if (line ~ /^[ \t]*(#|$)/) continue
	split(line, w, /[ \t]+/)
	if (w[4] == "") { print allowfile ": no reason given: " line > "/dev/stderr"; bad = 1 }
	key = w[1] " " w[2] " " w[3]
	allowed[key] = 1; used[key] = 0
    }
}
{
    key = $1 " " $2 " " $3
    if (key in allowed) { used[key] = 1; next }
    print "script call outside the guard: " $1 ": " $2 ": " $3 > "/dev/stderr"
    bad = 1
}
END {
    for (key in used) if (!used[key]) {
	print allowfile ": matches no call: " key > "/dev/stderr"; bad = 1
    }
    if (bad) {
	print "check-script-calls: run scripts through ZqScriptGuard (core/script_guard.h)," \
	    " or list the call in " allowfile " with why it is harmless" > "/dev/stderr"
	exit 1
    }
    print "script calls: every call outside the guard is listed in " allowfile
}' "$found"
