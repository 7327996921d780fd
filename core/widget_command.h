/*
 * widget_command.h --
 *
 *	The skeleton of a widget's instance command, ready-made cget and
 *	configure rows for widgets whose options live in an option table, and
 *	the last step of creating such a widget.
 */

#ifndef ZQ_CORE_WIDGET_COMMAND_H
#define ZQ_CORE_WIDGET_COMMAND_H

#include "errors.h"
#include "preserve.h"
#include "subcommand.h"

#include <concepts>

struct Zq_OptionTable;
struct Zq_Window;

/*
 * The window of a record that keeps it in a win field, else null. Held
 * with the record, so code that runs on after a script destroyed the
 * widget finds its window dead rather than freed.
 */
template <typename Record>
Zq_Window *ZqWindowOf(Record *record)
{
    if constexpr (requires { { record->win } -> std::convertible_to<Zq_Window *>; }) {
	return record->win;
    } else {
	return nullptr;
    }
}

/*
 * A widget's instance command "pathName option ?arg ...?": checks that a
 * subcommand is named, looks it up in the rows (the error, "bad option" or
 * "bad <what>", lists the permitted words), checks the word count a row
 * gives, and runs its procedure with the record and its window kept alive,
 * so the procedure may run scripts that destroy the widget. A widget writes its
 * rows and a one-line command procedure:
 *
 *	const ZqSubcommandRow<ZqFoo> rows[] = {
 *	    {"cget", ZqCgetRow<ZqFoo>},
 *	    {"configure", ZqConfigureRow<ZqFoo, ConfigureFoo>},
 *	    {"frob", FrobCmd, 3, 4, "index ?count?"},
 *	    {nullptr, nullptr}};
 *
 *	int FooWidgetCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
 *		Tcl_Obj *const objv[])
 *	{
 *	    return ZqWidgetCommand(static_cast<ZqFoo *>(clientData), interp,
 *		    objc, objv, rows);
 *	}
 */
template <typename Record>
int ZqWidgetCommand(Record *record, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[], const ZqSubcommandRow<Record> *rows, const char *what = "option")
{
    if constexpr (requires { record->win; }) {
	/*
	 * A destroyed widget's window field is cleared before its command is
	 * deleted, and the command's delete traces may still call it.
	 */
	if (record->win == nullptr) {
	    ZqSetError(interp, {"ZQ", "WIDGET", "DESTROYED"}, "widget has been destroyed");
	    return TCL_ERROR;
	}
    }
    ZqPreserved keep(record), keepWin(ZqWindowOf(record));
    return ZqDispatchSubcommand(record, interp, objc, objv, rows, what);
}

/*
 * The option table of a widget record: its optionTable field. A widget
 * whose record keeps none declares an overload for its record type.
 */
template <typename Record>
Zq_OptionTable *ZqOptionTableOf(const Record *record)
{
    return record->optionTable;
}

/*
 * The value of one option (cget), or the information list of one or all
 * options (configure without values), as the interpreter's result.
 * TCL_ERROR with the option table's message when the name is unknown.
 */
int ZqOptionValueResult(Tcl_Interp *interp, void *record, Zq_OptionTable *table,
	Tcl_Obj *name, Zq_Window *win);
int ZqOptionInfoResult(Tcl_Interp *interp, void *record, Zq_OptionTable *table,
	Tcl_Obj *name, Zq_Window *win);

/* "pathName cget option" for a record with an option table and a win field. */
template <typename Record>
int ZqCgetRow(Record *record, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (ZqCheckArgs(interp, objc, objv, 3, 3, "option") != TCL_OK) {
	return TCL_ERROR;
    }
    return ZqOptionValueResult(interp, record, ZqOptionTableOf(record), objv[2], record->win);
}

/*
 * "pathName configure ?option? ?value option value ...?" for a record with
 * an option table and a win field: without values it reports, otherwise the
 * widget's Configure(interp, record, objc, objv) applies the pairs.
 */
template <typename Record,
	int (*Configure)(Tcl_Interp *, Record *, Tcl_Size, Tcl_Obj *const[])>
int ZqConfigureRow(Record *record, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc <= 3) {
	return ZqOptionInfoResult(interp, record, ZqOptionTableOf(record),
		objc == 3 ? objv[2] : nullptr, record->win);
    }
    return Configure(interp, record, objc - 2, objv + 2);
}

/* The steps behind ZqConfigureNewWidget (see there). */
int ZqInitWidgetOptions(Tcl_Interp *interp, void *record, Zq_OptionTable *table,
	Zq_Window *win);
int ZqNewWidgetResult(Tcl_Interp *interp, int code, Zq_Window *win, bool alive,
	Tcl_Obj *pathName);

/*
 * The last step of the class command "class pathName ?-option value ...?"
 * for a record with an option table and a win field: fills in the defaults,
 * applies the creation words with the widget's Configure, and on failure
 * destroys the window again, keeping the error. On success the result is
 * the path name. The record is kept alive meanwhile, since scripts run by
 * the configuration (variable traces, validation) may destroy the widget.
 */
template <typename Record,
	int (*Configure)(Tcl_Interp *, Record *, Tcl_Size, Tcl_Obj *const[])>
int ZqConfigureNewWidget(Tcl_Interp *interp, Record *record, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    ZqPreserved keep(record), keepWin(record->win);
    Zq_Window *win = record->win;
    int code = ZqInitWidgetOptions(interp, record, ZqOptionTableOf(record), win);
    if (code == TCL_OK) {
	code = Configure(interp, record, objc - 2, objv + 2);
    }
    return ZqNewWidgetResult(interp, code, win, record->win != nullptr, objv[1]);
}

#endif
