/*
 * frames.cc --
 *
 *	Test commands for frames, toplevels and labelframes: what a frame
 *	record and its window hold, option defaults on a faked one-bit
 *	screen, retyping, the toplevel lookup by command name; plus the
 *	shared widget utilities that scripts cannot reach (virtual events
 *	sent from C, scaled pixels) and the frame benchmarks.
 */

#include "zqIntDecls.h"
#include "core/widget_utils.h"
#include "core/window.h"
#include "widgets/frame.h"
#include "internal.h"
#include "registry.h"

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The dictionary must be unshared, which holds for the fresh ones built here. Values arrive with
// no references, and the dictionary takes the first one, so callers release nothing.
void Put(Tcl_Obj *dict, const char *key, Tcl_Obj *value)
{
    Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj(key, -1), value);
}

Tcl_Obj *Ints(std::initializer_list<int> values)
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (int v : values) {
	Tcl_ListObjAppendElement(nullptr, list, Tcl_NewIntObj(v));
    }
    return list;
}

// Resolves a path against the application's main window and gives null when there is no main
// window or no such path; FrameCmd turns that null into an error.
Zq_Window *Find(Tcl_Interp *interp, Tcl_Obj *pathObj)
{
    Zq_Window *mainWin = Zq_MainWindow(interp);
    return mainWin ? Zq_NameToWindow(interp, Tcl_GetString(pathObj), mainWin) : nullptr;
}

/* info path: the window and record fields the frame code maintains. */
int Info(Tcl_Interp *interp, Zq_Window *win)
{
    // The cast is unchecked, so the window's instance data must be a frame record. A null record
    // is tolerated: kind becomes -1, and the colormap, image and label entries fall back to false
    // or are left out.
    auto *framePtr = static_cast<ZqFrame *>(win->instanceData);
    Tcl_Obj *d = Tcl_NewDictObj();
    Put(d, "class", Tcl_NewStringObj(Zq_Class(win) ? Zq_Class(win) : "", -1));
    Put(d, "kind", Tcl_NewIntObj(framePtr ? framePtr->kind : -1));
    Put(d, "req", Ints({win->reqWidth, win->reqHeight}));
    Put(d, "minreq", Ints({win->minReqWidth, win->minReqHeight}));
    Put(d, "border", Ints({win->internalBorderLeft, win->internalBorderRight, win->internalBorderTop, win->internalBorderBottom}));
    Put(d, "size", Ints({Zq_Width(win), Zq_Height(win)}));
    Put(d, "manageable", Tcl_NewBooleanObj(win->flags & ZQ_WM_MANAGE_OK));
    Put(d, "container", Tcl_NewBooleanObj(Zq_IsContainer(win)));
    Put(d, "mapped", Tcl_NewBooleanObj(Zq_IsMapped(win)));
    Put(d, "toplevel", Tcl_NewBooleanObj(Zq_IsTopLevel(win)));
    Put(d, "depth", Tcl_NewIntObj(Zq_Depth(win)));
    Put(d, "visualid", Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(win->visual->visualid)));
    Put(d, "ownColormap", Tcl_NewBooleanObj(framePtr && framePtr->colormap != None));
    Put(d, "xid", Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(Zq_WindowId(win))));
    Put(d, "geomMgr", Tcl_NewStringObj(win->geomMgrPtr ? win->geomMgrPtr->name : "", -1));
    Put(d, "cursor", Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(win->atts.cursor)));
    Put(d, "bgimg", Tcl_NewBooleanObj(framePtr && framePtr->bgimg != nullptr));
    if (framePtr && framePtr->kind == ZQ_FRAME_KIND_LABELFRAME) {
	// The kind test has to come first, because only a labelframe's record extends past the common
	// ZqFrame part with these label fields.
	auto *lf = reinterpret_cast<ZqLabelframe *>(framePtr);
	Put(d, "labelbox", Ints({lf->labelBoxX, lf->labelBoxY, lf->labelBoxWidth, lf->labelBoxHeight}));
	Put(d, "labelreq", Ints({lf->labelReqWidth, lf->labelReqHeight}));
	Put(d, "textxy", Ints({lf->labelTextX, lf->labelTextY}));
    }
    Tcl_SetObjResult(interp, d);
    return TCL_OK;
}

/*
 * mono kind: the initial -background, -highlightbackground and the
 * described default of -background of a record of that kind, for a
 * window whose screen is faked to be one bit deep.
 */
