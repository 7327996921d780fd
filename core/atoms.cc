/*
 * atoms.cc --
 *
 *	A per-display cache of atom names in both directions, so that
 *	interning a name or naming an atom asks the server only once.
 */

#include "display_caches.h"
#include "errors.h"
#include "outside_text.h"

#include "display.h"

#include <X11/Xatom.h>
#include <X11/Xproto.h>

#include <string>

namespace {

/* The protocol's predefined atoms, 1 (PRIMARY) to 68 (WM_TRANSIENT_FOR). */
const char *const predefinedAtoms[] = {
	"PRIMARY",
	"SECONDARY",
	"ARC",
	"ATOM",
	"BITMAP",
	"CARDINAL",
	"COLORMAP",
	"CURSOR",
	"CUT_BUFFER0",
	"CUT_BUFFER1",
	"CUT_BUFFER2",
	"CUT_BUFFER3",
	"CUT_BUFFER4",
	"CUT_BUFFER5",
	"CUT_BUFFER6",
	"CUT_BUFFER7",
	"DRAWABLE",
	"FONT",
	"INTEGER",
	"PIXMAP",
	"POINT",
	"RECTANGLE",
	"RESOURCE_MANAGER",
	"RGB_COLOR_MAP",
	"RGB_BEST_MAP",
	"RGB_BLUE_MAP",
	"RGB_DEFAULT_MAP",
	"RGB_GRAY_MAP",
	"RGB_GREEN_MAP",
	"RGB_RED_MAP",
	"STRING",
	"VISUALID",
	"WINDOW",
	"WM_COMMAND",
	"WM_HINTS",
	"WM_CLIENT_MACHINE",
	"WM_ICON_NAME",
	"WM_ICON_SIZE",
	"WM_NAME",
	"WM_NORMAL_HINTS",
	"WM_SIZE_HINTS",
	"WM_ZOOM_HINTS",
	"MIN_SPACE",
	"NORM_SPACE",
	"MAX_SPACE",
	"END_SPACE",
	"SUPERSCRIPT_X",
	"SUPERSCRIPT_Y",
	"SUBSCRIPT_X",
	"SUBSCRIPT_Y",
	"UNDERLINE_POSITION",
	"UNDERLINE_THICKNESS",
	"STRIKEOUT_ASCENT",
	"STRIKEOUT_DESCENT",
	"ITALIC_ANGLE",
	"X_HEIGHT",
	"QUAD_WIDTH",
	"WEIGHT",
	"POINT_SIZE",
	"RESOLUTION",
	"COPYRIGHT",
	"NOTICE",
	"FONT_NAME",
	"FAMILY_NAME",
	"FULL_NAME",
	"CAP_HEIGHT",
	"WM_CLASS",
	"WM_TRANSIENT_FOR",
};
static_assert(sizeof(predefinedAtoms) / sizeof(predefinedAtoms[0]) == XA_LAST_PREDEFINED);

const char kBadAtomName[] = "?bad atom?";

/*
 * Atoms travel as 32-bit values with the top three bits clear; a larger
 * id would be cut down to another atom on the wire.
 */
constexpr Atom kLargestAtom = 0x1FFFFFFF;

/*
 * Enters atom -> name and name -> atom. An existing name entry is kept as
 * it is; the atom table points at the name table's copy of the name.
 */
/* Names the atom by a name kept as a key of table (unless it has a name). */
void NameAtom(ZqDisplay *dispPtr, Atom atom, Tcl_HashTable *table, Tcl_HashEntry *named)
{
    int isNew = 0;
    Tcl_HashEntry *byAtom = Tcl_CreateHashEntry(&dispPtr->nameByAtom,
	    reinterpret_cast<const char *>(atom), &isNew);
    if (isNew) {
	Tcl_SetHashValue(byAtom, Tcl_GetHashKey(table, named));
    }
}

void EnterAtom(ZqDisplay *dispPtr, Atom atom, const char *name)
{
    int isNew = 0;
    Tcl_HashEntry *byName = Tcl_CreateHashEntry(&dispPtr->atomByName, name, &isNew);
    if (isNew) {
	Tcl_SetHashValue(byName, reinterpret_cast<void *>(atom));
    }
    NameAtom(dispPtr, atom, &dispPtr->atomByName, byName);
}

/*
 * Enters an atom whose name the server gave. Any client names atoms, with
 * any bytes, so the name is kept as decoded text. A name that decoding
 * changed is only the atom's name, not a way to it: a script naming the
 * decoded text means other bytes, which the server interns as an atom of
 * their own, whatever names were read before.
 */
void EnterForeignAtom(ZqDisplay *dispPtr, Atom atom, const char *raw)
{
    std::string name = ZqDecodeText("utf-8", raw);
    if (name == raw) {
	EnterAtom(dispPtr, atom, raw);
	return;
    }
    int isNew = 0;
    Tcl_HashEntry *decoded = Tcl_CreateHashEntry(&dispPtr->decodedAtomNames, name.c_str(), &isNew);
    NameAtom(dispPtr, atom, &dispPtr->decodedAtomNames, decoded);
}

/*
 * The atoms the toolkit knows an application will need, asked for in one
 * request when the cache is made instead of one round trip each: the
 * application registry, the window manager's protocols and titles, the
 * window types of menus, the selection's targets and types, and the
 * virtual roots a reparenting window manager may name.
 */
const char *const startupAtoms[] = {
	"Comm",
	"InterpRegistry",
	"ZQ_APPLICATION",
	"UTF8_STRING",
	"_NET_WM_NAME",
	"WM_DELETE_WINDOW",
	"_NET_WM_PING",
	"WM_PROTOCOLS",
	"_NET_WM_STATE",
	"_NET_WM_WINDOW_TYPE",
	"_NET_WM_WINDOW_TYPE_POPUP_MENU",
	"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
	"MULTIPLE",
	"INCR",
	"TARGETS",
	"TIMESTAMP",
	"TEXT",
	"COMPOUND_TEXT",
	"ZQ_WINDOW",
	"CLIPBOARD",
	"ATOM_PAIR",
	"__WM_ROOT",
	"__SWM_ROOT",
};
constexpr int kStartupAtomCount = sizeof(startupAtoms) / sizeof(startupAtoms[0]);

void InitAtomCache(ZqDisplay *dispPtr)
{
    dispPtr->atomsReady = 1;
    Tcl_InitHashTable(&dispPtr->atomByName, TCL_STRING_KEYS);
    Tcl_InitHashTable(&dispPtr->nameByAtom, TCL_ONE_WORD_KEYS);
    Tcl_InitHashTable(&dispPtr->decodedAtomNames, TCL_STRING_KEYS);
    for (Atom atom = 1; atom <= XA_LAST_PREDEFINED; atom++) {
	EnterAtom(dispPtr, atom, predefinedAtoms[atom - 1]);
    }
    Atom atoms[kStartupAtomCount];
    if (XInternAtoms(dispPtr->connection, const_cast<char **>(startupAtoms),
		kStartupAtomCount, False, atoms)
	    != 0) {
	for (int i = 0; i < kStartupAtomCount; i++) {
	    if (atoms[i] != None) {
		EnterAtom(dispPtr, atoms[i], startupAtoms[i]);
	    }
	}
    }
}

ZqDisplay *AtomCache(Zq_Window *win)
{
    ZqDisplay *dispPtr = win->dispPtr;
    if (!dispPtr->atomsReady) {
	InitAtomCache(dispPtr);
    }
    return dispPtr;
}

} // namespace

