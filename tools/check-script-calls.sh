#!/bin/sh
# Lists every call of the library's C and C++ code that may run a script and
# fails on any that tools/script-calls.allow does not list, and on a line of
# the list that matches no call any more. Two kinds of call are listed:
#  - a call of the kinds below (each with why it may run a script) made
#    outside core/script_guard.*;
#  - a call of a library function that may run a script and returns nothing
#    (void). A function may run a script when it makes a call through the
#    guard (a ZqScriptGuard method that runs scripts, ZqMakeWindowExistFor),
#    or a call of the kinds below or of another such function, at any depth,
#    that the allow-list does not mark "no script:". So the geometry
#    hand-over (ZqManageGeometry, ZqRequestGeometry, ZqMaintainGeometry,
#    ZqUnmaintainGeometry and their Zq_ wrappers) may run a script: it calls
#    the managers' procedures through their records. A void function gives
#    its caller no word on what survived, so the caller goes on blind: each
#    such call is listed, with why the caller uses nothing after it or checks
#    what it uses. A function that tells its caller what survived returns a
#    result declared [[nodiscard]] (on its declaration line) and is not
#    listed: the compiler makes the caller look at it. Callers of functions
#    that return a code or a value are not listed (they are several hundred,
#    mostly widget commands returning their code to Tcl); those functions
#    still make their callers ones that may run a script.
# A static function or one in an unnamed namespace is known by its name in
# its own file only; other functions by their name across the library. A call
# is found by the function's name followed by a parenthesis, so a member call
# or a macro of the same name is taken for it too (list it with why), and a
# function a macro defines goes by the macro's name.
#   tools/check-script-calls.sh          checks
#   tools/check-script-calls.sh --list   prints every call found: file function call
#   tools/check-script-calls.sh --stats  prints counts of what the check found
#   tools/check-script-calls.sh --why    prints why each function may run a
#                                        script: the calls down to one that does
# A line of the allow-list is "file function call why...": the call is
# allowed anywhere in that function (# starts a comment line). A reason that
# starts with "no script:" says the call runs no script there, so it does not
# make its function one that may run a script.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mode=${1:-check}
allow=tools/script-calls.allow
folders="core resources images x11 widgets canvaswidget textwidget themed"
# Functions of core/script_guard.* besides the guard's methods that may run a script.
guarded_functions="ZqMakeWindowExistFor"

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
# A geometry manager's procedures, called through its record: a request
# procedure arranges at once, and a lost-content procedure unmaps the window
# that another manager takes, running its <Unmap> binding; a manager that
# an extension defines may do anything.
(->|\.)(requestProc|lostContentProc)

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

