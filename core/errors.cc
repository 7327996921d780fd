/*
 * errors.cc --
 *
 *	Error reporting shared by every command of the library.
 */

#include "errors.h"
#include "window.h"

#include <cstdarg>
#include <cstdio>
#include <string>

void ZqSetError(Tcl_Interp *interp, std::initializer_list<const char *> code,
	const char *format, ...)
{
    if (interp == nullptr) {
	return;
    }
    va_list ap;
    va_start(ap, format);
    va_list copy;
    va_copy(copy, ap);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0) {
	std::vsnprintf(message.data(), message.size() + 1, format, ap);
    }
    va_end(ap);
    /*
     * The words and the arguments may be the string of the old result (a
     * name a script returned): both are copied before it is replaced.
     */
    Tcl_Obj *codeList = Tcl_NewListObj(0, nullptr);
    for (const char *word : code) {
	Tcl_ListObjAppendElement(nullptr, codeList, Tcl_NewStringObj(word, -1));
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(message.data(), static_cast<Tcl_Size>(message.size())));
    Tcl_SetObjErrorCode(interp, codeList);
}

void ZqBackgroundError(Tcl_Interp *interp, int code)
{
    if (code == TCL_OK) {
	return;
    }
    if (ZqGetWindowThreadData()->ending) {
	Tcl_ResetResult(interp);
	return;
    }
    Tcl_BackgroundException(interp, code);
}
