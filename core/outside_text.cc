/*
 * outside_text.cc --
 *
 *	Decoding bytes from outside the interpreter into well-formed text,
 *	and encoding text for other clients, leniently.
 */

#include "outside_text.h"

Tcl_Size ZqConvertText(bool toUtf, const char *encodingName, const char *src, Tcl_Size length,
	int flags, Tcl_EncodingState *state, std::string &out)
{
    Tcl_Encoding encoding = Tcl_GetEncoding(nullptr, encodingName);
    // The TCL8 profile turns invalid bytes into characters instead of stopping the conversion at
    // them.
    flags |= TCL_ENCODING_PROFILE_TCL8;
    Tcl_Size done = 0;
    char dst[16384];
    for (;;) {
	int read = 0, wrote = 0;
	int code = toUtf
		? Tcl_ExternalToUtf(nullptr, encoding, src + done, length - done, flags,
			state, dst, sizeof(dst), &read, &wrote, nullptr)
		: Tcl_UtfToExternal(nullptr, encoding, src + done, length - done, flags,
			state, dst, sizeof(dst), &read, &wrote, nullptr);
	out.append(dst, wrote);
	done += read;
	// Only the first pass may reset the encoding's state; later ones carry on from where the last
	// stopped.
	flags &= ~TCL_ENCODING_START;
	// A full buffer calls for another pass, so a long source goes through dst in pieces. A pass
	// that neither reads nor writes ends the loop, which would otherwise spin.
	if (code != TCL_CONVERT_NOSPACE || (read == 0 && wrote == 0)) {
	    break;
	}
    }
    Tcl_FreeEncoding(encoding);
    return done;
}

std::string ZqDecodeText(const char *encodingName, std::string_view bytes)
{
    std::string out;
    Tcl_EncodingState state = nullptr;
    ZqConvertText(true, encodingName, bytes.data(), static_cast<Tcl_Size>(bytes.size()),
	    TCL_ENCODING_START | TCL_ENCODING_END, &state, out);
    return out;
}
