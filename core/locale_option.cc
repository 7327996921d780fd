/*
 * locale_option.cc --
 *
 *	Locale names: "ll[l][_Script][_RR|_ddd][.codeset][@variant]" in any
 *	case and with "-" for "_", reduced to a compact 8-byte value from
 *	which the canonical spelling (en_US, sr_Latn_RS, de@euro) is rebuilt.
 */

#include "locale_option.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace {

// Turns locale names into fixed-size codes and back, and plugs that conversion into option tables
// as a custom option type. Parsing fills bytes 0-2 with the language, 3-4 with the region and 5
// with a script (negative) or a variant (positive), so a code holds one or the other, not both.
// ZqLocaleFromObj parses first and then builds the canonical name from the resulting code, so
// differently typed spellings of one locale end up as the same text. The option handlers at the
// end copy the raw code bytes into, out of and back to the widget record.
const char scriptNames[] = "ArabCakmCansCherCyrlDevaEuroHansHantLatnMongPlocTaleTaluFfngTrad";
// Table positions are part of the encoding: script i is stored as -1 - i and a variant as its own
// index. Reordering either table changes what existing codes mean, and the constants below must
// follow it.
constexpr int kNumScripts = 16;
constexpr int kScriptPloc = 11;
constexpr int kScriptEuro = 6;

const char *const variantNames[] = {
	nullptr,
	"adlam",
	"cjknarrow",
	"cyrillic",
	"devangari",
	"euro",
	"iqtelif",
	"latin",
	"modern",
	"tradnl",
	"ploc",
	"ploca",
	"plocm",
	"posix",
	"preeuro",
	"valencia",
};
constexpr int kNumVariants = 16;
constexpr int kVariantEuro = 5;
constexpr int kVariantPloc = 10;

bool IsLetter(char c)
{
    // Plain ASCII ranges, so the result does not depend on the C locale and bytes above 127 are
    // never letters.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsSeparator(char c)
{
    // The terminating NUL counts as a separator, so a bare "en" passes the same test as "en_US".
    return c == '.' || c == '@' || c == '-' || c == '_' || c == '\0';
}

bool IsDash(char c)
{
    return c == '_' || c == '-';
}

void SetC(ZqLocaleCode &code)
{
    std::memset(code.bytes, 0, sizeof(code.bytes));
    code.bytes[0] = 'C';
}

/* The index of the four-letter script name, ignoring case, or -1. */
int FindScript(const char *p)
{
    for (int i = 0; i < kNumScripts; i++) {
	if (strncasecmp(p, scriptNames + 4 * i, 4) == 0) {
	    return i;
	}
    }
    return -1;
}

int FindVariant(const char *p)
{
    // Starts at 1 because entry 0 is a null pointer; that leaves 0 free to mean "not found" here
    // and "no variant" in byte 5.
    for (int i = 1; i < kNumVariants; i++) {
	if (strcasecmp(p, variantNames[i]) == 0) {
	    return i;
	}
    }
    return 0;
}

/* Reads a region after "_" or "-" into bytes 3-4; returns the new position. */
const char *ParseRegion(const char *p, ZqLocaleCode &code)
{
    if (!IsDash(*p)) {
	return p;
    }
    // A third letter rules out a region, so in "sr_latin" the tail is left in place for the
    // variant lookup. The && chain also stops at the NUL before reading past a short string.
    if (IsLetter(p[1]) && IsLetter(p[2]) && !IsLetter(p[3])) {
	code.bytes[3] = static_cast<unsigned char>(Upper(p[1]));
	code.bytes[4] = static_cast<unsigned char>(Upper(p[2]));
	return p + 3;
    }
    if (IsDigit(p[1]) && IsDigit(p[2]) && IsDigit(p[3])) {
	code.bytes[3] = static_cast<unsigned char>(p[1]);
	// Packs the last two digits into one byte: 419 gives '4' and 10 + 10 + 9 = 29. The added 10
	// keeps the byte nonzero even for 100, since ZqLocaleName stops at the first zero byte.
	code.bytes[4] = static_cast<unsigned char>(10 + 10 * (p[2] - '0') + (p[3] - '0'));
	return p + 4;
    }
    return p;
}

/* Skips a code set such as ".UTF-8" or ".ISO-8859-15". */
const char *SkipCodeSet(const char *p)
{
    if (*p != '.') {
	return p;
    }
    p++;
    // A dash followed by a digit belongs to the code set, as in "ISO-8859-15"; any other dash ends
    // it and starts a variant.
    while (*p != '\0' && *p != '@' && !(IsDash(*p) && !IsDigit(p[1]))) {
	p++;
    }
    return p;
}

/* Parses what follows the language. Returns false when invalid. */
bool ParseRest(const char *p, ZqLocaleCode &code)
{
    int script = -1;
    if (IsDash(*p) && IsLetter(p[1]) && IsLetter(p[2]) && IsLetter(p[3])
	    && IsLetter(p[4]) && IsSeparator(p[5])) {
	script = FindScript(p + 1);
	if (script < 0) {
	    return false;
	}
	p += 5;
    }
    p = ParseRegion(p, code);
    p = SkipCodeSet(p);
    if (script >= 0) {
	// Byte 5 is already needed for the script, so a variant after it is rejected, as in
	// "sr_Latn_RS@latin".
	if (*p != '\0') {
	    return false;
	}
	bool region = code.bytes[3] != 0;
	// Without a region these two scripts are stored as the variants of the same name, so "de_Euro"
	// and "de@euro" give one code.
	if (!region && script == kScriptPloc) {
	    code.bytes[5] = kVariantPloc;
	} else if (!region && script == kScriptEuro) {
	    code.bytes[5] = kVariantEuro;
	} else {
	    // Latn has index 9 and is stored as -10; the offset of 1 keeps index 0 distinct from
	    // "none".
	    code.bytes[5] = static_cast<unsigned char>(static_cast<signed char>(-1 - script));
	}
	return true;
    }
    if (*p == '-' || *p == '@' || *p == '_') {
	int variant = FindVariant(p + 1);
	if (variant == 0) {
	    return false;
	}
	code.bytes[5] = static_cast<unsigned char>(variant);
	return true;
    }
    return *p == '\0';
}

} // namespace

