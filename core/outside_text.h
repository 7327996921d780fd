/*
 * outside_text.h --
 *
 *	Bytes other clients or the X server hand in (selection values,
 *	properties, atom names, messages of other applications, text an input
 *	method commits), and names font files give, made into text an
 *	interpreter can hold. Tcl's own parsers size their buffers by
 *	a string's bytes and rely on it being well-formed: a list element
 *	holding a backslash before a stray byte grows past its buffer. Such
 *	bytes are therefore always decoded, never taken as a string as they
 *	stand. Decoding is lenient, the way Tcl reads text: a byte that is no
 *	part of a character stands for a character of its own.
 */

#ifndef ZQ_CORE_OUTSIDE_TEXT_H
#define ZQ_CORE_OUTSIDE_TEXT_H

#include <tcl.h>

#include <string>
#include <string_view>

/*
 * Converts as much of the source as the encoding can, to text (toUtf) or
 * from it, appending to out; returns the source bytes consumed. A
 * character cut at the end stays unconsumed unless flags carry
 * TCL_ENCODING_END, so that a stream can be converted piece by piece.
 */
Tcl_Size ZqConvertText(bool toUtf, const char *encodingName, const char *src, Tcl_Size length,
	int flags, Tcl_EncodingState *state, std::string &out);

/* The whole of bytes in the named encoding as text. */
std::string ZqDecodeText(const char *encodingName, std::string_view bytes);

#endif /* ZQ_CORE_OUTSIDE_TEXT_H */