extern "C" {

Atom Zq_InternAtom(Zq_Window *win, const char *name)
{
    ZqDisplay *dispPtr = AtomCache(win);
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&dispPtr->atomByName, name);
    if (entry != nullptr) {
	return reinterpret_cast<Atom>(Tcl_GetHashValue(entry));
    }
    Atom atom = XInternAtom(dispPtr->connection, name, False);
    EnterAtom(dispPtr, atom, name);
    return atom;
}

/*
 * The name of an atom, from the cache or the server. An atom the server
 * does not know, or an id no atom can have, is "?bad atom?", which is
 * never cached: another client may create the atom later.
 */
const char *Zq_GetAtomName(Zq_Window *win, Atom atom)
{
    ZqDisplay *dispPtr = AtomCache(win);
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&dispPtr->nameByAtom,
	    reinterpret_cast<const char *>(atom));
    if (entry != nullptr) {
	return static_cast<const char *>(Tcl_GetHashValue(entry));
    }
    if (atom == None || atom > kLargestAtom) {
	return kBadAtomName;
    }
    char *name;
    {
	ZqXErrorScope swallow(Zq_CreateErrorHandler(dispPtr->connection, BadAtom, -1, -1,
		nullptr, nullptr));
	name = XGetAtomName(dispPtr->connection, atom);
    }
    if (name == nullptr) {
	return kBadAtomName;
    }
    EnterForeignAtom(dispPtr, atom, name);
    XFree(name);
    entry = Tcl_FindHashEntry(&dispPtr->nameByAtom, reinterpret_cast<const char *>(atom));
    return static_cast<const char *>(Tcl_GetHashValue(entry));
}

void ZqFreeAtomCache(ZqDisplay *dispPtr)
{
    if (dispPtr->atomsReady) {
	Tcl_DeleteHashTable(&dispPtr->atomByName);
	Tcl_DeleteHashTable(&dispPtr->nameByAtom);
	Tcl_DeleteHashTable(&dispPtr->decodedAtomNames);
	dispPtr->atomsReady = 0;
    }
}

} // extern "C"
