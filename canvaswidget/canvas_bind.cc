/*
 * canvas_bind.cc --
 *
 *	Item bindings and the state around them: the bind subcommand,
 *	picking the current item with synthesized Enter and Leave events,
 *	delivering pointer and key events to the bindings of items, tags
 *	and tag expressions, the keyboard focus item with its blinking
 *	insertion cursor, and the PRIMARY selection held for text items
 *	(focus, icursor and select subcommands).
 */

#include "canvas.h"

#include <X11/Xatom.h>

#include "../core/errors.h"
#include "../core/preserve.h"
#include "../core/widget_utils.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Event kinds an item binding may ask for. ZqCanvasBindCmd tests the mask of a new binding against
// this set and takes the binding back when any other bit is present.
constexpr unsigned long kLegalEvents = KeyPressMask | KeyReleaseMask | ButtonPressMask
	| ButtonReleaseMask | EnterWindowMask | LeaveWindowMask | PointerMotionMask
	| ButtonMotionMask | ZqVirtualEventMask;

// Bits 8 to 12 are the five X button masks. Bits 13 to 16 count as held buttons too, so bits 8 to
// 16 form one unbroken range.
constexpr unsigned kAnyButton = Button1Mask | Button2Mask | Button3Mask | Button4Mask
	| Button5Mask | (1u << 13) | (1u << 14) | (1u << 15) | (1u << 16);

// Expects the state kept in Zq_Canvas.state, which ZqCanvasBindProc corrects around a press or
// release, because X reports the state from just before the event.
bool ButtonDown(int state)
{
    return (static_cast<unsigned>(state) & kAnyButton) != 0;
}

/* ---- Delivering events to item bindings ------------------------------------ */

void DeliverEvent(Zq_Canvas *canvas, XEvent *eventPtr)
{
    // The table is made by the first bind command, so until then there is nothing to run.
    if (canvas->bindingTable == nullptr) {
	return;
    }
    // Key events go to the item with the keyboard focus, the rest to the current item. While a
    // button is held the current item does not change, so a drag keeps reaching the item it began
    // on.
    bool isKey = eventPtr->type == KeyPress || eventPtr->type == KeyRelease;
    Zq_Item *item = isKey ? canvas->textInfo.focusItem : canvas->currentItem;
    if (item == nullptr) {
	return;
    }
    // A binding may be attached to "all", to a tag, to the item or to a tag expression. The
    // objects are listed in that order, using the same pointers ZqCanvasBindCmd stores as keys:
    // interned strings for text, the record address for an item.
    std::vector<ZqTagSearchExpr *> matching;
    for (ZqTagSearchExpr *expr = canvas->bindTagExprs; expr; expr = expr->next) {
	if (ZqTagSearchEvalExpr(expr, item)) {
	    matching.push_back(expr);
	}
    }
    std::vector<void *> objects;
    // Room for "all" and the item itself, plus one slot for each tag and matching expression. The
    // tags are copied here, so a script that changes the item's tag array leaves this list as it
    // is.
    objects.reserve(2 + item->tagCount + matching.size());
    objects.push_back(const_cast<char *>(Zq_GetUid("all")));
    for (Tcl_Size i = 0; i < item->tagCount; i++) {
	objects.push_back(const_cast<char *>(item->tags[i]));
    }
    objects.push_back(item);
    for (ZqTagSearchExpr *expr : matching) {
	objects.push_back(const_cast<char *>(expr->uid));
    }
    if (canvas->window) {
	Zq_BindEvent(canvas->bindingTable, eventPtr, canvas->window,
		static_cast<Tcl_Size>(objects.size()), objects.data());
    }
}

/* ---- Picking the current item -------------------------------------------------- */

