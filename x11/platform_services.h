/*
 * platform_services.h --
 *
 *	The commands that the platform initializer registers in every
 *	interpreter: printing and desktop notifications.
 */

#ifndef ZQ_X11_PLATFORM_SERVICES_H
#define ZQ_X11_PLATFORM_SERVICES_H

#include <tcl.h>

/* Registers "::zq::print::cups" and exports it from its namespace. */
int ZqpPrintInit(Tcl_Interp *interp);

/*
 * Loads libnotify on the first call in the process and, when it offers
 * notify_init, registers "::zq::sysnotify::_sysnotify".
 */
int ZqpSysNotifyInit(Tcl_Interp *interp);

#endif
