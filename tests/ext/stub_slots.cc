/*
 * stub_slots.cc --
 *
 *	zqtest::stubslot: calls the small adapters that stand in slots of the
 *	exported function tables through the tables themselves, as a compiled
 *	extension bound through the stub mechanism would, beside the function
 *	each adapter stands for.
 */

#include "core/stub_structs.h"
#include "registry.h"

#include <X11/Xutil.h>

#include <cstring>

namespace {

/* The table the package "Zq" hands to extensions, or null with the error. */
const ZqStubs *PackageTable(Tcl_Interp *interp)
{
    void *clientData = nullptr;
    if (Tcl_PkgRequireEx(interp, "Zq", "9.1", 0, &clientData) == nullptr) {
	return nullptr;
    }
    return static_cast<const ZqStubs *>(clientData);
}

Tcl_Obj *Pair(Tcl_WideInt throughTable, Tcl_WideInt direct)
{
    Tcl_Obj *pair[] = {Tcl_NewWideIntObj(throughTable), Tcl_NewWideIntObj(direct)};
    return Tcl_NewListObj(2, pair);
}

/*
 * pointtochar font text {x y ...}: for each point, {slot 151, Zq_PointToChar}
 * on the layout of the text in the font.
 */
int PointToChar(Tcl_Interp *interp, const ZqStubs *table, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Tcl_Size count;
    Tcl_Obj **coords;
    if (objc != 5 || Tcl_ListObjGetElements(interp, objv[4], &count, &coords) != TCL_OK) {
	Tcl_WrongNumArgs(interp, 2, objv, "font text {x y ...}");
	return TCL_ERROR;
    }
    Zq_Font font = Zq_GetFont(interp, Zq_MainWindow(interp), Tcl_GetString(objv[2]));
    if (font == nullptr) {
	return TCL_ERROR;
    }
    int width, height;
    Zq_TextLayout *layout = Zq_ComputeTextLayout(font, Tcl_GetString(objv[3]), -1, 0,
	    ZQ_JUSTIFY_LEFT, 0, &width, &height);
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    int code = TCL_OK;
    for (Tcl_Size i = 0; i + 1 < count && code == TCL_OK; i += 2) {
	int x, y;
	code = Tcl_GetIntFromObj(interp, coords[i], &x);
	if (code == TCL_OK) {
	    code = Tcl_GetIntFromObj(interp, coords[i + 1], &y);
	}
	if (code == TCL_OK) {
	    Tcl_ListObjAppendElement(nullptr, result, Pair(table->ZqCompatPointToChar(layout, x, y), Zq_PointToChar(layout, x, y)));
	}
    }
    Zq_FreeTextLayout(layout);
    Zq_FreeFont(font);
    if (code == TCL_OK) {
	Tcl_SetObjResult(interp, result);
    } else {
	Tcl_DecrRefCount(result);
    }
    return code;
}

/*
 * inactive ?displayName?: {slot 269, Zq_GetUserInactiveTime} on the main
 * window's display, or on a connection of its own to the display named.
 */
int Inactive(Tcl_Interp *interp, const ZqStubs *table, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc > 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "?displayName?");
	return TCL_ERROR;
    }
    Display *display = objc == 3 ? XOpenDisplay(Tcl_GetString(objv[2]))
				 : Zq_Display(Zq_MainWindow(interp));
    if (display == nullptr) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("couldn't open the display", -1));
	return TCL_ERROR;
    }
    long throughTable = table->ZqCompatGetUserInactiveTime(display);
    long direct = Zq_GetUserInactiveTime(display);
    if (objc == 3) {
	XCloseDisplay(display);
    }
    Tcl_SetObjResult(interp, Pair(throughTable, direct));
    return TCL_OK;
}

