/*
 * argv_parse.cc --
 *
 *	Zq_ParseArgv: walks an argument vector against a table of option
 *	descriptions, stores what it finds, can add option database entries,
 *	prints a usage summary for -help, and compacts the vector down to the
 *	arguments it did not use.
 */

#include "window.h"

#include "errors.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// PrintUsage lists all rows of this table, but FindRow looks only at the first one and tests for
// its letter 'h' directly. A further generic option would need matching code there too.
const Zq_ArgvInfo defaultTable[] = {
	{"-help", ZQ_ARGV_HELP, nullptr, nullptr,
		"Print summary of command-line options and abort"},
	{nullptr, ZQ_ARGV_END, nullptr, nullptr, nullptr},
};

// These rows end in Zq_AddOption, which is given the window. FindRow skips them when there is
// none, so ArgvWalk::Act does not meet them with a null window.
bool IsOptionDatabaseRow(int type)
{
    return type == ZQ_ARGV_CONST_OPTION || type == ZQ_ARGV_OPTION_VALUE
	    || type == ZQ_ARGV_OPTION_NAME_VALUE;
}

enum class Match {
    NoMatch,
    Found,
    Ambiguous
};

/*
 * Finds the row for an argument: an exact key at once, otherwise the one
 * key the argument is a prefix of (unless abbreviations are off). Rows
 * that add database entries take part only when there is a window.
 */
Match FindRow(const char *arg, const Zq_ArgvInfo *table, bool haveWindow,
	int flags, const Zq_ArgvInfo *&row)
{
    size_t length = std::strlen(arg);
    // Comparing the second character rejects most keys cheaply and keeps a lone "-" from
    // abbreviating options: its second character is '\0', which differs from the 'h' of "-help".
    char second = length > 0 ? arg[1] : '\0';
    row = nullptr;
    for (const Zq_ArgvInfo *info = table; info->type != ZQ_ARGV_END; info++) {
	if (info->key == nullptr || info->key[0] == '\0' || info->key[1] != second
		|| std::strncmp(info->key, arg, length) != 0
		|| (!haveWindow && IsOptionDatabaseRow(info->type))) {
	    continue;
	}
	if (info->key[length] == '\0') {
	    row = info;
	    return Match::Found;
	}
	if (flags & ZQ_ARGV_NO_ABBREV) {
	    continue;
	}
	if (row != nullptr) {
	    return Match::Ambiguous;
	}
	// The scan goes on after an abbreviation, since a later exact key still wins: with the keys
	// "-foobar" and "-foo", the argument "-foo" first selects "-foobar" and then returns "-foo".
	row = info;
    }
    /* The generic -help, matched the same way. */
    const Zq_ArgvInfo *help = &defaultTable[0];
    // The caller's rows come first, so an exact key of theirs has already returned. An
    // abbreviation competes: "-h" is ambiguous if the table has "-height", whereas a full "-help"
    // wins even over a table key such as "-helpfile".
    if (length > 0 && second == 'h' && std::strncmp(help->key, arg, length) == 0) {
	if (help->key[length] == '\0') {
	    row = help;
	    return Match::Found;
	}
	if (!(flags & ZQ_ARGV_NO_ABBREV)) {
	    if (row != nullptr) {
		return Match::Ambiguous;
	    }
	    row = help;
	}
    }
    return row ? Match::Found : Match::NoMatch;
}

/* Appends the summary lines of one table. */
void AppendUsageRows(std::string &text, const Zq_ArgvInfo *table, size_t width)
{
    char buffer[64];
    for (const Zq_ArgvInfo *info = table; info->type != ZQ_ARGV_END; info++) {
	const char *help = info->help ? info->help : "";
	// A help row without a key is plain text for the summary; FindRow skips null keys, so no
	// argument selects it.
	if (info->type == ZQ_ARGV_HELP && info->key == nullptr) {
	    text += "\n";
	    text += help;
	    continue;
	}
	const char *key = info->key ? info->key : "";
	text += "\n ";
	text += key;
	text += ":";
	// Pads the key to a common column: at width 5, "-int" gets two spaces and "-help" one. Taking
	// the minimum keeps the unsigned subtraction from wrapping for a key longer than the width.
	text.append(width + 1 - std::min(width, std::strlen(key)), ' ');
	text += help;
	// The defaults are read from the destinations at this moment, so an option parsed earlier on
	// the same command line shows its new value.
	switch (info->type) {
	case ZQ_ARGV_INT:
	    std::snprintf(buffer, sizeof(buffer), "\n\t\tDefault value: %d",
		    *static_cast<int *>(info->dst));
	    text += buffer;
	    break;
	case ZQ_ARGV_FLOAT:
	    std::snprintf(buffer, sizeof(buffer), "\n\t\tDefault value: %f",
		    *static_cast<double *>(info->dst));
	    text += buffer;
	    break;
	case ZQ_ARGV_STRING: {
	    const char *value = *static_cast<const char **>(info->dst);
	    if (value != nullptr) {
		text += "\n\t\tDefault value: \"";
		text += value;
		text += "\"";
	    }
	    break;
	}
	default:
	    break;
	}
    }
}

