/*
 * open_table.h --
 *
 *	A hash table of slots kept in one power-of-two array, found by linear
 *	probing from the key's home slot and never more than three quarters
 *	full (or less, as the user chooses): a lookup is a hash and a few
 *	compares, with no node to chase.
 *	Growing moves slots and erasing may move others, so no slot is held
 *	across an insertion or an erasure.
 */

#ifndef ZQ_CORE_OPEN_TABLE_H
#define ZQ_CORE_OPEN_TABLE_H

#include <cstddef>
#include <utility>
#include <vector>

/*
 * Ops says what a slot holds: static bool Empty(const Slot &), a free
 * slot (a value-initialised Slot must be empty); static size_t Hash(key)
 * for each key type looked up and for a full slot; static bool
 * Holds(const Slot &, key). The table grows before it is more than
 * MaxLoadPercent full: a lookup of a missing key probes about 8 slots at
 * 75 % and about 2 at 50 %.
 */
template <typename Slot, typename Ops, size_t MaxLoadPercent = 75>
class ZqOpenTable {
public:
    /* The slot holding key, or null. */
    template <typename Key>
    Slot *Find(const Key &key)
    {
	if (slots_.empty()) {
	    return nullptr;
	}
	Slot &slot = slots_[Probe(key)];
	return Ops::Empty(slot) ? nullptr : &slot;
    }

    /*
     * The slot holding key; when none does, the free slot where it goes,
     * which the caller fills at once so that it holds key. Only an
     * addition can move slots.
     */
    template <typename Key>
    Slot &FindOrAdd(const Key &key)
    {
	if (Slot *slot = Find(key)) {
	    return *slot;
	}
	if (100 * (count_ + 1) > MaxLoadPercent * slots_.size()) {
	    Grow();
	}
	count_++;
	return slots_[Probe(key)];
    }

    /*
     * Empties a full slot of the table, then moves up the slots after it
     * that their probes would no longer reach (no tombstones are left).
     */
    void Erase(Slot &slot)
    {
	size_t mask = slots_.size() - 1;
	size_t hole = static_cast<size_t>(&slot - slots_.data());
	for (size_t i = (hole + 1) & mask; !Ops::Empty(slots_[i]); i = (i + 1) & mask) {
	    size_t home = Ops::Hash(slots_[i]) & mask;
	    /* Movable when its home is not in (hole, i] going round the array. */
	    if (((i - home) & mask) >= ((i - hole) & mask)) {
		slots_[hole] = std::move(slots_[i]);
		hole = i;
	    }
	}
	slots_[hole] = Slot{};
	count_--;
    }

    /*
     * Asks the processor for the cache line of key's home slot, for a
     * Find or FindOrAdd of key a little later: on a table larger than
     * the cache the miss then overlaps other work.
     */
    template <typename Key>
    void Prefetch(const Key &key) const
    {
	if (!slots_.empty()) {
	    __builtin_prefetch(&slots_[Ops::Hash(key) & (slots_.size() - 1)]);
	}
    }

    template <typename Visit>
    void ForEach(Visit visit)
    {
	for (Slot &slot : slots_) {
	    if (!Ops::Empty(slot)) {
		visit(slot);
	    }
	}
    }

    void Clear()
    {
	std::vector<Slot>().swap(slots_);
	count_ = 0;
    }

    /* Builds the table again from the full slots keep(slot) answers true for. */
    template <typename Keep>
    void Retain(Keep keep)
    {
	std::vector<Slot> kept;
	kept.reserve(count_);
	ForEach([&kept, &keep](Slot &slot) {
	    if (keep(slot)) {
		kept.push_back(std::move(slot));
	    }
	});
	Clear();
	for (Slot &slot : kept) {
	    if (100 * (count_ + 1) > MaxLoadPercent * slots_.size()) {
		Grow();
	    }
	    count_++;
	    Place(std::move(slot));
	}
    }

private:
    /* The slot holding key, or the free one where the probe for it stops. */
    template <typename Key>
    size_t Probe(const Key &key) const
    {
	size_t mask = slots_.size() - 1;
	size_t i = Ops::Hash(key) & mask;
	while (!Ops::Empty(slots_[i]) && !Ops::Holds(slots_[i], key)) {
	    i = (i + 1) & mask;
	}
	return i;
    }

    void Grow()
    {
	std::vector<Slot> old(slots_.empty() ? 16 : 2 * slots_.size());
	old.swap(slots_);
	for (Slot &slot : old) {
	    if (!Ops::Empty(slot)) {
		Place(std::move(slot));
	    }
	}
    }

    /* Puts a full slot whose key the table does not hold in the first free slot from its home. */
    void Place(Slot &&slot)
    {
	size_t mask = slots_.size() - 1;
	size_t i = Ops::Hash(slot) & mask;
	while (!Ops::Empty(slots_[i])) {
	    i = (i + 1) & mask;
	}
	slots_[i] = std::move(slot);
    }

    std::vector<Slot> slots_; /* empty, or a power of two at most MaxLoadPercent used */
    size_t count_ = 0;
};

#endif
