/*
 * xbm.cc --
 *
 *	Reads X bitmap (XBM) text from a string or a file into a block of
 *	bits in the layout XCreateBitmapFromData takes, with the size and the
 *	hot spot.
 */

#include "xbm.h"

#include "zqIntDecls.h"
#include "../core/errors.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

/* X protocol limit of a drawable's width or height. */
constexpr long kMaxBitmapSide = 32767;

bool IsSeparator(unsigned char c)
{
    return std::isspace(c) || c == ',';
}

/* Reads a value word wholly as an integer (strtol base 0). */
bool WholeInteger(const char *word, int *out)
{
    char *end = nullptr;
    errno = 0;
    long value = std::strtol(word, &end, 0);
    if (end == word || *end != '\0' || errno == ERANGE || value < INT_MIN
	    || value > INT_MAX) {
	return false;
    }
    *out = static_cast<int>(value);
    return true;
}

bool EndsWith(const char *word, Tcl_Size length, const char *suffix)
{
    Tcl_Size n = static_cast<Tcl_Size>(std::strlen(suffix));
    return length >= n && std::strcmp(word + length - n, suffix) == 0;
}

struct Header {
    int width = 0, height = 0, hotX = -1, hotY = -1;
};

enum class ParseResult {
    Ok,
    Format,
    Obsolete
};

/* Reads the definitions up to the word "char"; sets the header fields. */
ParseResult ReadHeader(ZqBitmapParseState &ps, Header &h)
{
    if (ZqNextBitmapWord(&ps) != 0) {
	return ParseResult::Format;
    }
    while (true) {
	int *target = nullptr;
	Tcl_Size len = ps.wordLength;
	if (len >= 6 && EndsWith(ps.word, len, "_width")) {
	    target = &h.width;
	} else if (len >= 7 && EndsWith(ps.word, len, "_height")) {
	    target = &h.height;
	} else if (len >= 6 && EndsWith(ps.word, len, "_x_hot")) {
	    target = &h.hotX;
	} else if (len >= 6 && EndsWith(ps.word, len, "_y_hot")) {
	    target = &h.hotY;
	} else if (std::strcmp(ps.word, "char") == 0) {
	    return ParseResult::Ok;
	} else if (std::strcmp(ps.word, "{") == 0) {
	    return ParseResult::Obsolete;
	}
	if (target != nullptr) {
	    if (ZqNextBitmapWord(&ps) != 0 || !WholeInteger(ps.word, target)) {
		return ParseResult::Format;
	    }
	}
	if (ZqNextBitmapWord(&ps) != 0) {
	    return ParseResult::Format;
	}
    }
}

/*
 * Whether the declared size can be real: within the X limit, and no more
 * byte values than the rest of the text could hold (each value takes at
 * least one digit and one separator). This keeps a tiny file from asking
 * for a huge block.
 */
bool SizeIsPlausible(const Header &h, const char *rest)
{
    if (h.width < 1 || h.height < 1 || h.width > kMaxBitmapSide || h.height > kMaxBitmapSide) {
	return false;
    }
    size_t bytes = static_cast<size_t>((h.width + 7) / 8) * static_cast<size_t>(h.height);
    return 2 * bytes <= std::strlen(rest) + 1;
}

/* Parses the whole text; returns the block or NULL with the reason. */
char *ParseBitmapText(const char *text, Header &h, ParseResult &result)
{
    ZqBitmapParseState ps{};
    ps.string = text;
    result = ReadHeader(ps, h);
    if (result != ParseResult::Ok) {
	return nullptr;
    }
    result = ParseResult::Format;
    do {
	if (ZqNextBitmapWord(&ps) != 0) {
	    return nullptr;
	}
    } while (std::strcmp(ps.word, "{") != 0);
    if (!SizeIsPlausible(h, ps.string)) {
	return nullptr;
    }
    size_t bytes = static_cast<size_t>((h.width + 7) / 8) * static_cast<size_t>(h.height);
    char *data = static_cast<char *>(Tcl_Alloc(bytes));
    for (size_t i = 0; i < bytes; i++) {
	char *end = nullptr;
	if (ZqNextBitmapWord(&ps) != 0) {
	    Tcl_Free(data);
	    return nullptr;
	}
	long value = std::strtol(ps.word, &end, 0);
	if (end == ps.word) {
	    Tcl_Free(data);
	    return nullptr;
	}
	data[i] = static_cast<char>(value & 0xff);
    }
    result = ParseResult::Ok;
    return data;
}

