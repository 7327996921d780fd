/*
 * entry_text.cc --
 *
 *	The text model of the themed entry family: replacing and committing the
 *	text, the index grammar, insertion and deletion, and validation with its
 *	%-substitution. Scripts run here may destroy the widget; every caller
 *	holds the record and this code checks the destroyed flag after them.
 */

#include "entry.h"

#include "../core/errors.h"
#include "../core/int_limits.h"
#include "../core/script_guard.h"
#include "../core/obj_ref.h"
#include "../core/preserve.h"
#include "../core/value_objs.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

bool Destroyed(const ZqsEntry *entry)
{
    return (entry->core.flags & ZQS_WIDGET_DESTROYED) != 0;
}

/* The error of an edit whose entry a script destroyed meanwhile. */
int DestroyedError(Tcl_Interp *interp)
{
    ZqSetError(interp, {"ZQS", "ENTRY", "DESTROYED"}, "widget has been destroyed");
    return TCL_ERROR;
}

char *CopyString(const char *text, size_t length)
{
    auto *copy = static_cast<char *>(Tcl_Alloc(length + 1));
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

/* The byte offset of character index in text; an ASCII text needs no walk. */
size_t ByteOffset(const char *text, Tcl_WideInt numBytes, Tcl_WideInt numChars,
	Tcl_WideInt index)
{
    if (numBytes == numChars) {
	return static_cast<size_t>(index);
    }
    return static_cast<size_t>(Tcl_UtfAtIndex(text, index) - text);
}

/* Whether word (of length bytes, at least one) abbreviates keyword. */
bool Abbreviates(const char *word, Tcl_Size length, const char *keyword)
{
    return length > 0 && std::strncmp(word, keyword, static_cast<size_t>(length)) == 0;
}

int BadIndex(Tcl_Interp *interp, const char *word)
{
    ZqSetError(interp, {"ZQS", "ENTRY", "INDEX"}, "bad entry index \"%s\"", word);
    return TCL_ERROR;
}

/* "@x": the character at x, brought up to date with the view first. */
int IndexAtX(Tcl_Interp *interp, ZqsEntry *entry, const char *word, Tcl_WideInt *indexPtr)
{
    int x;
    if (Tcl_GetInt(nullptr, word + 1, &x) != TCL_OK) {
	return BadIndex(interp, word);
    }
    /* The layout may be stale while a redisplay is pending: lay out first. */
    Zqs_UpdateScrollInfo(entry->xscrollHandle);
    int width = Zq_Width(entry->core.win);
    bool beyond = x > width;
    x = std::min(x, width);
    Tcl_WideInt index = 0;
    if (Zq_TextLayout *layout = ZqsEntryTextLayout(entry)) {
	index = Zq_PointToChar(layout, ZqClampToInt(static_cast<long long>(x) - entry->layoutX), 0);
    }
    index = std::max(index, entry->xscroll.first);
    if (beyond && index < entry->numChars) {
	index++;
    }
    *indexPtr = index;
    return TCL_OK;
}

int KeywordIndex(Tcl_Interp *interp, ZqsEntry *entry, const char *word, Tcl_Size length,
	Tcl_WideInt *indexPtr)
{
    if (Abbreviates(word, length, "insert")) {
	*indexPtr = entry->insertPos;
    } else if (Abbreviates(word, length, "left")) {
	*indexPtr = entry->xscroll.first;
    } else if (Abbreviates(word, length, "right")) {
	*indexPtr = entry->xscroll.last;
    } else if (std::strncmp(word, "sel.", 4) == 0) {
	if (entry->selectFirst < 0) {
	    ZqSetError(interp, {"ZQS", "ENTRY", "NO_SELECTION"},
		    "selection isn't in widget %s", Zq_PathName(entry->core.win));
	    return TCL_ERROR;
	}
	if (Abbreviates(word, length, "sel.first")) {
	    *indexPtr = entry->selectFirst;
	} else if (Abbreviates(word, length, "sel.last")) {
	    *indexPtr = entry->selectLast;
	} else {
	    return BadIndex(interp, word);
	}
    } else if (word[0] == '@') {
	return IndexAtX(interp, entry, word, indexPtr);
    } else {
	return BadIndex(interp, word);
    }
    return TCL_OK;
}

/* ---- Validation ---------------------------------------------------------------- */

const char *const modeNames[] = {"all", "key", "focus", "focusin", "focusout", "none"};
const char *const reasonNames[] = {"key", "key", "focusin", "focusout", "forced"};

/* Whether the mode validates for the reason. */
bool ModeValidates(int mode, int reason)
{
    switch (mode) {
    case ZQS_VALIDATE_ALL: return true;
    case ZQS_VALIDATE_KEY:
	return reason == ZQS_REASON_INSERT || reason == ZQS_REASON_DELETE
		|| reason == ZQS_REASON_FORCED;
    case ZQS_VALIDATE_FOCUS:
	return reason == ZQS_REASON_FOCUSIN || reason == ZQS_REASON_FOCUSOUT
		|| reason == ZQS_REASON_FORCED;
    case ZQS_VALIDATE_FOCUSIN:
	return reason == ZQS_REASON_FOCUSIN || reason == ZQS_REASON_FORCED;
    case ZQS_VALIDATE_FOCUSOUT:
	return reason == ZQS_REASON_FOCUSOUT || reason == ZQS_REASON_FORCED;
    default:
	return reason == ZQS_REASON_FORCED;
    }
}

/* What one validation asks about, for the %-substitution. */
struct Proposal {
    const char *proposed;
    Tcl_WideInt index;
    Tcl_WideInt count;
    int reason;
};

/* The characters inserted or deleted (%S). */
std::string ChangedChars(const ZqsEntry *entry, const Proposal &p)
{
    const char *source = p.reason == ZQS_REASON_INSERT ? p.proposed
	    : p.reason == ZQS_REASON_DELETE	       ? entry->text
						       : nullptr;
    if (source == nullptr || p.count <= 0) {
	return {};
    }
    const char *from = Tcl_UtfAtIndex(source, p.index);
    const char *to = Tcl_UtfAtIndex(from, p.count);
    return std::string(from, static_cast<size_t>(to - from));
}

/* The value of %c, or false when c is no substitution. */
bool Substitution(const ZqsEntry *entry, const Proposal &p, char c, std::string *value)
{
    switch (c) {
    case 'P': *value = p.proposed; return true;
    case 'S': *value = ChangedChars(entry, p); return true;
    case 'V': *value = reasonNames[p.reason]; return true;
    case 'W': *value = Zq_PathName(entry->core.win); return true;
    case 'd':
	*value = p.reason == ZQS_REASON_INSERT ? "1" : p.reason == ZQS_REASON_DELETE ? "0"
										     : "-1";
	return true;
    case 'i': *value = std::to_string(p.index); return true;
    case 's': *value = entry->text; return true;
    case 'v': *value = modeNames[entry->validate]; return true;
    default: return false;
    }
}

/*
 * Appends the value as one list element quoted with backslashes (never
 * with braces), so that no text of the entry can end the word or start a
 * command; an empty value is still one (empty) word.
 */
void AppendWord(std::string *script, const std::string &value)
{
    if (value.empty()) {
	script->append("{}");
	return;
    }
    for (size_t i = 0; i < value.size(); i++) {
	char c = value[i];
	switch (c) {
	case '\n': script->append("\\n"); continue;
	case '\t': script->append("\\t"); continue;
	case '\r': script->append("\\r"); continue;
	case '\f': script->append("\\f"); continue;
	case '\v': script->append("\\v"); continue;
	case '\\':
	case '[':
	case ']':
	case '{':
	case '}':
	case '$':
	case '"':
	case ';':
	case ' ':
	    script->push_back('\\');
	    break;
	case '#':
	    if (i == 0) {
		script->push_back('\\');
	    }
	    break;
	default:
	    break;
	}
	script->push_back(c);
    }
}

std::string ExpandPercents(const ZqsEntry *entry, const char *script, const Proposal &p)
{
    std::string out;
    while (const char *percent = std::strchr(script, '%')) {
	out.append(script, static_cast<size_t>(percent - script));
	const char *seq = percent + 1;
	if (*seq == '\0') {
	    out.push_back('%');
	    return out;
	}
	std::string value;
	const char *next = Tcl_UtfNext(seq);
	if (Substitution(entry, p, *seq, &value)) {
	    AppendWord(&out, value);
	} else {
	    out.append(seq, static_cast<size_t>(next - seq));
	}
	script = next;
    }
    out.append(script);
    return out;
}

/* Evaluates -validatecommand or -invalidcommand; TCL_OK or TCL_ERROR. */
int RunValidationScript(ZqsEntry *entry, Tcl_Obj *scriptObj, const char *optionName,
	const Proposal &p)
{
    Tcl_Interp *interp = entry->core.interp;
    std::string script = ExpandPercents(entry, Tcl_GetString(scriptObj), p);
    ZqScriptGuard guard(interp, nullptr, entry);
    int code = guard.Eval(script.c_str(), static_cast<Tcl_Size>(script.size()));
    if (Destroyed(entry)) {
	return DestroyedError(interp);
    }
    if (code == TCL_OK || code == TCL_RETURN) {
	return TCL_OK;
    }
    Tcl_AppendObjToErrorInfo(interp, Tcl_ObjPrintf("\n\t(in %s validation command executed by %s)", optionName, Zq_PathName(entry->core.win)));
    entry->validate = ZQS_VALIDATE_NONE;
    if (code != TCL_ERROR) {
	/* break or continue: still a failure the caller reports as an error. */
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("%s validation command returned code %d", optionName, code));
    }
    return TCL_ERROR;
}