void SavePickEvent(Zq_Canvas *canvas, XEvent *eventPtr)
{
    // A repick passes the saved event itself; there is nothing to copy, and clearing the record
    // below would destroy its own source.
    if (eventPtr == &canvas->pickEvent) {
	return;
    }
    // Release and motion events are rewritten as an EnterNotify, so a later repick finds crossing
    // fields. Motion is read through xbutton because the X structures place the fields used here
    // alike.
    if (eventPtr->type == ButtonRelease || eventPtr->type == MotionNotify) {
	XEvent &pick = canvas->pickEvent;
	const XButtonEvent &b = eventPtr->xbutton;
	std::memset(&pick, 0, sizeof(pick));
	pick.xcrossing.type = EnterNotify;
	pick.xcrossing.serial = b.serial;
	pick.xcrossing.send_event = b.send_event;
	pick.xcrossing.display = b.display;
	pick.xcrossing.window = b.window;
	pick.xcrossing.root = b.root;
	pick.xcrossing.subwindow = None;
	pick.xcrossing.time = b.time;
	pick.xcrossing.x = b.x;
	pick.xcrossing.y = b.y;
	pick.xcrossing.x_root = b.x_root;
	pick.xcrossing.y_root = b.y_root;
	pick.xcrossing.mode = NotifyNormal;
	pick.xcrossing.detail = NotifyNonlinear;
	pick.xcrossing.same_screen = b.same_screen;
	pick.xcrossing.focus = False;
	pick.xcrossing.state = b.state;
    } else {
	canvas->pickEvent = *eventPtr;
    }
}

// Uses the effective state, so an item without a state of its own follows the canvas: a disabled
// canvas makes such items unpickable, while an item set to normal can still be picked.
bool Pickable(const Zq_Canvas *canvas, const Zq_Item *item)
{
    int state = ZqCanvasItemState(canvas, item);
    return state != ZQ_STATE_DISABLED && state != ZQ_STATE_HIDDEN;
}

// Finds the topmost pickable item within closeEnough of the point, in canvas coordinates, or null.
// The cheap box test comes first, so the type's exact distance procedure runs just for close
// candidates.
Zq_Item *ItemAt(Zq_Canvas *canvas, double x, double y)
{
    double halo = canvas->closeEnough;
    // Truncation is toward zero. With x = 10.6 and a halo of 1, the search spans 9 to 11, so a box
    // ending at 8 is rejected and one ending at 9 goes on to the distance test.
    int x1 = ZqTrunc(x - halo), y1 = ZqTrunc(y - halo);
    int x2 = ZqTrunc(x + halo), y2 = ZqTrunc(y + halo);
    double point[2] = {x, y};
    auto picks = [&](Zq_Item *item) {
	if (!Pickable(canvas, item) || item->x1 > x2 || item->x2 < x1 || item->y1 > y2
		|| item->y2 < y1) {
	    return false;
	}
	// A negative distance counts as zero, so it passes even when closeEnough is 0.
	double d = item->type->pointProc(canvas, item, point);
	return (d < 0 ? 0 : d) <= halo;
    };
    std::vector<Zq_Item *> near;
    // Candidates come in stacking order and may include items outside the area, so each is tested.
    // Going from the back, the first that passes is the topmost and the search can stop there.
    if (ZqCanvasItemsNear(canvas, x1, y1, x2, y2, near)) {
	auto top = std::find_if(near.rbegin(), near.rend(), picks);
	return top == near.rend() ? nullptr : *top;
    }
    // Without the index the list is walked from bottom to top, so the last match is the topmost
    // one.
    Zq_Item *best = nullptr;
    for (Zq_Item *item = canvas->firstItem; item; item = item->next) {
	if (picks(item)) {
	    best = item;
	}
    }
    return best;
}

/* Delivers a copy of the saved pick event as an Enter or Leave. */
void DeliverCrossing(Zq_Canvas *canvas, int type)
{
    // Works on a copy because the saved event must keep its own type for later repicks; a stored
    // LeaveNotify means that the pointer is outside the window.
    XEvent event = canvas->pickEvent;
    event.type = type;
    event.xcrossing.detail = NotifyAncestor;
    DeliverEvent(canvas, &event);
}

