/*
 * uid.h --
 *
 *	What an open table keyed by interned strings keeps of each string,
 *	so that a probe seldom reads a string: the uid table's own slots and
 *	the canvas's tag index share it.
 */

#ifndef ZQ_RESOURCES_UID_H
#define ZQ_RESOURCES_UID_H

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

/*
 * The low 32 bits of a string's hash, its length (at most UINT32_MAX) and
 * its first bytes, which hold the whole of a short string: keys that are
 * equal may be the same string, and for a short string are.
 */
struct ZqStringKey {
    uint32_t hash;
    uint32_t length;
    char head[8]; /* zeros after the string's end */

    static ZqStringKey Of(std::string_view text)
    {
	ZqStringKey key{static_cast<uint32_t>(std::hash<std::string_view>{}(text)),
		static_cast<uint32_t>(std::min<size_t>(text.size(), UINT32_MAX)), {}};
	std::memcpy(key.head, text.data(), std::min(text.size(), sizeof(key.head)));
	return key;
    }
    bool operator==(const ZqStringKey &other) const
    {
	return hash == other.hash && length == other.length
		&& std::memcmp(head, other.head, sizeof(head)) == 0;
    }
    bool WholeInHead() const { return length <= sizeof(head); }
    /* Whether string, whose key this equals, is the string text of this key. */
    bool Matches(const char *string, const char *text) const
    {
	return WholeInHead() || std::strcmp(string, text) == 0;
    }
};

#endif
