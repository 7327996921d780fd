/*
 * notebook_cmd.cc --
 *
 *	The themed notebook's options, tab options and subcommands, its class
 *	procedures, and its registration: the layouts Tab and TNotebook in the
 *	default theme and the command zqs::notebook.
 */

#include "notebook.h"
#include "layout.h"
#include "package.h"
#include "errors.h"
#include "../core/int_limits.h"
#include "../core/preserve.h"
#include "../core/record_command.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

/* --- option templates ---------------------------------------------------------- */

const char *const tabStateNames[] = {"disabled", "hidden", "normal", nullptr};
const char *const compoundNames[] = {
	"none", "text", "image", "center", "top", "bottom", "left", "right", nullptr};

// Option rows store through these offsets into a ZqsTab or ZqsNotebook record. The first offset
// column is for the Tcl object and the second for the parsed value, with -1 meaning that form is
// not kept. A tab's -state keeps only the integer, an index into tabStateNames, so that list must
// stay in the order of the ZQS_TAB_* values: "hidden" is stored as 1, which is ZQS_TAB_HIDDEN.
#define TAB_OFF(field) static_cast<Tcl_Size>(offsetof(ZqsTab, field))
#define NB_OFF(field) static_cast<Tcl_Size>(offsetof(ZqsNotebook, field))

/* The options the tab's elements read; also the end of the full tab template. */
const Zq_OptionSpec tabElementSpecs[] = {
	{ZQ_OPTION_STRING_TABLE, "-state", "", "", "normal", -1, TAB_OFF(state), 0,
		tabStateNames, 0},
	{ZQ_OPTION_STRING, "-text", "text", "Text", "", TAB_OFF(textObj), -1, 0, nullptr,
		ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_STRING, "-image", "image", "Image", nullptr, TAB_OFF(imageObj), -1,
		ZQ_OPTION_NULL_OK, nullptr, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_STRING_TABLE, "-compound", "compound", "Compound", nullptr,
		TAB_OFF(compoundObj), -1, ZQ_OPTION_NULL_OK, compoundNames, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_INDEX, "-underline", "underline", "Underline", nullptr, TAB_OFF(underlineObj),
		-1, ZQ_OPTION_NULL_OK, nullptr, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, nullptr, 0},
};

// The end row chains to tabElementSpecs, so tabTable accepts these two options and the element
// options together. Both are plain strings to the option table, which therefore cannot reject a
// malformed value; ConfigureTab parses them into the tab's padding and sticky fields.
const Zq_OptionSpec tabSpecs[] = {
	{ZQ_OPTION_STRING, "-padding", "padding", "Padding", "0", TAB_OFF(paddingObj), -1, 0,
		nullptr, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_STRING, "-sticky", "sticky", "Sticky", "nsew", TAB_OFF(stickyObj), -1, 0,
		nullptr, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, tabElementSpecs, 0},
};

// A -width or -height of 0 leaves that extent to the largest content, because ZqsNotebookSize lets
// only a positive value override it.
const Zq_OptionSpec notebookSpecs[] = {
	{ZQ_OPTION_PIXELS, "-width", "width", "Width", "0", NB_OFF(widthObj), -1, 0, nullptr,
		ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_PIXELS, "-height", "height", "Height", "0", NB_OFF(heightObj), -1, 0, nullptr,
		ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_STRING, "-padding", "padding", "Padding", nullptr, NB_OFF(paddingObj), -1,
		ZQ_OPTION_NULL_OK, nullptr, ZQS_GEOMETRY_CHANGED},
	{ZQ_OPTION_STRING, "-takefocus", "takeFocus", "TakeFocus", "zqs::takefocus",
		NB_OFF(core.takeFocusPtr), -1, 0, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, zqsCoreOptionSpecs, 0},
};

/* --- tab specifications ---------------------------------------------------------- */

