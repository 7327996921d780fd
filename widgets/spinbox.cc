/*
 * spinbox.cc --
 *
 *	What the spinbox adds to the entry: the element under a point, the
 *	arrow buttons that step the value through a numeric range or a list
 *	(optionally wrapping) and run -command, and the configuration of
 *	-from, -to, -increment, -format and -values.
 */

#include "entry_internal.h"

#include "../core/errors.h"
#include "../core/obj_ref.h"
#include "../core/script_guard.h"
#include "../core/option_table.h"
#include "../core/widget_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr double kEpsilon = 1e-9;
/*
 * A -format whose width and precision ask for more characters than this is
 * refused: formatting it would take seconds and megabytes for no use.
 */
constexpr long long kMaxFormatChars = 400;

/* Whether the text has a run of more than nine digits (past what %d reads safely). */
bool HasLongNumber(const char *text)
{
    int run = 0;
    for (const char *p = text; *p; p++) {
	run = (*p >= '0' && *p <= '9') ? run + 1 : 0;
	if (run > 9) {
	    return true;
	}
    }
    return false;
}

bool SameText(Tcl_Obj *a, Tcl_Obj *b)
{
    const char *sa = a ? Tcl_GetString(a) : "";
    const char *sb = b ? Tcl_GetString(b) : "";
    return std::strcmp(sa, sb) == 0;
}

/*
 * Checks a -format value: one "%" conversion with a width and/or
 * precision, ending in "f". Returns the characters its width and
 * precision ask for, or -1 when the value is not such a format. A second "%" is refused, since
 * the value is handed to printf with one double.
 */
long long FormatNeeds(const char *fmt)
{
    size_t len = std::strlen(fmt);
    if (len < 2 || fmt[0] != '%' || fmt[len - 1] != 'f' || std::strchr(fmt + 1, '%')
	    || HasLongNumber(fmt)) {
	return -1;
    }
    std::string fs(len + 1, '\0');
    int width = 0, precision = 0;
    if (std::sscanf(fmt, "%%%d.%d%[f]", &width, &precision, fs.data()) == 3) {
	return precision >= 0 ? static_cast<long long>(width) + precision + 1 : -1;
    }
    if (std::sscanf(fmt, "%%.%d%[f]", &precision, fs.data()) == 2) {
	return precision >= 0 ? precision + 1LL : -1;
    }
    if (std::sscanf(fmt, "%%%d%[f]", &width, fs.data()) == 2) {
	return width >= 0 ? width + 1LL : -1;
    }
    if (std::sscanf(fmt, "%%%d.%[f]", &width, fs.data()) == 2) {
	return width >= 0 ? width + 1LL : -1;
    }
    return -1;
}