// Removes one occurrence of the tag, searching from the end, where added tags go. The array is
// closed up before the tag index is told, so both agree afterwards.
void RemoveLastCurrentTag(Zq_Canvas *canvas, Zq_Item *item)
{
    Zq_Uid current = Zq_GetUid("current");
    for (Tcl_Size i = item->tagCount - 1; i >= 0; i--) {
	if (item->tags[i] == current) {
	    std::memmove(&item->tags[i], &item->tags[i + 1],
		    (item->tagCount - i - 1) * sizeof(Zq_Uid));
	    item->tagCount--;
	    ZqCanvasUnindexTag(canvas, item, current);
	    return;
	}
    }
}

// Reruns the type's configuration with no options, so that an item whose look depends on being
// current can work it out again. This may alter its box, hence the wrapper that informs the box
// index.
void RefreshStateLook(Zq_Canvas *canvas, Zq_Item *item)
{
    ZqCanvasChangeBox(canvas, item, [&] {
	item->type->configProc(canvas->interp, canvas, item, 0, nullptr, ZQ_CONFIG_ARGV_ONLY);
    });
}

/* ---- Selection ------------------------------------------------------------------- */

void LoseSelection(void *clientData)
{
    // Called when the canvas loses ownership of PRIMARY. The anchor is left alone, so a later
    // "select to" on the same item can still extend from it.
    auto *canvas = static_cast<Zq_Canvas *>(clientData);
    ZqCanvasRedrawItem(canvas, canvas->textInfo.selectionItem);
    canvas->textInfo.selectionItem = nullptr;
}

// Selects from the anchor to index, both ends inclusive. With the anchor at 5, index 8 selects 5
// to 8, while index 2 selects 2 to 4: going backwards, the anchor character itself is left out.
void SelectTo(Zq_Canvas *canvas, Zq_Item *item, Tcl_Size index)
{
    Zq_CanvasTextInfo &t = canvas->textInfo;
    // Ownership is claimed just when no item holds the selection; moving it between items of this
    // canvas keeps the claim. The item that loses it is redrawn to remove its highlight.
    if (t.selectionItem == nullptr) {
	// A safe interpreter keeps its selection to itself: other clients never see it.
	if (!Tcl_IsSafe(canvas->interp)) {
	    Zq_OwnSelection(canvas->window, XA_PRIMARY, LoseSelection, canvas);
	}
    } else if (t.selectionItem != item) {
	ZqCanvasRedrawItem(canvas, t.selectionItem);
    }
    Zq_Item *oldItem = t.selectionItem;
    Tcl_Size oldFirst = t.selectionFirst, oldLast = t.selectionLast;
    t.selectionItem = item;
    if (t.anchorItem == item) {
	if (index < t.anchorIndex) {
	    t.selectionFirst = index < 0 ? -1 : index;
	    t.selectionLast = t.anchorIndex - 1;
	} else {
	    t.selectionFirst = t.anchorIndex;
	    t.selectionLast = index;
	}
    } else {
	// With the anchor on another item there is nothing to extend from, so the selection restarts
	// as the single character at index, which becomes the new anchor.
	t.anchorItem = item;
	t.anchorIndex = index;
	t.selectionFirst = t.selectionLast = index;
    }
    // Dragging within one character repeats the same range, and this avoids redrawing for it.
    if (t.selectionFirst != oldFirst || t.selectionLast != oldLast || item != oldItem) {
	ZqCanvasRedrawItem(canvas, item);
    }
}

/* ---- Blink timer ------------------------------------------------------------------- */