/* One decimal integer as %d reads it (blanks and a sign first), clamped to an int. */
const char *ReadInt(const char *p, int *valuePtr)
{
    // strtoll leaves end at p when it finds no digits, which is how an empty or non-numeric string
    // is refused. Otherwise the caller goes on from the returned pointer: "12,7" stores 12 and
    // returns ",7".
    char *end = nullptr;
    errno = 0;
    long long value = std::strtoll(p, &end, 10);
    if (end == p || *p == '\0') {
	return nullptr;
    }
    *valuePtr = ZqClampToInt(value);
    return end;
}

/* Whether the string is @x,y; anything after y is ignored. */
bool ParsePoint(const char *s, int *xPtr, int *yPtr)
{
    if (s[0] != '@') {
	return false;
    }
    // The comma must follow the first number directly, while blanks before either number are
    // skipped. So "@12, 7" parses as 12 and 7, and "@12 ,7" does not. A failed parse may already
    // have written x, so the outputs count only when the result is true.
    const char *p = ReadInt(s + 1, xPtr);
    return p && *p == ',' && ReadInt(p + 1, yPtr) != nullptr;
}

/* A tab specification: @x,y, current, an index form (end is the count) or a path name. */
int FindTabIndex(Tcl_Interp *interp, ZqsNotebook *nb, Tcl_Obj *value, Tcl_Size *indexPtr)
{
    const char *s = Tcl_GetString(value);
    int x = 0, y = 0;
    // A point that hits no tab is still TCL_OK with index -1, as is "current" when no tab is
    // current. Each caller decides what -1 means: IndexCommand answers with an empty result and
    // GetTabIndex makes it an error.
    if (ParsePoint(s, &x, &y)) {
	*indexPtr = ZqsNotebookTabAt(nb, x, y);
	return TCL_OK;
    }
    if (std::strcmp(s, "current") == 0) {
	*indexPtr = nb->currentIndex;
	return TCL_OK;
    }
    return Zqs_GetContentIndexFromObj(interp, nb->mgr, value, 1, indexPtr);
}

