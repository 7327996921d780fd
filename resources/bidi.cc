/*
 * bidi.cc --
 *
 *	Visual runs of one line of bidirectional text over GNU FriBidi:
 *	FriBidi resolves the embedding levels (rules up to I2 and the line
 *	rule L1); the runs of equal level are then reordered by rule L2.
 *	Without FriBidi no runs are made (the text is taken as one run).
 */

#include "bidi.h"
#include "shaping_libraries.h"

#include <algorithm>

namespace {

thread_local ZqBidiBase currentBase = ZqBidiBase::FromText;

/* Maximal runs of equal level, in logical order. */
void LogicalRuns(const FriBidiLevel *levels, int length, std::vector<ZqBidiRun> &runs)
{
    int start = 0;
    for (int i = 1; i <= length; i++) {
	if (i == length || levels[i] != levels[start]) {
	    runs.push_back({start, i - start, levels[start]});
	    start = i;
	}
    }
}

/* Rule L2: from the highest level down to the lowest odd level, reverse
 * every maximal sequence of runs at that level or higher. */
void ReorderRuns(std::vector<ZqBidiRun> &runs)
{
    int highest = 0, lowestOdd = 255;
    for (const ZqBidiRun &r : runs) {
	highest = std::max(highest, r.level);
	if (r.level & 1) lowestOdd = std::min(lowestOdd, r.level);
    }
    for (int level = highest; level >= lowestOdd && level > 0; level--) {
	size_t i = 0;
	while (i < runs.size()) {
	    if (runs[i].level < level) {
		i++;
		continue;
	    }
	    size_t j = i;
	    while (j < runs.size() && runs[j].level >= level)
		j++;
	    std::reverse(runs.begin() + static_cast<long>(i), runs.begin() + static_cast<long>(j));
	    i = j;
	}
    }
}

/*
 * Whether a character of this type can raise a level above 0: a
 * right-to-left letter, an Arabic number, an embedding, override or
 * isolate mark. Text without one is a left-to-right paragraph whose
 * numbers follow the left-to-right start, all at level 0.
 */
bool MovesLevels(FriBidiCharType type)
{
    return (type & (FRIBIDI_MASK_RTL | FRIBIDI_MASK_ARABIC | FRIBIDI_MASK_EXPLICIT | FRIBIDI_MASK_ISOLATE))
	    != 0;
}

} // namespace

ZqBidiBase &ZqBidiBaseSetting::Slot()
{
    return currentBase;
}

ZqBidiBase ZqBidiCurrentBase()
{
    return currentBase;
}

int ZqBidiStrongDirection(uint32_t c)
{
    const ZqFriBidi *fb = ZqFriBidiCalls();
    if (fb == nullptr) {
	return -1;
    }
    FriBidiCharType type;
    const auto ch = static_cast<FriBidiChar>(c);
    fb->getBidiTypes(&ch, 1, &type);
    if (!FRIBIDI_IS_LETTER(type)) {
	return -1;
    }
    return FRIBIDI_IS_RTL(type) ? 1 : 0;
}

bool ZqBidiVisualRuns(const uint32_t *text, int length, std::vector<ZqBidiRun> &runs)
{
    runs.clear();
    const ZqFriBidi *fb = ZqFriBidiCalls();
    if (length <= 0 || fb == nullptr) {
	return false;
    }
    if (currentBase != ZqBidiBase::RightToLeft && std::none_of(text, text + length, ZqBidiMayMoveLevels)) {
	/* As below, without asking FriBidi for the types. */
	runs.push_back({0, length, 0});
	return true;
    }
    std::vector<FriBidiCharType> types(static_cast<size_t>(length));
    std::vector<FriBidiBracketType> brackets(static_cast<size_t>(length));
    std::vector<FriBidiLevel> levels(static_cast<size_t>(length));
    const auto *chars = reinterpret_cast<const FriBidiChar *>(text);
    fb->getBidiTypes(chars, length, types.data());
    FriBidiParType base = FRIBIDI_PAR_ON;
    if (currentBase == ZqBidiBase::LeftToRight) {
	base = FRIBIDI_PAR_LTR;
    } else if (currentBase == ZqBidiBase::RightToLeft) {
	base = FRIBIDI_PAR_RTL;
    }
    if (base != FRIBIDI_PAR_RTL && std::none_of(types.begin(), types.end(), MovesLevels)) {
	/* Every character resolves to level 0: one left-to-right run. */
	runs.push_back({0, length, 0});
	return true;
    }
    fb->getBracketTypes(chars, length, types.data(), brackets.data());
    if (fb->getParEmbeddingLevelsEx(types.data(), brackets.data(), length,
		&base, levels.data())
	    == 0) {
	return false;
    }
    if (fb->reorderLine(0, types.data(), length, 0, base, levels.data(),
		nullptr, nullptr)
	    == 0) {
	return false;
    }
    LogicalRuns(levels.data(), length, runs);
    ReorderRuns(runs);
    return !runs.empty();
}