void BlinkProc(void *clientData)
{
    auto *canvas = static_cast<Zq_Canvas *>(clientData);
    Zq_CanvasTextInfo &t = canvas->textInfo;
    // Each run schedules the next one, so returning here ends the blinking once the focus is gone
    // or the times no longer ask for it.
    if (!t.hasFocus || !ZqCursorBlinks(canvas->insertOnTime, canvas->insertOffTime)) {
	return;
    }
    // The delay belongs to the phase just entered. With an on time of 600 and an off time of 300,
    // a cursor that has just appeared stays for 600 ms and then disappears for 300.
    t.cursorVisible = !t.cursorVisible;
    canvas->insertBlinkHandler = Tcl_CreateTimerHandler(
	    t.cursorVisible ? canvas->insertOnTime : canvas->insertOffTime, BlinkProc, canvas);
    ZqCanvasRedrawItem(canvas, t.focusItem);
}

int WrongArgs(Tcl_Interp *interp, Tcl_Size first, Tcl_Obj *const objv[], const char *usage)
{
    Tcl_WrongNumArgs(interp, first, objv, usage);
    return TCL_ERROR;
}

} // namespace

// Moves "current" to the item under the pointer and sends Leave and Enter. In a drag from A to B,
// A gets Leave at once but stays current, so it still receives motion and the release. After the
// release B becomes current and gets Enter, with no second Leave for A.
void ZqCanvasPickCurrentItem(Zq_Canvas *canvas, XEvent *eventPtr)
{
    // Saved before the check below, so an event arriving while a Leave script runs is still
    // remembered as the latest pointer position.
    SavePickEvent(canvas, eventPtr);
    if (canvas->flags & ZQ_CANVAS_REPICK_IN_PROGRESS) {
	return;
    }
    const XEvent &pick = canvas->pickEvent;
    if (pick.type != LeaveNotify && canvas->firstItem != nullptr) {
	/* In doubles: a generated event's coordinates may lie at the ends of int. */
	canvas->newCurrentItem = ItemAt(canvas,
		static_cast<double>(pick.xcrossing.x) + canvas->xOrigin,
		static_cast<double>(pick.xcrossing.y) + canvas->yOrigin);
    } else {
	canvas->newCurrentItem = nullptr;
    }
    // The same item normally means no work. If it was left with a button held, though, it has had
    // a Leave, so coming back to it must go on to the Enter at the end.
    if (canvas->newCurrentItem == canvas->currentItem
	    && !(canvas->flags & ZQ_CANVAS_LEFT_GRABBED_ITEM)) {
	return;
    }
    bool buttonDown = ButtonDown(canvas->state);
    /*
     * An item left while a button was held has had its Leave already;
     * releasing the button only takes its "current" tag away, so that it
     * never sees two Leave events in a row.
     */
    bool leftWhileHeld = canvas->flags & ZQ_CANVAS_LEFT_GRABBED_ITEM;
    if (!buttonDown) {
	canvas->flags &= ~ZQ_CANVAS_LEFT_GRABBED_ITEM;
    }
    if (canvas->currentItem && canvas->newCurrentItem != canvas->currentItem
	    && !(canvas->flags & ZQ_CANVAS_LEFT_GRABBED_ITEM)) {
	Zq_Item *left = canvas->currentItem;
	if (!leftWhileHeld) {
	    // The Leave script may cause another pick, for instance by entering the event loop; the
	    // flag makes that call return early instead of changing the current item halfway through
	    // this one.
	    canvas->flags |= ZQ_CANVAS_REPICK_IN_PROGRESS;
	    DeliverCrossing(canvas, LeaveNotify);
	    canvas->flags &= ~ZQ_CANVAS_REPICK_IN_PROGRESS;
	}
	// The script may have deleted the item, which also resets currentItem, so the pointer is
	// compared before it is used. The tag goes after the Leave, so bindings on "current" still see
	// that event.
	if (!buttonDown && canvas->currentItem == left) {
	    RemoveLastCurrentTag(canvas, left);
	}
    }
    // While a button is held the old item stays current. The flag records that its Leave has been
    // sent and makes the pick on release finish the change.
    if (buttonDown && canvas->newCurrentItem != canvas->currentItem) {
	canvas->flags |= ZQ_CANVAS_LEFT_GRABBED_ITEM;
	return;
    }
    canvas->flags &= ~ZQ_CANVAS_LEFT_GRABBED_ITEM;
    Zq_Item *old = canvas->currentItem;
    // Changed before the looks are refreshed, so that item types see the new current item when
    // they are reconfigured.
    canvas->currentItem = canvas->newCurrentItem;
    if (old && old != canvas->currentItem && (old->redrawFlags & ZQ_ITEM_STATE_DEPENDANT)) {
	// Redraw is requested before the refresh, while the box still covers the old look.
	ZqCanvasRedrawItem(canvas, old);
	RefreshStateLook(canvas, old);
    }
    // Read again because refreshing the old item may run scripts that change or delete the current
    // item.
    Zq_Item *now = canvas->currentItem;
    if (now == nullptr) {
	return;
    }
    // Tagged before the Enter is delivered, since DeliverEvent collects the tags of the item and
    // bindings on "current" must match.
    ZqCanvasAddTag(canvas, now, Zq_GetUid("current"));
    if (now != old && (now->redrawFlags & ZQ_ITEM_STATE_DEPENDANT)) {
	RefreshStateLook(canvas, now);
	ZqCanvasRedrawItem(canvas, now);
    }
    DeliverCrossing(canvas, EnterNotify);
}

