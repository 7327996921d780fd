/*
 * record_pool.h --
 *
 *	Records of one fixed size carved from large chunks, for records made
 *	by the thousand (windows, widget records): Tcl's allocator rounds each
 *	block up to a power of two with a header, this pool wastes nothing.
 */

#ifndef ZQ_CORE_RECORD_POOL_H
#define ZQ_CORE_RECORD_POOL_H

#include <cstddef>
#include <mutex>

/*
 * A pool of records of one size (rounded up to 16 bytes). Records come all
 * zero; a record given back is reused for the next one taken. Chunks stay
 * with the pool until the process ends, as the blocks of Tcl's allocator
 * stay in its buckets. Any thread may take and give: records of windows
 * on several threads share one pool. Under AddressSanitizer each record is
 * a block of its own, so overruns and use after free are still caught.
 */
class ZqRecordPool {
public:
    explicit constexpr ZqRecordPool(size_t size)
	: size_((size + 15) & ~size_t{15}) {}
    ZqRecordPool(const ZqRecordPool &) = delete;
    ZqRecordPool &operator=(const ZqRecordPool &) = delete;

    void *Take();
    void Give(void *record);

private:
    struct FreeRecord {
	FreeRecord *next;
    };

    size_t size_;
    std::mutex mutex_;
    FreeRecord *free_ = nullptr;
    char *next_ = nullptr; /* room not yet handed out in the newest chunk */
    size_t left_ = 0;
    void *chunks_ = nullptr; /* each chunk's first word links the one before */
};

#endif