// Returns 1 on success and 0 on failure; *codePtr is written only on success.
int ZqLocaleParse(const char *text, ZqLocaleCode *codePtr)
{
    ZqLocaleCode code;
    std::memset(code.bytes, 0, sizeof(code.bytes));
    if (!IsLetter(text[0]) || !IsLetter(text[1])) {
	if (std::strcmp(text, "C") != 0 && std::strcmp(text, "c") != 0) {
	    return 0;
	}
	SetC(*codePtr);
	return 1;
    }
    code.bytes[0] = static_cast<unsigned char>(Lower(text[0]));
    code.bytes[1] = static_cast<unsigned char>(Lower(text[1]));
    const char *p = nullptr;
    if (IsSeparator(text[2])) {
	p = text + 2;
    } else if (IsLetter(text[2]) && IsSeparator(text[3])) {
	code.bytes[2] = static_cast<unsigned char>(Lower(text[2]));
	p = text + 3;
    } else if (strcasecmp(text, "POSIX") == 0) {
	SetC(*codePtr);
	return 1;
    } else if (strcasecmp(text, "TCL8") == 0) {
	// Overwrites the letters stored above. The '8' lands in the first region byte while byte 4
	// stays zero, which is how ZqLocaleName tells this from a language with a region.
	std::memcpy(code.bytes, "tcl8", 4);
	*codePtr = code;
	return 1;
    } else {
	return 0;
    }
    if (!ParseRest(p, code)) {
	return 0;
    }
    if (code.bytes[2] == 0 && code.bytes[3] != 0) {
	// Fills the gap after a two-letter language; with a zero here ZqLocaleName would stop before
	// reaching the region.
	code.bytes[2] = '_';
    }
    *codePtr = code;
    return 1;
}

