/*
 * systray.h --
 *
 *	What the tray icon (systray.cc) calls in units whose exported slots
 *	are still empty: the photo handle and pixel block of the photo image
 *	type, the window-manager services, the geometry requests and virtual
 *	events. The names and arguments are those the slots will carry; when
 *	a unit lands, its declarations leave this header.
 */

#ifndef ZQ_X11_SYSTRAY_H
#define ZQ_X11_SYSTRAY_H

#include "zqIntDecls.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Photo images. */
typedef struct ZqPhotoModel *Zq_PhotoHandle;

typedef struct Zq_PhotoImageBlock {
    unsigned char *pixelPtr;
    int width;
    int height;
    int pitch;
    int pixelSize;
    int offset[4];
} Zq_PhotoImageBlock;

Zq_PhotoHandle Zq_FindPhoto(Tcl_Interp *interp, const char *imageName);
int Zq_PhotoGetImage(Zq_PhotoHandle handle, Zq_PhotoImageBlock *blockPtr);
void Zq_PhotoGetSize(Zq_PhotoHandle handle, int *widthPtr, int *heightPtr);

/* Window-manager services. */
Zq_Window *ZqpGetWrapperWindow(Zq_Window *win);
int ZqpWmSetState(Zq_Window *win, int state);
void Zq_SetGrid(Zq_Window *win, int reqWidth, int reqHeight, int gridWidth, int gridHeight);
void Zq_GetRootCoords(Zq_Window *win, int *xPtr, int *yPtr);

/* Geometry requests. */
void Zq_GeometryRequest(Zq_Window *win, int reqWidth, int reqHeight);
void Zq_SetMinimumRequestSize(Zq_Window *win, int minWidth, int minHeight);

/* Virtual events. */
void Zq_SendVirtualEvent(Zq_Window *win, const char *eventName, Tcl_Obj *detail);

#ifdef __cplusplus
}
#endif

#endif