void ZqCanvasBindProc(void *clientData, XEvent *eventPtr)
{
    auto *canvas = static_cast<Zq_Canvas *>(clientData);
    // Binding scripts may destroy the canvas; this keeps the record allocated until the function
    // returns.
    ZqPreserved keep(canvas);
    switch (eventPtr->type) {
    case ButtonPress: {
	// X gives the state from before the press. Picking with it lets the item under the pointer
	// become current first; then the button bit is switched on. For button 1 with no modifiers,
	// the pick sees 0 and the state becomes 0x100.
	unsigned mask = Zq_GetButtonMask(eventPtr->xbutton.button);
	canvas->state = static_cast<int>(eventPtr->xbutton.state);
	ZqCanvasPickCurrentItem(canvas, eventPtr);
	canvas->state ^= static_cast<int>(mask);
	DeliverEvent(canvas, eventPtr);
	break;
    }
    case ButtonRelease: {
	unsigned mask = Zq_GetButtonMask(eventPtr->xbutton.button);
	// The release goes to the item that held the grab before the pick may choose another.
	DeliverEvent(canvas, eventPtr);
	unsigned saved = eventPtr->xbutton.state;
	// The state of a release still contains the button, so it is switched off for the pick: 0x100
	// becomes 0 for button 1. The caller's event gets its old state back afterwards.
	eventPtr->xbutton.state ^= mask;
	canvas->state = static_cast<int>(eventPtr->xbutton.state);
	ZqCanvasPickCurrentItem(canvas, eventPtr);
	eventPtr->xbutton.state = saved;
	break;
    }
    case EnterNotify:
    case LeaveNotify:
	// Crossings of the window are not passed on to items as they are; the pick turns them into
	// Enter and Leave for the items concerned.
	canvas->state = static_cast<int>(eventPtr->xcrossing.state);
	ZqCanvasPickCurrentItem(canvas, eventPtr);
	break;
    case MotionNotify:
	canvas->state = static_cast<int>(eventPtr->xmotion.state);
	// The pick comes first, so the motion reaches the item now under the pointer, unless a held
	// button keeps the old one current.
	ZqCanvasPickCurrentItem(canvas, eventPtr);
	DeliverEvent(canvas, eventPtr);
	break;
    default:
	DeliverEvent(canvas, eventPtr);
	break;
    }
}

