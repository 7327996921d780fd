/*
 * photo_colors.h --
 *
 *	Colour tables shared by photo instances: one per display, colormap,
 *	gamma and palette, with the colours of the palette (computed from the
 *	masks on TrueColor visuals, allocated on others) and the lookup tables
 *	dithering uses. The index of tables is process-wide; a table no
 *	instance uses is kept for a while, so that one made again soon finds it.
 */

#ifndef ZQ_IMAGES_PHOTO_COLORS_H
#define ZQ_IMAGES_PHOTO_COLORS_H

#include "zqIntDecls.h"

/* Bits of ZqColorTable::flags. */
enum {
    ZQ_CT_BLACK_AND_WHITE = 1, /* no colours: pixels are black and white */
    ZQ_CT_COLOR = 2,	       /* a colour palette */
    ZQ_CT_DISPOSE_PENDING = 4, /* unused: disposed of when its keeping time ends */
    ZQ_CT_MAP_COLORS = 8,      /* pixel values go through the pixel map */
    ZQ_CT_COMPUTED = 16	       /* colours computed from the masks: none allocated */
};

/* The key of a table: compared as a whole. */
struct ZqColorTableId {
    Display *display;
    Colormap colormap;
    double gamma;
    Zq_Uid palette;
};

struct ZqColorTable {
    ZqColorTableId id;
    long refCount;     /* instances using the table */
    long liveRefCount; /* of those, the ones in use */
    int flags;
    int numColors;
    XVisualInfo visualInfo;
    unsigned long redValues[256];
    unsigned long greenValues[256];
    unsigned long blueValues[256];
    unsigned long *pixelMap;
    unsigned char colorQuant[3][256];
    Tcl_TimerToken disposal; /* while ZQ_CT_DISPOSE_PENDING is set */
};

/*
 * Finds or makes the table for the key, takes a use (and a live use) of
 * it and allocates its colours when it has none yet.
 */
ZqColorTable *ZqPhotoGetColorTable(const ZqColorTableId &id, const XVisualInfo &visualInfo);

/*
 * Drops a use of a table (and a live use when live is set); at no use left
 * the table is kept for ZQ_CT_KEEP_MS milliseconds (its colours stay
 * allocated unless another table of the colormap needs room), then
 * disposed of. A table used again meanwhile is found as it was.
 */
void ZqPhotoReleaseColorTable(ZqColorTable *table, bool live);

enum {
    ZQ_CT_KEEP_MS = 3000
};

/*
 * Frees the tables of a display that no instance uses, before its
 * connection closes (their colours go with the connection).
 */
void ZqPhotoForgetColorTables(Display *display);

/* Drops a live use only: the instance awaits its release. */
void ZqPhotoColorTableIdle(ZqColorTable *table);

/*
 * Parses a palette: 1 number (grey) or 3 ("R/G/B"), each 2 to 256 with
 * nothing after. Returns the count of numbers (1 or 3), or 0 when invalid.
 */
int ZqPhotoParsePalette(const char *palette, int levels[3]);

#endif