/* A specification that must name an existing tab. */
int GetTabIndex(Tcl_Interp *interp, ZqsNotebook *nb, Tcl_Obj *value, Tcl_Size *indexPtr)
{
    if (FindTabIndex(interp, nb, value, indexPtr) != TCL_OK) {
	return TCL_ERROR;
    }
    // With three tabs, "end" arrives here as 3 and is out of bounds, since it names the place
    // after the last tab. In an empty notebook a -1 passes this test, as the count is 0, and gets
    // the "not found" message below.
    if (*indexPtr >= Zqs_NumberContent(nb->mgr)) {
	ZqSetError(interp, {"ZQS", "NOTEBOOK", "INDEX"}, "Tab index \"%s\" out of bounds",
		Tcl_GetString(value));
	return TCL_ERROR;
    }
    if (*indexPtr < 0) {
	ZqSetError(interp, {"ZQS", "NOTEBOOK", "TAB"}, "Tab '%s' not found", Tcl_GetString(value));
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* --- tabs --------------------------------------------------------------------------- */

/* Applies option words to a tab; on a bad -sticky or -padding the old values come back. */
int ConfigureTab(Tcl_Interp *interp, ZqsNotebook *nb, ZqsTab *tab, Zq_Window *content,
	Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_SavedOptions saved;
    if (Zq_SetOptions(interp, tab, nb->tabTable, objc, objv, content, &saved, nullptr)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    // Both values are parsed into locals and stored only once both are good. With a valid -sticky
    // and a bad -padding, the tab's sticky field is still the old one, in step with the option
    // objects that are restored.
    int sticky = 0;
    Zqs_Padding padding;
    if (Zqs_GetStickyFromObj(interp, tab->stickyObj, &sticky) != TCL_OK
	    || Zqs_GetPaddingFromObj(interp, content, tab->paddingObj, &padding) != TCL_OK) {
	// Once the options are set, the saved values are used up exactly once, restored here or freed
	// on success.
	Zq_RestoreSavedOptions(&saved);
	return TCL_ERROR;
    }
    tab->sticky = sticky;
    tab->padding = padding;
    Zq_FreeSavedOptions(&saved);
    // Padding, text, image and state all feed the size the notebook asks for, so the manager is
    // told even when only one option was given. For a new tab this runs before the window is in
    // the list.
    Zqs_ManagerSizeChanged(nb->mgr);
    Zqs_RedisplayWidget(&nb->core);
    return TCL_OK;
}

/* Adds a window as a new tab at the index; the first tab added becomes current. */
int AddTab(Tcl_Interp *interp, ZqsNotebook *nb, Tcl_Size index, Zq_Window *content,
	Tcl_Size objc, Tcl_Obj *const objv[])
{
    // This test comes before the allocation, so a refused window leaves nothing to free.
    if (!Zqs_Maintainable(interp, content, nb->core.win)) {
	return TCL_ERROR;
    }
    auto *tab = static_cast<ZqsTab *>(Tcl_Alloc(sizeof(ZqsTab)));
    // The option pointers start out null, and the size and parcel start at zero, until a layout
    // fills them in.
    std::memset(tab, 0, sizeof(ZqsTab));
    if (Zq_InitOptions(interp, tab, nb->tabTable, content) != TCL_OK) {
	Tcl_Free(tab);
	return TCL_ERROR;
    }
    // Options are applied before the window is inserted, so a bad one leaves the list of tabs
    // unchanged. Up to the insertion this function owns the record and must free it on each
    // failure.
    if (ConfigureTab(interp, nb, tab, content, objc, objv) != TCL_OK) {
	Zq_FreeConfigOptions(tab, nb->tabTable, content);
	Tcl_Free(tab);
	return TCL_ERROR;
    }
    /*
     * The old manager's bindings may destroy the notebook or the window, or
     * take it: the tab then went with the content, and the add failed. They
     * may also add, move, forget or select tabs; the current index moved
     * with the list from the insertion on, so only a notebook still without
     * a current tab selects the new one, found again by its window. Showing
     * it runs its bindings, which may destroy or take it too.
     */
    std::string name = Zq_PathName(content);
    // Bindings run by the calls below may destroy the window, yet its flags are read afterwards
    // and its name goes into the error message. Hence the hold on the window and the copy of the
    // name.
    ZqPreserved keepContent(content);
    // From here on the record belongs to the list and ContentRemoved frees it, so the failure
    // paths below must not.
    if (!Zqs_InsertContent(nb->mgr, index, content, tab)
	    || (nb->core.flags & ZQS_WIDGET_DESTROYED)) {
	return ZqsContentLostError(interp, name.c_str());
    }
    if (nb->currentIndex < 0) {
	// ZqsNotebookSelectTab turns a hidden tab normal but refuses a disabled one. A first tab added
	// with -state disabled thus leaves the current index at -1, and the next tab added is tried in
	// its turn.
	ZqsNotebookSelectTab(nb, Zqs_ContentIndex(nb->mgr, content));
	if ((nb->core.flags & ZQS_WIDGET_DESTROYED) || (content->flags & ZQ_ALREADY_DEAD)
		|| Zqs_ContentIndex(nb->mgr, content) < 0) {
	    return ZqsContentLostError(interp, name.c_str());
	}
    }
    return TCL_OK;
}

/* --- subcommands ------------------------------------------------------------------------ */

/* add window ?-option value ...? */
int AddCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *nb = static_cast<ZqsNotebook *>(clientData);
    // The words before the options are the widget, the subcommand and the window, so what is left
    // must be whole pairs: "add .n.a -text One" has five words, and 5 - 3 is even.
    if (objc < 3 || (objc - 3) % 2 != 0) {
	Tcl_WrongNumArgs(interp, 2, objv, "window ?-option value ...?");
	return TCL_ERROR;
    }
    Zq_Window *content = Zq_NameToWindow(interp, Tcl_GetString(objv[2]), nb->core.win);
    if (content == nullptr) {
	return TCL_ERROR;
    }
    Tcl_Size index = Zqs_ContentIndex(nb->mgr, content);
    if (index < 0) {
	return AddTab(interp, nb, Zqs_NumberContent(nb->mgr), content, objc - 3, objv + 3);
    }
    ZqsTab *tab = ZqsNotebookTab(nb, index);
    // Adding a window that is already a tab keeps its place and brings it back if hidden. The
    // state is reset before the options are applied, so an explicit -state among them wins.
    if (tab->state == ZQS_TAB_HIDDEN) {
	tab->state = ZQS_TAB_NORMAL;
    }
    if (ConfigureTab(interp, nb, tab, content, objc - 3, objv + 3) != TCL_OK) {
	return TCL_ERROR;
    }
    Zqs_RedisplayWidget(&nb->core);
    return TCL_OK;
}

/* forget tab */
int ForgetCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *nb = static_cast<ZqsNotebook *>(clientData);
    Tcl_Size index = 0;
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "tab");
	return TCL_ERROR;
    }
    if (GetTabIndex(interp, nb, objv[2], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    // Removal runs ContentRemoved, which picks another current tab if needed, shifts the indices
    // and frees the tab record. The index no longer names this tab afterwards.
    Zqs_ForgetContent(nb->mgr, index);
    Zqs_RedisplayWidget(&nb->core);
    return TCL_OK;
}

/* hide tab */
int HideCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *nb = static_cast<ZqsNotebook *>(clientData);
    Tcl_Size index = 0;
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "tab");
	return TCL_ERROR;
    }
    if (GetTabIndex(interp, nb, objv[2], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    // The state is set before the selection moves, because moving it unmaps a window whose
    // bindings may reorder the tabs or destroy the notebook. With tab 1 current, tab 2 disabled
    // and tab 0 normal, hiding tab 1 finds nothing after it and selects tab 0. With no normal tab
    // left, none is current.
    ZqsNotebookTab(nb, index)->state = ZQS_TAB_HIDDEN;
    if (index == nb->currentIndex) {
	ZqsNotebookSelectNearestTab(nb);
    } else {
	Zqs_RedisplayWidget(&nb->core);
    }
    return TCL_OK;
}

/* identify ?element|tab? x y: only the tabs are searched. */
int IdentifyCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // The order of these words gives the values of what tested below: 0 for element, 1 for tab.
    static const char *const whatNames[] = {"element", "tab", nullptr};
    auto *nb = static_cast<ZqsNotebook *>(clientData);
    int what = 0, x = 0, y = 0;
    if (ZqsIdentifyArguments(interp, objc, objv, whatNames, &what, &x, &y) != TCL_OK) {
	return TCL_ERROR;
    }
    ZqsNotebookStyle style;
    ZqsNotebookReadStyle(nb, &style);
    Tcl_Size index = ZqsNotebookTabAt(nb, x, y);
    Zqs_LayoutNode *node = nullptr;
    if (index >= 0 && nb->tabLayout) {
	ZqsTab *tab = ZqsNotebookTab(nb, index);
	Zqs_State state = ZqsNotebookTabState(nb, index);
	// One sublayout serves all tabs and still holds the record and boxes of the tab it last
	// handled. It must be bound to this tab and placed in its parcel before the point is looked
	// up.
	Zqs_RebindSublayout(nb->tabLayout, tab);
	Zqs_PlaceLayout(nb->tabLayout, state, tab->parcel);
	node = Zqs_IdentifyNode(nb->tabLayout, x, y);
    }
    // A point outside the tabs sets no result and is not an error.
    if (what == 1 && index >= 0) {
	Tcl_SetObjResult(interp, Tcl_NewWideIntObj(index));
    } else if (what == 0 && node) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj(Zqs_LayoutNodeName(node), -1));
    }
    return TCL_OK;
}

