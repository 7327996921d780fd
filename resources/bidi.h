/*
 * bidi.h --
 *
 *	Bidirectional ordering of one paragraph of code points: the level
 *	runs of its single line in visual order. A thin layer over GNU FriBidi.
 */

#ifndef ZQ_RESOURCES_BIDI_H
#define ZQ_RESOURCES_BIDI_H

#include <cstdint>
#include <vector>

struct ZqBidiRun {
    int offset; /* first code point of the run */
    int length; /* code points */
    int level;	/* odd = right to left */
};

/*
 * Resolves the paragraph (base direction from its first strong
 * character, left to right when it has none), applies the line rules to
 * the whole paragraph as one line and stores its runs in visual order.
 * Returns false when the text cannot be resolved; runs is then empty.
 */
bool ZqBidiVisualRuns(const uint32_t *text, int length, std::vector<ZqBidiRun> &runs);

#endif