void ZqCanvasFocus(Zq_Canvas *canvas, int gotFocus)
{
    Zq_CanvasTextInfo &t = canvas->textInfo;
    // Any pending timer is cancelled first, so repeated calls, as after a reconfiguration, leave
    // at most one blink timer running.
    Tcl_DeleteTimerHandler(canvas->insertBlinkHandler);
    canvas->insertBlinkHandler = nullptr;
    if (gotFocus) {
	t.hasFocus = 1;
	t.cursorVisible = 1;
	if (ZqCursorBlinks(canvas->insertOnTime, canvas->insertOffTime)) {
	    canvas->insertBlinkHandler = Tcl_CreateTimerHandler(canvas->insertOffTime,
		    BlinkProc, canvas);
	}
    } else {
	t.hasFocus = 0;
	t.cursorVisible = 0;
    }
    ZqCanvasRedrawItem(canvas, t.focusItem);
    // The focus ring needs repainting only when it has a width. With no interpreter given, a width
    // that cannot be converted just skips this step.
    Tcl_Obj *highlight = canvas->highlightWidthObj;
    int pixels = 0;
    if (highlight && canvas->window
	    && Zq_GetPixelsFromObj(nullptr, canvas->window, highlight, &pixels) == TCL_OK
	    && pixels > 0) {
	canvas->flags |= ZQ_CANVAS_REDRAW_BORDERS;
	ZqCanvasScheduleRedisplay(canvas);
    }
}

Tcl_Size ZqCanvasFetchSelection(void *clientData, Tcl_Size offset, char *buffer,
	Tcl_Size maxBytes)
{
    auto *canvas = static_cast<Zq_Canvas *>(clientData);
    Zq_Item *item = canvas->textInfo.selectionItem;
    // The answer is -1 when no item holds the selection or its type cannot supply text; otherwise
    // the type fills the buffer from offset.
    if (item == nullptr || item->type->selectionProc == nullptr) {
	return -1;
    }
    return item->type->selectionProc(canvas, item, offset, buffer, maxBytes);
}

int ZqCanvasBindCmd(Zq_Canvas *canvas, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc < 3 || objc > 5) {
	return WrongArgs(interp, 2, objv, "tagOrId ?sequence? ?command?");
    }
    ZqTagSearch *search = nullptr;
    if (ZqTagSearchScan(canvas, objv[2], &search) != TCL_OK) {
	ZqTagSearchDestroy(search);
	return TCL_ERROR;
    }
    // The key under which the binding is stored: the item record for an identifier, the interned
    // text for a tag or expression. It must be the same pointer DeliverEvent lists, or the binding
    // would not be found.
    void *object;
    bool isExpr = search->type == kSearchExpr;
    if (search->type == kSearchId) {
	object = ZqCanvasFindItemById(canvas, static_cast<Tcl_WideInt>(search->id));
	if (object == nullptr) {
	    ZqTagSearchDestroy(search);
	    ZqSetError(interp, {"ZQ", "LOOKUP", "CANVAS_ITEM", Tcl_GetString(objv[2])},
		    "item \"%s\" doesn't exist", Tcl_GetString(objv[2]));
	    return TCL_ERROR;
	}
    } else {
	object = const_cast<char *>(Zq_GetUid(Tcl_GetString(objv[2])));
    }
    if (canvas->bindingTable == nullptr) {
	canvas->bindingTable = Zq_CreateBindingTable(interp);
    }
    if (objc == 3) {
	ZqTagSearchDestroy(search);
	Zq_GetAllBindings(interp, canvas->bindingTable, object);
	return TCL_OK;
    }
    const char *sequence = Tcl_GetString(objv[3]);
    if (objc == 4) {
	ZqTagSearchDestroy(search);
	// A null script can mean an absent binding or a bad sequence. The result is cleared first, so
	// any text in it afterwards is an error message; an empty one means there is just no binding.
	Tcl_ResetResult(interp);
	const char *script = Zq_GetBinding(interp, canvas->bindingTable, object, sequence);
	if (script == nullptr) {
	    Tcl_Size length;
	    Tcl_GetStringFromObj(Tcl_GetObjResult(interp), &length);
	    return length == 0 ? TCL_OK : TCL_ERROR;
	}
	Tcl_SetObjResult(interp, Tcl_NewStringObj(script, -1));
	return TCL_OK;
    }
    const char *script = Tcl_GetString(objv[4]);
    // An empty script removes the binding. A compiled expression already in bindTagExprs stays
    // there.
    if (script[0] == '\0') {
	ZqTagSearchDestroy(search);
	return Zq_DeleteBinding(interp, canvas->bindingTable, object, sequence);
    }
    // DeliverEvent evaluates the expressions in this list, so one with a binding must be there,
    // once. Interned texts are equal exactly when their pointers are.
    if (isExpr) {
	ZqTagSearchExpr *known = canvas->bindTagExprs;
	while (known && known->uid != search->expr->uid) {
	    known = known->next;
	}
	if (known == nullptr) {
	    ZqTagSearchExpr *expr = search->expr;
	    // The list takes over the expression; clearing the pointer keeps ZqTagSearchDestroy from
	    // freeing it.
	    search->expr = nullptr;
	    expr->next = canvas->bindTagExprs;
	    canvas->bindTagExprs = expr;
	}
    }
    ZqTagSearchDestroy(search);
    // A leading plus sign adds the rest of the script to an existing binding instead of replacing
    // it.
    bool append = script[0] == '+';
    unsigned long mask = Zq_CreateBinding(interp, canvas->bindingTable, object, sequence,
	    append ? script + 1 : script, append);
    if (mask == 0) {
	return TCL_ERROR;
    }
    // The event mask is known only once the binding exists, so one asking for other events is
    // created first and then deleted.
    if (mask & ~kLegalEvents) {
	Zq_DeleteBinding(interp, canvas->bindingTable, object, sequence);
	ZqSetError(interp, {"ZQ", "CANVAS", "BAD_EVENTS"}, "requested illegal events; "
							   "only key, button, motion, enter, leave, and virtual events may be used");
	return TCL_ERROR;
    }
    return TCL_OK;
}

