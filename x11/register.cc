/*
 * register.cc --
 *
 *	The platform layer's registration record: the clipboard, selection and
 *	wm commands, and the clipboard's cleanup when a display closes.
 */

#include "../core/modules.h"
#include "selection.h"
#include "wm.h"

#include <iterator>

namespace {

const ZqCommandRow platformCommands[] = {
	{"clipboard", ZqClipboardCmd, nullptr, ZQ_CMD_PASS_MAIN},
	{"selection", ZqSelectionCmd, nullptr, ZQ_CMD_PASS_MAIN},
	{"wm", ZqWmCmd, nullptr, ZQ_CMD_PASS_MAIN},
};

} // namespace

const ZqModule zqX11Module = {
	.name = "x11",
	.commands = platformCommands,
	.numCommands = std::size(platformCommands),
	.displayClose = ZqClipCleanup,
};