/* index tab: the index, the number of tabs for end, empty for no tab. */
int IndexCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *nb = static_cast<ZqsNotebook *>(clientData);
    Tcl_Size index = 0;
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "tab");
	return TCL_ERROR;
    }
    // FindTabIndex is used rather than GetTabIndex because the count and "no tab" are valid
    // answers here: with three tabs, "index end" gives 3.
    if (FindTabIndex(interp, nb, objv[2], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    if (index >= 0) {
	Tcl_SetObjResult(interp, Tcl_NewWideIntObj(index));
    }
    return TCL_OK;
}

/* Moves the tab at source to destination, keeping the current tab the same window. */
void MoveTab(ZqsNotebook *nb, Tcl_Size source, Tcl_Size destination)
{
    Zqs_ReorderContent(nb->mgr, source, destination);
    // The tab under the pointer may have changed, so none is active until the next motion event
    // finds it.
    nb->activeIndex = -1;
    Tcl_WideInt &current = nb->currentIndex;
    // The tabs between the two places shift by one. With tab 2 current, moving tab 3 to 0 pushes
    // it to 3, and moving tab 0 to 3 pulls it back to 1. If the current tab is outside that range,
    // its index stays.
    if (current == source) {
	current = destination;
    } else if (destination <= current && current < source) {
	current++;
    } else if (source < current && current <= destination) {
	current--;
    }
    Zqs_RedisplayWidget(&nb->core);
}

/* insert pos window ?-option value ...?: adds a new window there, or moves a tab there. */
int InsertCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *nb = static_cast<ZqsNotebook *>(clientData);
    if (objc < 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "index window ?-option value ...?");
	return TCL_ERROR;
    }
    Tcl_Size source = -1, destination = 0;
    // A leading dot marks a window path, which may name a window that is not yet a tab; other
    // words must name an existing one.
    if (Tcl_GetString(objv[3])[0] == '.') {
	Zq_Window *content = Zq_NameToWindow(interp, Tcl_GetString(objv[3]), nb->core.win);
	if (content == nullptr) {
	    return TCL_ERROR;
	}
	source = Zqs_ContentIndex(nb->mgr, content);
	if (source < 0) {
	    // Passing 1 makes "end" the count, so a new window can be placed after the last tab.
	    if (Zqs_GetContentIndexFromObj(interp, nb->mgr, objv[2], 1, &destination) != TCL_OK) {
		return TCL_ERROR;
	    }
	    return AddTab(interp, nb, destination, content, objc - 4, objv + 4);
	}
    } else if (Zqs_GetContentIndexFromObj(interp, nb->mgr, objv[3], 0, &source) != TCL_OK) {
	return TCL_ERROR;
    }
    // The destination is resolved first, so a bad position leaves the tab's options untouched. The
    // options are applied before the move, while source still names the tab.
    if (Zqs_GetContentIndexFromObj(interp, nb->mgr, objv[2], 0, &destination) != TCL_OK
	    || ConfigureTab(interp, nb, ZqsNotebookTab(nb, source),
		       Zqs_ContentWindow(nb->mgr, source), objc - 4, objv + 4)
		    != TCL_OK) {
	return TCL_ERROR;
    }
    MoveTab(nb, source, destination);
    return TCL_OK;
}