int ZqCanvasFocusCmd(Zq_Canvas *canvas, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc > 3) {
	return WrongArgs(interp, 2, objv, "?tagOrId?");
    }
    Zq_CanvasTextInfo &t = canvas->textInfo;
    if (objc == 2) {
	if (t.focusItem) {
	    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(t.focusItem->identifier));
	}
	return TCL_OK;
    }
    // Requested while focusItem still names the old item, so its insertion cursor is erased.
    if (t.hasFocus) {
	ZqCanvasRedrawItem(canvas, t.focusItem);
    }
    if (Tcl_GetString(objv[2])[0] == '\0') {
	t.focusItem = nullptr;
	return TCL_OK;
    }
    ZqTagSearch *search = nullptr;
    int code = ZqTagSearchScan(canvas, objv[2], &search);
    if (code == TCL_OK) {
	// The first match that can show an insertion cursor gets the focus. When none can, the focus
	// stays where it was and the command still succeeds.
	for (Zq_Item *item = ZqTagSearchFirst(search); item; item = ZqTagSearchNext(search)) {
	    if (item->type->icursorProc) {
		t.focusItem = item;
		if (t.hasFocus) {
		    ZqCanvasRedrawItem(canvas, item);
		}
		break;
	    }
	}
    }
    ZqTagSearchDestroy(search);
    return code;
}

int ZqCanvasIcursorCmd(Zq_Canvas *canvas, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc != 4) {
	return WrongArgs(interp, 2, objv, "tagOrId index");
    }
    ZqTagSearch *search = nullptr;
    int code = ZqTagSearchScan(canvas, objv[2], &search);
    for (Zq_Item *item = code == TCL_OK ? ZqTagSearchFirst(search) : nullptr; item;
	    item = ZqTagSearchNext(search)) {
	// Every match that supports both indices and a cursor is changed; others are passed over. An
	// index error stops the loop, and items handled before it keep their new position.
	if (!item->type->indexProc || !item->type->icursorProc) {
	    continue;
	}
	Tcl_Size index;
	code = item->type->indexProc(interp, canvas, item, objv[3], &index);
	if (code != TCL_OK) {
	    break;
	}
	item->type->icursorProc(canvas, item, index);
	if (item == canvas->textInfo.focusItem && canvas->textInfo.cursorVisible) {
	    ZqCanvasRedrawItem(canvas, item);
	}
    }
    ZqTagSearchDestroy(search);
    return code;
}

