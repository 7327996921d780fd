/*
 * register.cc --
 *
 *	The resources' registration record: the font and image commands, the
 *	resource object types and the caches that end with a display.
 */

#include "../core/modules.h"
#include "display_cleanup.h"
#include "font.h"
#include "font_objtype.h"
#include "image.h"
#include "objtypes.h"

#include <iterator>

namespace {

const ZqCommandRow resourceCommands[] = {
	{"font", ZqFontCmd, nullptr, ZQ_CMD_SAFE | ZQ_CMD_PASS_MAIN},
	{"image", ZqImageCmd, nullptr, ZQ_CMD_SAFE | ZQ_CMD_PASS_MAIN},
};

const Tcl_ObjType *const resourceObjTypes[] = {
	&zqBorderObjType,
	&zqBitmapObjType,
	&zqColorObjType,
	&zqCursorObjType,
	&zqFontObjType,
};

} // namespace

const ZqModule zqResourcesModule = {
	.name = "resources",
	.commands = resourceCommands,
	.numCommands = std::size(resourceCommands),
	.objTypes = resourceObjTypes,
	.numObjTypes = std::size(resourceObjTypes),
	.displayClose = ZqResourcesDisplayCleanup,
};
