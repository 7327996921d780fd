/*
 * themes.h --
 *
 *	The four built-in themes: their initializers, run from Zqs_Init, and
 *	the few things their elements share.
 */

#ifndef ZQS_THEMES_H
#define ZQS_THEMES_H

#include "zqs.h"

/*
 * Create a theme and provide its package "zqs::theme::<name>". The default
 * theme registers its elements at once; the others on their first use.
 */
int ZqsDefaultThemeInit(Tcl_Interp *interp);
int ZqsAltThemeInit(Tcl_Interp *interp);
int ZqsClassicThemeInit(Tcl_Interp *interp);
int ZqsClamThemeInit(Tcl_Interp *interp);

/* The client data of check and radio indicators: glyph size in units and the radio flag. */
struct ZqsIndicatorSpec {
    int width, height;
    int radio;
};

/* The tree-heading sort arrow and the tree-item plus and minus of "alt", shared by "classic". */
extern const Zqs_ElementSpec ZqsTreeheadingIndicatorSpec;
extern const Zqs_ElementSpec ZqsTreeitemIndicatorSpec;

/* An arrow size read as a plain integer (preset when it is not one), in 0 .. the glyph limit. */
int ZqsArrowCount(Tcl_Obj *value, int preset);

/*
 * The side of a notebook tab that faces the client area, from the tab
 * placement the notebook stored in the application record: ZQS_STICKY_W,
 * _E or _N, else ZQS_STICKY_S (also without an application record).
 */
int ZqsTabClientSide(Zq_Window *win);
/* Sets the padding on that side to 0. */
void ZqsZeroClientSide(Zqs_Padding *pad, int side);

#endif