int CheckFormat(Tcl_Interp *interp, ZqSpinbox *sb)
{
    const char *fmt = Tcl_GetString(sb->formatObj);
    long long needs = FormatNeeds(fmt);
    if (needs < 0 || needs > kMaxFormatChars) {
	ZqSetError(interp, {"ZQ", "SPINBOX", "FORMAT_SANITY"},
		"bad spinbox format specifier \"%s\"", fmt);
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* Keeps -values as the value list; TCL_ERROR when it is no list. */
int SetValueList(Tcl_Interp *interp, ZqSpinbox *sb)
{
    Tcl_Size count = 0;
    if (!ZqObjIsEmpty(sb->valuesObj)
	    && Tcl_ListObjLength(interp, sb->valuesObj, &count) != TCL_OK) {
	return TCL_ERROR;
    }
    if (sb->listObj) {
	Tcl_DecrRefCount(sb->listObj);
	sb->listObj = nullptr;
    }
    sb->valueCount = 0;
    sb->valueIndex = 0;
    if (!ZqObjIsEmpty(sb->valuesObj)) {
	sb->listObj = sb->valuesObj;
	Tcl_IncrRefCount(sb->listObj);
	sb->valueCount = count;
    }
    return TCL_OK;
}

const char *ValueFormat(ZqSpinbox *sb)
{
    return sb->valueFormat ? sb->valueFormat : "%g";
}

/* Prints the number with the value format and applies it. */
int ApplyNumber(ZqEntry *e, double value)
{
    std::string text = ZqFormatDoubleString(ValueFormat(ZqAsSpinbox(e)), value);
    return ZqEntryValueChanged(e, text.c_str());
}

int StepList(ZqEntry *e, bool up)
{
    ZqSpinbox *sb = ZqAsSpinbox(e);
    ZqObjRef list(sb->listObj);
    Tcl_Size count = 0;
    Tcl_Obj **items = nullptr;
    Tcl_ListObjGetElements(nullptr, list.get(), &count, &items);
    if (count == 0) {
	return TCL_OK;
    }
    Tcl_WideInt index = std::clamp<Tcl_WideInt>(sb->valueIndex, 0, count - 1);
    if (std::strcmp(Tcl_GetString(items[index]), e->string) != 0) {
	for (Tcl_Size i = 0; i < count; i++) {
	    if (std::strcmp(Tcl_GetString(items[i]), e->string) == 0) {
		index = i;
		break;
	    }
	}
    }
    if (up) {
	index = index + 1 >= count ? (sb->wrap ? 0 : count - 1) : index + 1;
    } else {
	index = index - 1 < 0 ? (sb->wrap ? count - 1 : 0) : index - 1;
    }
    sb->valueIndex = index;
    std::string text(Tcl_GetString(items[index]));
    return ZqEntryValueChanged(e, text.c_str());
}

int StepNumber(ZqEntry *e, bool up)
{
    ZqSpinbox *sb = ZqAsSpinbox(e);
    double from = sb->fromValue, to = sb->toValue, value;
    if (Tcl_GetDouble(nullptr, e->string, &value) != TCL_OK) {
	value = from;
    } else if (up) {
	value += sb->increment;
	if (value > to) {
	    value = sb->wrap ? from : to;
	} else if (value < from) {
	    value = from;
	}
    } else {
	value -= sb->increment;
	if (value < from) {
	    value = sb->wrap ? to : from;
	} else if (value > to) {
	    value = to;
	}
    }
    return ApplyNumber(e, value);
}

void RunCommand(ZqEntry *e, bool up)
{
    ZqSpinbox *sb = ZqAsSpinbox(e);
    if (ZqObjIsEmpty(sb->commandObj) || ZqEntryDead(e)) {
	return;
    }
    Tcl_DString script;
    Tcl_DStringInit(&script);
    ZqExpandPercents(e, Tcl_GetString(sb->commandObj), up ? "up" : "down", nullptr, -1,
	    ZQ_VALIDATE_REASON_BUTTON, &script);
    Tcl_Interp *interp = e->interp;
    ZqScriptGuard guard(interp);
    int code = guard.Eval(Tcl_DStringValue(&script));
    Tcl_DStringFree(&script);
    guard.ReportError(code, "\n    (in command executed by spinbox)");
    Tcl_ResetResult(interp);
}

} // namespace

const char *ZqSpinboxElementName(int element)
{
    switch (element) {
    case ZQ_SPIN_BUTTONDOWN: return "buttondown";
    case ZQ_SPIN_BUTTONUP: return "buttonup";
    case ZQ_SPIN_ENTRY: return "entry";
    default: return "none";
    }
}

int ZqSpinboxElementAt(ZqEntry *e, int x, int y)
{
    int width = Zq_Width(e->win), height = Zq_Height(e->win);
    if (x < 0 || y < 0 || x >= width || y >= height) {
	return ZQ_SPIN_NONE;
    }
    if (x <= width - e->inset - e->buttonWidth) {
	return ZQ_SPIN_ENTRY;
    }
    return y <= height / 2 ? ZQ_SPIN_BUTTONUP : ZQ_SPIN_BUTTONDOWN;
}

void ZqSpinboxApplyCursor(ZqEntry *e, bool configured)
{
    if (ZqEntryDead(e)) {
	return;
    }
    ZqSpinbox *sb = ZqAsSpinbox(e);
    Zq_Cursor cursor = None;
    switch (sb->curElement) {
    case ZQ_SPIN_BUTTONUP:
    case ZQ_SPIN_BUTTONDOWN:
	cursor = sb->buttonCursor;
	break;
    case ZQ_SPIN_ENTRY:
	cursor = e->cursor;
	break;
    default:
	/* After configuration the pointer's place is unknown: the text cursor. */
	cursor = configured ? e->cursor : None;
	break;
    }
    if (cursor != None) {
	Zq_DefineCursor(e->win, cursor);
    } else {
	Zq_UndefineCursor(e->win);
    }
}

int ZqSpinboxInvoke(Tcl_Interp *, ZqEntry *e, int element)
{
    if (element != ZQ_SPIN_BUTTONUP && element != ZQ_SPIN_BUTTONDOWN) {
	return TCL_OK;
    }
    ZqSpinbox *sb = ZqAsSpinbox(e);
    bool up = element == ZQ_SPIN_BUTTONUP;
    if (std::fabs(sb->increment) > kEpsilon) {
	int code = TCL_OK;
	if (sb->listObj) {
	    code = StepList(e, up);
	} else if (std::fabs(sb->fromValue - sb->toValue) >= kEpsilon) {
	    code = StepNumber(e, up);
	}
	if (code != TCL_OK) {
	    return code;
	}
    }
    RunCommand(e, up);
    return TCL_OK;
}

/* ---- Configuration ------------------------------------------------------------ */

void ZqSpinboxSaveOptions(ZqEntry *e, ZqSpinboxOldOptions *old)
{
    ZqSpinbox *sb = ZqAsSpinbox(e);
    old->values = sb->valuesObj;
    old->format = sb->formatObj;
    for (Tcl_Obj *obj : {old->values, old->format}) {
	if (obj) {
	    Tcl_IncrRefCount(obj);
	}
    }
    old->from = sb->fromValue;
    old->to = sb->toValue;
    old->valuesSet = false;
    old->reprint = false;
}

void ZqSpinboxReleaseOptions(ZqSpinboxOldOptions *old)
{
    for (Tcl_Obj *obj : {old->values, old->format}) {
	if (obj) {
	    Tcl_DecrRefCount(obj);
	}
    }
    old->values = old->format = nullptr;
}

int ZqSpinboxConfigurePass(Tcl_Interp *interp, ZqEntry *e, ZqSpinboxOldOptions *old,
	bool recovery)
{
    ZqSpinbox *sb = ZqAsSpinbox(e);
    if (sb->fromValue > sb->toValue) {
	std::swap(sb->fromValue, sb->toValue);
    }
    if (!SameText(old->format, sb->formatObj) && !ZqObjIsEmpty(sb->formatObj)) {
	if (CheckFormat(interp, sb) != TCL_OK) {
	    return TCL_ERROR;
	}
	old->reprint = !recovery;
    }
    bool listHeld = sb->listObj != nullptr;
    bool listWanted = !ZqObjIsEmpty(sb->valuesObj);
    if (listHeld != listWanted || (listHeld && !SameText(sb->listObj, sb->valuesObj))) {
	if (SetValueList(interp, sb) != TCL_OK) {
	    return TCL_ERROR;
	}
	old->valuesSet = listWanted && !recovery;
    }
    return TCL_OK;
}

/*
 * How many decimals write v exactly (up to 15): 2 for 0.25, 0 for 3. The
 * decimals that the exponents alone give would show an increment of 0.25
 * as 0.2 and make each step drift from the true value.
 */
int ExactDecimals(double v)
{
    v = std::fabs(v);
    if (!std::isfinite(v) || v >= 1e15) {
	return 0;
    }
    for (int d = 0; d < 15; d++) {
	double scaled = v * std::pow(10.0, d);
	if (std::fabs(scaled - std::round(scaled)) <= 1e-9 * std::max(scaled, 1.0)) {
	    return d;
	}
    }
    return 15;
}

/* The printf form for the range and increment when -format is not set. */
void ComputeDigitFormat(ZqSpinbox *sb)
{
    double m = std::max(std::fabs(sb->fromValue), std::fabs(sb->toValue));
    if (m == 0.0) {
	m = 1.0;
    }
    /* Decimal exponents, bounded: infinite or NaN limits have none of their own. */
    auto exponent = [](double v) {
	double e = std::floor(std::log10(v));
	return std::isfinite(e) ? static_cast<int>(std::clamp(e, -400.0, 400.0)) : 0;
    };
    int E = exponent(m);
    double inc = std::fabs(sb->increment);
    int I = inc > kEpsilon ? exponent(inc) : 0;
    int W = std::max(E - I, 0);
    int F = std::max(W - E, 0);
    int lhs = (E < 0 ? 1 : 0) + std::max(E, 0) + F + (W > E ? 1 : 0);
    int rhs = W + 5 + (E > I ? 1 : 0);
    if (lhs > rhs) {
	std::snprintf(sb->digitFormat, sizeof(sb->digitFormat), "%%.%de", W);
    } else {
	int decimals = std::max({F, ExactDecimals(sb->increment), ExactDecimals(sb->fromValue)});
	std::snprintf(sb->digitFormat, sizeof(sb->digitFormat), "%%.%df", decimals);
    }
}

void ZqSpinboxFinishConfigure(ZqEntry *e, ZqSpinboxOldOptions *old)
{
    ZqSpinbox *sb = ZqAsSpinbox(e);
    const char *format;
    if (!ZqObjIsEmpty(sb->formatObj)) {
	format = Tcl_GetString(sb->formatObj);
    } else {
	ComputeDigitFormat(sb);
	format = sb->digitFormat;
    }
    if (sb->valueFormat == nullptr || std::strcmp(sb->valueFormat, format) != 0) {
	size_t length = std::strlen(format);
	char *copy = static_cast<char *>(Tcl_Alloc(length + 1));
	std::memcpy(copy, format, length + 1);
	Tcl_Free(sb->valueFormat);
	sb->valueFormat = copy;
    }
    if (old->valuesSet) {
	Tcl_Size count = 0;
	Tcl_Obj *first = nullptr;
	if (sb->listObj && Tcl_ListObjLength(nullptr, sb->listObj, &count) == TCL_OK
		&& count > 0 && Tcl_ListObjIndex(nullptr, sb->listObj, 0, &first) == TCL_OK) {
	    std::string text(Tcl_GetString(first));
	    ZqEntryValueChanged(e, text.c_str());
	}
	return;
    }
    if (sb->listObj || std::fabs(sb->fromValue - sb->toValue) < kEpsilon) {
	return;
    }
    bool rangeMoved = std::fabs(sb->fromValue - old->from) >= kEpsilon
	    || std::fabs(sb->toValue - old->to) >= kEpsilon;
    if (!rangeMoved && !old->reprint) {
	return;
    }
    double value;
    if (Tcl_GetDouble(nullptr, e->string, &value) != TCL_OK) {
	value = sb->fromValue;
    } else {
	value = std::clamp(value, sb->fromValue, sb->toValue);
    }
    ApplyNumber(e, value);
}
