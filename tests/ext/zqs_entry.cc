/*
 * zqs_entry.cc --
 *
 *	Test commands for the themed entry family: what colours a window shows
 *	in a rectangle, so tests can see the placeholder, the selection and the
 *	cursor without comparing whole images.
 */

#include "zqIntDecls.h"
#include "registry.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

/*
 * zqtest::windowColors path ?x y width height?: the distinct colours of the
 * window's pixels in the rectangle (the whole window by default), as a
 * sorted list of #rrggbb values.
 */
int WindowColorsCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 2 && objc != 6) {
	Tcl_WrongNumArgs(interp, 1, objv, "path ?x y width height?");
	return TCL_ERROR;
    }
    Zq_Window *win = Zq_NameToWindow(interp, Tcl_GetString(objv[1]), Zq_MainWindow(interp));
    if (win == nullptr) {
	return TCL_ERROR;
    }
    int box[4] = {0, 0, Zq_Width(win), Zq_Height(win)};
    for (int i = 0; objc == 6 && i < 4; i++) {
	if (Tcl_GetIntFromObj(interp, objv[2 + i], &box[i]) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    box[2] = std::clamp(box[2], 1, std::max(1, Zq_Width(win) - box[0]));
    box[3] = std::clamp(box[3], 1, std::max(1, Zq_Height(win) - box[1]));
    XImage *image = XGetImage(Zq_Display(win), Zq_WindowId(win), box[0], box[1],
	    static_cast<unsigned>(box[2]), static_cast<unsigned>(box[3]), AllPlanes, ZPixmap);
    if (image == nullptr) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("cannot read the window", -1));
	return TCL_ERROR;
    }
    std::set<unsigned long> pixels;
    for (int y = 0; y < box[3]; y++) {
	for (int x = 0; x < box[2]; x++) {
	    pixels.insert(XGetPixel(image, x, y));
	}
    }
    XDestroyImage(image);
    std::set<std::string> names;
    for (unsigned long pixel : pixels) {
	XColor color;
	color.pixel = pixel;
	XQueryColor(Zq_Display(win), Zq_Colormap(win), &color);
	char text[8];
	snprintf(text, sizeof(text), "#%02x%02x%02x", color.red >> 8, color.green >> 8,
		color.blue >> 8);
	names.insert(text);
    }
    Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
    for (const std::string &name : names) {
	Tcl_ListObjAppendElement(nullptr, result, Tcl_NewStringObj(name.c_str(), -1));
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

ZqTestCommand windowColors("::zqtest::windowColors", WindowColorsCmd);

} // namespace