// Returns a new object with a reference count of zero, so the caller must take a reference or hand
// it on. An all-zero code gives an empty string.
Tcl_Obj *ZqLocaleName(const ZqLocaleCode *codePtr)
{
    const unsigned char *b = codePtr->bytes;
    std::string head;
    for (int i = 0; i < 5 && b[i] != 0; i++) {
	head += static_cast<char>(b[i]);
    }
    /* Split off the region: after "ll_" or after a three-letter language. */
    std::string region;
    bool threeLetters = b[2] >= 'a' && b[2] <= 'z';
    if (head.size() > 3 && (b[2] == '_' || (threeLetters && b[4] != 0))) {
	region = head.substr(3);
	head.resize(3);
	if (threeLetters) {
	    head += '_';
	}
    }
    if (region.size() == 2 && IsDigit(region[0])) {
	unsigned v = static_cast<unsigned char>(region[1]);
	region.resize(1);
	// Undoes the packing in ParseRegion: 29 gives 29 / 10 - 1 = 1 and 29 % 10 = 9, so '4' becomes
	// "419".
	region += static_cast<char>('0' + v / 10 - 1);
	region += static_cast<char>('0' + v % 10);
    }
    std::string name = head;
    auto fifth = static_cast<signed char>(b[5]);
    if (fifth < 0 && -1 - fifth < kNumScripts) {
	std::string script(scriptNames + 4 * (-1 - fifth), 4);
	// With a region, head already ends in "_", so "sr_" takes "Latn_" and then "RS"; without one
	// the separator goes in front, as in "sr_Latn".
	name += region.empty() ? "_" + script : script + "_";
    }
    name += region;
    if (fifth > 0 && fifth < kNumVariants) {
	name += "@";
	name += variantNames[static_cast<int>(fifth)];
    }
    return Tcl_NewStringObj(name.data(), static_cast<Tcl_Size>(name.size()));
}

// A null value is treated as empty text, which is accepted only with nullOk and then gives a
// zeroed code and a null canonical. On error neither output is touched, and interp may be null to
// suppress the message.
int ZqLocaleFromObj(Tcl_Interp *interp, Tcl_Obj *value, int nullOk,
	ZqLocaleCode *codePtr, Tcl_Obj **canonical)
{
    const char *text = value ? Tcl_GetString(value) : "";
    if (text[0] == '\0' && nullOk) {
	std::memset(codePtr->bytes, 0, sizeof(codePtr->bytes));
	*canonical = nullptr;
	return TCL_OK;
    }
    ZqLocaleCode code;
    if (!ZqLocaleParse(text, &code)) {
	if (interp != nullptr) {
	    Tcl_AppendResult(interp, "Invalid locale", (char *)nullptr);
	}
	return TCL_ERROR;
    }
    *codePtr = code;
    *canonical = ZqLocaleName(&code);
    return TCL_OK;
}

/* ---- The "locale" custom option of option tables ------------------------- */

int ZqLocaleSetProc(void *, Tcl_Interp *interp, Zq_Window *, Tcl_Obj **value,
	char *record, Tcl_Size internalOffset, char *saveInternalPtr, int flags)
{
    ZqLocaleCode code;
    Tcl_Obj *canonical = nullptr;
    if (ZqLocaleFromObj(interp, *value, (flags & ZQ_OPTION_NULL_OK) != 0, &code,
		&canonical)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    *value = canonical;
    // A negative offset means the record keeps no internal form, so only the option's object is
    // replaced by the canonical spelling. Otherwise the old bytes must be saved before they are
    // overwritten, or ZqLocaleRestoreProc would have nothing to put back.
    if (internalOffset >= 0) {
	char *internalPtr = record + internalOffset;
	std::memcpy(saveInternalPtr, internalPtr, sizeof(code.bytes));
	std::memcpy(internalPtr, code.bytes, sizeof(code.bytes));
    }
    return TCL_OK;
}

Tcl_Obj *ZqLocaleGetProc(void *, Zq_Window *, char *record, Tcl_Size internalOffset)
{
    ZqLocaleCode code;
    std::memcpy(code.bytes, record + internalOffset, sizeof(code.bytes));
    return ZqLocaleName(&code);
}

void ZqLocaleRestoreProc(void *, Zq_Window *, char *internalPtr, char *saveInternalPtr)
{
    std::memcpy(internalPtr, saveInternalPtr, sizeof(ZqLocaleCode::bytes));
}

// The three handlers ignore their first argument, and the stored value is plain bytes inside the
// record that own no other memory.
const Zq_ObjCustomOption zqLocaleOption = {
	"locale",
	ZqLocaleSetProc,
	ZqLocaleGetProc,
	ZqLocaleRestoreProc,
	nullptr,
	nullptr,
};
