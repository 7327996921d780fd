/*
 * register.cc --
 *
 *	The canvas's registration record: its class command.
 */

#include "../core/modules.h"
#include "canvas.h"

#include <iterator>

namespace {

const ZqCommandRow canvasCommands[] = {
	{"canvas", ZqCanvasCmd, nullptr,
		ZQ_CMD_SAFE | ZQ_CMD_PASS_MAIN | ZQ_CMD_CLASS | ZQ_CMD_ALIAS},
};

} // namespace

const ZqModule zqCanvasModule = {
	.name = "canvaswidget",
	.commands = canvasCommands,
	.numCommands = std::size(canvasCommands),
};
