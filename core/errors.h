/*
 * errors.h --
 *
 *	One helper to report an error: it sets the message and the error code
 *	list, and does nothing when no interpreter is given. And one scope that
 *	swallows the X errors of the requests made while it lives.
 */

#ifndef ZQ_CORE_ERRORS_H
#define ZQ_CORE_ERRORS_H

#include <tcl.h>
#include <initializer_list>

/* Sets a printf-formatted message and the error code made of the words. */
void ZqSetError(Tcl_Interp *interp, std::initializer_list<const char *> code,
	const char *format, ...) __attribute__((format(printf, 3, 4)));

/*
 * Queues the background report of the interpreter's error, as
 * Tcl_BackgroundException does. Once the thread's end has begun to tear its
 * windows down no event loop runs again, and a queued report would be
 * neither made nor freed: the error is dropped then.
 */
void ZqBackgroundError(Tcl_Interp *interp, int code);

struct _XDisplay;
struct ZqErrorHandlerRec;

/*
 * Installs (once per process) the Xlib error hook that routes errors to the
 * toolkit's handlers; done when the first display opens.
 */
void ZqInstallErrorHook();

/*
 * Swallows every X error of the requests made on the display while the
 * scope lives (errors that arrive later for those requests are still
 * swallowed). The second form takes over a handler made with its own
 * procedure or filter and closes it when the scope ends.
 */
class ZqXErrorScope {
public:
    explicit ZqXErrorScope(struct _XDisplay *display);
    explicit ZqXErrorScope(ZqErrorHandlerRec *handler)
	: handler_(handler) {}
    ~ZqXErrorScope();
    ZqXErrorScope(const ZqXErrorScope &) = delete;
    ZqXErrorScope &operator=(const ZqXErrorScope &) = delete;

private:
    ZqErrorHandlerRec *handler_;
};

#endif