/*
 * Reads a whole file in binary mode; a byte of value 255 ends the text.
 * Returns false with the error set in interp (when given).
 */
bool ReadBitmapFile(Tcl_Interp *interp, const char *fileName, std::string &text)
{
    if (interp != nullptr && Tcl_IsSafe(interp)) {
	ZqSetError(interp, {"ZQ", "SAFE", "BITMAP_FILE"},
		"can't get bitmap data from a file in a safe interpreter");
	return false;
    }
    Tcl_DString buffer;
    const char *native = Tcl_TranslateFileName(interp, fileName, &buffer);
    Tcl_Channel chan = nullptr;
    if (native == nullptr) {
	Tcl_SetErrno(ENOENT);
    } else {
	chan = Tcl_OpenFileChannel(nullptr, native, "r", 0);
	Tcl_DStringFree(&buffer);
    }
    if (chan == nullptr) {
	if (interp != nullptr) {
	    Tcl_ResetResult(interp);
	    Tcl_SetObjResult(interp, Tcl_ObjPrintf("couldn't read bitmap file \"%s\": %s", fileName, Tcl_PosixError(interp)));
	}
	return false;
    }
    if (Tcl_SetChannelOption(interp, chan, "-translation", "binary") != TCL_OK) {
	Tcl_CloseEx(nullptr, chan, 0);
	return false;
    }
    char chunk[4096];
    Tcl_Size got;
    while ((got = Tcl_Read(chan, chunk, sizeof(chunk))) > 0) {
	text.append(chunk, static_cast<size_t>(got));
    }
    Tcl_CloseEx(nullptr, chan, 0);
    size_t stop = text.find('\xff');
    if (stop != std::string::npos) {
	text.resize(stop);
    }
    return true;
}

} // namespace

int ZqNextBitmapWord(ZqBitmapParseState *ps)
{
    const char *p = ps->string;
    while (*p != '\0' && IsSeparator(static_cast<unsigned char>(*p))) {
	p++;
    }
    ps->wordLength = 0;
    ps->word[0] = '\0';
    if (*p == '\0') {
	ps->string = p;
	return 1;
    }
    Tcl_Size length = 0;
    while (*p != '\0' && !IsSeparator(static_cast<unsigned char>(*p))) {
	if (length >= 100) {
	    ps->string = p;
	    ps->word[0] = '\0';
	    return 1;
	}
	ps->word[length++] = *p++;
    }
    ps->word[length] = '\0';
    ps->wordLength = length;
    ps->string = p;
    return 0;
}

extern "C" char *ZqGetBitmapData(Tcl_Interp *interp, const char *string,
	const char *fileName, int *widthPtr, int *heightPtr, int *hotXPtr, int *hotYPtr)
{
    std::string fileText;
    if (string == nullptr) {
	if (!ReadBitmapFile(interp, fileName, fileText)) {
	    return nullptr;
	}
	string = fileText.c_str();
    }
    Header h;
    ParseResult result;
    char *data = ParseBitmapText(string, h, result);
    if (data == nullptr) {
	if (result == ParseResult::Obsolete) {
	    ZqSetError(interp, {"ZQ", "IMAGE", "BITMAP", "OBSOLETE"},
		    "format error in bitmap data; looks like it's an obsolete X10 bitmap file");
	} else {
	    ZqSetError(interp, {"ZQ", "IMAGE", "BITMAP", "FORMAT"},
		    "format error in bitmap data");
	}
	return nullptr;
    }
    *widthPtr = h.width;
    *heightPtr = h.height;
    *hotXPtr = h.hotX;
    *hotYPtr = h.hotY;
    return data;
}
