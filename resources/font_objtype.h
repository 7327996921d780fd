/*
 * font_objtype.h --
 *
 *	The interpreter value type "font", for the code that registers the
 *	toolkit's value types. It has no string-update and no set-from-any
 *	procedure: only the font allocation functions give a value this type.
 */

#ifndef ZQ_RESOURCES_FONT_OBJTYPE_H
#define ZQ_RESOURCES_FONT_OBJTYPE_H

#include <tcl.h>

extern const Tcl_ObjType zqFontObjType;

#endif
