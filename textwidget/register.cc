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

// These constant tables describe the text widget to the rest of the program, which reaches them
// through the record at the end, as they are local to this file. The one row here ties the command
// name to ZqTextCmd and combines its ZQ_CMD flags by or.
const ZqCommandRow textCommands[] = {
	{"text", ZqTextCmd, nullptr,
		ZQ_CMD_SAFE | ZQ_CMD_PASS_MAIN | ZQ_CMD_CLASS | ZQ_CMD_ALIAS},
};

// Holds the type's address rather than a copy, because Tcl tells object types apart by comparing
// pointers.
const Tcl_ObjType *const textObjTypes[] = {&zqTextIndexType};

/* The text's class bindings and procedures, sourced when first needed. */
const ZqLazyClassFile textLazyFiles[] = {
	{"text.tcl", "Text",
		"::zq::text::AnchorMark ::zq::text::HasSelection ::zq::text::Editable "
		"::zq::text::DeleteSelection ::zq::text::SelectRange ::zq::text::MoveInsert "
		"::zq::text::ExtendTo ::zq::text::IsWordChar ::zq::text::PreviousWord "
		"::zq::text::NextWord ::zq::text::PageIndex ::zq::text::Type ::zq::text::TypeKey "
		"::zq::text::Backspace ::zq::text::DeleteForward ::zq::text::Press "
		"::zq::text::DragRange ::zq::text::Drag ::zq::text::Autoscan ::zq::text::Release "
		"::zq::text::ShiftPress ::zq::text::PastePrimary ::zq::text::Copy ::zq::text::Cut "
		"::zq::text::Paste ::zq::text::Undo ::zq::text::Redo ::zq::text::SelectAll "
		"::zq::text::Wheel ::zq::text::MarkIndex ::zq::text::ShownRange "
		"::zq::TextUndoRedoProcessMarks"},
};

} // namespace

// Each count comes from its array through std::size, so a row added above is counted without an
// edit here; at present all three are 1. The arrays have static storage, so the pointers stay
// valid until the program ends.
const ZqModule zqTextModule = {
	.name = "textwidget",
	.commands = textCommands,
	.numCommands = std::size(textCommands),
	.objTypes = textObjTypes,
	.numObjTypes = std::size(textObjTypes),
	.lazyFiles = textLazyFiles,
	.numLazyFiles = std::size(textLazyFiles),
};
