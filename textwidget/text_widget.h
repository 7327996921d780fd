/*
 * text_widget.h --
 *
 *	Functions of the widget half of the text widget (creation, widget
 *	command, embedded windows) that the core and the other text files
 *	call and that text.h does not list.
 */

#ifndef ZQ_TEXTWIDGET_TEXT_WIDGET_H
#define ZQ_TEXTWIDGET_TEXT_WIDGET_H

#include <tcl.h>

struct ZqText;

#ifdef __cplusplus
extern "C" {
#endif

/* The `text` command of the core command table; client data: the main window. */
int ZqTextCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);

#ifdef __cplusplus
}
#endif

/* Cancels a scheduled `sync -command` callback of the widget. */
void ZqTextCancelSync(ZqText *textPtr);

/* Drops the widget's client records of every embedded window (a peer goes away). */
void ZqTextEmbWinDropPeer(ZqText *textPtr);

/*
 * Destroys the windows of embedded-window segments deleted or peers dropped
 * since the last call. Their Destroy bindings may change or destroy any
 * text, so this runs where no text operation is under way: at the end of a
 * widget command and of a widget's destruction. Returns the code given,
 * with the interpreter's result and state as they were.
 */
int ZqTextDestroyLeftWindows(Tcl_Interp *interp, int code);

#endif