/* Leaves the usage summary as the result, with the error code ZQ ARG HELP. */
void PrintUsage(Tcl_Interp *interp, const Zq_ArgvInfo *table, int flags)
{
    size_t width = 4;
    for (const Zq_ArgvInfo *t : {table, defaultTable}) {
	// Generic rows that will not be printed must not widen the column either.
	if (t == defaultTable && (flags & ZQ_ARGV_NO_DEFAULTS)) {
	    continue;
	}
	for (const Zq_ArgvInfo *info = t; info->type != ZQ_ARGV_END; info++) {
	    if (info->key != nullptr) {
		width = std::max(width, std::strlen(info->key));
	    }
	}
    }
    width = std::max<size_t>(width, 5);
    std::string text = "Command-specific options:";
    AppendUsageRows(text, table, width);
    if (!(flags & ZQ_ARGV_NO_DEFAULTS)) {
	text += "\nGeneric options for all commands:";
	AppendUsageRows(text, defaultTable, width);
    }
    // Without an interpreter the text is dropped, but Zq_ParseArgv still returns TCL_ERROR.
    if (interp != nullptr) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), -1));
	Tcl_SetErrorCode(interp, "ZQ", "ARG", "HELP", nullptr);
    }
}

/* The walk over one argument vector. */
struct ArgvWalk {
    Tcl_Interp *interp;
    Zq_Window *win;
    const char **argv;
    Tcl_Size argc;
    Tcl_Size src; /* next argument to read */
    // Never passes src: each word read is written back at most once, so compacting in place does
    // not overwrite unread arguments.
    Tcl_Size dst; /* next output position */

    // While a row is carried out, src is already past the option word, so this counts only the
    // words after it.
    Tcl_Size Remaining() const { return argc - src; }

    bool NeedArguments(const char *arg, Tcl_Size count)
    {
	if (Remaining() >= count) {
	    return true;
	}
	if (count == 1) {
	    ZqSetError(interp, {"ZQ", "ARG", "MISSING", arg},
		    "\"%s\" option requires an additional argument", arg);
	} else {
	    ZqSetError(interp, {"ZQ", "ARG", "NAME_VALUE", arg},
		    "\"%s\" option requires two following arguments", arg);
	}
	return false;
    }

    int Act(const Zq_ArgvInfo *row, const char *arg, bool &rest);
};