records=$(mktemp)
found=$(mktemp)
trap 'rm -f "$records" "$found"' EXIT
# Per file, one record a line:
#   R file function call      a call of the kinds above
#   G file function method    a call through a guard (a ZqScriptGuard method)
#   C file function callee last  any other call, by name; last when it is
#                             the last act of its function
#   D file name scope result  a function defined (scope: its file when static, else -)
#   N file name scope         a function declared [[nodiscard]]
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
    # Empties string and character literals, whose words are no calls.
    function unquote(line) {
	gsub(/"([^"\\]|\\.)*"/, "\"\"", line)
	gsub(/'"'"'([^'"'"'\\]|\\.)*'"'"'/, "0", line)
	return line
    }
    # A definition or declaration starts at the first column: its name is
    # the word before the first parenthesis.
    function header(line,   name) {
	sub(/^extern "C"[ \t]+/, "", line)
	sub(/^\[\[nodiscard\]\][ \t]*/, "", line)
	if (line !~ /^[A-Za-z_]/ || line ~ /^(template|static_assert|namespace|extern|struct|class|enum|typedef|using)[^A-Za-z_0-9]/) return ""
	if (index(line, "(") == 0) return ""
	name = substr(line, 1, index(line, "(") - 1)
	sub(/[ \t]+$/, "", name)
	sub(/.*[ \t*&]/, "", name)
	return name
    }
    # The result type written before the name, "void" or another word.
    function result(line,   r) {
	r = substr(line, 1, index(line, "(") - 1)
	sub(/[A-Za-z_0-9:~]+[ \t]*$/, "", r)
	sub(/^\[\[nodiscard\]\][ \t]*/, "", r)
	while (sub(/^(static|inline|extern "C")[ \t]+/, "", r)) {}
	sub(/[ \t]+$/, "", r)
	return r == "void" ? "void" : "value"
    }
    BEGIN {
	split("if while for switch return sizeof alignof decltype catch noexcept defined static_cast reinterpret_cast const_cast dynamic_cast", w, " ")
	for (k in w) keyword[w[k]] = 1
	split("Eval EvalWords GetVar SetVar UnsetVar LoadClass SourceLibrary SetClass DoOneEvent DeleteCommand MakeWindowExist GetImage RedrawImage", w, " ")
	for (k in w) guardMethod[w[k]] = 1
	inHeader = file ~ /\.h$/
    }
    # The kind of block a line opens: a loop, a switch, a lambda or another.
    function blockKind(text) {
	if (text ~ /(^|[^A-Za-z_0-9])(for|while)[ \t]*\(/ || text ~ /(^|[^A-Za-z_0-9])do([^A-Za-z_0-9]|$)/) return "L"
	if (text ~ /(^|[^A-Za-z_0-9])switch[ \t]*\(/) return "S"
	if (text ~ /\][ \t]*(\([^()]*\))?[ \t]*(mutable[ \t]*)?(->[^{]*)?\{/) return "X"
	return "O"
    }
    # Whether a call on line i is the last thing its function does: after
    # its statement only closing braces (of no loop), a return of a plain
    # word and breaks out of a switch or loop to such code follow, and it is
    # in no lambda.
    function lastAct(i,   e, j, t, st, c, p) {
	for (e = i; e < i + 10 && code[e] !~ /;[ \t]*$/; e++) {}
	st = blocks[e]
	if (index(st, "X")) return 0
	for (j = e + 1; j <= NR; j++) {
	    t = code[j]; gsub(/[ \t]/, "", t)
	    if (t == "") continue
	    if (code[j] ~ /^[ \t]*return([ \t]+[A-Za-z_0-9:]+)?[ \t]*;[ \t]*$/) return 1
	    if (t == "break;") {
		for (p = length(st); p > 0 && substr(st, p, 1) !~ /[LS]/; p--) {}
		if (p == 0) return 0
		for (j++; j <= NR && length(blocks[j]) >= p; j++) {}
		if (j > NR) return 0
		st = blocks[j]
		if (st == "") return 1
		continue
	    }
	    if (t !~ /^\}+$/) return 0
	    while (t != "") {
		c = substr(st, length(st), 1)
		st = substr(st, 1, length(st) - 1)
		if (c == "L") return 0
		if (st == "") return 1
		t = substr(t, 2)
	    }
	}
	return 0
    }
    {
	line = strip($0)
	code[NR] = unquote(line)
	# Unnamed namespaces make their functions the file'"'"'s own.
	if (line ~ /^namespace[ \t]*\{/) { unnamed[++depth] = 1; next }
	if (line ~ /^namespace[ \t]+[A-Za-z_][A-Za-z_0-9]*[ \t]*\{/) { unnamed[++depth] = 0; next }
	if (line ~ /^\}[ \t]*$/ && $0 ~ /namespace/ && depth > 0) { depth--; next }
	h = header(line)
	if (h != "") {
	    fn = h
	    name = h; sub(/.*::/, "", name)
	    scope = (!inHeader && (unnamed[depth] || line ~ /^(\[\[nodiscard\]\][ \t]*)?static[ \t]/)) ? file : "-"
	    if (line ~ /^\[\[nodiscard\]\]/) print "N", file, name, scope
	    pending = 1; pendingScope = scope; pendingResult = result(line)
	    split("", guards)
	    body = 0; open = ""
	}
	# A definition when its statement reaches a brace before a semicolon.
	if (pending) {
	    b = index(line, "{"); s = index(line, ";")
	    if (b > 0 && (s == 0 || b < s)) { print "D", file, name, pendingScope, pendingResult; pending = 0; body = 1 }
	    else if (s > 0) { pending = 0; fn = "" }
	}
	# The blocks open after each line of a body, innermost last (F the body).
	if (body) {
	    rest = code[NR]
	    while (match(rest, /[{}]/)) {
		if (substr(rest, RSTART, 1) == "{") open = open (open == "" ? "F" : blockKind(code[NR]))
		else open = substr(open, 1, length(open) - 1)
		rest = substr(rest, RSTART + 1)
		if (open == "") body = 0
	    }
	    blocks[NR] = open
	}
	if (h != "") next
	caller = (fn == "" ? "-" : fn)
	rest = line
	while (match(rest, calls)) {
	    call = substr(rest, RSTART, RLENGTH)
	    sub(/[ \t]*\($/, "", call)
	    print "R", file, caller, call
	    rest = substr(rest, RSTART + RLENGTH)
	}
	if (line ~ /"image create/) print "R", file, caller, "image-create"
	if (fn == "") next
	# The guards of the function: its locals and parameters of the type.
	rest = code[NR]
	while (match(rest, /ZqScriptGuard[ \t]*[&*]?[ \t]*[A-Za-z_][A-Za-z_0-9]*/)) {
	    g = substr(rest, RSTART + 13, RLENGTH - 13)
	    sub(/^[ \t&*]*/, "", g)
	    guards[g] = 1
	    rest = substr(rest, RSTART + RLENGTH)
	}
	rest = code[NR]
	while (match(rest, /[A-Za-z_][A-Za-z_0-9]*[ \t]*\(/)) {
	    callee = substr(rest, RSTART, RLENGTH); sub(/[ \t]*\($/, "", callee)
	    before = substr(rest, 1, RSTART - 1)
	    rest = substr(rest, RSTART + RLENGTH)
	    if ((callee in keyword) || (callee "(") ~ "^" calls) continue
	    if ((callee in guardMethod) && match(before, /(\.|->)[ \t]*$/)) {
		object = substr(before, 1, RSTART - 1)
		temporary = object ~ /\)[ \t]*$/ && code[NR] ~ /ZqScriptGuard[ \t]*\(/
		sub(/.*[^A-Za-z_0-9]/, "", object)
		if (temporary || (object in guards)) { print "G", file, fn, callee; continue }
	    }
	    pendingCalls++
	    callLine[pendingCalls] = NR
	    callRecord[pendingCalls] = "C " file " " fn " " callee
	}
    }
    END {
	for (i = 1; i <= pendingCalls; i++)
	    print callRecord[i], (lastAct(callLine[i]) ? "last" : "-")
    }' "$file"
done >"$records"

# Finds the functions that may run a script and lists the calls: the raw
# calls, then the calls of void functions that may run a script.
awk -v allowfile="$allow" -v guarded="$guarded_functions" '
function key(file, name) {
    return ((file SUBSEP name) in own) ? file ":" name : ":" name
}
BEGIN {
    while ((getline line < allowfile) > 0) {
	if (line ~ /^[ \t]*(#|$)/) continue
	split(line, w, /[ \t]+/)
	if (w[4] == "no" && w[5] == "script:") noScript[w[1] " " w[2] " " w[3]] = 1
    }
    n = split(guarded, w, " ")
    for (i = 1; i <= n; i++) { defined[":" w[i]] = 1; result[":" w[i]] = "value"; runs[":" w[i]] = "the guard" }
}
$1 == "D" || $1 == "N" {
    k = $4 != "-" ? $2 ":" $3 : ":" $3
    if ($4 != "-") own[$2, $3] = 1
    if ($1 == "N") { nodiscard[k] = 1; next }
    defined[k] = 1
    if (!(k in result) || $5 == "void") result[k] = $5
    next
}
{ n++; kind[n] = $1; file[n] = $2; fn[n] = $3; callee[n] = $4; last[n] = $5 == "last" }
END {
    for (i = 1; i <= n; i++) {
	from[i] = key(file[i], fn[i])
	if (kind[i] == "R") {
	    print "raw", file[i], fn[i], callee[i]
	    if (!((file[i] " " fn[i] " " callee[i]) in noScript) && !(from[i] in runs)) runs[from[i]] = callee[i]
	}
	if (kind[i] == "G" && !(from[i] in runs)) runs[from[i]] = "ZqScriptGuard::" callee[i]
	if (kind[i] == "C") {
	    to[i] = key(file[i], callee[i])
	    quiet[i] = (file[i] " " fn[i] " " callee[i]) in noScript
	}
    }
    do {
	changed = 0
	for (i = 1; i <= n; i++)
	    if (kind[i] == "C" && (to[i] in runs) && !(from[i] in runs) && !(quiet[i])) { runs[from[i]] = to[i]; changed = 1 }
    } while (changed)
    for (i = 1; i <= n; i++) {
	if (kind[i] != "C" || !(to[i] in runs) || !(to[i] in defined)) continue
	how = (to[i] in nodiscard) ? "told" : result[to[i]] == "void" && last[i] ? "last" : result[to[i]]
	print how, file[i], fn[i], callee[i]
    }
    for (k in runs) {
	if (!(k in defined)) continue
	print "function", k, result[k], ((k in nodiscard) ? "told" : "-")
	# Why: the chain of calls down to the call that runs a script.
	chain = k
	for (c = k; (c in runs) && (runs[c] in runs) && length(chain) < 2000; c = runs[c]) chain = chain " " runs[c]
	print "why", chain, runs[c]
    }
}' "$records" | sort -u >"$found"

case $mode in
--list)
    awk '$1 == "raw" || $1 == "void" { print $2, $3, $4 }' "$found" | sort -u
    exit 0
    ;;
--why)
    awk '$1 == "why" { $1 = ""; sub(/^ /, ""); print }' "$found"
    exit 0
    ;;
--stats)
    awk '
    $1 == "function" { functions++; if ($3 == "void") voids++; if ($4 == "told") told++; next }
    $1 == "raw" { raw++; next }
    { calls[$1]++ }
    END {
	printf "functions that may run a script: %d (%d void, %d [[nodiscard]])\n", functions, voids, told
	printf "calls of the kinds listed (file function call): %d\n", raw
	printf "calls of such functions: %d void (listed), %d void as the last act of the caller, %d [[nodiscard]] (checked by the compiler), %d returning a value (not listed)\n", calls["void"], calls["last"], calls["told"], calls["value"]
    }' "$found"
    exit 0
    ;;
esac
awk '$1 == "raw" || $1 == "void" { print $2, $3, $4 }' "$found" | sort -u | awk -v allowfile="$allow" '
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
	    " make a function that may run one tell its caller what survived ([[nodiscard]])," \
	    " or list the call in " allowfile " with why it is harmless" > "/dev/stderr"
	exit 1
    }
    print "script calls: every call outside the guard is listed in " allowfile
}'
