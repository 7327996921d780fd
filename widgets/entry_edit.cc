/*
 * entry_edit.cc --
 *
 *	Indices, editing, the selection end points, the text variable and the
 *	validation protocol of entries and spinboxes: edits are validated
 *	before they are applied, values from the text variable are validated
 *	but cannot be refused, and trouble during validation switches it off.
 */

#include "entry_internal.h"

#include "../core/errors.h"
#include "../core/obj_ref.h"
#include "../core/preserve.h"
#include "../core/script_guard.h"
#include "../core/value_objs.h"
#include "../core/var_trace.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Accepts abbreviations, so "ins" matches "insert"; an empty word matches nothing.
bool IsPrefixOf(const char *word, Tcl_Size length, const char *name)
{
    return length > 0 && std::strncmp(word, name, length) == 0
	    && static_cast<size_t>(length) <= std::strlen(name);
}

/* The index under "@x": x is kept inside the text area first. */
Tcl_WideInt IndexAtX(ZqEntry *e, int x)
{
    // A pointer beyond the right edge is moved back to it and then rounded up, giving the index
    // after the last visible character. Without this, a drag past the edge could not take in that
    // character.
    int maxX = Zq_Width(e->win) - e->buttonWidth - e->inset - 1;
    bool roundUp = false;
    if (x > maxX) {
	x = maxX;
	roundUp = true;
    }
    if (x < e->inset) {
	x = e->inset;
    }
    if (e->textLayout == nullptr) {
	return 0;
    }
    Tcl_WideInt index = Zq_PointToChar(e->textLayout, x - e->layoutX, 0);
    if (roundUp && index < e->numChars) {
	index++;
    }
    return index;
}

int BadIndex(Tcl_Interp *interp, ZqEntry *e, const char *word)
{
    ZqSetError(interp, {"ZQ", ZqEntryKindCode(e), "BAD_INDEX"}, "bad %s index \"%s\"",
	    ZqEntryKindName(e), word);
    return TCL_ERROR;
}

