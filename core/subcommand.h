/*
 * subcommand.h --
 *
 *	The dispatch every ensemble-like command shares: the second word (or a
 *	later one, for nested ensembles) picks a row of a null-terminated table
 *	of {name, procedure, word counts}, and the row's procedure gets the
 *	command's client data and its whole word list. Also the argument count
 *	check of one subcommand and integer lists.
 */

#ifndef ZQ_CORE_SUBCOMMAND_H
#define ZQ_CORE_SUBCOMMAND_H

#include <tcl.h>

#include "widget_utils.h"

#include <initializer_list>

/* The procedure of a subcommand of a command whose client data is a Data. */
template <typename Data>
using ZqSubcommandProc = int(Data *data, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);

/*
 * One row of a subcommand table; the table ends with {nullptr, nullptr}.
 * A row may also give how many words the command takes in all (the command
 * and subcommand included; maxWords -1: any number) and the usage text
 * after the subcommand; the dispatch then checks the count before the
 * procedure runs. Without them the procedure checks its own words.
 */
template <typename Data>
struct ZqSubcommandRow {
    const char *name;
    ZqSubcommandProc<Data> *proc;
    Tcl_Size minWords = 2;
    Tcl_Size maxWords = -1;
    const char *usage = nullptr;
};

/*
 * Runs a row that was looked up in word number `word` (1 for a subcommand,
 * 2 for the word after it): checks the word count the row gives (if it
 * gives one), then calls its procedure.
 */
template <typename Row, typename Data>
int ZqRunSubcommand(Data *data, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	const Row &row, Tcl_Size word = 1)
{
    if constexpr (requires { row.minWords; }) {
	if (objc < row.minWords || (row.maxWords >= 0 && objc > row.maxWords)) {
	    Tcl_WrongNumArgs(interp, word + 1, objv, row.usage);
	    return TCL_ERROR;
	}
    }
    return row.proc(data, interp, objc, objv);
}

/*
 * Runs the row that word number `word` names (a nested ensemble such as
 * "pathName sash mark" looks at word 2); an unknown word gives "bad <what>
 * ...: must be ..." listing the rows' names, a missing one "wrong # args".
 * The procedure gets the whole word list.
 */
template <typename Row, typename Data>
int ZqDispatchWord(Data *data, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	Tcl_Size word, const Row *rows, const char *what = "option")
{
    if (objc <= word) {
	Tcl_WrongNumArgs(interp, word, objv, "option ?arg ...?");
	return TCL_ERROR;
    }
    int index = 0;
    if (Tcl_GetIndexFromObjStruct(interp, objv[word], rows, sizeof(Row), what, 0,
		&index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    return ZqRunSubcommand(data, interp, objc, objv, rows[index], word);
}

/* The usual case: the second word names the subcommand. */
template <typename Row, typename Data>
int ZqDispatchSubcommand(Data *data, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[], const Row *rows, const char *what = "option")
{
    return ZqDispatchWord(data, interp, objc, objv, 1, rows, what);
}

/*
 * Looks the word up in a table that also holds words kept for old scripts;
 * an unknown word is reported with only the advertised words listed.
 */
template <typename Row>
int ZqLookupSubcommand(Tcl_Interp *interp, Tcl_Obj *word, const Row *rows,
	const char *const advertised[], int *indexPtr, const char *what = "option")
{
    if (Tcl_GetIndexFromObjStruct(nullptr, word, rows, sizeof(Row), what, 0,
		indexPtr)
	    == TCL_OK) {
	return TCL_OK;
    }
    int unused;
    Tcl_GetIndexFromObj(interp, word, advertised, what, 0, &unused);
    return TCL_ERROR;
}

/*
 * Whether a subcommand got between minimum and maximum words in all (the
 * command and subcommand included): TCL_OK, else TCL_ERROR with "wrong #
 * args" naming the command, the subcommand and the usage text.
 */
inline int ZqCheckArgs(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	Tcl_Size minimum, Tcl_Size maximum, const char *usage)
{
    if (objc < minimum || objc > maximum) {
	Tcl_WrongNumArgs(interp, 2, objv, usage);
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* A new list value of the integers. */
inline Tcl_Obj *ZqNewIntList(std::initializer_list<int> values)
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (int v : values) {
	Tcl_ListObjAppendElement(nullptr, list, Tcl_NewIntObj(v));
    }
    return list;
}

/*
 * Reads count integers (points, sizes, counts) from the words into out;
 * TCL_ERROR at the first bad one. Integers past the widget pixel bound
 * are brought to it: they lie far off any window, and arithmetic on them
 * must not wrap.
 */
inline int ZqGetInts(Tcl_Interp *interp, Tcl_Obj *const words[], int count, int *out)
{
    for (int i = 0; i < count; i++) {
	Tcl_WideInt value;
	if (Tcl_GetWideIntFromObj(interp, words[i], &value) != TCL_OK) {
	    return TCL_ERROR;
	}
	out[i] = static_cast<int>(value < -kZqWidgetPixelBound ? -kZqWidgetPixelBound
			: value > kZqWidgetPixelBound	       ? kZqWidgetPixelBound
							       : value);
    }
    return TCL_OK;
}

#endif
