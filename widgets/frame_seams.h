/*
 * frame_seams.h --
 *
 *	The menubar calls of the frame widgets, which come with the menu
 *	widgets; widgets/frame_standins.cc holds their stand-ins until then.
 */

#ifndef ZQ_WIDGETS_FRAME_SEAMS_H
#define ZQ_WIDGETS_FRAME_SEAMS_H

#include "zqIntDecls.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Menubars ---- */

void Zq_SetWindowMenubar(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *oldMenuName,
	Tcl_Obj *menuName);
void Zq_SetMainMenubar(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *menuName);
void ZqpMenuNotifyToplevelCreate(Tcl_Interp *interp, const char *menuName);

#ifdef __cplusplus
}
#endif

#endif
