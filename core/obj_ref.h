/*
 * obj_ref.h --
 *
 *	A move-only holder of one reference to an interpreter value.
 */

#ifndef ZQ_CORE_OBJ_REF_H
#define ZQ_CORE_OBJ_REF_H

#include <tcl.h>
#include <utility>

/* Keeps a value alive while the holder exists: construction and reset add a reference, a move
   transfers it with no new count, and destruction drops it. */
class ZqObjRef {
public:
    ZqObjRef() = default;
    explicit ZqObjRef(Tcl_Obj *obj)
	: obj_(obj)
    {
	if (obj_) Tcl_IncrRefCount(obj_);
    }
    ZqObjRef(const ZqObjRef &) = delete;
    ZqObjRef &operator=(const ZqObjRef &) = delete;
    ZqObjRef(ZqObjRef &&other) noexcept
	: obj_(std::exchange(other.obj_, nullptr)) {}
    ZqObjRef &operator=(ZqObjRef &&other) noexcept
    {
	if (this != &other) {
	    reset();
	    obj_ = std::exchange(other.obj_, nullptr);
	}
	return *this;
    }
    ~ZqObjRef() { reset(); }

    void reset(Tcl_Obj *obj = nullptr)
    {
	/* Counting the new value first matters when obj is already held: a count of 1 goes to 2 and
	   back, not to 0. */
	if (obj) Tcl_IncrRefCount(obj);
	if (obj_) Tcl_DecrRefCount(obj_);
	obj_ = obj;
    }
    Tcl_Obj *get() const { return obj_; }
    explicit operator bool() const { return obj_ != nullptr; }

private:
    Tcl_Obj *obj_ = nullptr;
};

#endif
