/*
 * poly_draw.cc --
 *
 *	Test command that draws a polyline on a window through the library's
 *	piece drawing with a chosen number of points a request holds, so that
 *	a path split into pieces can be compared with one drawn whole.
 */

#include "zqIntDecls.h"
#include "resources/poly_draw.h"
#include "internal.h"
#include "registry.h"

#include <cstring>
#include <vector>

namespace {

// Line attributes gathered from the options. The defaults describe a solid, one pixel wide,
// butt-capped, mitred line; an empty dash list is what marks the line as solid.
struct LineLook {
    int width = 1, cap = CapButt, join = JoinMiter, offset = 0;
    std::vector<char> dashes;
};

int WordIndex(Tcl_Interp *interp, Tcl_Obj *word, const char *const *names, int *index)
{
    return Tcl_GetIndexFromObj(interp, word, names, "value", 0, index);
}

int ParseLook(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[], LineLook &look)
{
    static const char *const options[] = {"-width", "-cap", "-join", "-dash", "-offset", nullptr};
    // The order follows X's numbering, from CapNotLast 0 to CapProjecting 3, so the index found
    // goes into the GC unchanged. The joins below likewise run from JoinMiter 0 to JoinBevel 2.
    static const char *const caps[] = {"notlast", "butt", "round", "projecting", nullptr};
    static const char *const joins[] = {"miter", "round", "bevel", nullptr};
    for (Tcl_Size i = 0; i + 1 < objc; i += 2) {
	int option;
	if (Tcl_GetIndexFromObj(interp, objv[i], options, "option", 0, &option) != TCL_OK) {
	    return TCL_ERROR;
	}
	Tcl_Obj *value = objv[i + 1];
	int code = TCL_OK;
	// The numbers are positions in the options table, so reordering it means changing these tests.
	// Position 3, -dash, is the final else.
	if (option == 0) {
	    code = Tcl_GetIntFromObj(interp, value, &look.width);
	} else if (option == 1) {
	    code = WordIndex(interp, value, caps, &look.cap);
	} else if (option == 2) {
	    code = WordIndex(interp, value, joins, &look.join);
	} else if (option == 4) {
	    code = Tcl_GetIntFromObj(interp, value, &look.offset);
	} else {
	    Tcl_Size n;
	    Tcl_Obj **items;
	    code = Tcl_ListObjGetElements(interp, value, &n, &items);
	    // Stops at the first word that is not an integer. The lengths are narrowed to char because
	    // XSetDashes takes bytes; a second -dash appends to the first.
	    for (Tcl_Size k = 0; code == TCL_OK && k < n; k++) {
		int d;
		code = Tcl_GetIntFromObj(interp, items[k], &d);
		look.dashes.push_back(static_cast<char>(d));
	    }
	}
	if (code != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

/* zqtest::drawPolyline window most {x y ...} ?-width w -cap c -join j -dash
 * {on off ...} -offset n?: clears the window and draws the path in black
 * with requests of at most `most` points. */
int DrawPolylineCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // The command and its three arguments make four words and options come in pairs, so a valid
    // count is even: 6 words pass, 5 do not.
    if (objc < 4 || (objc & 1)) {
	Tcl_WrongNumArgs(interp, 1, objv, "window most points ?option value ...?");
	return TCL_ERROR;
    }
    Zq_Window *win = Zq_NameToWindow(interp, Tcl_GetString(objv[1]), Zq_MainWindow(interp));
    int most;
    Tcl_Size n;
    Tcl_Obj **coords;
    LineLook look;
    if (win == nullptr || Tcl_GetIntFromObj(interp, objv[2], &most) != TCL_OK
	    || Tcl_ListObjGetElements(interp, objv[3], &n, &coords) != TCL_OK
	    || ParseLook(interp, objc - 4, objv + 4, look) != TCL_OK) {
	return TCL_ERROR;
    }
    std::vector<XPoint> points;
    // Takes the list two numbers at a time and ignores an odd last one: {0 0 10 10 5} gives two
    // points. XPoint holds 16-bit coordinates, so values beyond that range do not survive the
    // cast.
    for (Tcl_Size i = 0; i + 1 < n; i += 2) {
	int x, y;
	if (Tcl_GetIntFromObj(interp, coords[i], &x) != TCL_OK
		|| Tcl_GetIntFromObj(interp, coords[i + 1], &y) != TCL_OK) {
	    return TCL_ERROR;
	}
	points.push_back(XPoint{static_cast<short>(x), static_cast<short>(y)});
    }
    Display *display = Zq_Display(win);
    Window id = Zq_WindowId(win);
    XGCValues v;
    v.foreground = BlackPixel(display, DefaultScreen(display));
    v.line_width = look.width;
    v.cap_style = look.cap;
    v.join_style = look.join;
    v.line_style = look.dashes.empty() ? LineSolid : LineOnOffDash;
    GC gc = XCreateGC(display, id, GCForeground | GCLineWidth | GCCapStyle | GCJoinStyle | GCLineStyle, &v);
    // X rejects a dash list of length zero, so a solid line must skip this call.
    if (!look.dashes.empty()) {
	XSetDashes(display, gc, look.offset, look.dashes.data(), static_cast<int>(look.dashes.size()));
    }
    XClearWindow(display, id);
    const ZqDashList list{look.dashes.data(), static_cast<int>(look.dashes.size())};
    ZQ_INTERNAL(ZqDrawPolylineInPieces)
    (display, id, gc, points.data(), points.size(),
	    static_cast<size_t>(most), list);
    XFreeGC(display, gc);
    // Waits until the server has carried out the drawing, so that a readback after this command
    // sees the finished line.
    XSync(display, False);
    return TCL_OK;
}

ZqTestCommand drawPolyline("::zqtest::drawPolyline", DrawPolylineCmd);

} // namespace