// Allocates with Tcl_Alloc because the copy may become e->string, which is released with Tcl_Free.
// The text need not be terminated at length.
char *CopyString(const char *text, size_t length)
{
    auto *copy = static_cast<char *>(Tcl_Alloc(length + 1));
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

/* Moves an index for the deletion of count characters at index. */
void ShiftForDelete(Tcl_WideInt *p, Tcl_WideInt index, Tcl_WideInt count)
{
    // Deleting 3 characters at 2 turns 7 into 4, pulls 4 back to 2 and leaves 1 alone. A selection
    // field of -1 lies below every valid index and stays.
    if (*p >= index) {
	*p = *p >= index + count ? *p - count : index;
    }
}

/* Moves every index for the deletion of count characters at index. */
void MoveForDelete(ZqEntry *e, Tcl_WideInt index, Tcl_WideInt count)
{
    ShiftForDelete(&e->selectFirst, index, count);
    ShiftForDelete(&e->selectLast, index, count);
    // A selection whose characters were all deleted has collapsed to one point and becomes none.
    if (e->selectLast <= e->selectFirst) {
	e->selectFirst = e->selectLast = -1;
    }
    ShiftForDelete(&e->selectAnchor, index, count);
    if (e->leftIndex > index) {
	ShiftForDelete(&e->leftIndex, index, count);
    }
    ShiftForDelete(&e->insertPos, index, count);
}

/* Moves every index for the insertion of n characters at index. */
void MoveForInsert(ZqEntry *e, Tcl_WideInt index, Tcl_WideInt n)
{
    // The comparisons differ on purpose at the edges. With a selection of [2, 5), inserting 2
    // characters at 2 moves it to [4, 7), while inserting at 5 leaves it as it is. The insertion
    // cursor uses >= and so ends up after text inserted at it.
    if (e->selectFirst >= index) {
	e->selectFirst += n;
    }
    if (e->selectLast > index) {
	e->selectLast += n;
    }
    if (e->selectAnchor > index || e->selectFirst >= index) {
	e->selectAnchor += n;
    }
    if (e->leftIndex > index) {
	e->leftIndex += n;
    }
    if (e->insertPos >= index) {
	e->insertPos += n;
    }
}

/*
 * Whether an edit goes ahead: true unless -validate checks edits and the
 * validation refused it, failed, destroyed the widget or changed the value.
 */
bool EditAccepted(ZqEntry *e, const char *change, const char *value, Tcl_WideInt index,
	int reason)
{
    if (e->validate != ZQ_VALIDATE_ALL && e->validate != ZQ_VALIDATE_KEY) {
	return true;
    }
    // The new value was computed before the script runs. If the script replaces the string, the
    // serial differs and the outdated edit is dropped.
    unsigned serial = e->valueSerial;
    return ZqEntryValidateChange(e, change, value, index, reason) == TCL_OK && !ZqEntryDead(e)
	    && serial == e->valueSerial;
}

/* Evaluates the validation script: TCL_OK true, TCL_BREAK false, TCL_ERROR. */
int EvalValidation(ZqEntry *e, const char *script)
{
    Tcl_Interp *interp = e->interp;
    /* The path is taken first: the script may destroy the window. */
    std::string context = std::string("\n    (in validation command executed by ")
	    + Zq_PathName(e->win) + ")";
    ZqScriptGuard guard(interp, e->win, e);
    int code = guard.Eval(script, -1, TCL_EVAL_GLOBAL | TCL_EVAL_DIRECT);
    // A script that ends with return counts as a normal result. Other codes are reported here, so
    // the edit's caller sees no Tcl error.
    if (code != TCL_OK && code != TCL_RETURN) {
	guard.ReportError(code, context.c_str());
	Tcl_ResetResult(interp);
	return TCL_ERROR;
    }
    int accepted;
    if (Tcl_GetBooleanFromObj(interp, Tcl_GetObjResult(interp), &accepted) != TCL_OK) {
	Tcl_AddErrorInfo(interp, "\n    (invalid boolean result from validation command)");
	ZqBackgroundError(interp, TCL_ERROR);
	Tcl_ResetResult(interp);
	return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    return accepted ? TCL_OK : TCL_BREAK;
}

/* Runs -invalidcommand after a refusal; TCL_ERROR when it failed. */
int RunInvalidCommand(ZqEntry *e, const char *change, const char *newValue,
	Tcl_WideInt index, int reason)
{
    Tcl_DString script;
    Tcl_DStringInit(&script);
    ZqExpandPercents(e, Tcl_GetString(e->invalidCmdObj), change, newValue, index, reason,
	    &script);
    ZqScriptGuard guard(e->interp, e->win, e);
    int code = guard.Eval(Tcl_DStringValue(&script));
    Tcl_DStringFree(&script);
    if (code != TCL_OK && code != TCL_RETURN) {
	guard.ReportError(code, "\n    (in invalidcommand executed by entry)");
	Tcl_ResetResult(e->interp);
	return TCL_ERROR;
    }
    return TCL_OK;
}

// Indexed by e->validate, so the order must match the ZQ_VALIDATE_* values.
const char *const validateModeNames[] = {"all", "key", "focus", "focusin", "focusout", "none"};

const char *ReasonName(int reason)
{
    switch (reason) {
    case ZQ_VALIDATE_REASON_FOCUSIN: return "focusin";
    case ZQ_VALIDATE_REASON_FOCUSOUT: return "focusout";
    case ZQ_VALIDATE_REASON_FORCED: return "forced";
    default: return "key";
    }
}

/* The text one %-sequence stands for (before quoting). */
std::string Substitution(ZqEntry *e, const char *seq, int seqLen, const char *change,
	const char *newValue, Tcl_WideInt index, int reason)
{
    // A multibyte character leaves c as 0 and reaches the default, which copies the sequence
    // without its percent sign; "%%" becomes "%" the same way.
    char c = seqLen == 1 ? seq[0] : '\0';
    if (reason == ZQ_VALIDATE_REASON_BUTTON) {
	switch (c) {
	case 'd': return change ? change : "";
	case 's': return e->string;
	case 'W': return Zq_PathName(e->win);
	default: return std::string(seq, seqLen);
	}
    }
    switch (c) {
    case 'd':
	return reason == ZQ_VALIDATE_REASON_INSERT    ? "1"
		: reason == ZQ_VALIDATE_REASON_DELETE ? "0"
						      : "-1";
    case 'i':
	return std::to_string(index);
    case 'P':
	return newValue ? newValue : e->string;
    case 's':
	return e->string;
    case 'S':
	return change ? change : "";
    case 'v':
	return validateModeNames[e->validate];
    case 'V':
	return ReasonName(reason);
    case 'W':
	return Zq_PathName(e->win);
    default:
	return std::string(seq, seqLen);
    }
}

void AppendElement(Tcl_DString *dsPtr, const std::string &text)
{
    int flags = 0;
    Tcl_Size size = Tcl_ScanElement(text.c_str(), &flags);
    flags |= TCL_DONT_USE_BRACES;
    Tcl_Size old = Tcl_DStringLength(dsPtr);
    Tcl_DStringSetLength(dsPtr, old + size + 1);
    Tcl_Size used = Tcl_ConvertElement(text.c_str(), Tcl_DStringValue(dsPtr) + old, flags);
    Tcl_DStringSetLength(dsPtr, old + used);
}

} // namespace

/* ---- Indices --------------------------------------------------------------------- */

int ZqGetEntryIndex(Tcl_Interp *interp, ZqEntry *e, Tcl_Obj *value, Tcl_WideInt *indexPtr)
{
    Tcl_WideInt index;
    if (ZqGetIntForIndex(value, e->numChars - 1, 1, &index) == TCL_OK) {
	*indexPtr = std::clamp<Tcl_WideInt>(index, 0, e->numChars);
	return TCL_OK;
    }
    Tcl_Size length;
    const char *word = Tcl_GetStringFromObj(value, &length);
    switch (word[0]) {
    case '@': {
	int x;
	// No interpreter is passed, so the message comes from BadIndex alone.
	if (Tcl_GetInt(nullptr, word + 1, &x) != TCL_OK) {
	    return BadIndex(interp, e, word);
	}
	*indexPtr = IndexAtX(e, x);
	return TCL_OK;
    }
    case 'a':
	if (!IsPrefixOf(word, length, "anchor")) {
	    return BadIndex(interp, e, word);
	}
	*indexPtr = e->selectAnchor;
	return TCL_OK;
    case 'i':
	if (!IsPrefixOf(word, length, "insert")) {
	    return BadIndex(interp, e, word);
	}
	*indexPtr = e->insertPos;
	return TCL_OK;
    case 's':
	// Tested before the spelling, so without a selection every word beginning with s gets this
	// error.
	if (e->selectFirst < 0) {
	    ZqSetError(interp, {"ZQ", ZqEntryKindCode(e), "NO_SELECTION"},
		    "selection isn't in widget %s", Zq_PathName(e->win));
	    return TCL_ERROR;
	}
	// Five characters are the least that tell "sel.f" from "sel.l".
	if (length >= 5 && IsPrefixOf(word, length, "sel.first")) {
	    *indexPtr = e->selectFirst;
	    return TCL_OK;
	}
	if (length >= 5 && IsPrefixOf(word, length, "sel.last")) {
	    *indexPtr = e->selectLast;
	    return TCL_OK;
	}
	return BadIndex(interp, e, word);
    default:
	return BadIndex(interp, e, word);
    }
}

/* ---- Editing --------------------------------------------------------------------- */

void ZqEntryReplaceString(ZqEntry *e, char *owned)
{
    // Takes ownership of the new string. An unmasked display string must be moved along with it;
    // otherwise ZqEntryComputeGeometry would take the old value for a masked copy and free it, and
    // the last line would free it again.
    char *old = e->string;
    if (e->displayString == old) {
	e->displayString = owned;
    }
    e->string = owned;
    e->numBytes = static_cast<Tcl_WideInt>(std::strlen(owned));
    e->numChars = Tcl_NumUtfChars(owned, e->numBytes);
    e->valueSerial++;
    /* The layout points into the display string: rebuild it before the old one goes. */
    ZqEntryComputeGeometry(e);
    Tcl_Free(old);
}

int ZqEntryInsertChars(ZqEntry *e, Tcl_WideInt index, const char *text)
{
    return ZqEntryReplaceChars(e, index, 0, text);
}

int ZqEntryDeleteChars(ZqEntry *e, Tcl_WideInt index, Tcl_WideInt count)
{
    return ZqEntryReplaceChars(e, index, count, "");
}

// Makes a deletion, an insertion or both as one edit. Index must lie within 0 and numChars; count
// is cut at the end of the string. An edit that changes nothing returns before validation, and a
// refused one returns TCL_OK as well, leaving the value alone.
int ZqEntryReplaceChars(ZqEntry *e, Tcl_WideInt index, Tcl_WideInt count, const char *text)
{
    count = std::min(count, e->numChars - index);
    if (count <= 0 && *text == '\0') {
	return TCL_OK;
    }
    count = std::max<Tcl_WideInt>(count, 0);
    const char *from = Tcl_UtfAtIndex(e->string, index);
    const char *to = Tcl_UtfAtIndex(from, count);
    std::string removed(from, to - from);
    std::string value(e->string, from - e->string);
    value.append(text).append(to);
    bool inserts = *text != '\0';
    // A replacement is validated as an insertion and passes the new text; a plain deletion passes
    // the removed text.
    if (!EditAccepted(e, inserts ? text : removed.c_str(), value.c_str(), index,
		inserts ? ZQ_VALIDATE_REASON_INSERT : ZQ_VALIDATE_REASON_DELETE)) {
	return TCL_OK;
    }
    // The inserted count is taken from the new string: replacing 4 of 10 characters by 2 keeps 6,
    // and 8 - 6 gives 2. Indices move for the deletion first, then for the insertion.
    Tcl_WideInt kept = e->numChars - count;
    ZqEntryReplaceString(e, CopyString(value.data(), value.size()));
    MoveForDelete(e, index, count);
    MoveForInsert(e, index, e->numChars - kept);
    return ZqEntryValueChanged(e, nullptr);
}

// Selects between the anchor and index in either direction: anchor 7 and index 3 give [3, 7). The
// anchor is first brought back inside a shortened string.
void ZqEntrySelectTo(ZqEntry *e, Tcl_WideInt index)
{
    ZqEntryClaimSelection(e);
    if (e->selectAnchor > e->numChars) {
	e->selectAnchor = e->numChars;
    }
    Tcl_WideInt first = std::min(e->selectAnchor, index);
    Tcl_WideInt last = std::max(e->selectAnchor, index);
    if (first != e->selectFirst || last != e->selectLast) {
	e->selectFirst = first;
	e->selectLast = last;
	ZqEntryEventuallyRedraw(e);
    }
}

/* ---- Values and the text variable ---------------------------------------------------- */

int ZqEntryValueChanged(ZqEntry *e, const char *newValue)
{
    if (newValue) {
	ZqEntrySetValue(e, newValue);
    }
    if (ZqEntryDead(e)) {
	return TCL_OK;
    }
    if (e->textVarName) {
	/* A trace may destroy the widget or free the record's options. */
	ZqScriptGuard guard(e->interp, e->win, e);
	// The write may trigger ZqEntryTextVarProc, which finds the string equal and stops in
	// ZqEntrySetValue. The returned object holds the value after other traces have run, which is
	// why it is compared below.
	Tcl_Obj *setObj = guard.SetVar(e->textVarName, nullptr,
		Tcl_NewStringObj(e->string, -1), TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
	if (ZqEntryDead(e)) {
	    return setObj ? TCL_OK : TCL_ERROR;
	}
	// The variable could not be set. The entry keeps its new string and is brought up to date
	// before the error is returned.
	if (setObj == nullptr) {
	    e->flags |= ZQ_ENTRY_UPDATE_SCROLLBAR;
	    ZqEntryComputeGeometry(e);
	    ZqEntryEventuallyRedraw(e);
	    return TCL_ERROR;
	}
	const char *set = Tcl_GetString(setObj);
	if (std::strcmp(set, e->string) != 0) {
	    /* A trace on the variable changed what was written. */
	    std::string copy(set);
	    ZqEntrySetValue(e, copy.c_str());
	    return TCL_OK;
	}
    }
    e->flags |= ZQ_ENTRY_UPDATE_SCROLLBAR;
    ZqEntryComputeGeometry(e);
    ZqEntryEventuallyRedraw(e);
    return TCL_OK;
}

// Takes a value that validation may examine but not refuse, so the result of ZqEntryValidateChange
// is ignored. Returning on an equal value ends the echo between variable and entry.
void ZqEntrySetValue(ZqEntry *e, const char *value)
{
    if (ZqEntryDead(e) || std::strcmp(value, e->string) == 0) {
	return;
    }
    char *copy = CopyString(value, std::strlen(value));
    if (e->flags & ZQ_ENTRY_VALIDATE_VAR) {
	// A forced validation is already running and its script set a newer value. This call stores
	// that value at once, and the flag makes the outer call discard its own.
	e->flags |= ZQ_ENTRY_VALIDATE_ABORT;
    } else {
	/* Callers hold the record (widget command, trace, event, creation). */
	e->flags |= ZQ_ENTRY_VALIDATE_VAR;
	ZqEntryValidateChange(e, nullptr, copy, -1, ZQ_VALIDATE_REASON_FORCED);
	e->flags &= ~ZQ_ENTRY_VALIDATE_VAR;
	if ((e->flags & ZQ_ENTRY_VALIDATE_ABORT) || ZqEntryDead(e)) {
	    e->flags &= ~ZQ_ENTRY_VALIDATE_ABORT;
	    Tcl_Free(copy);
	    return;
	}
    }
    ZqEntryReplaceString(e, copy);
    // With a selection of [2, 8), a new length of 5 cuts it to [2, 5) and a length of 2 removes
    // it.
    if (e->selectFirst >= 0) {
	if (e->selectFirst >= e->numChars) {
	    e->selectFirst = e->selectLast = -1;
	} else if (e->selectLast > e->numChars) {
	    e->selectLast = e->numChars;
	}
    }
    if (e->leftIndex >= e->numChars) {
	e->leftIndex = std::max<Tcl_WideInt>(e->numChars - 1, 0);
    }
    e->insertPos = std::min(e->insertPos, e->numChars);
    e->flags |= ZQ_ENTRY_UPDATE_SCROLLBAR;
    ZqEntryComputeGeometry(e);
    ZqEntryEventuallyRedraw(e);
}

// Carries writes of the variable into the entry; a variable that cannot be read gives an empty
// value. An unset variable is created again from the string and traced anew, unless the
// interpreter is being deleted.
char *ZqEntryTextVarProc(void *clientData, Tcl_Interp *interp, const char *, const char *,
	int flags)
{
    auto *e = static_cast<ZqEntry *>(clientData);
    if (ZqEntryDead(e) || e->textVarName == nullptr) {
	return nullptr;
    }
    if (flags & TCL_TRACE_UNSETS) {
	if (!Tcl_InterpDeleted(interp) && (flags & TCL_TRACE_DESTROYED)) {
	    /* The trace went with the variable; setting it again runs other traces. */
	    ZqEntryUntraceVariable(e);
	    ZqScriptGuard guard(interp, e->win, e);
	    guard.SetVar(e->textVarName, nullptr, Tcl_NewStringObj(e->string, -1));
	    if (!ZqEntryDead(e)) {
		ZqEntryTraceVariable(e);
	    }
	}
	return nullptr;
    }
    /* Read traces of the variable may destroy the widget or set the variable anew. */
    ZqScriptGuard guard(interp, e->win, e);
    ZqObjRef value(guard.GetVar(e->textVarName));
    if (!ZqEntryDead(e)) {
	ZqEntrySetValue(e, value ? Tcl_GetString(value.get()) : "");
    }
    return nullptr;
}

// Does nothing while a trace exists, so repeated calls do not stack traces on the variable.
int ZqEntryTraceVariable(ZqEntry *e)
{
    if (e->textVarName == nullptr || e->textVarTrace) {
	return TCL_OK;
    }
    e->textVarTrace = ZqTraceVar(e->interp, e->textVarName,
	    TCL_GLOBAL_ONLY | TCL_TRACE_WRITES | TCL_TRACE_UNSETS, ZqEntryTextVarProc, e);
    return e->textVarTrace ? TCL_OK : TCL_ERROR;
}

void ZqEntryUntraceVariable(ZqEntry *e)
{
    ZqUntraceVar(&e->textVarTrace);
}

/* ---- Validation -------------------------------------------------------------------- */

void ZqExpandPercents(ZqEntry *e, const char *script, const char *change,
	const char *newValue, Tcl_WideInt index, int reason, Tcl_DString *dsPtr)
{
    while (*script != '\0') {
	const char *percent = std::strchr(script, '%');
	if (percent == nullptr) {
	    Tcl_DStringAppend(dsPtr, script, -1);
	    return;
	}
	Tcl_DStringAppend(dsPtr, script, percent - script);
	const char *seq = percent + 1;
	if (*seq == '\0') {
	    Tcl_DStringAppend(dsPtr, "%", 1);
	    return;
	}
	int seqLen = static_cast<int>(Tcl_UtfNext(seq) - seq);
	AppendElement(dsPtr, Substitution(e, seq, seqLen, change, newValue, index, reason));
	script = seq + seqLen;
    }
}

// Returns TCL_OK to accept, TCL_BREAK to refuse and TCL_ERROR after trouble, which also switches
// validation off. Scripts run here may destroy the entry, so its state is tested again after each
// of them.
int ZqEntryValidateChange(ZqEntry *e, const char *change, const char *newValue,
	Tcl_WideInt index, int reason)
{
    bool fromVar = (e->flags & ZQ_ENTRY_VALIDATE_VAR) != 0;
    if (e->validateCmdObj == nullptr || e->validate == ZQ_VALIDATE_NONE) {
	if (e->flags & ZQ_ENTRY_VALIDATING) {
	    e->flags |= ZQ_ENTRY_VALIDATE_ABORT;
	}
	return fromVar ? TCL_ERROR : TCL_OK;
    }
    // The validation script itself caused another validation. It is switched off instead of
    // recursing, and the outer call then finds ZQ_VALIDATE_NONE and returns an error.
    if (e->flags & ZQ_ENTRY_VALIDATING) {
	e->validate = ZQ_VALIDATE_NONE;
	e->flags |= ZQ_ENTRY_VALIDATE_ABORT;
	return fromVar ? TCL_ERROR : TCL_OK;
    }
    e->flags |= ZQ_ENTRY_VALIDATING;
    Tcl_DString script;
    Tcl_DStringInit(&script);
    ZqExpandPercents(e, Tcl_GetString(e->validateCmdObj), change, newValue, index, reason,
	    &script);
    ZqPreserved keep(e);
    int code = EvalValidation(e, Tcl_DStringValue(&script));
    Tcl_DStringFree(&script);
    if (e->validate == ZQ_VALIDATE_NONE
	    || (!fromVar && (e->flags & ZQ_ENTRY_VALIDATE_VAR))) {
	code = TCL_ERROR;
    }
    if (ZqEntryDead(e)) {
	return TCL_ERROR;
    }
    if (code == TCL_ERROR) {
	e->validate = ZQ_VALIDATE_NONE;
    } else if (code == TCL_BREAK) {
	// The variable already holds the refused value, so the entry takes it and stops validating;
	// -invalidcommand runs only for the other reasons.
	if (fromVar) {
	    e->validate = ZQ_VALIDATE_NONE;
	} else if (e->invalidCmdObj) {
	    if (RunInvalidCommand(e, change, newValue, index, reason) != TCL_OK) {
		e->validate = ZQ_VALIDATE_NONE;
		code = TCL_ERROR;
	    }
	    if (ZqEntryDead(e)) {
		return TCL_ERROR;
	    }
	}
    }
    e->flags &= ~ZQ_ENTRY_VALIDATING;
    return code;
}
