/* Unit tests of the record pool: records of its size, zeroed, distinct and reused. */

#include <gtest/gtest.h>

#include "core/record_pool.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

TEST(RecordPool, RecordsAreZeroedAlignedAndDistinctAcrossChunks)
{
    ZqRecordPool pool(472);
    std::vector<unsigned char *> records;
    /* 480-byte records: 400 of them fill more than two 64 KB chunks. */
    for (int i = 0; i < 400; i++) {
	auto *record = static_cast<unsigned char *>(pool.Take());
	ASSERT_EQ(reinterpret_cast<std::uintptr_t>(record) % 16, 0u);
	for (size_t b = 0; b < 472; b++) {
	    ASSERT_EQ(record[b], 0) << i << " " << b;
	}
	// Filling the whole record lets the zero check above catch a later record that overlaps this
	// one.
	std::memset(record, 0xA5, 472);
	records.push_back(record);
    }
    std::set<unsigned char *> sorted(records.begin(), records.end());
    // The set drops equal addresses, so a record handed out twice makes it smaller than the list.
    ASSERT_EQ(sorted.size(), records.size());
    unsigned char *last = nullptr;
    // The set is ordered by address, so comparing neighbours is enough to show that no two records
    // overlap.
    for (unsigned char *record : sorted) {
	if (last) {
	    ASSERT_GE(record - last, 472);
	}
	last = record;
    }
    for (unsigned char *record : records) {
	pool.Give(record);
    }
}

// The record is dirtied before it goes back, so the zeros must come from the pool and not from
// fresh memory.
TEST(RecordPool, AGivenRecordComesBackZeroed)
{
    ZqRecordPool pool(48);
    auto *first = static_cast<unsigned char *>(pool.Take());
    std::memset(first, 0xFF, 48);
    pool.Give(first);
    auto *again = static_cast<unsigned char *>(pool.Take());
    for (size_t b = 0; b < 48; b++) {
	ASSERT_EQ(again[b], 0) << b;
    }
    pool.Give(again);
    // Giving back null must be accepted.
    pool.Give(nullptr);
}
