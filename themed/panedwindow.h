/*
 * panedwindow.h --
 *
 *	Registration of the themed panedwindow: its sash and grip elements and
 *	layouts in the default theme, and the command zqs::panedwindow.
 */

#ifndef ZQS_PANEDWINDOW_H
#define ZQS_PANEDWINDOW_H

#include "zqs.h"

void ZqsPanedInit(Tcl_Interp *interp);

#endif
