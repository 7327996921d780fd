/*
 * record_pool.cc --
 *
 *	Taking and giving back records of a ZqRecordPool.
 */

#include "record_pool.h"

#include <tcl.h>

#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define ZQ_POOL_PER_RECORD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZQ_POOL_PER_RECORD 1
#endif
#endif

namespace {

/* A chunk is one large block of Tcl's allocator (given to it by malloc). */
constexpr size_t kChunkSize = 64 * 1024 - 32;
/* The link to the previous chunk, kept so that chunks stay reachable. */
constexpr size_t kChunkHeader = 16;

} // namespace

void *ZqRecordPool::Take()
{
#ifdef ZQ_POOL_PER_RECORD
    void *record = Tcl_Alloc(size_);
#else
    void *record;
    {
	std::lock_guard<std::mutex> lock(mutex_);
	if (free_ != nullptr) {
	    record = free_;
	    free_ = free_->next;
	} else {
	    if (left_ < size_) {
		char *chunk = static_cast<char *>(Tcl_Alloc(kChunkSize));
		*reinterpret_cast<void **>(chunk) = chunks_;
		chunks_ = chunk;
		next_ = chunk + kChunkHeader;
		left_ = kChunkSize - kChunkHeader;
	    }
	    record = next_;
	    next_ += size_;
	    left_ -= size_;
	}
    }
#endif
    std::memset(record, 0, size_);
    return record;
}

void ZqRecordPool::Give(void *record)
{
    if (record == nullptr) {
	return;
    }
#ifdef ZQ_POOL_PER_RECORD
    Tcl_Free(record);
#else
    std::lock_guard<std::mutex> lock(mutex_);
    auto *freed = static_cast<FreeRecord *>(record);
    freed->next = free_;
    free_ = freed;
#endif
}