/* select ?tab?: selects, or names the current tab's window. */
int SelectCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *nb = static_cast<ZqsNotebook *>(clientData);
    if (objc > 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "?tab?");
	return TCL_ERROR;
    }
    if (objc == 2) {
	if (nb->currentIndex >= 0) {
	    Tcl_SetObjResult(interp,
		    Zq_NewWindowObj(Zqs_ContentWindow(nb->mgr, nb->currentIndex)));
	}
	return TCL_OK;
    }
    Tcl_Size index = 0;
    if (GetTabIndex(interp, nb, objv[2], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    // A disabled tab is left unselected without an error. Bindings run by the selection may
    // destroy the notebook, so nothing reads the record after this call.
    ZqsNotebookSelectTab(nb, index);
    return TCL_OK;
}

/* tab tab ?-option ?value? ...? */
int TabCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *nb = static_cast<ZqsNotebook *>(clientData);
    Tcl_Size index = 0;
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "tab ?-option ?value??...");
	return TCL_ERROR;
    }
    if (GetTabIndex(interp, nb, objv[2], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    ZqsTab *tab = ZqsNotebookTab(nb, index);
    Zq_Window *content = Zqs_ContentWindow(nb->mgr, index);
    // The word count picks the form: three words list all options, four return one value, and more
    // set options.
    if (objc == 3) {
	return Zqs_EnumerateOptions(interp, tab, tabSpecs, nb->tabTable, content);
    }
    if (objc == 4) {
	return Zqs_GetOptionValue(interp, tab, objv[3], nb->tabTable, content);
    }
    if (ConfigureTab(interp, nb, tab, content, objc - 3, objv + 3) != TCL_OK) {
	return TCL_ERROR;
    }
    // Disabling the current tab moves the selection just as hiding it does. The test follows
    // ConfigureTab because only then does the state hold the new value.
    if (index == nb->currentIndex && tab->state != ZQS_TAB_NORMAL) {
	ZqsNotebookSelectNearestTab(nb);
    }
    return TCL_OK;
}

/* tabs: the content windows in tab order. */
int TabsCommand(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *nb = static_cast<ZqsNotebook *>(clientData);
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 2, objv, "");
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, ZqsContentWindowList(nb->mgr));
    return TCL_OK;
}

