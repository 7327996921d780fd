/*
 * obj_types.cc --
 *
 *	The toolkit's ten interpreter object types, registered in a fixed
 *	order by the package initializer.
 */

#include "value_objs.h"
#include "../resources/objtypes.h"
#include "widget_utils.h"
#include "../resources/font_objtype.h"
#include "../textwidget/text.h"

extern "C" void ZqRegisterObjTypes(void)
{
    Tcl_RegisterObjType(&zqBorderObjType);	/* 1 */
    Tcl_RegisterObjType(&zqBitmapObjType);	/* 2 */
    Tcl_RegisterObjType(&zqColorObjType);	/* 3 */
    Tcl_RegisterObjType(&zqCursorObjType);	/* 4 */
    Tcl_RegisterObjType(&zqFontObjType);	/* 5 */
    Tcl_RegisterObjType(&zqMMObjType);		/* 6 */
    Tcl_RegisterObjType(&zqPixelObjType);	/* 7 */
    Tcl_RegisterObjType(&zqStateKeyObjType);	/* 8 */
    Tcl_RegisterObjType(&zqWindowObjType);	/* 9 */
    Tcl_RegisterObjType(&zqTextIndexType);	/* 10 */
}
