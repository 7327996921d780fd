/*
 * obj_types.cc --
 *
 *	The toolkit's ten interpreter object types, registered in a fixed
 *	order by the package initializer.
 */

#include "value_objs.h"

extern "C" void ZqRegisterObjTypes(void)
{
    /* 1 "border": registers here once 3-D borders exist. */
    /* 2 "bitmap": registers here once bitmaps exist. */
    /* 3 "color": registers here once colours exist. */
    /* 4 "cursor": registers here once cursors exist. */
    /* 5 "font": registers here once fonts exist. */
    Tcl_RegisterObjType(&zqMMObjType);		/* 6 */
    Tcl_RegisterObjType(&zqPixelObjType);	/* 7 */
    /* 8 "statekey": registers here once state tables exist. */
    Tcl_RegisterObjType(&zqWindowObjType);	/* 9 */
    /* 10 "textindex": registers here once the text widget exists. */
}