// The null row ends the table. The widget-wide subcommands such as cget and state come from the
// shared core; the others work on tabs.
const Zqs_Ensemble notebookCommands[] = {
	{"add", AddCommand, nullptr},
	{"cget", Zqs_WidgetCgetCommand, nullptr},
	{"configure", Zqs_WidgetConfigureCommand, nullptr},
	{"forget", ForgetCommand, nullptr},
	{"hide", HideCommand, nullptr},
	{"identify", IdentifyCommand, nullptr},
	{"index", IndexCommand, nullptr},
	{"insert", InsertCommand, nullptr},
	{"instate", Zqs_WidgetInstateCommand, nullptr},
	{"select", SelectCommand, nullptr},
	{"state", Zqs_WidgetStateCommand, nullptr},
	{"style", Zqs_WidgetStyleCommand, nullptr},
	{"tab", TabCommand, nullptr},
	{"tabs", TabsCommand, nullptr},
	{nullptr, nullptr, nullptr},
};

/* --- class procedures ---------------------------------------------------------------- */

void NotebookInitialize(Tcl_Interp *interp, void *record)
{
    auto *nb = static_cast<ZqsNotebook *>(record);
    nb->mgr = Zqs_CreateManager(&zqsNotebookManagerSpec, nb, nb->core.win);
    nb->tabElementTable = Zq_CreateOptionTable(interp, tabElementSpecs);
    nb->tabTable = Zq_CreateOptionTable(interp, tabSpecs);
    // Both indices need -1 for "none", since 0 would name the first tab. ContentInserted also
    // relies on it: -1 is below any insertion index, so the first insertion leaves it alone and
    // AddTab then selects the tab.
    nb->currentIndex = -1;
    nb->activeIndex = -1;
    nb->tabLayout = nullptr;
    // ZqsNotebookDoLayout places the current window only when the client area differs from the
    // stored one, so this smallest box lets the first larger layout through.
    nb->clientArea = Zqs_MakeBox(0, 0, 1, 1);
    // Both places that remove the handler repeat this mask, procedure and record, so a change here
    // must be made there too.
    Zq_CreateEventHandler(nb->core.win, StructureNotifyMask | PointerMotionMask | LeaveWindowMask, ZqsNotebookEventHandler, nb);
}

void NotebookCleanup(void *record)
{
    auto *nb = static_cast<ZqsNotebook *>(record);
    Zq_DeleteEventHandler(nb->core.win, StructureNotifyMask | PointerMotionMask | LeaveWindowMask, ZqsNotebookEventHandler, nb);
    // The manager goes first: removing its tabs calls ContentRemoved, which reads nb->mgr and
    // frees each tab's options through tabTable. Clearing the pointer or deleting the tables
    // earlier would break that.
    Zqs_DeleteManager(nb->mgr);
    nb->mgr = nullptr;
    /* The tabs that used the tables went with the manager. */
    Zq_DeleteOptionTable(nb->tabTable);
    Zq_DeleteOptionTable(nb->tabElementTable);
    nb->tabTable = nb->tabElementTable = nullptr;
    if (nb->tabLayout) {
	Zqs_FreeLayout(nb->tabLayout);
	nb->tabLayout = nullptr;
    }
}

