/*
 * frame_seams.h --
 *
 *	Declarations the frame widgets need from modules that are being built
 *	elsewhere at the same time: geometry services and menubars.
 *	widgets/frame_standins.cc holds their
 *	stand-ins. When a module lands, its declarations here and its part of
 *	the stand-in file go away; the frame code keeps calling the same names.
 */

#ifndef ZQ_WIDGETS_FRAME_SEAMS_H
#define ZQ_WIDGETS_FRAME_SEAMS_H

#include "zqIntDecls.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Geometry services ----------------------------------------------------- */

typedef void (Zq_GeomRequestProc)(void *clientData, Zq_Window *win);
typedef void (Zq_GeomLostContentProc)(void *clientData, Zq_Window *win);

struct Zq_GeomMgr {
    const char *name;
    Zq_GeomRequestProc *requestProc;
    Zq_GeomLostContentProc *lostContentProc;
};

void Zq_GeometryRequest(Zq_Window *win, int reqWidth, int reqHeight);
void Zq_SetInternalBorderEx(Zq_Window *win, int left, int right, int top, int bottom);
void Zq_SetMinimumRequestSize(Zq_Window *win, int minWidth, int minHeight);
void Zq_ManageGeometry(Zq_Window *win, const Zq_GeomMgr *mgrPtr, void *clientData);
void Zq_MaintainGeometry(Zq_Window *win, Zq_Window *container, int x, int y,
	int width, int height);
void Zq_UnmaintainGeometry(Zq_Window *win, Zq_Window *container);

/* ---- Menubars ---- */

void Zq_SetWindowMenubar(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *oldMenuName,
	Tcl_Obj *menuName);
void Zq_SetMainMenubar(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *menuName);
void ZqpMenuNotifyToplevelCreate(Tcl_Interp *interp, const char *menuName);

#ifdef __cplusplus
}
#endif

#endif
