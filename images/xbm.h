/*
 * xbm.h --
 *
 *	The X bitmap (XBM) text reader shared by bitmaps, cursors and the
 *	bitmap image type.
 */

#ifndef ZQ_IMAGES_XBM_H
#define ZQ_IMAGES_XBM_H

#include <tcl.h>

/* Where the word reader stands: the rest of the text and the last word. */
struct ZqBitmapParseState {
    const char *string; /* rest of the text */
    Tcl_Channel chan;	/* unused: files are read whole first */
    char word[101];
    Tcl_Size wordLength;
};

/* Reads the next word into the state; 0 when one was read, 1 when none. */
int ZqNextBitmapWord(ZqBitmapParseState *state);

#endif
