/*
 * frame.cc --
 *
 *	Frames, toplevels and labelframes: one record and one set of
 *	procedures for the three kinds. This half holds the option tables,
 *	creation (also of the main window "."), the widget command, the
 *	configuration step with rollback, the labelframe's label window and
 *	the lifecycle; frame_draw.cc holds geometry and drawing.
 *
 *	Sections: option tables; creation; the widget command; configuration;
 *	the label window; events and lifecycle; entry points for other units.
 */

#include "frame_internal.h"

#include "class_bindings.h"

#include "../core/errors.h"
#include "../core/script_guard.h"
#include "../core/geometry.h"
#include "../core/obj_ref.h"
#include "../core/option_table.h"
#include "../core/preserve.h"
#include "../core/record_command.h"
#include "../core/widget_command.h"
#include "../core/widget_utils.h"
#include "../core/window.h"
#include "../resources/image.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace {

/* ---- Option tables --------------------------------------------------------- */

constexpr int kOneByte = 0x40; /* a one-byte boolean slot */

#define FRAME_OBJ(field) offsetof(ZqFrame, field)
#define LABEL_OBJ(field) offsetof(ZqLabelframe, field)

const char *const labelAnchorNames[] = {
	"e",
	"en",
	"es",
	"n",
	"ne",
	"nw",
	"s",
	"se",
	"sw",
	"w",
	"wn",
	"ws",
	nullptr,
};

