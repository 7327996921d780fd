/*
 * library_probe.h --
 *
 *	Tells whether the dynamic loader would find a shared library by its
 *	bare name, and whether that file defines some symbols, without loading
 *	it: lets optional libraries be loaded on first use while the commands
 *	built on them exist from the start.
 */

#ifndef ZQ_X11_LIBRARY_PROBE_H
#define ZQ_X11_LIBRARY_PROBE_H

#include <span>

enum class ZqProbeResult {
    Missing, /* The loader would find no file it can load under this name. */
    Lacking, /* It would load a file that does not define every symbol. */
    Present, /* It would load a file that defines every symbol asked for. */
    Unknown, /* The search cannot be followed here: load the library to know. */
};

/*
 * Follows the loader's search for soname (a name without "/") as a dlopen
 * from this library would: LD_LIBRARY_PATH and run paths, the loader's
 * cache, then the system directories; the first file of this machine's kind
 * decides (a file that is no shared library makes the load fail: Missing).
 */
ZqProbeResult ZqProbeLibrary(const char *soname, std::span<const char *const> symbols);

#endif
