/*
 * frame_standins.cc --
 *
 *	Private stand-ins for calls of the frame widgets into modules being
 *	built elsewhere at the same time (declared in frame_seams.h): the
 *	menubars. Each does the least the frames need; the whole file goes
 *	when the menu widgets land.
 */

#include "frame_seams.h"

/* ---- Menubars ---- */

/* Menus and menubars come with the menu widgets. */
void Zq_SetWindowMenubar(Tcl_Interp *, Zq_Window *, Tcl_Obj *, Tcl_Obj *) {}

void Zq_SetMainMenubar(Tcl_Interp *, Zq_Window *, Tcl_Obj *) {}

void ZqpMenuNotifyToplevelCreate(Tcl_Interp *, const char *) {}
