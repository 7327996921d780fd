/*
 * systray.h --
 *
 *	The tray icon's view of the photo images it draws (photo_standins.h
 *	until the photo image type exists).
 */

#ifndef ZQ_X11_SYSTRAY_H
#define ZQ_X11_SYSTRAY_H

#include "photo_standins.h"

#endif
