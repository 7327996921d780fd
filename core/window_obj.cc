/*
 * window_obj.cc --
 *
 *	The "window" value type: a path name with the window it named, kept
 *	until any named window of that application is destroyed.
 */

#include "value_objs.h"

#include "window.h"

namespace {

/*
 * The cached lookup. The application serial is unique among the thread's
 * applications, so a record whose application was freed (and whose memory
 * may hold a new application) never matches again.
 */
struct WindowRep {
    Zq_Window *win;
    ZqMainInfo *mainPtr;
    Tcl_WideUInt epoch;
    Tcl_WideUInt serial;
};

struct SerialThreadData {
    Tcl_WideUInt lastSerial;
};

Tcl_ThreadDataKey serialKey;

WindowRep *WindowRecord(Tcl_Obj *objPtr)
{
    return static_cast<WindowRep *>(objPtr->internalRep.twoPtrValue.ptr1);
}

void FreeWindow(Tcl_Obj *objPtr)
{
    Tcl_Free(WindowRecord(objPtr));
    objPtr->typePtr = nullptr;
}

void DupWindow(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr)
{
    auto *copy = static_cast<WindowRep *>(Tcl_Alloc(sizeof(WindowRep)));
    *copy = *WindowRecord(srcPtr);
    dupPtr->internalRep.twoPtrValue.ptr1 = copy;
    dupPtr->internalRep.twoPtrValue.ptr2 = nullptr;
    dupPtr->typePtr = srcPtr->typePtr;
}

/* Makes the value a "window" value with an empty cache; its string stays. */
WindowRep *MakeWindowValue(Tcl_Obj *objPtr)
{
    Tcl_GetString(objPtr);
    Tcl_FreeInternalRep(objPtr);
    auto *rep = static_cast<WindowRep *>(Tcl_Alloc(sizeof(WindowRep)));
    *rep = WindowRep{nullptr, nullptr, 0, 0};
    objPtr->internalRep.twoPtrValue.ptr1 = rep;
    objPtr->internalRep.twoPtrValue.ptr2 = nullptr;
    objPtr->typePtr = &zqWindowObjType;
    return rep;
}

void Remember(WindowRep *rep, Zq_Window *found)
{
    rep->win = found;
    rep->mainPtr = found->mainPtr;
    rep->epoch = found->mainPtr->deletionEpoch;
    rep->serial = found->mainPtr->applicationSerial;
}

} // namespace

extern "C" {

const Tcl_ObjType zqWindowObjType = {
	"window", FreeWindow, DupWindow, nullptr, nullptr, TCL_OBJTYPE_V0};

Tcl_WideUInt ZqNextApplicationSerial(void)
{
    auto *data = static_cast<SerialThreadData *>(
	    Tcl_GetThreadData(&serialKey, sizeof(SerialThreadData)));
    return ++data->lastSerial;
}

/*
 * The window named by the value in win's application. The cached window is
 * used only while its application is the same one (by serial) and no named
 * window of it has been destroyed since (by epoch).
 */
int ZqGetWindowFromObj(Tcl_Interp *interp, Zq_Window *win, Tcl_Obj *objPtr,
	Zq_Window **windowPtr)
{
    WindowRep *rep = objPtr->typePtr == &zqWindowObjType
	    ? WindowRecord(objPtr)
	    : MakeWindowValue(objPtr);
    ZqMainInfo *mainPtr = win ? win->mainPtr : nullptr;
    if (rep->win && mainPtr && rep->mainPtr == mainPtr
	    && rep->serial == mainPtr->applicationSerial
	    && rep->epoch == mainPtr->deletionEpoch) {
	*windowPtr = rep->win;
	return TCL_OK;
    }
    Zq_Window *found = Zq_NameToWindow(interp, Tcl_GetString(objPtr), win);
    if (found == nullptr) {
	rep->win = nullptr;
	return TCL_ERROR;
    }
    Remember(rep, found);
    *windowPtr = found;
    return TCL_OK;
}

Tcl_Obj *Zq_NewWindowObj(Zq_Window *win)
{
    Tcl_Obj *objPtr = Tcl_NewStringObj(win->pathName, -1);
    Remember(MakeWindowValue(objPtr), win);
    return objPtr;
}

} // extern "C"