int NotebookConfigure(Tcl_Interp *interp, void *record, int mask)
{
    auto *nb = static_cast<ZqsNotebook *>(record);
    Zqs_Padding padding;
    // The option table takes -padding as any string, so it is parsed here only to report a bad
    // value. The result is dropped, and ReadPadding, which passes no interpreter, reads the
    // padding again for each layout.
    if (nb->paddingObj
	    && Zqs_GetPaddingFromObj(interp, nb->core.win, nb->paddingObj, &padding) != TCL_OK) {
	return TCL_ERROR;
    }
    return Zqs_CoreConfigure(interp, record, mask);
}

/* The widget's layout, and the tab sublayout of its style (kept when that fails). */
Zqs_Layout *NotebookGetLayout(Tcl_Interp *interp, Zqs_Theme *theme, void *record)
{
    auto *nb = static_cast<ZqsNotebook *>(record);
    Zqs_Layout *layout = Zqs_WidgetGetLayout(interp, theme, record);
    if (layout == nullptr) {
	return nullptr;
    }
    // The sublayout uses tabElementTable because its offsets are those of a ZqsTab, the record
    // each tab is bound with. The old one is freed only after the new one exists. If there has
    // never been one, tabs get the minimum width and no height, and none is drawn.
    if (Zqs_Layout *tabLayout = Zqs_CreateSublayout(interp, theme, layout, ".Tab",
		nb->tabElementTable)) {
	if (nb->tabLayout) {
	    Zqs_FreeLayout(nb->tabLayout);
	}
	nb->tabLayout = tabLayout;
    }
    return layout;
}

// ZqsNotebookSize is both the widget's and the manager's size procedure, so the two always ask for
// the same size.
const Zqs_WidgetSpec notebookWidgetSpec = {
	"TNotebook",
	sizeof(ZqsNotebook),
	notebookSpecs,
	notebookCommands,
	NotebookInitialize,
	NotebookCleanup,
	NotebookConfigure,
	Zqs_NullPostConfigure,
	NotebookGetLayout,
	ZqsNotebookSize,
	ZqsNotebookDoLayout,
	ZqsNotebookDisplay,
};

constexpr unsigned int kFill = ZQS_STICKY_NESW;

// Each row with ZQS_NODE_CHILDREN opens a group that holds the rows after it, so the label sits in
// focus, focus in padding and padding in the tab. Three end rows close those groups and the fourth
// ends the table; adding or removing a nesting level needs the same change in end rows.
const Zqs_LayoutTemplate tabLayoutRows[] = {
	{"Notebook.tab", kFill | ZQS_NODE_CHILDREN},
	{"Notebook.padding", kFill | ZQS_NODE_CHILDREN},
	{"Notebook.focus", kFill | ZQS_NODE_CHILDREN},
	{"Notebook.label", kFill},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},
	{nullptr, ZQS_GROUP_END},
};

// Sizing and layout look this node up as "client" and take its internal padding off the client
// area. In a layout without it, the whole cavity beside the tab row is used.
const Zqs_LayoutTemplate notebookLayoutRows[] = {
	{"Notebook.client", kFill},
	{nullptr, ZQS_GROUP_END},
};

} // namespace

void ZqsNotebookInit(Tcl_Interp *interp)
{
    Zqs_Theme *theme = Zqs_GetDefaultTheme(interp);
    Zqs_RegisterLayout(theme, "Tab", tabLayoutRows);
    Zqs_RegisterLayout(theme, "TNotebook", notebookLayoutRows);
    // The command's client data is not const, hence the cast. The specification is static, so it
    // outlives the command.
    ZqCreatePlainCommand(interp, "zqs::notebook", Zqs_CreateWidget,
	    const_cast<Zqs_WidgetSpec *>(&notebookWidgetSpec));
}
