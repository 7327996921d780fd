/*
 * platform_services.h --
 *
 *	The commands that the platform initializer registers in every
 *	interpreter: system-tray icons, printing and desktop notifications.
 */

#ifndef ZQ_X11_PLATFORM_SERVICES_H
#define ZQ_X11_PLATFORM_SERVICES_H

#include "zq.h"

/* Registers "::zq::systray::_systray", which makes system-tray icons. */
int ZqpSysTrayInit(Tcl_Interp *interp);

/*
 * Adds event-mask bits to a window of another client, keeping what this
 * client already selected there (exported).
 */
extern "C" ZQ_EXPORT void ZQU_AddInput(Display *display, Window window, long mask);

/* Registers "::zq::print::cups" and exports it from its namespace. */
int ZqpPrintInit(Tcl_Interp *interp);

/*
 * Loads libnotify on the first call in the process and, when it offers
 * notify_init, registers "::zq::sysnotify::_sysnotify".
 */
int ZqpSysNotifyInit(Tcl_Interp *interp);

#endif
