/*
 * register.cc --
 *
 *	The text widget's registration record: its class command and the
 *	object type of text indices.
 */

#include "../core/modules.h"
#include "text.h"
#include "text_widget.h"

#include <iterator>

namespace {

const ZqCommandRow textCommands[] = {
	{"text", ZqTextCmd, nullptr,
		ZQ_CMD_SAFE | ZQ_CMD_PASS_MAIN | ZQ_CMD_CLASS | ZQ_CMD_ALIAS},
};

const Tcl_ObjType *const textObjTypes[] = {&zqTextIndexType};

} // namespace

const ZqModule zqTextModule = {
	.name = "textwidget",
	.commands = textCommands,
	.numCommands = std::size(textCommands),
	.objTypes = textObjTypes,
	.numObjTypes = std::size(textObjTypes),
};
