/*
 * geometry.h --
 *
 *	What the geometry managers share inside the library: the hand-over
 *	with its "did it survive" answers (for every manager and widget),
 *	container claims, the container rules, the pad formatter, and the few
 *	helpers of other modules that pack, grid, place and busy call.
 */

#ifndef ZQ_CORE_GEOMETRY_H
#define ZQ_CORE_GEOMETRY_H

#include "zqIntDecls.h"

#include <vector>

/*
 * The hand-over, with the answer its callers need. Each holds the windows
 * and manager records involved across the callbacks and bindings it runs,
 * so a caller may read its own record afterwards as long as it holds it
 * too; and each says whether the window came out as asked:
 * - ZqManageGeometry: the window lives and is still managed by (mgrPtr,
 *   clientData) when the call ends: not so when the old manager's
 *   bindings destroyed the window, made the new manager let go of it (its
 *   record went) or gave it to another holder (with a null record: the
 *   window lives);
 * - ZqRequestGeometry: the window lives;
 * - ZqMaintainGeometry: the content lives, is kept in the container and
 *   still has the manager it had;
 * - ZqUnmaintainGeometry: the content lives.
 * A manager keeps one rule that makes the first and third answers cover
 * its record too: a record it retires manages no window any more.
 */
[[nodiscard]] bool ZqManageGeometry(Zq_Window *win, const Zq_GeomMgr *mgrPtr, void *clientData);
[[nodiscard]] bool ZqRequestGeometry(Zq_Window *win, int reqWidth, int reqHeight);
[[nodiscard]] bool ZqMaintainGeometry(Zq_Window *content, Zq_Window *container, int x, int y,
	int width, int height);
[[nodiscard]] bool ZqUnmaintainGeometry(Zq_Window *content, Zq_Window *container);

/* Whether the window lives and is managed by this manager record. */
bool ZqGeomManagedBy(const Zq_Window *win, const Zq_GeomMgr *mgrPtr, const void *clientData);

/*
 * A manager's record for the window has just moved into the container cwin
 * out of the container oldCwin of the same manager (nullptr for none): the
 * window's old manager lets go of it (when it came from no container of
 * this manager, or from its parent or cwin, where it was not maintained),
 * or else its maintenance in oldCwin ends. Either runs its bindings. Says
 * whether afterwards the window lives and is still managed by the record.
 */
[[nodiscard]] bool ZqTakeFromOldHolder(Zq_Window *win, Zq_Window *oldCwin, Zq_Window *cwin,
	const Zq_GeomMgr *mgrPtr, void *clientData);

/*
 * The manager record lets go of the window: it is left unmanaged when the
 * record still manages it, untouched when another holder took it. Runs no
 * script. Managers forget their own windows through this, never by
 * declaring a null manager, so they cannot erase a newer holder.
 */
void ZqGeomLetGo(Zq_Window *win, const Zq_GeomMgr *mgrPtr, const void *clientData);

/*
 * Reserves the container for the named manager. Returns TCL_ERROR (with
 * the message and {ZQ GEOMETRY FIGHT} when interp is given) when another
 * manager holds it.
 */
int ZqClaimGeometryContainer(Tcl_Interp *interp, Zq_Window *container, const char *name);

/* Gives up the named manager's claim; a claim of another name panics. */
void ZqReleaseGeometryContainer(Zq_Window *container, const char *name);

/*
 * Whether the container lies inside the content's parent: the parent
 * itself or a descendant reached without crossing a top of a hierarchy.
 */
bool ZqGeomInsideParent(Zq_Window *content, Zq_Window *container);

/*
 * The management-loop check: whether walking up from the container by
 * maintaining containers (else parents) meets the content.
 */
bool ZqGeomWouldLoop(Zq_Window *content, Zq_Window *container);

/* Sets the standard loop error naming the content as typed. */
void ZqGeomLoopError(Tcl_Interp *interp, const char *contentName, Zq_Window *container);

/*
 * The error of a command (verb "pack", "add", "embed"...) whose window the
 * bindings run by the hand-over destroyed or gave to another holder, or
 * whose new container they destroyed: TCL_ERROR with {ZQ GEOMETRY LOST}.
 * The caller copies the name before the hand-over: a destroyed window
 * loses it.
 */
int ZqGeomLostError(Tcl_Interp *interp, const char *verb, const char *contentName);

/*
 * The pad formatter of `pack info` and `grid info`: one integer when the
 * total is twice the first share, else {first total-first}.
 */
Tcl_Obj *ZqPadObj(int first, int total);

/*
 * Ends maintenance of a content window that its manager hides, but keeps
 * the container recorded as its maintaining container, so the loop check
 * still sees the relation while the window is merely hidden; bindings its
 * unmapping runs that give it to another container leave what that
 * container's manager recorded. Says whether the content lives after them.
 */
bool ZqGeomHideMaintained(Zq_Window *content, Zq_Window *container);

/*
 * Lets go of the content of a dying container (whose manager records let
 * go of the windows first): each window loses its maintenance in the
 * container and the container as maintaining container, and is unmapped
 * (when unmap). The
 * windows are kept alive meanwhile and skipped once dead, because the
 * handlers that these calls run may destroy any of them.
 */
void ZqGeomReleaseContent(const std::vector<Zq_Window *> &contents, Zq_Window *container,
	bool unmap);

/* Unmaps the windows, each kept alive meanwhile and skipped once dead. */
void ZqGeomUnmapAll(const std::vector<Zq_Window *> &windows);

/* A value object holding the double in "%.4g" with a "." decimal point. */
Tcl_Obj *ZqGeomFormatDouble(double value);

/* The commands of the managers (client data: the main window). */
int ZqPackCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);
int ZqGridCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);
int ZqPlaceCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[]);

#endif
