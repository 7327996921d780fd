/*
 * preserve.h --
 *
 *	Keeps a record that scripts can reach alive for the rest of a scope:
 *	Tcl_Preserve now, Tcl_Release when the scope ends, on every path.
 */

#ifndef ZQ_CORE_PRESERVE_H
#define ZQ_CORE_PRESERVE_H

#include <tcl.h>

/*
 * A record freed with Tcl_EventuallyFree while the guard lives goes only
 * when the guard ends, so code after a callback may still read it (and
 * should check whether it was deleted meanwhile).
 */
class ZqPreserved {
public:
    /* A null record is allowed: the guard then does nothing. */
    explicit ZqPreserved(void *record) : record_(record) { if (record_) Tcl_Preserve(record_); }
    ~ZqPreserved() { if (record_) Tcl_Release(record_); }
    ZqPreserved(const ZqPreserved &) = delete;
    ZqPreserved &operator=(const ZqPreserved &) = delete;

private:
    void *record_;
};

#endif
