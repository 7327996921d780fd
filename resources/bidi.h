/*
 * bidi.h --
 *
 *	Bidirectional ordering of one paragraph of code points: the level
 *	runs of its single line in visual order. A thin layer over GNU FriBidi.
 */

#ifndef ZQ_RESOURCES_BIDI_H
#define ZQ_RESOURCES_BIDI_H

#include "../core/thread_scope.h"

#include <cstdint>
#include <vector>

/*
 * The direction a paragraph is resolved in: that of its first strong
 * character (left to right when it has none), or one its caller knows,
 * such as the direction of the whole text a string is a piece of.
 */
enum class ZqBidiBase {
    FromText,
    LeftToRight,
    RightToLeft
};

/*
 * While a ZqBidiBaseScope lives, paragraphs resolved on this thread take
 * the direction it was given (nested scopes restore the one before).
 * Whoever measures or draws a piece of a longer text sets it, so that the
 * piece's neutral characters take the direction they take in the whole
 * text, not that of the piece's first strong character.
 */
struct ZqBidiBaseSetting {
    using Value = ZqBidiBase;
    static ZqBidiBase &Slot();
    static ZqBidiBase Merge(ZqBidiBase, ZqBidiBase asked)
    {
	return asked;
    }
};
using ZqBidiBaseScope = ZqThreadScope<ZqBidiBaseSetting>;

/* The direction set for this thread, FromText outside any scope. */
ZqBidiBase ZqBidiCurrentBase();

/*
 * The direction of a character with a strong one: 0 left to right, 1
 * right to left (Hebrew and Arabic letters), -1 none (neutral or weak, or
 * without FriBidi).
 */
int ZqBidiStrongDirection(uint32_t c);

/*
 * False for a code point whose bidirectional type cannot raise a level
 * above 0 (it is no right-to-left or Arabic letter, Arabic number,
 * embedding, override or isolate mark): every one that can lies in the
 * blocks set aside for right-to-left scripts or is a direction control.
 * Inline: shaping asks it of every character of a string.
 */
inline bool ZqBidiMayMoveLevels(uint32_t c)
{
    if (c < 0x590) {
	return false;
    }
    return c <= 0x8FF || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)
	    || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)
	    || (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

struct ZqBidiRun {
    int offset; /* first code point of the run */
    int length; /* code points */
    int level;	/* odd = right to left */
};

/*
 * Resolves the paragraph (in the direction ZqBidiCurrentBase gives: from
 * its first strong character, or the one set), applies the line rules to
 * the whole paragraph as one line and stores its runs in visual order.
 * Returns false when the text cannot be resolved; runs is then empty.
 */
bool ZqBidiVisualRuns(const uint32_t *text, int length, std::vector<ZqBidiRun> &runs);

#endif
