/*
 * text_widget.cc --
 *
 *	Test commands of the text widget: the exported byte-index test
 *	command, which the library itself never registers.
 */

#include "registry.h"

#include "zq.h"
#include "zqIntDecls.h"

namespace {

ZqTestCommand testtextCommand("::zqtest::testtext", ZqpTesttextCmd);

} // namespace
