/*
 * bitmap_image.cc --
 *
 *	Test command for bitmap images: the PostScript output of an image as
 *	the canvas would ask for it.
 */

#include "canvaswidget/canvas.h"
#include "registry.h"

namespace {

void IgnoreChange(void *, int, int, int, int, int, int) {}

/* bitmapps IMAGE X Y WIDTH HEIGHT PREPASS: the PostScript text. */
int BitmapPsCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    int v[5];
    if (objc != 7) {
	Tcl_WrongNumArgs(interp, 1, objv, "image x y width height prepass");
	return TCL_ERROR;
    }
    for (int i = 0; i < 5; i++) {
	if (Tcl_GetIntFromObj(interp, objv[i + 2], &v[i]) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    Zq_Window *win = Zq_MainWindow(interp);
    Zq_Image image = Zq_GetImage(interp, win, Tcl_GetString(objv[1]), IgnoreChange, nullptr);
    if (image == nullptr) {
	return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    ZqPostscriptState ps{};
    ps.colorLevel = 2;
    ps.prepass = v[4];
    ps.window = win;
    int code = Zq_PostscriptImage(image, interp, win, &ps, v[0], v[1], v[2], v[3], v[4]);
    Zq_FreeImage(image);
    return code;
}

ZqTestCommand bitmapPsCommand("::zqtest::bitmapps", BitmapPsCmd);

} // namespace