/* noop: what the four no-op slots (zqIntStubs 121, 122, 124, zqIntPlatStubs 1) return. */
int NoOp(Tcl_Interp *interp, const ZqStubs *table)
{
    auto *internal = static_cast<const ZqIntStubs *>(table->hooks->zqIntStubs);
    auto *platform = static_cast<const ZqIntPlatStubs *>(table->hooks->zqIntPlatStubs);
    Tcl_Obj *results[] = {Tcl_NewIntObj(internal->ZqStubNoOp()),
	    Tcl_NewIntObj(internal->ZqStubNoOp122()), Tcl_NewIntObj(internal->ZqStubNoOp124()),
	    Tcl_NewIntObj(platform->ZqStubNoOp())};
    Tcl_SetObjResult(interp, Tcl_NewListObj(4, results));
    return TCL_OK;
}

/*
 * putimage: puts the middle two pixels of a 4 by 1 image (0x000001,
 * 0x000002, 0x000003, 0x000004) at x 1 of a 4 by 1 pixmap cleared to 0,
 * through zqIntXlibStubs 80 with a colour array the slot must ignore; the
 * result is the slot's return, XPutImage's return for the same put, and
 * the four pixels of the pixmap after the slot's put.
 */
int PutImage(Tcl_Interp *interp, const ZqStubs *table)
{
    auto *xlib = static_cast<const ZqIntXlibStubs *>(table->hooks->zqIntXlibStubs);
    Zq_Window *main = Zq_MainWindow(interp);
    Display *display = Zq_Display(main);
    int depth = DefaultDepth(display, Zq_ScreenNumber(main));
    Window root = RootWindow(display, Zq_ScreenNumber(main));
    Pixmap pixmap = XCreatePixmap(display, root, 4, 1, depth);
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XSetForeground(display, gc, 0);
    XFillRectangle(display, pixmap, gc, 0, 0, 4, 1);
    XImage *image = XCreateImage(display, DefaultVisual(display, Zq_ScreenNumber(main)),
	    depth, ZPixmap, 0, nullptr, 4, 1, 32, 0);
    image->data = static_cast<char *>(Tcl_Alloc(image->bytes_per_line));
    for (int x = 0; x < 4; x++) {
	XPutPixel(image, x, 0, x + 1);
    }
    unsigned long colors[] = {0xffffff, 0xffffff};
    int returned = xlib->ZqPutImage(colors, 2, display, pixmap, gc, image, 1, 0, 1, 0, 2, 1);
    XImage *back = XGetImage(display, pixmap, 0, 0, 4, 1, AllPlanes, ZPixmap);
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, result, Tcl_NewIntObj(returned));
    Tcl_ListObjAppendElement(nullptr, result, Tcl_NewIntObj(XPutImage(display, pixmap, gc, image, 1, 0, 1, 0, 2, 1)));
    for (int x = 0; x < 4; x++) {
	Tcl_ListObjAppendElement(nullptr, result, Tcl_NewWideIntObj(back ? static_cast<Tcl_WideInt>(XGetPixel(back, x, 0)) : -1));
    }
    if (back) {
	XDestroyImage(back);
    }
    Tcl_Free(image->data);
    image->data = nullptr;
    XDestroyImage(image);
    XFreeGC(display, gc);
    XFreePixmap(display, pixmap);
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

int StubSlotCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "pointtochar|inactive|noop|putimage ?arg ...?");
	return TCL_ERROR;
    }
    const ZqStubs *table = PackageTable(interp);
    if (table == nullptr) {
	return TCL_ERROR;
    }
    const char *what = Tcl_GetString(objv[1]);
    if (std::strcmp(what, "pointtochar") == 0) return PointToChar(interp, table, objc, objv);
    if (std::strcmp(what, "inactive") == 0) return Inactive(interp, table, objc, objv);
    if (std::strcmp(what, "noop") == 0) return NoOp(interp, table);
    if (std::strcmp(what, "putimage") == 0) return PutImage(interp, table);
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("unknown subcommand \"%s\"", what));
    return TCL_ERROR;
}

ZqTestCommand stubSlot("::zqtest::stubslot", StubSlotCmd);

} // namespace