int Mono(Tcl_Interp *interp, int kind)
{
    Zq_Window *win = Zq_CreateWindowFromPath(interp, Zq_MainWindow(interp), ".zqtestMono",
	    nullptr);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    int realDepth = win->depth;
    // The depth is faked before the option table is fetched and the defaults are filled in, and
    // stays faked until the values have been read. It is put back before the window is destroyed.
    win->depth = 1;
    ZqLabelframe record;
    // Zq_FreeConfigOptions runs even if initialising fails, so slots that were never filled must
    // hold zeroes rather than stack contents.
    std::memset(&record, 0, sizeof(record));
    Zq_OptionTable *table = ZQ_INTERNAL(ZqFrameOptionTable)(interp, kind);
    int code = Zq_InitOptions(interp, &record, table, win);
    if (code == TCL_OK) {
	Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
	for (const char *name : {"-background", "-highlightbackground"}) {
	    Tcl_Obj *nameObj = Tcl_NewStringObj(name, -1);
	    Tcl_IncrRefCount(nameObj);
	    Tcl_ListObjAppendElement(nullptr, result,
		    Zq_GetOptionValue(interp, &record, table, nameObj, win));
	    Tcl_DecrRefCount(nameObj);
	}
	Tcl_Obj *bgObj = Tcl_NewStringObj("-background", -1);
	Tcl_IncrRefCount(bgObj);
	Tcl_Obj *info = Zq_GetOptionInfo(interp, &record, table, bgObj, win);
	Tcl_DecrRefCount(bgObj);
	// Element 3 of an option description {name dbName dbClass default value} is the default. It is
	// borrowed from the list, so the list is held until the result has taken its own reference;
	// releasing it earlier could free the element.
	Tcl_IncrRefCount(info);
	Tcl_Obj *deflt = nullptr;
	Tcl_ListObjIndex(nullptr, info, 3, &deflt);
	Tcl_ListObjAppendElement(nullptr, result, deflt);
	Tcl_DecrRefCount(info);
	Tcl_SetObjResult(interp, result);
    }
    Zq_FreeConfigOptions(&record, table, win);
    win->depth = realDepth;
    Zq_DestroyWindow(win);
    return code;
}

/* retype path top|child: sets or clears the top-level flag and retypes. */
int Retype(Tcl_Interp *interp, Zq_Window *win, const char *how)
{
    // Only the top-level bit is saved and later put back, so changes that retyping makes to other
    // flags survive. The kind is read afterwards and shows what was decided under the temporary
    // bit. Any word other than "top" clears the bit.
    unsigned int saved = win->flags & ZQ_TOP_LEVEL;
    if (std::strcmp(how, "top") == 0) {
	win->flags |= ZQ_TOP_LEVEL;
    } else {
	win->flags &= ~ZQ_TOP_LEVEL;
    }
    ZQ_INTERNAL(ZqRetypeFrame)
    (win);
    win->flags = (win->flags & ~ZQ_TOP_LEVEL) | saved;
    Tcl_SetObjResult(interp, Tcl_NewIntObj(static_cast<ZqFrame *>(win->instanceData)->kind));
    return TCL_OK;
}

