/*
 * script_fuzz.cc --
 *
 *	libFuzzer target for the parsers that sit behind widget and core
 *	commands (ZQ_FUZZ_TARGET: font, option, event, textindex, tagexpr) and
 *	for text loaded into a text widget and dumped (textdump).
 *	One interpreter with the toolkit (it needs an X display) holds a
 *	fixture; each input is passed as a plain value, never as script text,
 *	to a fixed script that hands it to the parser (the option reader gets
 *	the input's bytes in a file). The value is the input read as UTF-8 the
 *	lenient way Tcl reads text: a byte that is no part of a character
 *	stands for a character of its own.
 */

#include <tcl.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int Zq_Init(Tcl_Interp *interp);

#define ZQ_FUZZ_STRINGIFY(x) #x
#define ZQ_FUZZ_NAME(x) ZQ_FUZZ_STRINGIFY(x)

namespace {

struct Target {
    const char *name;
    const char *setup;	/* run once */
    const char *script; /* run per input, with the input in ::in */
};

/* Each script leaves the fixture as it found it, and no channel open. */
const Target targets[] = {
	{"font", "",
		"catch {font actual $::in}\n"
		"catch {font metrics $::in -linespace}\n"
		"catch {font measure $::in abc}\n"
		"catch {font configure ZqDefaultFont -family $::in}\n"
		"font configure ZqDefaultFont {*}$::fuzzDefaultFont\n"},
	{"option", "set ::fuzzFile [file join [file dirname [info nameofexecutable]] "
		   "zq-fuzz-option-[pid].txt]\n",
		"set f [open $::fuzzFile wb]\n"
		"try {puts -nonewline $f $::inBytes} finally {close $f}\n"
		"catch {option readfile $::fuzzFile}\n"
		"catch {option readfile $::fuzzFile userDefault}\n"
		"catch {option get .f background Background}\n"
		"catch {option get .f.g foo Foo}\n"
		"option clear\n"
		"file delete $::fuzzFile\n"},
	{"event", "frame .f\nframe .f.g\n",
		"catch {bind .f $::in {set ::x 1}}\n"
		"catch {bind .f}\n"
		"catch {bind .f $::in}\n"
		"catch {bind .f $::in {}}\n"
		"catch {bind Fuzz $::in {+set ::x 2}}\n"
		"foreach s [bind Fuzz] {bind Fuzz $s {}}\n"
		"catch {event add <<Fuzz>> $::in}\n"
		"catch {event info <<Fuzz>>}\n"
		"catch {event delete <<Fuzz>>}\n"},
	{"textindex",
		"image create photo fuzzimg -width 4 -height 4\n"
		"text .t -width 20 -height 5\n"
		".t insert end \"first line\\nsecond \\u05d0\\u05d1 line\\n\\tthird\\n\" {a b}\n"
		".t insert 2.0 \"x\\u0301y\\U1F600z\\n\" c\n"
		".t mark set m1 1.3\n.t mark set m2 3.0\n.t mark gravity m2 left\n"
		".t tag add sel 1.2 2.4\n"
		".t image create 3.1 -image fuzzimg -name im\n"
		".t window create 4.0 -window [frame .t.w -width 5 -height 5]\n"
		".t tag configure b -elide 1\n"
		"pack .t\nupdate\n",
		"catch {.t index $::in}\n"
		"catch {.t get $::in end}\n"
		"catch {.t compare $::in <= {insert +2 display chars}}\n"
		"catch {.t count -chars -displaylines -update 1.0 $::in}\n"
		"catch {.t bbox $::in}\n"
		"catch {.t dlineinfo $::in}\n"},
	/*
	 * Text as a file would bring it: it reads back as inserted, a dump
	 * of its text and tags rebuilds it in a second widget, and a dump
	 * whose script edits the text as it walks ends. A failed check
	 * ends the process, which the fuzzer reports.
	 */
	{"textdump",
		"text .t -width 30 -height 6 -wrap word\n"
		".t tag configure big -font {Helvetica 18}\n"
		".t tag configure h -elide 1\n"
		"text .u\n"
		"pack .t\nupdate\n"
		"proc fuzzFail {what} {puts stderr \"textdump: $what\"; exit 3}\n"
		"proc fuzzEdit {args} {\n"
		"    if {[incr ::fuzzItems] % 3 == 0} {.t delete 1.0 1.2; .t insert 1.0 xy\\n big}\n"
		"}\n",
		".t delete 1.0 end\n"
		".t insert end $::in\n"
		"set n [string length $::in]\n"
		".t tag add big \"1.0 + [expr {$n / 3}] chars\" \"1.0 + [expr {$n / 2}] chars\"\n"
		".t tag add h \"1.0 + [expr {$n / 4}] chars\" \"1.0 + [expr {2 * $n / 3}] chars\"\n"
		".t mark set m \"1.0 + [expr {$n / 5}] chars\"\n"
		".t count -update -ypixels 1.0 end\n"
		"if {[.t get 1.0 end-1c] ne $::in} {fuzzFail {get differs from the text inserted}}\n"
		".u delete 1.0 end\n"
		"set on {}\n"
		"foreach {key value index} [.t dump -text -tag 1.0 end] {\n"
		"    switch -- $key {\n"
		"        tagon {lappend on $value}\n"
		"        tagoff {set on [lsearch -all -inline -exact -not $on $value]}\n"
		"        text {.u insert end $value $on}\n"
		"    }\n"
		"}\n"
		"if {[.u get 1.0 end-2c] ne $::in || [.u tag ranges big] ne [.t tag ranges big]\n"
		"        || [.u tag ranges h] ne [.t tag ranges h]} {\n"
		"    fuzzFail {the dump rebuilds another text}\n"
		"}\n"
		"set ::fuzzItems 0\n"
		"catch {.t dump -all -command fuzzEdit 1.0 end}\n"
		".t count -update -ypixels 1.0 end\n"},
	{"tagexpr",
		"canvas .c -width 100 -height 100\n"
		".c create rectangle 1 1 20 20 -tags {a b}\n"
		".c create oval 5 5 30 30 -tags {b c d}\n"
		".c create line 0 0 50 50 -tags {a&&b x}\n"
		".c create text 10 10 -text hi -tags {{} !a}\n"
		".c create polygon 0 0 10 0 10 10 -tags {a c}\n"
		"pack .c\nupdate\n",
		"catch {.c find withtag $::in}\n"
		"catch {.c bbox $::in}\n"
		"catch {.c gettags $::in}\n"
		"catch {.c itemcget $::in -tags}\n"
		"catch {.c find above $::in}\n"
		"catch {.c addtag fuzz withtag $::in}\n"
		".c dtag all fuzz\n"},
};

const Target *Chosen()
{
    const char *name = ZQ_FUZZ_NAME(ZQ_FUZZ_TARGET);
    for (const Target &t : targets) {
	if (std::strcmp(t.name, name) == 0) {
	    return &t;
	}
    }
    std::abort();
}

/* The interpreter with the toolkit and the fixture; exits when it cannot start. */
Tcl_Interp *Interp()
{
    static Tcl_Interp *interp = [] {
	if (!std::getenv("ZQ_LIBRARY")) {
	    setenv("ZQ_LIBRARY", ZQ_FUZZ_LIBRARY_DIR, 1);
	}
	Tcl_Interp *ip = Tcl_CreateInterp();
	Tcl_SetVar2(ip, "argv", nullptr, "", TCL_GLOBAL_ONLY);
	if (Tcl_Init(ip) != TCL_OK || Zq_Init(ip) != TCL_OK
		|| Tcl_EvalEx(ip, "set ::fuzzDefaultFont [font configure ZqDefaultFont]",
			   -1, TCL_EVAL_GLOBAL)
			!= TCL_OK
		|| Tcl_EvalEx(ip, Chosen()->setup, -1, TCL_EVAL_GLOBAL) != TCL_OK) {
	    std::fprintf(stderr, "fuzz: cannot start the toolkit (no display?): %s\n",
		    Tcl_GetStringResult(ip));
	    std::exit(1);
	}
	return ip;
    }();
    return interp;
}

/* The per-input script, compiled once. */
Tcl_Obj *Script()
{
    static Tcl_Obj *script = [] {
	Tcl_Obj *s = Tcl_NewStringObj(Chosen()->script, -1);
	Tcl_IncrRefCount(s);
	return s;
    }();
    return script;
}

/* Runs the pending events and idle work, so redisplay meets the new state. */
void Settle()
{
    for (int i = 0; i < 1000 && Tcl_DoOneEvent(TCL_DONT_WAIT | TCL_ALL_EVENTS); i++) {
    }
}

/*
 * The input as text. A value's string must be well-formed: Tcl's parsers
 * size their buffers by it (a list element holding a backslash before a
 * stray byte grows past its buffer), and no script can make one that is
 * not. The input is therefore decoded as UTF-8 the way Tcl reads text
 * leniently, never made a value byte for byte.
 */
Tcl_Obj *InputText(const uint8_t *data, size_t size)
{
    static Tcl_Encoding utf8 = Tcl_GetEncoding(nullptr, "utf-8");
    Tcl_DString text;
    Tcl_ExternalToUtfDStringEx(nullptr, utf8, reinterpret_cast<const char *>(data),
	    static_cast<Tcl_Size>(size), TCL_ENCODING_PROFILE_TCL8, &text, nullptr);
    return Tcl_DStringToObj(&text);
}

} // namespace

/* Finds Tcl's own script library (in the Tcl library's attached archive). */
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    TclZipfs_AppHook(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Tcl_Interp *interp = Interp();
    Tcl_SetVar2Ex(interp, "in", nullptr, InputText(data, size), TCL_GLOBAL_ONLY);
    /* The same bytes unchanged, for a script that writes them to a file. */
    Tcl_SetVar2Ex(interp, "inBytes", nullptr,
	    Tcl_NewByteArrayObj(data, static_cast<Tcl_Size>(size)), TCL_GLOBAL_ONLY);
    Tcl_EvalObjEx(interp, Script(), TCL_EVAL_GLOBAL);
    Settle();
    Tcl_ResetResult(interp);
    return 0;
}
