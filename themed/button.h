/*
 * button.h --
 *
 *	Registration of the label elements ("text", "ctext", "image", "label")
 *	and of the label, button, checkbutton, radiobutton and menubutton.
 */

#ifndef ZQS_BUTTON_H
#define ZQS_BUTTON_H

#include "zqs.h"

/* Registers the four label elements in the default theme. */
void ZqsLabelElementsInit(Tcl_Interp *interp);
/* Registers the five layouts in the default theme and the class commands. */
void ZqsButtonInit(Tcl_Interp *interp);

#endif
