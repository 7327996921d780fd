/*
 * subcommand.h --
 *
 *	The dispatch every ensemble-like command shares: the second word picks
 *	a row of a null-terminated table of {name, procedure}, and the row's
 *	procedure gets the command's client data and its whole word list.
 */

#ifndef ZQ_CORE_SUBCOMMAND_H
#define ZQ_CORE_SUBCOMMAND_H

#include <tcl.h>

template <typename Row, typename Data>
int ZqDispatchSubcommand(Data *data, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[], const Row *rows)
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "option ?arg ...?");
	return TCL_ERROR;
    }
    int index = 0;
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], rows, sizeof(Row), "option", 0,
	    &index) != TCL_OK) {
	return TCL_ERROR;
    }
    return rows[index].proc(data, interp, objc, objv);
}

/*
 * Looks the word up in a table that also holds words kept for old scripts;
 * an unknown word is reported with only the advertised words listed.
 */
template <typename Row>
int ZqLookupSubcommand(Tcl_Interp *interp, Tcl_Obj *word, const Row *rows,
	const char *const advertised[], int *indexPtr)
{
    if (Tcl_GetIndexFromObjStruct(nullptr, word, rows, sizeof(Row), "option", 0,
	    indexPtr) == TCL_OK) {
	return TCL_OK;
    }
    int unused;
    Tcl_GetIndexFromObj(interp, word, advertised, "option", 0, &unused);
    return TCL_ERROR;
}

#endif
