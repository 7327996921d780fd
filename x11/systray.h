/*
 * systray.h --
 *
 *	The tray icon's view of the photo images it draws: the photo
 *	interface of the exported function table.
 */

#ifndef ZQ_X11_SYSTRAY_H
#define ZQ_X11_SYSTRAY_H

#include "zqIntDecls.h"

#endif
