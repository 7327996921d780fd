/*
 * uid.cc --
 *
 *	Uids: strings interned once per thread and compared by address. They
 *	are never freed before the thread ends, so they are packed into
 *	blocks and found through an open table of their addresses with
 *	their hashes (a hash entry of Tcl's costs 64 bytes a name, and every
 *	window's name is a uid).
 */

#include "zq.h"
#include "../core/exit_handlers.h"
#include "../core/open_table.h"
#include "uid.h"

#include <cstring>
#include <new>
#include <string_view>
#include <vector>

namespace {

/* Strings are packed into blocks of this size (one block of Tcl's allocator). */
constexpr size_t kBlockSize = 4096 - 16;
/* Strings longer than this get a block of their own. */
constexpr size_t kOwnBlockOver = kBlockSize / 8;

class UidTable {
public:
    UidTable() = default;
    UidTable(const UidTable &) = delete;
    UidTable &operator=(const UidTable &) = delete;

    ~UidTable()
    {
	for (char *block : blocks_) {
	    Tcl_Free(block);
	}
    }

    Zq_Uid Intern(const char *string)
    {
	std::string_view text(string);
	Key wanted{string, ZqStringKey::Of(text)};
	Slot &slot = slots_.FindOrAdd(wanted);
	if (slot.uid == nullptr) {
	    slot = Slot{Store(text), wanted.key};
	}
	return slot.uid;
    }

private:
    /*
     * A slot keeps its string's key (uid.h): a probe passing other slots,
     * the table growing, and a lookup that finds a short string read no
     * string, which on a large table would each cost a cache miss.
     */
    struct Key {
	const char *string;
	ZqStringKey key;
    };
    struct Slot {
	const char *uid; /* null: a free slot */
	ZqStringKey key;
    };
    struct SlotOps {
	static bool Empty(const Slot &slot) { return slot.uid == nullptr; }
	static bool Holds(const Slot &slot, const Key &key)
	{
	    return slot.key == key.key && key.key.Matches(slot.uid, key.string);
	}
	static size_t Hash(const Key &key) { return key.key.hash; }
	static size_t Hash(const Slot &slot) { return slot.key.hash; }
    };

    const char *Store(std::string_view s)
    {
	size_t size = s.size() + 1;
	char *copy;
	if (size > kOwnBlockOver) {
	    copy = static_cast<char *>(Tcl_Alloc(size));
	    blocks_.push_back(copy);
	} else {
	    if (size > left_) {
		next_ = static_cast<char *>(Tcl_Alloc(kBlockSize));
		left_ = kBlockSize;
		blocks_.push_back(next_);
	    }
	    copy = next_;
	    next_ += size;
	    left_ -= size;
	}
	std::memcpy(copy, s.data(), s.size());
	copy[s.size()] = '\0';
	return copy;
    }

    ZqOpenTable<Slot, SlotOps> slots_;
    std::vector<char *> blocks_;
    char *next_ = nullptr; /* free room in the newest packed block */
    size_t left_ = 0;
};

struct UidThreadData {
    UidTable *table;
};

Tcl_ThreadDataKey uidKey;

void FreeUidTable(void *clientData)
{
    auto *data = static_cast<UidThreadData *>(clientData);
    delete data->table;
    data->table = nullptr;
}

} // namespace

extern "C" Zq_Uid Zq_GetUid(const char *string)
{
    auto *data = static_cast<UidThreadData *>(
	    Tcl_GetThreadData(&uidKey, sizeof(UidThreadData)));
    try {
	if (data->table == nullptr) {
	    data->table = new UidTable;
	    /*
	     * On the toolkit's own exit list, which runs after the windows are
	     * destroyed at exit: their class names and binding tags are uids.
	     */
	    ZqCreateThreadExitHandler(FreeUidTable, data);
	}
	return data->table->Intern(string);
    } catch (const std::bad_alloc &) {
	Tcl_Panic("unable to alloc %zu bytes for a uid", std::strlen(string) + 1);
    }
    return nullptr;
}