/* Carries out one matched row; sets rest when the rest is to be copied. */
int ArgvWalk::Act(const Zq_ArgvInfo *row, const char *arg, bool &rest)
{
    switch (row->type) {
    // The value is the src pointer itself, converted to an integer; nothing is read through it.
    case ZQ_ARGV_CONSTANT:
	*static_cast<int *>(row->dst) =
		static_cast<int>(reinterpret_cast<intptr_t>(row->src));
	return TCL_OK;
    case ZQ_ARGV_INT:
	if (!NeedArguments(arg, 1)
		|| Tcl_GetInt(interp, argv[src], static_cast<int *>(row->dst)) != TCL_OK) {
	    return TCL_ERROR;
	}
	src++;
	return TCL_OK;
    // A string destination receives the pointer from argv, not a copy, so the caller's strings
    // must outlive it. The other type stores what Zq_GetUid returns.
    case ZQ_ARGV_STRING:
    case ZQ_ARGV_UID:
	if (!NeedArguments(arg, 1)) {
	    return TCL_ERROR;
	}
	*static_cast<const char **>(row->dst) = row->type == ZQ_ARGV_UID
		? Zq_GetUid(argv[src])
		: argv[src];
	src++;
	return TCL_OK;
    // Stores the index the remaining words will have after compaction. For {prog, x, -rest, a, b}
    // with the first word skipped, x is kept at 1, the stored index is 2, and a and b move to 2
    // and 3.
    case ZQ_ARGV_REST:
	*static_cast<int *>(row->dst) = static_cast<int>(dst);
	rest = true;
	return TCL_OK;
    case ZQ_ARGV_FLOAT:
	if (!NeedArguments(arg, 1)
		|| Tcl_GetDouble(interp, argv[src], static_cast<double *>(row->dst)) != TCL_OK) {
	    return TCL_ERROR;
	}
	src++;
	return TCL_OK;
    case ZQ_ARGV_FUNC: {
	auto *proc = reinterpret_cast<Zq_ArgvFuncProc *>(row->src);
	// The procedure gets null when the option is the last word. A nonzero return means it used the
	// next word, which counts only if there was one.
	const char *next = Remaining() > 0 ? argv[src] : nullptr;
	if (proc(row->dst, row->key, next) && next != nullptr) {
	    src++;
	}
	return TCL_OK;
    }
    case ZQ_ARGV_GENFUNC: {
	auto *proc = reinterpret_cast<Zq_ArgvGenFuncProc *>(row->src);
	// The procedure returns how many words it left, or a negative number on failure. If it is
	// given 5 and returns 2, argc becomes src + 2 and the walk continues with those two; the
	// minimum keeps a larger answer from extending the vector.
	Tcl_Size left = proc(row->dst, interp, row->key, Remaining(), argv + src);
	if (left < 0) {
	    return TCL_ERROR;
	}
	/* The procedure kept the unused words at the start of its vector. */
	argc = src + std::min(left, Remaining());
	return TCL_OK;
    }
    // In the database rows dst is the option's name, not a place to store to, and here src is its
    // value.
    case ZQ_ARGV_CONST_OPTION:
	Zq_AddOption(win, static_cast<const char *>(row->dst),
		static_cast<const char *>(row->src), ZQ_INTERACTIVE_PRIO);
	return TCL_OK;
    case ZQ_ARGV_OPTION_VALUE:
	if (!NeedArguments(arg, 1)) {
	    return TCL_ERROR;
	}
	Zq_AddOption(win, static_cast<const char *>(row->dst), argv[src],
		ZQ_INTERACTIVE_PRIO);
	src++;
	return TCL_OK;
    case ZQ_ARGV_OPTION_NAME_VALUE:
	if (!NeedArguments(arg, 2)) {
	    return TCL_ERROR;
	}
	Zq_AddOption(win, argv[src], argv[src + 1], ZQ_INTERACTIVE_PRIO);
	src += 2;
	return TCL_OK;
    default:
	ZqSetError(interp, {"ZQ", "API_ABUSE"},
		"bad argument type %d in Zq_ArgvInfo", row->type);
	return TCL_ERROR;
    }
}

} // namespace

extern "C" int Zq_ParseArgv(Tcl_Interp *interp, Zq_Window *win,
	Tcl_Size *argcPtr, const char **argv, const Zq_ArgvInfo *argTable,
	int flags)
{
    Tcl_Size first = (flags & ZQ_ARGV_DONT_SKIP_FIRST_ARG) ? 0 : 1;
    // With an empty vector there is no first word to skip: a count of 0 makes first 0, so that the
    // final count is not 1.
    first = std::min(first, std::max<Tcl_Size>(*argcPtr, 0));
    ArgvWalk walk{interp, win, argv, *argcPtr, first, first};
    bool rest = false;
    while (!rest && walk.Remaining() > 0) {
	const char *arg = argv[walk.src++];
	const Zq_ArgvInfo *row = nullptr;
	switch (FindRow(arg, argTable, win != nullptr, flags, row)) {
	case Match::Ambiguous:
	    ZqSetError(interp, {"ZQ", "ARG", "AMBIGUOUS", arg},
		    "ambiguous option \"%s\"", arg);
	    // An error return leaves *argcPtr as it was, though earlier options are already stored and
	    // argv may be partly compacted.
	    return TCL_ERROR;
	case Match::NoMatch:
	    if (flags & ZQ_ARGV_NO_LEFTOVERS) {
		ZqSetError(interp, {"ZQ", "ARG", "UNRECOGNIZED", arg},
			"unrecognized argument \"%s\"", arg);
		return TCL_ERROR;
	    }
	    argv[walk.dst++] = arg;
	    continue;
	case Match::Found:
	    break;
	}
	// Handled here because the summary needs the whole table and the flags. TCL_ERROR stops the
	// caller, with the summary as the result.
	if (row->type == ZQ_ARGV_HELP) {
	    PrintUsage(interp, argTable, flags);
	    return TCL_ERROR;
	}
	if (walk.Act(row, arg, rest) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    // Words are left only after a row that set rest; they are copied without being matched, even
    // if they look like options.
    while (walk.Remaining() > 0) {
	argv[walk.dst++] = argv[walk.src++];
    }
    // If no argument was used, this writes at the index of the original count, so the caller's
    // array needs room for one more pointer.
    argv[walk.dst] = nullptr;
    *argcPtr = walk.dst;
    return TCL_OK;
}