int ZqCanvasSelectCmd(Zq_Canvas *canvas, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    enum Option {
	kAdjust,
	kClear,
	kFrom,
	kItem,
	kTo
    };
    struct Row {
	const char *name;
	Option option;
    };
    // Tcl_GetIndexFromObjStruct needs the name first in each row and a null name at the end. The
    // table is static because Tcl may remember its address in the option word.
    static const Row options[] = {{"adjust", kAdjust}, {"clear", kClear}, {"from", kFrom},
	    {"item", kItem}, {"to", kTo}, {nullptr, kAdjust}};
    if (objc < 3) {
	return WrongArgs(interp, 2, objv, "option ?tagOrId? ?arg?");
    }
    Zq_Item *item = nullptr;
    Tcl_Size index = 0;
    // The item and index are resolved before the option word is checked, so an unknown item is
    // reported ahead of an unknown option. Five words guarantee a non-null item and a parsed index
    // for the cases below.
    if (objc >= 4) {
	ZqTagSearch *search = nullptr;
	if (ZqTagSearchScan(canvas, objv[3], &search) != TCL_OK) {
	    ZqTagSearchDestroy(search);
	    return TCL_ERROR;
	}
	for (item = ZqTagSearchFirst(search); item; item = ZqTagSearchNext(search)) {
	    if (item->type->indexProc && item->type->selectionProc) {
		break;
	    }
	}
	ZqTagSearchDestroy(search);
	if (item == nullptr) {
	    ZqSetError(interp, {"ZQ", "CANVAS", "SELECTABLE_ITEM"},
		    "can't find an indexable and selectable item \"%s\"",
		    Tcl_GetString(objv[3]));
	    return TCL_ERROR;
	}
	if (objc == 5 && item->type->indexProc(interp, canvas, item, objv[4], &index) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    int row;
    if (Tcl_GetIndexFromObjStruct(interp, objv[2], options, sizeof(Row), "select option", 0,
		&row)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_CanvasTextInfo &t = canvas->textInfo;
    switch (options[row].option) {
    case kAdjust:
	if (objc != 5) return WrongArgs(interp, 3, objv, "tagOrId index");
	// Moves the end nearer to index by anchoring the other one. For a selection of 2 to 9 the
	// middle is 5: index 3 puts the anchor at 10 and gives 3 to 9, index 7 puts it at 2 and gives
	// 2 to 7.
	if (t.selectionItem == item) {
	    if (index < (t.selectionFirst + t.selectionLast) / 2) {
		t.anchorIndex = t.selectionLast + 1;
	    } else {
		t.anchorIndex = t.selectionFirst;
	    }
	}
	SelectTo(canvas, item, index);
	break;
    case kClear:
	if (objc != 3) return WrongArgs(interp, 3, objv, nullptr);
	ZqCanvasRedrawItem(canvas, t.selectionItem);
	t.selectionItem = nullptr;
	break;
    case kFrom:
	if (objc != 5) return WrongArgs(interp, 3, objv, "tagOrId index");
	// Sets just the anchor; the visible selection changes with a later "to" or "adjust".
	t.anchorItem = item;
	t.anchorIndex = index;
	break;
    case kItem:
	if (objc != 3) return WrongArgs(interp, 3, objv, nullptr);
	if (t.selectionItem) {
	    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(t.selectionItem->identifier));
	}
	break;
    case kTo:
	if (objc != 5) return WrongArgs(interp, 2, objv, "tagOrId index");
	SelectTo(canvas, item, index);
	break;
    default:
	break;
    }
    return TCL_OK;
}
