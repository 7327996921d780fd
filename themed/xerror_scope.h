/*
 * xerror_scope.h --
 *
 *	Keeps protocol errors of the requests made while a scope lives away
 *	from Xlib's default handler (which would end the process).
 */

#ifndef ZQS_XERROR_SCOPE_H
#define ZQS_XERROR_SCOPE_H

#include "zq.h"

class ZqsXErrorScope {
public:
    explicit ZqsXErrorScope(Display *display)
	: handler_(Zq_CreateErrorHandler(display, -1, -1, -1, nullptr, nullptr)) {}
    ~ZqsXErrorScope() { Zq_DeleteErrorHandler(handler_); }
    ZqsXErrorScope(const ZqsXErrorScope &) = delete;
    ZqsXErrorScope &operator=(const ZqsXErrorScope &) = delete;

private:
    Zq_ErrorHandler handler_;
};

#endif