const Zq_OptionSpec commonOptSpec[] = {
	{ZQ_OPTION_BORDER, "-background", "background", "Background", "#d9d9d9",
		-1, FRAME_OBJ(border), ZQ_OPTION_NULL_OK, "#ffffff", 0},
	{ZQ_OPTION_SYNONYM, "-bg", nullptr, nullptr, nullptr, 0, -1, 0, "-background", 0},
	{ZQ_OPTION_STRING, "-colormap", "colormap", "Colormap", "",
		FRAME_OBJ(colormapName), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_BOOLEAN, "-container", "container", "Container", "0",
		-1, FRAME_OBJ(isContainer), kOneByte, nullptr, 0},
	{ZQ_OPTION_CURSOR, "-cursor", "cursor", "Cursor", "",
		-1, FRAME_OBJ(cursor), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-height", "height", "Height", "0",
		FRAME_OBJ(heightObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_COLOR, "-highlightbackground", "highlightBackground",
		"HighlightBackground", "#d9d9d9", -1, FRAME_OBJ(highlightBgColorPtr), 0, nullptr, 0},
	{ZQ_OPTION_COLOR, "-highlightcolor", "highlightColor", "HighlightColor", "#000000",
		-1, FRAME_OBJ(highlightColorPtr), 0, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-highlightthickness", "highlightThickness",
		"HighlightThickness", "0", FRAME_OBJ(highlightWidthObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-padx", "padX", "Pad", "0", FRAME_OBJ(padXObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-pady", "padY", "Pad", "0", FRAME_OBJ(padYObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-takefocus", "takeFocus", "TakeFocus", "0",
		FRAME_OBJ(takeFocusObj), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-visual", "visual", "Visual", "",
		FRAME_OBJ(visualName), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-width", "width", "Width", "0", FRAME_OBJ(widthObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, nullptr, 0},
};

const Zq_OptionSpec frameOptSpec[] = {
	{ZQ_OPTION_STRING, "-backgroundimage", "backgroundImage", "BackgroundImage", nullptr,
		FRAME_OBJ(bgimgName), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_SYNONYM, "-bd", nullptr, nullptr, nullptr, 0, -1, 0, "-borderwidth", 0},
	{ZQ_OPTION_SYNONYM, "-bgimg", nullptr, nullptr, nullptr, 0, -1, 0, "-backgroundimage", 0},
	{ZQ_OPTION_PIXELS, "-borderwidth", "borderWidth", "BorderWidth", "0",
		FRAME_OBJ(borderWidthObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-class", "class", "Class", "Frame",
		FRAME_OBJ(className), -1, 0, nullptr, 0},
	{ZQ_OPTION_RELIEF, "-relief", "relief", "Relief", "flat",
		-1, FRAME_OBJ(relief), 0, nullptr, 0},
	{ZQ_OPTION_BOOLEAN, "-tile", "tile", "Tile", "0", -1, FRAME_OBJ(tile), kOneByte, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, commonOptSpec, 0},
};

const Zq_OptionSpec toplevelOptSpec[] = {
	{ZQ_OPTION_STRING, "-backgroundimage", "backgroundImage", "BackgroundImage", nullptr,
		FRAME_OBJ(bgimgName), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_SYNONYM, "-bd", nullptr, nullptr, nullptr, 0, -1, 0, "-borderwidth", 0},
	{ZQ_OPTION_SYNONYM, "-bgimg", nullptr, nullptr, nullptr, 0, -1, 0, "-backgroundimage", 0},
	{ZQ_OPTION_PIXELS, "-borderwidth", "borderWidth", "BorderWidth", "0",
		FRAME_OBJ(borderWidthObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-class", "class", "Class", "Toplevel",
		FRAME_OBJ(className), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-menu", "menu", "Menu", "",
		FRAME_OBJ(menuName), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_RELIEF, "-relief", "relief", "Relief", "flat",
		-1, FRAME_OBJ(relief), 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-screen", "screen", "Screen", "",
		FRAME_OBJ(screenName), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_BOOLEAN, "-tile", "tile", "Tile", "0", -1, FRAME_OBJ(tile), kOneByte, nullptr, 0},
	{ZQ_OPTION_STRING, "-use", "use", "Use", "",
		FRAME_OBJ(useThis), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, commonOptSpec, 0},
};

const Zq_OptionSpec labelframeOptSpec[] = {
	{ZQ_OPTION_SYNONYM, "-bd", nullptr, nullptr, nullptr, 0, -1, 0, "-borderwidth", 0},
	{ZQ_OPTION_PIXELS, "-borderwidth", "borderWidth", "BorderWidth", "2",
		FRAME_OBJ(borderWidthObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-class", "class", "Class", "Labelframe",
		FRAME_OBJ(className), -1, 0, nullptr, 0},
	{ZQ_OPTION_SYNONYM, "-fg", nullptr, nullptr, nullptr, 0, -1, 0, "-foreground", 0},
	{ZQ_OPTION_FONT, "-font", "font", "Font", "ZqDefaultFont",
		-1, LABEL_OBJ(font), 0, nullptr, 0},
	{ZQ_OPTION_COLOR, "-foreground", "foreground", "Foreground", "#000000",
		-1, LABEL_OBJ(textColorPtr), 0, nullptr, 0},
	{ZQ_OPTION_STRING_TABLE, "-labelanchor", "labelAnchor", "LabelAnchor", "nw",
		-1, LABEL_OBJ(labelAnchor), 0, labelAnchorNames, 0},
	{ZQ_OPTION_WINDOW, "-labelwidget", "labelWidget", "LabelWidget", nullptr,
		-1, LABEL_OBJ(labelWin), ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_RELIEF, "-relief", "relief", "Relief", "groove",
		-1, FRAME_OBJ(relief), 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-text", "text", "Text", nullptr,
		LABEL_OBJ(textPtr), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, commonOptSpec, 0},
};

const Zq_OptionSpec *const optionSpecs[] = {frameOptSpec, toplevelOptSpec, labelframeOptSpec};
const char *const defaultClasses[] = {"Frame", "Toplevel", "Labelframe"};

constexpr long kFrameEventMask = ExposureMask | StructureNotifyMask | FocusChangeMask;
constexpr int kToplevelDefaultSize = 200;

int FrameWidgetCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[]);
void FrameCmdDeletedProc(void *clientData);
void FrameEventProc(void *clientData, XEvent *eventPtr);
void MapFrame(void *clientData);
int ConfigureFrame(Tcl_Interp *interp, ZqFrame *framePtr, Tcl_Size objc,
	Tcl_Obj *const objv[]);

const Zq_ClassProcs frameClass = {sizeof(Zq_ClassProcs), ZqFrameWorldChanged, nullptr, nullptr};

ZqLabelframe *AsLabelframe(ZqFrame *framePtr)
{
    return reinterpret_cast<ZqLabelframe *>(framePtr);
}

/* Whether word is a prefix of name (the caller has checked its length). */
bool IsPrefix(const char *word, const char *name)
{
    return std::strncmp(word, name, std::strlen(word)) == 0;
}

/* ---- Creation -------------------------------------------------------------- */

/* The options that must be known before the window exists. */
struct EarlyOptions {
    const char *className = nullptr;
    const char *colormap = nullptr;
    const char *screen = nullptr;
    const char *use = nullptr;
    const char *visual = nullptr;
};

EarlyOptions ScanEarlyOptions(Tcl_Size objc, Tcl_Obj *const objv[], int kind)
{
    EarlyOptions early;
    for (Tcl_Size i = 2; i + 1 < objc; i += 2) {
	Tcl_Size length;
	const char *word = Tcl_GetStringFromObj(objv[i], &length);
	if (length < 2) {
	    continue;
	}
	const char *value = Tcl_GetString(objv[i + 1]);
	char c = word[1];
	if (c == 'c' && length > 2 && IsPrefix(word, "-class")) {
	    early.className = value;
	} else if (c == 'c' && length > 2 && IsPrefix(word, "-colormap")) {
	    early.colormap = value;
	} else if (kind == ZQ_FRAME_KIND_TOPLEVEL && c == 's' && IsPrefix(word, "-screen")) {
	    early.screen = value;
	} else if (kind == ZQ_FRAME_KIND_TOPLEVEL && c == 'u' && IsPrefix(word, "-use")) {
	    early.use = value;
	} else if (c == 'v' && IsPrefix(word, "-visual")) {
	    early.visual = value;
	}
    }
    return early;
}

Zq_Window *CreateFrameWindowRecord(Tcl_Interp *interp, Tcl_Obj *pathObj,
	const char *screenName, const char *appName)
{
    Zq_Window *mainWin = nullptr;
    for (ZqMainInfo *m = ZqGetMainInfoList(); m; m = m->nextPtr) {
	if (m->interp == interp && m->winPtr) {
	    mainWin = m->winPtr;
	    break;
	}
    }
    if (mainWin != nullptr) {
	return Zq_CreateWindowFromPath(interp, mainWin, Tcl_GetString(pathObj), screenName);
    }
    if (appName == nullptr) {
	ZqWidgetGoneError(interp, Tcl_GetString(pathObj));
	return nullptr;
    }
    return ZqCreateMainWindow(interp, screenName, appName);
}

/* Frames of every kind may be turned into top-levels by `wm manage`. */
Zq_Window *CreateFrameWindow(Tcl_Interp *interp, Tcl_Obj *pathObj,
	const char *screenName, const char *appName)
{
    Zq_Window *win = CreateFrameWindowRecord(interp, pathObj, screenName, appName);
    if (win != nullptr) {
	win->flags |= ZQ_WM_MANAGE_OK;
    }
    return win;
}

/* A scanned value, else the option database's entry for the window. */
const char *EarlyOrDatabase(const char *scanned, Zq_Window *win, const char *name,
	const char *className)
{
    return scanned ? scanned : Zq_GetOption(win, name, className);
}

/*
 * Applies the visual and colormap of a window not yet created; the
 * colormap obtained goes to colormapOut. Returns TCL_ERROR with the
 * callee's message when a lookup fails.
 */
int SetVisualAndColormap(Tcl_Interp *interp, Zq_Window *win, const EarlyOptions &early,
	Colormap *colormapOut)
{
    const char *visualName = EarlyOrDatabase(early.visual, win, "visual", "Visual");
    const char *colormapName = EarlyOrDatabase(early.colormap, win, "colormap", "Colormap");
    if (colormapName && colormapName[0] == '\0') {
	colormapName = nullptr;
    }
    struct {
	Visual *visual;
	int depth;
	Colormap colormap;
    } inherited = {win->visual, win->depth, win->atts.colormap};
    Colormap colormap = None;
    if (visualName) {
	int depth = 0;
	Visual *visual = Zq_GetVisual(interp, win, visualName, &depth,
		colormapName ? nullptr : &colormap);
	if (visual == nullptr) {
	    return TCL_ERROR;
	}
	Zq_SetWindowVisual(win, visual, depth, colormap);
    }
    if (colormapName) {
	colormap = Zq_GetColormap(interp, win, colormapName);
	if (colormap == None) {
	    /*
	     * The half-made window is destroyed next, which creates it in
	     * X first: it must not pair the new visual with a colormap of
	     * another one.
	     */
	    Zq_SetWindowVisual(win, inherited.visual, inherited.depth, inherited.colormap);
	    return TCL_ERROR;
	}
	Zq_SetWindowColormap(win, colormap);
    }
    *colormapOut = colormap;
    return TCL_OK;
}

/*
 * Makes the window of a new frame and everything that must precede its
 * record: manageable flag, class, embedding, visual and colormap, the
 * default size of a toplevel. Returns null with a message on failure,
 * leaving no window behind.
 */
Zq_Window *PrepareWindow(Tcl_Interp *interp, Tcl_Obj *pathObj, int kind,
	const char *appName, const EarlyOptions &early, Colormap *colormapOut)
{
    const char *screenName = early.screen    ? early.screen
	    : kind == ZQ_FRAME_KIND_TOPLEVEL ? ""
					     : nullptr;
    if (ZqLoadClassBindings(interp, pathObj,
		early.className ? early.className : defaultClasses[kind])
	    != TCL_OK) {
	return nullptr;
    }
    Zq_Window *win = CreateFrameWindow(interp, pathObj, screenName, appName);
    if (win == nullptr) {
	return nullptr;
    }
    const char *className = EarlyOrDatabase(early.className, win, "class", "Class");
    /* A class named by the option database is known only now. */
    if (ZqSetNewWindowClass(interp, win, className ? className : defaultClasses[kind])
	    != TCL_OK) {
	return nullptr;
    }
    const char *use = EarlyOrDatabase(early.use, win, "use", "Use");
    if ((use && use[0] != '\0' && Zq_UseWindow(interp, win, use) != TCL_OK)
	    || SetVisualAndColormap(interp, win, early, colormapOut) != TCL_OK) {
	Zq_DestroyWindow(win);
	return nullptr;
    }
    /* A script run by the class's file may have handed the window to a
     * manager that places it at once, running bindings that destroy it. */
    Display *display = Zq_Display(win);
    if (kind == ZQ_FRAME_KIND_TOPLEVEL
	    && !ZqRequestGeometry(win, kToplevelDefaultSize, kToplevelDefaultSize)) {
	if (*colormapOut != None) {
	    Zq_FreeColormap(display, *colormapOut);
	}
	ZqWidgetGoneError(interp, Tcl_GetString(pathObj));
	return nullptr;
    }
    return win;
}

void FreeFrame(void *memPtr);

/*
 * The record of the window, named by its command. Null, with the error,
 * when the window or the interpreter went while the command was made: the
 * record and the colormap are freed then.
 */
ZqFrame *NewRecord(Tcl_Interp *interp, Zq_Window *win, int kind, Colormap colormap)
{
    size_t size = kind == ZQ_FRAME_KIND_LABELFRAME ? sizeof(ZqLabelframe) : sizeof(ZqFrame);
    auto *framePtr = static_cast<ZqFrame *>(Tcl_Alloc(size));
    std::memset(framePtr, 0, size);
    if (kind == ZQ_FRAME_KIND_LABELFRAME) {
	AsLabelframe(framePtr)->labelAnchor = ZQ_LABEL_NW;
    }
    framePtr->win = win;
    framePtr->display = Zq_Display(win);
    framePtr->interp = interp;
    framePtr->optionTable = ZqFrameOptionTable(interp, kind);
    framePtr->kind = kind;
    framePtr->colormap = colormap;
    framePtr->widgetCmd = ZqCreateRecordCommand(interp, Zq_PathName(win), win, FrameWidgetCmd,
	    framePtr, FrameCmdDeletedProc);
    if (framePtr->widgetCmd == nullptr) {
	FreeFrame(framePtr);
	return nullptr;
    }
    return framePtr;
}

/* ---- The widget command ------------------------------------------------------ */

/* Whether a word names an option that only creation may set. */
bool IsCreateOnly(const ZqFrame *framePtr, Tcl_Obj *wordObj)
{
    Tcl_Size length;
    const char *word = Tcl_GetStringFromObj(wordObj, &length);
    if (length < 2) {
	return false;
    }
    char c = word[1];
    if (c == 'c' && (IsPrefix(word, "-class") || (length > 2 && (IsPrefix(word, "-colormap") || IsPrefix(word, "-container"))))) {
	return true;
    }
    if (framePtr->kind == ZQ_FRAME_KIND_TOPLEVEL && (c == 's' || c == 'u')
	    && (IsPrefix(word, "-screen") || IsPrefix(word, "-use"))) {
	return true;
    }
    return IsPrefix(word, "-visual");
}

/*
 * Configuration after creation: the options that only creation may set
 * are refused, then the pairs apply.
 */
int ReconfigureFrame(Tcl_Interp *interp, ZqFrame *framePtr, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    for (Tcl_Size i = 0; i < objc; i++) {
	if (IsCreateOnly(framePtr, objv[i])) {
	    const char *word = Tcl_GetString(objv[i]);
	    ZqSetError(interp, {"ZQ", "FRAME", "CREATE_ONLY"},
		    "can't modify %s option after widget is created", word);
	    return TCL_ERROR;
	}
    }
    return ConfigureFrame(interp, framePtr, objc, objv);
}

const ZqSubcommandRow<ZqFrame> subcommands[] = {
	{"cget", ZqCgetRow<ZqFrame>},
	{"configure", ZqConfigureRow<ZqFrame, ReconfigureFrame>},
	{nullptr, nullptr},
};

int FrameWidgetCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    return ZqWidgetCommand(static_cast<ZqFrame *>(clientData), interp, objc, objv, subcommands);
}

/* ---- Configuration ---------------------------------------------------------- */

/* Whether two menu names differ: one appeared, vanished or changed. */
bool MenuChanged(Tcl_Obj *oldName, Tcl_Obj *newName)
{
    if ((oldName == nullptr) != (newName == nullptr)) {
	return true;
    }
    return oldName && std::strcmp(Tcl_GetString(oldName), Tcl_GetString(newName)) != 0;
}

void BackgroundImageChanged(void *clientData, int, int, int, int, int, int)
{
    auto *framePtr = static_cast<ZqFrame *>(clientData);
    if (framePtr->win && Zq_IsMapped(framePtr->win)) {
	ZqFrameEventuallyRedraw(framePtr);
    }
}

/*
 * Replaces the background image instance after the options changed.
 * Returns TCL_ERROR (the image lookup's message) when the named image
 * cannot be had; the old instance is then kept. The image type's
 * procedures may run scripts: the caller holds the record and checks its
 * window after it; a use got for a frame destroyed meanwhile is let go of.
 */
int UpdateBackgroundImage(Tcl_Interp *interp, ZqFrame *framePtr)
{
    Zq_Image image = nullptr;
    if (!ZqObjIsEmpty(framePtr->bgimgName)) {
	image = Zq_GetImage(interp, framePtr->win, Tcl_GetString(framePtr->bgimgName),
		BackgroundImageChanged, framePtr);
	if (image && framePtr->win == nullptr) {
	    ZqFreeImageLater(image);
	    return TCL_OK;
	}
	if (image == nullptr) {
	    return TCL_ERROR;
	}
    }
    Zq_Image old = framePtr->bgimg;
    framePtr->bgimg = image;
    if (old) {
	Zq_FreeImage(old);
    }
    return TCL_OK;
}

int SwapLabelWindow(Tcl_Interp *interp, ZqFrame *framePtr, Zq_Window *oldLabel);
void ReleaseLabelWindow(ZqFrame *framePtr, Zq_Window *win, Zq_Window *label);

int ConfigureFrame(Tcl_Interp *interp, ZqFrame *framePtr, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    Zq_Window *win = framePtr->win;
    ZqObjRef oldMenu(framePtr->menuName);
    bool isLabelframe = framePtr->kind == ZQ_FRAME_KIND_LABELFRAME;
    Zq_Window *oldLabel = isLabelframe ? AsLabelframe(framePtr)->labelWin : nullptr;

    Zq_SavedOptions saved;
    if (Zq_SetOptions(interp, framePtr, framePtr->optionTable, objc, objv, win, &saved,
		nullptr)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    int code = UpdateBackgroundImage(interp, framePtr);
    if (framePtr->win == nullptr) {
	/* An image type's script destroyed the frame: its values are freed, so go the old ones. */
	Zq_FreeSavedOptions(&saved);
	return code;
    }
    if (code != TCL_OK) {
	Zq_RestoreSavedOptions(&saved);
	return TCL_ERROR;
    }
    Zq_FreeSavedOptions(&saved);

    if (framePtr->kind == ZQ_FRAME_KIND_TOPLEVEL && MenuChanged(oldMenu.get(), framePtr->menuName)) {
	/* Cloning the menu runs a script, which may destroy the window (the caller holds the record). */
	Zq_SetWindowMenubar(interp, win, oldMenu.get(), framePtr->menuName);
	if (framePtr->win == nullptr) {
	    return TCL_OK;
	}
    }
    if (framePtr->border) {
	Zq_SetBackgroundFromBorder(win, framePtr->border);
    } else {
	Zq_SetWindowBackgroundPixmap(win, None);
    }
    bool labelChanged = isLabelframe && oldLabel != AsLabelframe(framePtr)->labelWin;
    Zq_Window *asked = labelChanged ? AsLabelframe(framePtr)->labelWin : nullptr;
    ZqPreserved keepAsked(asked);
    std::string askedName = asked ? Zq_PathName(asked) : "";
    code = labelChanged ? SwapLabelWindow(interp, framePtr, oldLabel) : TCL_OK;
    if (framePtr->win == nullptr) {
	return code;
    }
    ZqFrameWorldChanged(framePtr);
    if (code == TCL_OK && asked
	    && (framePtr->win == nullptr || AsLabelframe(framePtr)->labelWin != asked)) {
	/* The labelframe's bindings, run as its border changed, destroyed or took the label. */
	return ZqGeomLostError(interp, "use", askedName.c_str());
    }
    return code;
}

/* ---- The label window --------------------------------------------------------- */

void LabelStructureProc(void *clientData, XEvent *eventPtr)
{
    auto *framePtr = static_cast<ZqFrame *>(clientData);
    if (eventPtr->type == DestroyNotify) {
	AsLabelframe(framePtr)->labelWin = nullptr;
	ZqFrameWorldChanged(framePtr);
    }
}

void LabelGeomRequest(void *clientData, Zq_Window *)
{
    ZqFrameWorldChanged(clientData);
}

/*
 * Takes a label window off the labelframe's window win: no longer kept in
 * place there, unmapped (only unmapped once the labelframe let go of win). Its bindings run then; the caller has let go of
 * it before and holds what it reads after.
 */
void HideLabelWindow(Zq_Window *win, Zq_Window *label)
{
    if (win != nullptr && Zq_Parent(label) != win) {
	(void)ZqUnmaintainGeometry(label, win);
    } else if (!(label->flags & ZQ_ALREADY_DEAD)) {
	ZqPreserved keep(label);
	Zq_UnmapWindow(label);
    }
}

/* Another manager took the label (the hand-over holds the record and the label). */
void LabelGeomLostContent(void *clientData, Zq_Window *label)
{
    auto *framePtr = static_cast<ZqFrame *>(clientData);
    Zq_DeleteEventHandler(label, StructureNotifyMask, LabelStructureProc, framePtr);
    AsLabelframe(framePtr)->labelWin = nullptr;
    HideLabelWindow(framePtr->win, label);
    ZqFrameWorldChanged(framePtr);
}

const Zq_GeomMgr labelframeGeomType = {"labelframe", LabelGeomRequest, LabelGeomLostContent};

/*
 * Lets go of a label window of the labelframe's window win: its handler,
 * its manager, its place, its mapping.
 */
void ReleaseLabelWindow(ZqFrame *framePtr, Zq_Window *win, Zq_Window *label)
{
    Zq_DeleteEventHandler(label, StructureNotifyMask, LabelStructureProc, framePtr);
    if (label->flags & ZQ_ALREADY_DEAD) {
	return;
    }
    ZqGeomLetGo(label, &labelframeGeomType, framePtr);
    HideLabelWindow(win, label);
}

/*
 * Takes the window named by -labelwidget as the label: its parent must be
 * the labelframe or an ancestor reached without passing a top-level, and
 * it must be neither a top-level nor the labelframe. Otherwise the field
 * is cleared and TCL_ERROR returned. The label is watched before its old
 * manager lets go of it, as that runs bindings that may destroy it; when
 * they destroy it or the labelframe, or give it to another manager, the
 * labelframe is left without a label and TCL_ERROR returned with
 * {ZQ GEOMETRY LOST}.
 */
int AdoptLabelWindow(Tcl_Interp *interp, ZqFrame *framePtr)
{
    ZqLabelframe *lf = AsLabelframe(framePtr);
    Zq_Window *label = lf->labelWin;
    std::string name = Zq_PathName(label);
    Zq_Window *parent = Zq_Parent(label);
    Zq_Window *sibling = nullptr;
    bool usable = label != framePtr->win && !Zq_IsTopLevel(label);
    for (Zq_Window *a = framePtr->win; usable && a != parent; a = Zq_Parent(a)) {
	if (a == nullptr || Zq_IsTopLevel(a)) {
	    usable = false;
	}
	sibling = a;
    }
    if (!usable) {
	lf->labelWin = nullptr;
	ZqSetError(interp, {"ZQ", "GEOMETRY", "HIERARCHY"},
		"can't use %s as label in this frame", Zq_PathName(label));
	return TCL_ERROR;
    }
    Zq_CreateEventHandler(label, StructureNotifyMask, LabelStructureProc, framePtr);
    ZqPreserved keep(label);
    bool ours = ZqManageGeometry(label, &labelframeGeomType, framePtr);
    if (framePtr->win == nullptr || lf->labelWin != label || !ours) {
	ZqGeomLetGo(label, &labelframeGeomType, framePtr);
	if (!(label->flags & ZQ_ALREADY_DEAD)) {
	    Zq_DeleteEventHandler(label, StructureNotifyMask, LabelStructureProc, framePtr);
	}
	if (lf->labelWin == label) {
	    lf->labelWin = nullptr;
	}
	return ZqGeomLostError(interp, "use", name.c_str());
    }
    if (sibling != nullptr) {
	Zq_RestackWindow(label, Above, sibling);
    }
    return TCL_OK;
}

/*
 * Lets go of the old label and takes the new one. Releasing the old one
 * runs its bindings, which may destroy the new one or the labelframe (the
 * record is held) or configure another label meanwhile: the new one is
 * taken only while it is still the one asked for and alive, and TCL_ERROR
 * with {ZQ GEOMETRY LOST} tells that it was not.
 */
int SwapLabelWindow(Tcl_Interp *interp, ZqFrame *framePtr, Zq_Window *oldLabel)
{
    ZqPreserved keepFrame(framePtr);
    ZqLabelframe *lf = AsLabelframe(framePtr);
    Zq_Window *label = lf->labelWin;
    ZqPreserved keepLabel(label);
    std::string name = label ? Zq_PathName(label) : "";
    if (oldLabel) {
	ReleaseLabelWindow(framePtr, framePtr->win, oldLabel);
    }
    if (label == nullptr) {
	return TCL_OK;
    }
    if (framePtr->win == nullptr || lf->labelWin != label) {
	return ZqGeomLostError(interp, "use", name.c_str());
    }
    if (label->flags & ZQ_ALREADY_DEAD) {
	lf->labelWin = nullptr;
	return ZqGeomLostError(interp, "use", name.c_str());
    }
    return AdoptLabelWindow(interp, framePtr);
}

/* ---- Events and lifecycle ------------------------------------------------------ */

/* Detaches the menubar and the label window and frees the option values. */
void ReleaseConfiguration(ZqFrame *framePtr, Zq_Window *win)
{
    if (framePtr->menuName) {
	Zq_SetWindowMenubar(framePtr->interp, win, framePtr->menuName, nullptr);
    }
    /* The label's bindings may configure another label meanwhile: that one goes too. */
    while (framePtr->kind == ZQ_FRAME_KIND_LABELFRAME && AsLabelframe(framePtr)->labelWin) {
	Zq_Window *label = AsLabelframe(framePtr)->labelWin;
	AsLabelframe(framePtr)->labelWin = nullptr;
	ReleaseLabelWindow(framePtr, win, label);
    }
    Zq_FreeConfigOptions(framePtr, framePtr->optionTable, win);
}

/* The final free, once no callback holds the record. */
void FreeFrame(void *memPtr)
{
    auto *framePtr = static_cast<ZqFrame *>(memPtr);
    if (framePtr->kind == ZQ_FRAME_KIND_LABELFRAME) {
	ZqLabelframe *lf = AsLabelframe(framePtr);
	Zq_FreeTextLayout(lf->textLayout);
	if (lf->textGC) {
	    Zq_FreeGC(framePtr->display, lf->textGC);
	}
    }
    if (framePtr->copyGC) {
	Zq_FreeGC(framePtr->display, framePtr->copyGC);
    }
    if (framePtr->colormap != None) {
	Zq_FreeColormap(framePtr->display, framePtr->colormap);
    }
    Zq_Image bgimg = framePtr->bgimg;
    Tcl_Free(framePtr);
    if (bgimg) {
	Zq_FreeImage(bgimg);
    }
}

/*
 * The record lets go of its window before the label's bindings run (while
 * the configuration is released), so neither the command nor a second
 * notice can start the release again.
 */
void DestroyNotified(ZqFrame *framePtr)
{
    if (Zq_Window *win = framePtr->win) {
	Zq_DeleteEventHandler(win, kFrameEventMask | ZqActivateMask, FrameEventProc, framePtr);
	framePtr->win = nullptr;
	if (Tcl_Command command = framePtr->widgetCmd) {
	    framePtr->widgetCmd = nullptr;
	    Tcl_DeleteCommandFromToken(framePtr->interp, command);
	}
	ReleaseConfiguration(framePtr, win);
    }
    if (framePtr->flags & ZQ_FRAME_REDRAW_PENDING) {
	Tcl_CancelIdleCall(ZqDisplayFrame, framePtr);
    }
    Tcl_CancelIdleCall(MapFrame, framePtr);
    ZqEventuallyFreeRecord(framePtr, FreeFrame);
}

void FocusChanged(ZqFrame *framePtr, XEvent *eventPtr)
{
    if (ZqNoteFocusEvent(eventPtr, framePtr->flags, ZQ_FRAME_GOT_FOCUS)
	    && ZqFramePixels(framePtr, framePtr->highlightWidthObj) > 0) {
	ZqFrameEventuallyRedraw(framePtr);
    }
}

void FrameEventProc(void *clientData, XEvent *eventPtr)
{
    auto *framePtr = static_cast<ZqFrame *>(clientData);
    switch (eventPtr->type) {
    case Expose:
	if (eventPtr->xexpose.count == 0) {
	    ZqFrameEventuallyRedraw(framePtr);
	}
	break;
    case ConfigureNotify:
	ZqComputeFrameGeometry(framePtr);
	ZqFrameEventuallyRedraw(framePtr);
	break;
    case FocusIn:
    case FocusOut:
	FocusChanged(framePtr, eventPtr);
	break;
    case ZqActivateNotify:
	if (framePtr->win) {
	    Zq_SetMainMenubar(framePtr->interp, framePtr->win, framePtr->menuName);
	}
	break;
    case DestroyNotify:
	DestroyNotified(framePtr);
	break;
    default:
	break;
    }
}

void FrameCmdDeletedProc(void *clientData)
{
    auto *framePtr = static_cast<ZqFrame *>(clientData);
    ZqRecordCommandGone gone(framePtr);
    framePtr->widgetCmd = nullptr;
    Zq_Window *win = framePtr->win;
    if (win == nullptr) {
	return;
    }
    ZqPreserved keepWin(win);
    framePtr->win = nullptr;
    ReleaseConfiguration(framePtr, win);
    Zq_DestroyWindow(win);
}

/*
 * The idle map of a toplevel: runs the other idle callbacks first, so
 * that geometry managers have sized it before the window manager sees it.
 */
void MapFrame(void *clientData)
{
    auto *framePtr = static_cast<ZqFrame *>(clientData);
    ZqScriptGuard guard(framePtr->interp, nullptr, framePtr);
    while (framePtr->win && guard.DoOneEvent(TCL_IDLE_EVENTS)) {
    }
    if (framePtr->win) {
	Zq_MapWindow(framePtr->win);
    }
}

/* Creation steps after the window exists: record, command, handlers, options. */
int CompleteCreation(Tcl_Interp *interp, Zq_Window *win, int kind, Colormap colormap,
	Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqFrame *framePtr = NewRecord(interp, win, kind, colormap);
    if (framePtr == nullptr) {
	return TCL_ERROR;
    }
    Zq_SetClassProcs(win, &frameClass, framePtr);
    long mask = kFrameEventMask | (kind == ZQ_FRAME_KIND_TOPLEVEL ? ZqActivateMask : 0);
    Zq_CreateEventHandler(win, mask, FrameEventProc, framePtr);
    /* The menubar's clone runs a script, which may destroy the window. */
    ZqPreserved keepWin(win), keep(framePtr);
    int code = Zq_InitOptions(interp, framePtr, framePtr->optionTable, win);
    if (code == TCL_OK) {
	code = ConfigureFrame(interp, framePtr, objc - 2, objv + 2);
    }
    bool alive = framePtr->win != nullptr;
    if (code == TCL_OK && alive && framePtr->isContainer) {
	if (!ZqObjIsEmpty(framePtr->useThis)) {
	    ZqSetError(interp, {"ZQ", "FRAME", "CONTAINMENT"},
		    "windows cannot have both the -use and the -container option set");
	    code = TCL_ERROR;
	} else {
	    /* Made first: the <Configure> owed to it or its parents runs bindings at once. */
	    ZqScriptGuard guard(interp, win);
	    guard.MakeWindowExist();
	    alive = guard.WindowAlive() && framePtr->win != nullptr;
	    if (alive) {
		Zq_MakeContainer(win);
	    }
	}
    }
    if (code == TCL_OK && alive && kind == ZQ_FRAME_KIND_TOPLEVEL) {
	Tcl_DoWhenIdle(MapFrame, framePtr);
    }
    return ZqNewWidgetResult(interp, code, win, alive, objv[1]);
}

} // namespace

/* ---- Entry points for other units ------------------------------------------------ */

bool ZqFrameHasLabel(const ZqFrame *framePtr)
{
    if (framePtr->kind != ZQ_FRAME_KIND_LABELFRAME) {
	return false;
    }
    auto *lf = reinterpret_cast<const ZqLabelframe *>(framePtr);
    return lf->labelWin != nullptr || lf->textPtr != nullptr;
}

int ZqFramePixels(const ZqFrame *framePtr, Tcl_Obj *value)
{
    int pixels = 0;
    if (value == nullptr || framePtr->win == nullptr
	    || Zq_GetPixelsFromObj(nullptr, framePtr->win, value, &pixels) != TCL_OK) {
	return 0;
    }
    return ZqBoundWidgetPixels(pixels);
}

extern "C" {

Zq_OptionTable *ZqFrameOptionTable(Tcl_Interp *interp, int kind)
{
    /* Compiled once per thread: later calls find the table and count a use. */
    thread_local Zq_OptionTable *tables[3] = {nullptr, nullptr, nullptr};
    if (tables[kind] == nullptr) {
	tables[kind] = Zq_CreateOptionTable(interp, optionSpecs[kind]);
    }
    return tables[kind];
}

int ZqCreateFrame(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	int kind, const char *appName)
{
    if (objc < 2 || objc % 2 != 0) {
	Tcl_WrongNumArgs(interp, 1, objv, "pathName ?-option value ...?");
	return TCL_ERROR;
    }
    ZqFrameOptionTable(interp, kind);
    EarlyOptions early = ScanEarlyOptions(objc, objv, kind);
    Colormap colormap = None;
    Zq_Window *win = PrepareWindow(interp, objv[1], kind, appName, early, &colormap);
    if (win == nullptr) {
	return TCL_ERROR;
    }
    return CompleteCreation(interp, win, kind, colormap, objc, objv);
}

int ZqFrameCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    return ZqCreateFrame(clientData, interp, objc, objv, ZQ_FRAME_KIND_FRAME, nullptr);
}

int ZqToplevelCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    return ZqCreateFrame(clientData, interp, objc, objv, ZQ_FRAME_KIND_TOPLEVEL, nullptr);
}

int ZqLabelframeCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    return ZqCreateFrame(clientData, interp, objc, objv, ZQ_FRAME_KIND_LABELFRAME, nullptr);
}

void ZqRetypeFrame(Zq_Window *win)
{
    /* Only frame widgets change kind; other windows stay as they are. */
    if (win->classProcsPtr != &frameClass || win->instanceData == nullptr) {
	return;
    }
    auto *framePtr = static_cast<ZqFrame *>(win->instanceData);
    /*
     * The menubar's bindings may destroy or configure the widget: the
     * record is held, and has its new kind and options before they run.
     */
    ZqPreserved keep(framePtr);
    if (Zq_IsTopLevel(win) && framePtr->kind == ZQ_FRAME_KIND_FRAME) {
	framePtr->kind = ZQ_FRAME_KIND_TOPLEVEL;
	framePtr->optionTable = ZqFrameOptionTable(framePtr->interp, framePtr->kind);
	Tcl_DoWhenIdle(MapFrame, framePtr);
	if (framePtr->menuName) {
	    Zq_SetWindowMenubar(framePtr->interp, win, nullptr, framePtr->menuName);
	}
    } else if (!Zq_IsTopLevel(win) && framePtr->kind == ZQ_FRAME_KIND_TOPLEVEL) {
	framePtr->kind = ZQ_FRAME_KIND_FRAME;
	framePtr->optionTable = ZqFrameOptionTable(framePtr->interp, framePtr->kind);
	/* A frame has no -menu: its table would never free the value. */
	if (Tcl_Obj *menuName = framePtr->menuName) {
	    framePtr->menuName = nullptr;
	    Zq_SetWindowMenubar(framePtr->interp, win, menuName, nullptr);
	    Tcl_DecrRefCount(menuName);
	}
    }
}

Tcl_Obj *ZqToplevelMenuName(Zq_Window *win)
{
    if ((win->flags & ZQ_ALREADY_DEAD) || win->classProcsPtr != &frameClass
	    || win->instanceData == nullptr) {
	return nullptr;
    }
    auto *framePtr = static_cast<ZqFrame *>(win->instanceData);
    if (framePtr->win != win || framePtr->kind != ZQ_FRAME_KIND_TOPLEVEL) {
	return nullptr;
    }
    return framePtr->menuName;
}

ZqFrame *ZqFrameFromCommand(Tcl_Interp *interp, const char *commandName)
{
    return static_cast<ZqFrame *>(ZqRecordOfCommand(interp, commandName, FrameWidgetCmd));
}

Zq_Window *ZqToplevelWindowForCommand(Tcl_Interp *interp, const char *cmdName)
{
    ZqFrame *framePtr = ZqFrameFromCommand(interp, cmdName);
    if (framePtr == nullptr || framePtr->kind != ZQ_FRAME_KIND_TOPLEVEL) {
	return nullptr;
    }
    return framePtr->win;
}

void ZqInstallFrameMenu(Zq_Window *win)
{
    if (win->mainPtr == nullptr) {
	return;
    }
    auto *framePtr = static_cast<ZqFrame *>(win->instanceData);
    if (framePtr == nullptr) {
	Tcl_Panic("ZqInstallFrameMenu couldn't get frame pointer");
    }
    ZqpMenuNotifyToplevelCreate(win->mainPtr->interp,
	    framePtr->menuName ? Tcl_GetString(framePtr->menuName) : nullptr);
}

} // extern "C"
