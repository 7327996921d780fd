/*
 * format_utils.h --
 *
 *	Small checks shared by the photo format readers.
 */

#ifndef ZQ_IMAGES_FORMAT_UTILS_H
#define ZQ_IMAGES_FORMAT_UTILS_H

#include "../core/errors.h"

#include <climits>
#include <cstdio>
#include <tcl.h>

/*
 * Whether a region of width x height put at (x, y) ends inside the 32-bit
 * coordinates of a photo; otherwise the allocation error is set.
 */
inline bool ZqPhotoFitsAt(Tcl_Interp *interp, int x, int y, int width, int height)
{
    if (static_cast<long long>(x) + width > INT_MAX
	    || static_cast<long long>(y) + height > INT_MAX) {
	ZqSetError(interp, {"ZQ", "MALLOC"}, "not enough free memory for image buffer");
	return false;
    }
    return true;
}

/*
 * The bytes a channel holds from its position on, or -1 when it cannot
 * tell (not seekable). The position is kept.
 */
inline Tcl_WideInt ZqChannelBytesLeft(Tcl_Channel chan)
{
    Tcl_WideInt here = Tcl_Tell(chan);
    if (here < 0) {
	return -1;
    }
    Tcl_WideInt end = Tcl_Seek(chan, 0, SEEK_END);
    Tcl_Seek(chan, here, SEEK_SET);
    return end < here ? -1 : end - here;
}

#endif
