/*
 * register.cc --
 *
 *	The platform layer's registration record: the clipboard, selection and
 *	wm commands.
 */

#include "../core/modules.h"
#include "selection.h"
#include "wm.h"

#include <iterator>

namespace {

const ZqCommandRow platformCommands[] = {
    {"clipboard",	ZqClipboardCmd, nullptr, ZQ_CMD_PASS_MAIN},
    {"selection",	ZqSelectionCmd, nullptr, ZQ_CMD_PASS_MAIN},
    {"wm",		ZqWmCmd, nullptr, ZQ_CMD_PASS_MAIN},
};

} // namespace

const ZqModule zqX11Module = {
    "x11", platformCommands, std::size(platformCommands),
    nullptr, 0, nullptr, nullptr, nullptr, nullptr,
};
