/*
 * format_utils.h --
 *
 *	Small checks shared by the photo format readers.
 */

#ifndef ZQ_IMAGES_FORMAT_UTILS_H
#define ZQ_IMAGES_FORMAT_UTILS_H

#include "../core/errors.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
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

/*
 * realloc for the rows a reader decodes into (and a photo may take over as
 * its storage, so they stay malloc'd). Large buffers ask for huge pages
 * where the system offers them on request: a decoded picture then costs a
 * page fault every 2 MB instead of every 4 KB, which dominates filling
 * fresh memory on some machines. Pages still come only as rows are
 * written. Null when the memory cannot be had (old is then kept).
 */
inline void *ZqGrowPixelRows(void *old, size_t bytes)
{
    void *grown = std::realloc(old, bytes);
#ifdef MADV_HUGEPAGE
    constexpr size_t kHuge = size_t(2) << 20;
    if (grown != nullptr && bytes >= 2 * kHuge) {
	auto start = (reinterpret_cast<uintptr_t>(grown) + kHuge - 1) & ~(kHuge - 1);
	auto end = (reinterpret_cast<uintptr_t>(grown) + bytes) & ~(kHuge - 1);
	if (end > start) {
	    madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
	}
    }
#endif
    return grown;
}

#endif
