/*
 * text_layout.h --
 *
 *	The records of a text layout: its chunks of one line each, with the
 *	positions and widths the drawing and hit-testing functions use.
 */

#ifndef ZQ_RESOURCES_TEXT_LAYOUT_H
#define ZQ_RESOURCES_TEXT_LAYOUT_H

#include "font.h"

#include <vector>

struct ZqLayoutChunk {
    const char *start;	/* first byte, in the caller's string */
    Tcl_Size byteCount; /* with white space swallowed at a wrap */
    Tcl_Size charCount;
    Tcl_Size shownCount; /* -1: tab, newline or empty chunk */
    int x;		 /* left edge, after justification */
    int baseline;
    int spanWidth; /* width for hit testing */
    int drawWidth; /* width of the drawn characters */
};

/* The font and string are the caller's; both outlive the layout. */
struct Zq_TextLayout {
    Zq_Font font;
    const char *string;
    int width;
    std::vector<ZqLayoutChunk> chunks;
};

#endif