/* Steps 3 to 6 of a validation, with the running flag set by the caller. */
int RunValidation(ZqsEntry *entry, const Proposal &p)
{
    Tcl_Interp *interp = entry->core.interp;
    if (RunValidationScript(entry, entry->validateCmdObj, "validate", p) != TCL_OK) {
	return TCL_ERROR;
    }
    int accepted = 0;
    if (Tcl_GetBooleanFromObj(interp, Tcl_GetObjResult(interp), &accepted) != TCL_OK) {
	entry->validate = ZQS_VALIDATE_NONE;
	Tcl_AddErrorInfo(interp, "\n(validation command did not return valid boolean)");
	return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    if (accepted) {
	return (entry->core.flags & ZQS_ENTRY_TEXT_REPLACED) ? TCL_BREAK : TCL_OK;
    }
    if (entry->invalidCmdObj
	    && RunValidationScript(entry, entry->invalidCmdObj, "invalid", p) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    return TCL_BREAK;
}

/* Moves a position for the deletion of count characters at first. */
void ShiftForDelete(Tcl_WideInt *x, Tcl_WideInt first, Tcl_WideInt count)
{
    if (*x >= first) {
	*x = std::max(*x - count, first);
    }
}

void DropEmptySelection(ZqsEntry *entry)
{
    if (entry->selectLast <= entry->selectFirst) {
	entry->selectFirst = entry->selectLast = -1;
    }
}

/* Moves the positions for the deletion of count characters at first. */
void MoveForDelete(ZqsEntry *entry, Tcl_WideInt first, Tcl_WideInt count)
{
    ShiftForDelete(&entry->insertPos, first, count);
    ShiftForDelete(&entry->selectFirst, first, count);
    ShiftForDelete(&entry->selectLast, first, count);
    ShiftForDelete(&entry->xscroll.first, first, count);
    DropEmptySelection(entry);
}

/* Moves the positions for the insertion of count characters at i. */
void MoveForInsert(ZqsEntry *entry, Tcl_WideInt i, Tcl_WideInt count)
{
    auto shift = [count](Tcl_WideInt *x, Tcl_WideInt from) {
	if (*x >= from) {
	    *x += count;
	}
    };
    shift(&entry->insertPos, i);
    shift(&entry->selectFirst, i);
    shift(&entry->selectLast, i + 1);
    shift(&entry->xscroll.first, i + 1);
    DropEmptySelection(entry);
}

} // namespace

/* ---- Replacing and committing the text ------------------------------------------- */

namespace {

/* Replaces the text by one whose byte and character counts are known. */
void ReplaceText(ZqsEntry *entry, const char *text, size_t numBytes, Tcl_WideInt numChars)
{
    if (entry->core.flags & ZQS_ENTRY_VALIDATING) {
	entry->core.flags |= ZQS_ENTRY_TEXT_REPLACED;
    }
    if (numChars < entry->numChars) {
	entry->insertPos = std::min(entry->insertPos, numChars);
	entry->selectFirst = std::min(entry->selectFirst, numChars);
	entry->selectLast = std::min(entry->selectLast, numChars);
	entry->xscroll.first = std::min<Tcl_WideInt>(entry->xscroll.first, numChars);
	DropEmptySelection(entry);
    }
    /* The old layout points into the old text: the text goes after the layout. */
    char *oldText = entry->text;
    if (entry->displayString == oldText) {
	entry->displayString = nullptr;
    }
    entry->text = CopyString(text, numBytes);
    entry->numBytes = static_cast<Tcl_WideInt>(numBytes);
    entry->numChars = numChars;
    ZqsEntryRelayoutText(entry);
    Tcl_Free(oldText);
}

/* Replaces the text and writes the linked variable (ZqsEntryCommitText). */
int CommitText(ZqsEntry *entry, const char *text, size_t numBytes, Tcl_WideInt numChars)
{
    ReplaceText(entry, text, numBytes, numChars);
    if (entry->textVariableObj == nullptr || Tcl_GetString(entry->textVariableObj)[0] == '\0') {
	return TCL_OK;
    }
    Tcl_Interp *interp = entry->core.interp;
    ZqScriptGuard guard(interp, nullptr, entry);
    entry->core.flags |= ZQS_ENTRY_WRITING_VARIABLE;
    Tcl_Obj *held = guard.SetVar(entry->textVariableObj, nullptr,
	    Tcl_NewStringObj(entry->text, static_cast<Tcl_Size>(entry->numBytes)),
	    TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
    entry->core.flags &= ~ZQS_ENTRY_WRITING_VARIABLE;
    if (held == nullptr) {
	return TCL_ERROR;
    }
    if (Destroyed(entry)) {
	return DestroyedError(interp);
    }
    const char *now = Tcl_GetString(held);
    if (std::strcmp(now, entry->text) != 0) {
	/* A write trace changed the value: the entry shows what the variable holds. */
	std::string copy(now);
	ZqsEntrySetText(entry, copy.c_str());
    }
    return TCL_OK;
}

Tcl_WideInt CountChars(const char *text, size_t numBytes)
{
    return Tcl_NumUtfChars(text, static_cast<Tcl_Size>(numBytes));
}

} // namespace

void ZqsEntrySetText(ZqsEntry *entry, const char *text)
{
    size_t numBytes = std::strlen(text);
    ReplaceText(entry, text, numBytes, CountChars(text, numBytes));
}

int ZqsEntryCommitText(ZqsEntry *entry, const char *text)
{
    size_t numBytes = std::strlen(text);
    return CommitText(entry, text, numBytes, CountChars(text, numBytes));
}

/* ---- Indices ----------------------------------------------------------------------- */

int ZqsEntryParseIndex(Tcl_Interp *interp, ZqsEntry *entry, Tcl_Obj *value,
	Tcl_WideInt *indexPtr)
{
    Tcl_WideInt index;
    if (ZqGetIntForIndex(value, entry->numChars - 1, 1, &index) != TCL_OK) {
	Tcl_Size length;
	const char *word = Tcl_GetStringFromObj(value, &length);
	if (KeywordIndex(interp, entry, word, length, &index) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    /* Every form ends inside the text (a placeholder layout reaches further). */
    *indexPtr = std::clamp<Tcl_WideInt>(index, 0, entry->numChars);
    return TCL_OK;
}

/* ---- Validation -------------------------------------------------------------------- */

int ZqsEntryValidate(ZqsEntry *entry, const char *proposed, Tcl_WideInt index,
	Tcl_WideInt count, int reason)
{
    if (entry->validateCmdObj == nullptr || (entry->core.flags & ZQS_ENTRY_VALIDATING)
	    || !ModeValidates(entry->validate, reason)) {
	return TCL_OK;
    }
    ZqPreserved keep(entry);
    entry->core.flags |= ZQS_ENTRY_VALIDATING;
    int code = RunValidation(entry, Proposal{proposed, index, count, reason});
    entry->core.flags &= ~(ZQS_ENTRY_VALIDATING | ZQS_ENTRY_TEXT_REPLACED);
    return code;
}

/* ---- Editing ----------------------------------------------------------------------- */

int ZqsEntryInsert(ZqsEntry *entry, Tcl_WideInt i, const char *text)
{
    return ZqsEntryReplace(entry, i, i, text);
}

int ZqsEntryDelete(ZqsEntry *entry, Tcl_WideInt first, Tcl_WideInt last)
{
    return ZqsEntryReplace(entry, first, last, "");
}

int ZqsEntryReplace(ZqsEntry *entry, Tcl_WideInt first, Tcl_WideInt last, const char *text)
{
    Tcl_WideInt count = std::max<Tcl_WideInt>(std::min(last, entry->numChars) - first, 0);
    size_t added = std::strlen(text);
    if (count == 0 && added == 0) {
	return TCL_OK;
    }
    Tcl_WideInt c = CountChars(text, added);
    size_t from = ByteOffset(entry->text, entry->numBytes, entry->numChars, first);
    size_t to = ByteOffset(entry->text, entry->numBytes, entry->numChars, first + count);
    std::string proposed(entry->text, from);
    proposed.append(text, added).append(entry->text + to);
    ZqPreserved keep(entry);
    int code = added > 0
	    ? ZqsEntryValidate(entry, proposed.c_str(), first, c, ZQS_REASON_INSERT)
	    : ZqsEntryValidate(entry, proposed.c_str(), first, count, ZQS_REASON_DELETE);
    if (code != TCL_OK || Destroyed(entry)) {
	return code == TCL_BREAK ? TCL_OK : TCL_ERROR;
    }
    MoveForDelete(entry, first, count);
    MoveForInsert(entry, first, c);
    return CommitText(entry, proposed.data(), proposed.size(), entry->numChars - count + c);
}
