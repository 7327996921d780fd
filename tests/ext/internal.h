/*
 * internal.h --
 *
 *	Calls into functions that the library keeps to itself: the test
 *	extension finds them by name in the library's full symbol table, so
 *	the library exports only its public names.
 */

#ifndef ZQ_TEST_INTERNAL_H
#define ZQ_TEST_INTERNAL_H

/* The address of the library's function or object of this name; panics
 * with the name when the library has none (a stripped library, say). */
void *ZqTestInternal(const char *name);

/* ZQ_INTERNAL(ZqRetypeFrame)(win) calls the library's own function with the
 * type its header declares; no reference to the name reaches the linker. */
#define ZQ_INTERNAL(fn) (reinterpret_cast<decltype(&fn)>(ZqTestInternal(#fn)))

#include <tcl.h>

#include <initializer_list>

/* The record of the command made for a widget or an image by the library's
 * record-command helper, else null. */
void *ZqTestCommandRecord(Tcl_Interp *interp, const char *commandName);

/* The record of the widget whose command is commandName when its window's
 * class is one of classes, else null. Every widget record starts with its
 * window, and a widget's command has the window's path name. */
void *ZqTestWidgetRecord(Tcl_Interp *interp, const char *commandName,
	std::initializer_list<const char *> classes);

#endif