/* bench create count options: creates and destroys frames; rates per second. */
int Bench(Tcl_Interp *interp, Tcl_Size count, Tcl_Obj *options)
{
    Tcl_Size nopts = 0;
    Tcl_Obj **opts = nullptr;
    if (Tcl_ListObjGetElements(interp, options, &nopts, &opts) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_Window *mainWin = Zq_MainWindow(interp);
    Tcl_Obj *command = Tcl_NewStringObj("frame", -1);
    Tcl_IncrRefCount(command);
    // Laid out like the words of a frame command: the name, a slot for the path, then the options.
    // With options {-width 10} there are four words, and only slot 1 changes between rounds. The
    // option pointers are borrowed from the caller's list.
    std::vector<Tcl_Obj *> words{command, nullptr};
    words.insert(words.end(), opts, opts + nopts);
    using Clock = std::chrono::steady_clock;
    auto t0 = Clock::now();
    for (Tcl_Size i = 0; i < count; i++) {
	words[1] = Tcl_ObjPrintf(".zqbench%ld", static_cast<long>(i));
	// The path object starts with no references, so one is held across the call and dropped right
	// after it; the next round overwrites the slot.
	Tcl_IncrRefCount(words[1]);
	int code = ZqCreateFrame(nullptr, interp, static_cast<Tcl_Size>(words.size()),
		words.data(), ZQ_FRAME_KIND_FRAME, nullptr);
	Tcl_DecrRefCount(words[1]);
	if (code != TCL_OK) {
	    Tcl_DecrRefCount(command);
	    return TCL_ERROR;
	}
    }
    auto t1 = Clock::now();
    Tcl_DecrRefCount(command);
    for (Tcl_Size i = 0; i < count; i++) {
	std::string path = ".zqbench" + std::to_string(i);
	// The null interpreter keeps a failed lookup from leaving a message, and a window that is
	// already gone is skipped. The lookup and the building of the path count towards the destroy
	// time.
	if (Zq_Window *w = Zq_NameToWindow(nullptr, path.c_str(), mainWin)) {
	    Zq_DestroyWindow(w);
	}
    }
    auto t2 = Clock::now();
    // Turns an elapsed time into a whole rate, dropping the fraction: 500 frames in 0.25 s give
    // 2000. An interval of zero gives 0 instead of a division by zero.
    auto perSecond = [count](Clock::duration d) {
	double s = std::chrono::duration<double>(d).count();
	return Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(s > 0 ? count / s : 0));
    };
    Tcl_Obj *d = Tcl_NewDictObj();
    Put(d, "createPerSecond", perSecond(t1 - t0));
    Put(d, "destroyPerSecond", perSecond(t2 - t1));
    Tcl_SetObjResult(interp, d);
    return TCL_OK;
}

int FrameCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // The enum below must keep the same order, since the index found in this table is compared
    // with its values. The table is static because Tcl may cache its address in the word it looked
    // up.
    static const char *const subs[] = {"info", "mono", "retype", "toplevelfor",
	    "installmenu", "sendvirtual", "scaledpixels", "bench", nullptr};
    enum {
	INFO,
	MONO,
	RETYPE,
	TOPLEVELFOR,
	INSTALLMENU,
	SENDVIRTUAL,
	SCALED,
	BENCH
    };
    int sub;
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "subcommand arg ...");
	return TCL_ERROR;
    }
    // Flags of 0 allow unique abbreviations: "inf" selects info, while "in" fails because
    // installmenu matches too.
    if (Tcl_GetIndexFromObj(interp, objv[1], subs, "subcommand", 0, &sub) != TCL_OK) {
	return TCL_ERROR;
    }
    // Here the third word is a number, not a window path, so mono, like toplevelfor and bench, is
    // handled before the path lookup that the remaining subcommands share.
    if (sub == MONO) {
	int kind;
	return Tcl_GetIntFromObj(interp, objv[2], &kind) == TCL_OK ? Mono(interp, kind)
								   : TCL_ERROR;
    }
    if (sub == TOPLEVELFOR) {
	Zq_Window *win = ZqToplevelWindowForCommand(interp, Tcl_GetString(objv[2]));
	// A command that belongs to no toplevel gives an empty string and success, so a script can
	// test for it without catching an error.
	Tcl_SetObjResult(interp, Tcl_NewStringObj(win ? Zq_PathName(win) : "", -1));
	return TCL_OK;
    }
    if (sub == BENCH) {
	Tcl_WideInt count;
	if (objc != 4 || Tcl_GetWideIntFromObj(interp, objv[2], &count) != TCL_OK) {
	    return TCL_ERROR;
	}
	return Bench(interp, count, objv[3]);
    }
    Zq_Window *win = Find(interp, objv[2]);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    switch (sub) {
    case INFO:
	return Info(interp, win);
    case RETYPE:
	return objc == 4 ? Retype(interp, win, Tcl_GetString(objv[3])) : TCL_ERROR;
    case INSTALLMENU:
	ZqInstallFrameMenu(win);
	return TCL_OK;
    case SENDVIRTUAL:
	Zq_SendVirtualEvent(win, Tcl_GetString(objv[3]), objc > 4 ? objv[4] : nullptr);
	return TCL_OK;
    case SCALED: {
	int pixels = -1;
	if (ZQ_INTERNAL(ZqGetScaledPixelsFromObj)(interp, win, objv[3], &pixels) != TCL_OK) {
	    return TCL_ERROR;
	}
	Tcl_SetObjResult(interp, Tcl_NewIntObj(pixels));
	return TCL_OK;
    }
    default:
	return TCL_ERROR;
    }
}

// The object's constructor receives the command name and its handler during static initialisation,
// so nothing in this file calls a registration function.
ZqTestCommand frameCmd("::zqtest::frame", FrameCmd);

} // namespace
