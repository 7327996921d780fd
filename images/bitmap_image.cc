/*
 * bitmap_image.cc --
 *
 *	The "bitmap" image type. A model holds the bits (and mask) read from
 *	X bitmap text; each window that shows the image has an instance with
 *	its colours, depth-1 pixmaps and a GC. Pixels whose bit is 1 are drawn
 *	in the foreground, the others in the background or not at all.
 */

#include "bitmap_image.h"

#include "../core/errors.h"
#include "../core/preserve.h"
#include "../core/record_command.h"
#include "../core/script_guard.h"
#include "../core/x_limits.h"
#include "../resources/color.h"
#include "../resources/image.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// Carries one bitmap image from its option strings to the screen and to PostScript. Configure
// reads the option strings into the model's bits and mask, then has ConfigureInstance rebuild the
// server-side resources of each instance on the model's list, which ZqImgBitmapDisplay later
// copies from. Instances are shared by reference count per window and point back to the model, so
// they must all be freed before ZqImgBitmapDelete. The image and its Tcl command can each be
// deleted first, and each path clears its field in the model so that the other does not delete it
// again. ZqBitmapUseDrawRepeated draws tiles from the same instance data with stippled fills.
struct BitmapInstance;

// The record starts zeroed, and a null pointer in it means not set, so a half-made model can be
// freed like a complete one.
struct BitmapModel {
    // Null until the command exists and again once deletion has begun; code that names the image
    // or reports a change tests it first.
    Zq_ImageModel registryModel;
    Tcl_Interp *interp;
    // Null once the command is being deleted or is gone, so that it is deleted at most once.
    Tcl_Command imageCmd;
    int width;
    int height;
    // Packed as in X bitmap data: rows of (width + 7) / 8 bytes, with the leftmost pixel in the
    // lowest bit. The mask has the same layout and must have the same size.
    char *bits;
    char *maskBits;
    Zq_Uid foreground;
    Zq_Uid background;
    char *fileString;
    char *dataString;
    char *maskFileString;
    char *maskDataString;
    // Head of a singly linked list; new instances go in at the front.
    BitmapInstance *instances;
};

// What one window needs to show the image, shared by all uses of the image in that window.
struct BitmapInstance {
    Tcl_Size refCount;
    BitmapModel *model;
    Zq_Window *win;
    ZqColor *fg;
    // Null when the model's background is the empty string; pixels whose bit is 0 are then left
    // undrawn.
    ZqColor *bg;
    Pixmap bitmap;
    Pixmap mask;
    // Null when the model has no bits or the last configuration failed; drawing does nothing then.
    GC gc;
    BitmapInstance *next;
};

// The offsets tie each option to a field of BitmapModel. The four data and file strings may be
// null, which Configure takes as not given.
const Zq_ConfigSpec configSpecs[] = {
	{ZQ_CONFIG_UID, "-background", nullptr, nullptr, "",
		offsetof(BitmapModel, background), 0, nullptr},
	{ZQ_CONFIG_STRING, "-data", nullptr, nullptr, nullptr,
		offsetof(BitmapModel, dataString), ZQ_CONFIG_NULL_OK, nullptr},
	{ZQ_CONFIG_STRING, "-file", nullptr, nullptr, nullptr,
		offsetof(BitmapModel, fileString), ZQ_CONFIG_NULL_OK, nullptr},
	{ZQ_CONFIG_UID, "-foreground", nullptr, nullptr, "#000000",
		offsetof(BitmapModel, foreground), 0, nullptr},
	{ZQ_CONFIG_STRING, "-maskdata", nullptr, nullptr, nullptr,
		offsetof(BitmapModel, maskDataString), ZQ_CONFIG_NULL_OK, nullptr},
	{ZQ_CONFIG_STRING, "-maskfile", nullptr, nullptr, nullptr,
		offsetof(BitmapModel, maskFileString), ZQ_CONFIG_NULL_OK, nullptr},
	{ZQ_CONFIG_END, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

// Takes the pointer by reference and clears it, so that a Configure that fails halfway leaves
// nothing for FreeModel to free twice.
void FreeBits(char *&bits)
{
    if (bits) {
	Tcl_Free(bits);
	bits = nullptr;
    }
}

/* Remakes an instance's colours, pixmaps and GC from the model. */
void ConfigureInstance(BitmapInstance *inst)
{
    BitmapModel *model = inst->model;
    Zq_Window *win = inst->win;
    Display *display = Zq_Display(win);

    ZqColor *bg = nullptr;
    if (*model->background != '\0') {
	// The new colour is obtained before the old one is released, so a failure leaves inst->bg as
	// it was.
	bg = Zq_GetColor(model->interp, win, model->background);
	if (bg == nullptr) {
	    goto error;
	}
    }
    if (inst->bg) {
	Zq_FreeColor(inst->bg);
    }
    inst->bg = bg;
    {
	// The braces around this and the following steps end the scope of their initialized locals
	// before the error label; C++ forbids a goto that jumps forward past an initialization into
	// its scope.
	ZqColor *fg = Zq_GetColor(model->interp, win, model->foreground);
	if (fg == nullptr) {
	    goto error;
	}
	if (inst->fg) {
	    Zq_FreeColor(inst->fg);
	}
	inst->fg = fg;
    }
    {
	Pixmap oldBitmap = inst->bitmap;
	Pixmap oldMask = inst->mask;
	// The new pixmaps are made while the old ones still exist, so their ids are sure to differ. GC
	// values that name a new clip mask therefore cannot equal those that named the old one.
	inst->bitmap = inst->mask = None;
	Window root = RootWindow(display, Zq_ScreenNumber(win));
	if (model->bits) {
	    inst->bitmap = XCreateBitmapFromData(display, root, model->bits,
		    static_cast<unsigned>(model->width), static_cast<unsigned>(model->height));
	}
	if (model->maskBits) {
	    inst->mask = XCreateBitmapFromData(display, root, model->maskBits,
		    static_cast<unsigned>(model->width), static_cast<unsigned>(model->height));
	}
	if (oldMask != None) {
	    Zq_FreePixmap(display, oldMask);
	}
	if (oldBitmap != None) {
	    Zq_FreePixmap(display, oldBitmap);
	}
    }
    {
	GC gc = nullptr;
	if (model->bits) {
	    XGCValues values;
	    // Without graphics exposures off, each XCopyPlane with this GC would bring back a
	    // GraphicsExpose or NoExpose event.
	    unsigned long mask = GCForeground | GCGraphicsExposures;
	    values.foreground = inst->fg->color.pixel;
	    values.graphics_exposures = False;
	    // With a background both colours are drawn, limited to the mask if there is one. Without a
	    // background the bitmap is its own clip mask, so just its 1 bits reach the window and the
	    // mask plays no part.
	    if (inst->bg) {
		values.background = inst->bg->color.pixel;
		mask |= GCBackground;
		if (inst->mask != None) {
		    values.clip_mask = inst->mask;
		    mask |= GCClipMask;
		}
	    } else {
		values.clip_mask = inst->bitmap;
		mask |= GCClipMask;
	    }
	    gc = Zq_GetGC(win, mask, &values);
	}
	if (inst->gc) {
	    Zq_FreeGC(display, inst->gc);
	}
	inst->gc = gc;
    }
    return;

error:
    // A failed instance loses its GC, which makes ZqImgBitmapDisplay and ZqBitmapUseDrawRepeated
    // draw nothing. The error is reported in the background because this function returns no
    // status to its callers.
    if (inst->gc) {
	Zq_FreeGC(display, inst->gc);
    }
    inst->gc = nullptr;
    const char *name = model->registryModel ? Zq_NameOfImage(model->registryModel) : nullptr;
    Tcl_AppendObjToErrorInfo(model->interp, Tcl_ObjPrintf("\n    (while configuring image \"%s\")", name ? name : ""));
    ZqBackgroundError(model->interp, TCL_ERROR);
}

/* Reads one of bits or mask: data before file; null out when neither is set. */
bool ReadBits(BitmapModel *model, const char *data, const char *file, char **bitsPtr,
	int *widthPtr, int *heightPtr)
{
    // The hot spot is an output of the reader that images have no use for.
    int hotX, hotY;
    *bitsPtr = ZqGetBitmapData(model->interp, data, file, widthPtr, heightPtr, &hotX, &hotY);
    return *bitsPtr != nullptr;
}

// Applies the options, reads bits and mask again, and then refreshes the instances and tells the
// registry of the change. A failure returns before the instances are touched, with the error left
// in the interpreter.
int Configure(BitmapModel *model, Tcl_Size objc, Tcl_Obj *const objv[], int flags)
{
    Zq_Window *mainWin = Zq_MainWindow(model->interp);
    if (Zq_ConfigureWidget(model->interp, mainWin, configSpecs, objc, objv, model, flags)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    FreeBits(model->bits);
    if (model->dataString || model->fileString) {
	const char *data = model->dataString;
	// When data is set the file is passed as null, so -data wins over -file; the mask below
	// follows the same rule.
	if (!ReadBits(model, data, data ? nullptr : model->fileString, &model->bits,
		    &model->width, &model->height)) {
	    return TCL_ERROR;
	}
    }
    FreeBits(model->maskBits);
    if (model->maskDataString || model->maskFileString) {
	if (model->bits == nullptr) {
	    ZqSetError(model->interp, {"ZQ", "IMAGE", "BITMAP", "NO_BITMAP"},
		    "cannot have a mask without a bitmap");
	    return TCL_ERROR;
	}
	const char *data = model->maskDataString;
	int maskWidth = 0, maskHeight = 0;
	if (!ReadBits(model, data, data ? nullptr : model->maskFileString, &model->maskBits,
		    &maskWidth, &maskHeight)) {
	    return TCL_ERROR;
	}
	// Bitmap and mask are used with the same coordinates and clip origin, and the PostScript code
	// walks the mask's bytes by the model's width and height, so the sizes must agree.
	if (maskWidth != model->width || maskHeight != model->height) {
	    FreeBits(model->maskBits);
	    ZqSetError(model->interp, {"ZQ", "IMAGE", "BITMAP", "MASK_SIZE"},
		    "bitmap and mask have different sizes");
	    return TCL_ERROR;
	}
    }
    for (BitmapInstance *inst = model->instances; inst; inst = inst->next) {
	ConfigureInstance(inst);
    }
    // The registry model is null when the image was deleted while its command was still running;
    // there is nobody to tell then.
    if (model->registryModel) {
	Zq_ImageChanged(model->registryModel, 0, 0, model->width, model->height,
		model->width, model->height);
    }
    return TCL_OK;
}

// The image's own command. For configure, no further word lists the options, one word queries that
// option, and more words set options through Configure.
int ImgBmapCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    static const char *const subcommands[] = {"cget", "configure", nullptr};
    auto *model = static_cast<BitmapModel *>(clientData);
    /* Widgets told of a change may run scripts that delete the image. */
    ZqPreserved hold(model);
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "option ?arg ...?");
	return TCL_ERROR;
    }
    int index;
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], subcommands, sizeof(char *), "option", 0,
		&index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_Window *mainWin = Zq_MainWindow(interp);
    if (index == 0) {
	if (objc != 3) {
	    Tcl_WrongNumArgs(interp, 2, objv, "option");
	    return TCL_ERROR;
	}
	return Zq_ConfigureValue(interp, mainWin, configSpecs, model, Tcl_GetString(objv[2]), 0);
    }
    if (objc == 2) {
	return Zq_ConfigureInfo(interp, mainWin, configSpecs, model, nullptr, 0);
    }
    if (objc == 3) {
	return Zq_ConfigureInfo(interp, mainWin, configSpecs, model, Tcl_GetString(objv[2]), 0);
    }
    return Configure(model, objc - 2, objv + 2, ZQ_CONFIG_ARGV_ONLY);
}

/* Frees what the model holds and the model, once its command is gone too. */
void FreeModel(void *blockPtr)
{
    // Also called directly by ZqImgBitmapCreate on a model that has just been zeroed, which works
    // because unset fields are null.
    auto *model = static_cast<BitmapModel *>(blockPtr);
    FreeBits(model->bits);
    FreeBits(model->maskBits);
    Zq_FreeOptions(configSpecs, model, nullptr, 0);
    Tcl_Free(model);
}

/*
 * The model's deletion: the command goes now (its delete traces may run
 * scripts); the model stays readable for a command still running.
 */
void DeleteModel(BitmapModel *model)
{
    // Cleared before the command is deleted, so that ZqImgBitmapCmdDeleted, which that deletion
    // runs, finds no image name and does not ask for the image's deletion a second time.
    model->registryModel = nullptr;
    if (model->imageCmd) {
	Tcl_Command cmd = model->imageCmd;
	// Cleared before the call, since delete traces may run scripts that lead back here.
	model->imageCmd = nullptr;
	ZqScriptGuard guard(model->interp);
	guard.DeleteCommand(cmd);
    }
    ZqEventuallyFreeRecord(model, FreeModel);
}

/* The command went (renamed away or deleted): its image goes with it. */
void ZqImgBitmapCmdDeleted(void *clientData)
{
    ZqRecordCommandGone gone(clientData);
    auto *model = static_cast<BitmapModel *>(clientData);
    // The command is already going, so DeleteModel, when reached through Zq_DeleteImage below,
    // must not delete it again.
    model->imageCmd = nullptr;
    const char *name = model->registryModel ? Zq_NameOfImage(model->registryModel) : nullptr;
    if (name) {
	Zq_DeleteImage(model->interp, name);
    }
}

/*
 * Makes the model and its command, which holds it until the command's
 * delete procedure has run. Making the command over an existing name runs
 * that command's delete traces, which may delete the interpreter.
 */
int ZqImgBitmapCreate(Tcl_Interp *interp, const char *name, Tcl_Size objc,
	Tcl_Obj *const objv[], const Zq_ImageType *, Zq_ImageModel registryModel,
	void **clientDataPtr)
{
    auto *model = static_cast<BitmapModel *>(Tcl_Alloc(sizeof(BitmapModel)));
    // FreeModel, Configure and the command's delete procedure all read null as not set, so this
    // has to come before the command is made.
    memset(model, 0, sizeof *model);
    model->interp = interp;
    model->imageCmd = ZqCreateRecordCommand(interp, name, nullptr, ImgBmapCmd, model,
	    ZqImgBitmapCmdDeleted);
    if (model->imageCmd == nullptr) {
	// No command holds the model here, so it is freed at once rather than through DeleteModel.
	FreeModel(model);
	return TCL_ERROR;
    }
    // Set once the command exists but before Configure, whose last step reports the size to the
    // registry.
    model->registryModel = registryModel;
    if (Configure(model, objc, objv, 0) != TCL_OK) {
	// From here on a command refers to the model, so a failure has to take the full deletion path.
	DeleteModel(model);
	return TCL_ERROR;
    }
    *clientDataPtr = model;
    return TCL_OK;
}

// Returns the window's existing instance with one more reference, or makes one. Each call must be
// matched by one ZqImgBitmapFree.
void *ZqImgBitmapGet(Zq_Window *win, void *clientData)
{
    auto *model = static_cast<BitmapModel *>(clientData);
    for (BitmapInstance *inst = model->instances; inst; inst = inst->next) {
	if (inst->win == win) {
	    inst->refCount++;
	    return inst;
	}
    }
    auto *inst = static_cast<BitmapInstance *>(Tcl_Alloc(sizeof(BitmapInstance)));
    memset(inst, 0, sizeof *inst);
    inst->refCount = 1;
    inst->model = model;
    inst->win = win;
    inst->next = model->instances;
    model->instances = inst;
    ConfigureInstance(inst);
    // A null next means the list was empty, so this is the first instance. The changed area is
    // empty and the call just passes on the image's size.
    if (inst->next == nullptr && model->registryModel) {
	Zq_ImageChanged(model->registryModel, 0, 0, 0, 0, model->width, model->height);
    }
    return inst;
}

// Copies part of the bitmap's single plane to the drawable, 1 bits in the foreground and 0 bits in
// the background, subject to the GC's clip mask.
void ZqImgBitmapDisplay(void *instanceData, Display *display, Drawable drawable,
	int imageX, int imageY, int width, int height, int drawableX, int drawableY)
{
    auto *inst = static_cast<BitmapInstance *>(instanceData);
    if (inst->gc == nullptr || inst->bitmap == None) {
	return;
    }
    // These are the cases in which ConfigureInstance gave the GC a clip mask: a mask with a
    // background, or the bitmap itself without one.
    bool clipped = inst->mask != None || inst->bg == nullptr;
    if (clipped) {
	// The clip mask has to move with the image. With imageX 5 and drawableX 20 the origin is 15,
	// so that column 5 of the mask falls on column 20 of the drawable, where column 5 of the
	// bitmap is copied.
	XSetClipOrigin(display, inst->gc, drawableX - imageX, drawableY - imageY);
    }
    XCopyPlane(display, inst->bitmap, drawable, inst->gc, imageX, imageY,
	    static_cast<unsigned>(width), static_cast<unsigned>(height), drawableX, drawableY, 1);
    if (clipped) {
	// Puts back the origin the GC was obtained with; the GC comes from Zq_GetGC and goes back
	// through Zq_FreeGC, so it should not keep this draw's offset.
	XSetClipOrigin(display, inst->gc, 0, 0);
    }
}

// Drops one reference; the last one releases the colours, pixmaps and GC and takes the instance
// off the model's list.
void ZqImgBitmapFree(void *instanceData, Display *display)
{
    auto *inst = static_cast<BitmapInstance *>(instanceData);
    if (--inst->refCount > 0) {
	return;
    }
    if (inst->fg) {
	Zq_FreeColor(inst->fg);
    }
    if (inst->bg) {
	Zq_FreeColor(inst->bg);
    }
    if (inst->bitmap != None) {
	Zq_FreePixmap(display, inst->bitmap);
    }
    if (inst->mask != None) {
	Zq_FreePixmap(display, inst->mask);
    }
    if (inst->gc) {
	Zq_FreeGC(display, inst->gc);
    }
    // Walks the links rather than the records, so removing the head needs no case of its own.
    BitmapInstance **link = &inst->model->instances;
    while (*link && *link != inst) {
	link = &(*link)->next;
    }
    if (*link) {
	*link = inst->next;
    }
    Tcl_Free(inst);
}

void ZqImgBitmapDelete(void *clientData)
{
    auto *model = static_cast<BitmapModel *>(clientData);
    // Instances hold a plain pointer to the model and read it when they are configured or freed,
    // so none may outlive it.
    if (model->instances) {
	Tcl_Panic("tried to delete bitmap image when instances still exist");
    }
    DeleteModel(model);
}

/* Appends the colour's selection to text; false on failure (message left). */
bool AppendColor(Tcl_Interp *interp, Zq_Window *win, Zq_PostscriptInfo psInfo, Zq_Uid name,
	Tcl_Obj *text)
{
    ZqColor color{};
    ZqParseColor(Zq_Display(win), Zq_Colormap(win), name, &color.color);
    // The colour code is passed back in the interpreter's result, so that is emptied first. The
    // caller has saved the earlier result.
    Tcl_ResetResult(interp);
    if (Zq_PostscriptColor(interp, psInfo, &color) != TCL_OK) {
	return false;
    }
    Tcl_AppendObjToObj(text, Tcl_GetObjResult(interp));
    return true;
}

// Builds the PostScript in a separate object and appends it to the result at the end. A prepass,
// an empty area or an image without a size gives success and no output.
int ZqImgBitmapPostscript(void *clientData, Tcl_Interp *interp, Zq_Window *win,
	Zq_PostscriptInfo psInfo, int x, int y, int width, int height, int prepass)
{
    auto *model = static_cast<BitmapModel *>(clientData);
    if (prepass || width < 1 || height < 1 || model->width <= 0 || model->height <= 0) {
	return TCL_OK;
    }
    // Multiplied as long long, since the product of two ints may overflow. 300 by 200 is exactly
    // 60000 and passes; 301 by 200 gives 60200 and is refused.
    if (static_cast<long long>(model->width) * model->height > 60000) {
	ZqSetError(interp, {"ZQ", "CANVAS", "PS", "MEMLIMIT"},
		"unable to generate postscript for bitmaps larger than 60000 pixels");
	return TCL_ERROR;
    }
    Tcl_Obj *text = Tcl_NewObj();
    Tcl_IncrRefCount(text);
    // AppendColor overwrites the result, so what the interpreter held is saved here and either
    // restored or discarded below.
    Tcl_InterpState saved = Tcl_SaveInterpState(interp, TCL_OK);
    if (x != 0 || y != 0) {
	Tcl_AppendPrintfToObj(text, "%d %d moveto\n", x, y);
    }
    // The fill and the image masks below cover the unit square, which this stretches to the wanted
    // size; a scale of 1 by 1 would change nothing.
    if (width != 1 || height != 1) {
	Tcl_AppendPrintfToObj(text, "%d %d scale\n", width, height);
    }
    bool ok = true;
    if (*model->background != '\0') {
	ok = AppendColor(interp, win, psInfo, model->background, text);
	if (ok) {
	    // The background goes where the mask has 1 bits, or over the whole square when there is no
	    // mask.
	    if (model->maskBits) {
		ZqImgBitmapPsImagemask(text, model->width, model->height,
			reinterpret_cast<const unsigned char *>(model->maskBits));
	    } else {
		Tcl_AppendToObj(text,
			"0 0 moveto 1 0 rlineto 0 1 rlineto -1 0 rlineto closepath fill\n", -1);
	    }
	}
    }
    // Comes after the background, because PostScript paint covers what lies beneath it.
    if (ok && model->foreground && model->bits) {
	ok = AppendColor(interp, win, psInfo, model->foreground, text);
	if (ok) {
	    ZqImgBitmapPsImagemask(text, model->width, model->height,
		    reinterpret_cast<const unsigned char *>(model->bits));
	}
    }
    if (!ok) {
	// On failure the saved state is dropped, so the error message from AppendColor stays in the
	// result.
	Tcl_DiscardInterpState(saved);
	Tcl_DecrRefCount(text);
	return TCL_ERROR;
    }
    Tcl_RestoreInterpState(interp, saved);
    Tcl_AppendObjToObj(Tcl_GetObjResult(interp), text);
    Tcl_DecrRefCount(text);
    return TCL_OK;
}

// X bitmaps keep the leftmost pixel in the lowest bit, PostScript in the highest. Bit 0 is taken
// first and shifted up the furthest: 0x0d (00001101) becomes 0xb0 (10110000).
unsigned char ReverseBits(unsigned char b)
{
    unsigned char r = 0;
    for (int i = 0; i < 8; i++) {
	r = static_cast<unsigned char>((r << 1) | ((b >> i) & 1));
    }
    return r;
}

} // namespace

void ZqImgBitmapPsImagemask(Tcl_Obj *out, int width, int height, const unsigned char *bits)
{
    // The matrix maps the unit square to pixels with row 0 at the top: for height 8, y = 1 gives
    // -8 + 8 = 0 and y = 0 gives 8. The word true makes 1 bits the painted ones.
    Tcl_AppendPrintfToObj(out, "0 0 moveto %d %d true [%d 0 0 %d 0 %d] {<\n",
	    width, height, width, -height, height);
    // Rows are padded to whole bytes: a width of 9 takes (9 + 7) / 8 = 2 bytes.
    int rowBytes = (width + 7) / 8;
    for (int row = 0; row < height; row++) {
	for (int i = 0; i < rowBytes; i++) {
	    Tcl_AppendPrintfToObj(out, " %02x", ReverseBits(bits[row * rowBytes + i]));
	}
	Tcl_AppendToObj(out, "\n", 1);
    }
    Tcl_AppendToObj(out, ">} imagemask \n", -1);
}

// The table through which the image registry reaches the functions above. Its getProc also serves
// ZqBitmapUseDrawRepeated as the mark of a bitmap image.
extern "C" const Zq_ImageType zqBitmapImageType = {
	"bitmap",
	ZqImgBitmapCreate,
	ZqImgBitmapGet,
	ZqImgBitmapDisplay,
	ZqImgBitmapFree,
	ZqImgBitmapDelete,
	ZqImgBitmapPostscript,
	nullptr,
	nullptr,
};

void ZqBitmapRegisterType()
{
    Zq_CreateImageType(&zqBitmapImageType);
}

/* --- repeated draws ----------------------------------------------------------- */

namespace {

/*
 * A new bitmap of the part of src at (x, y), inverted when asked, ANDed
 * with the same part of andWith when that is not None.
 */
Pixmap BitmapPart(Display *display, Pixmap src, int x, int y, unsigned width, unsigned height,
	bool invert, Pixmap andWith)
{
    // Depth 1, as a stipple must be; src just tells the server which screen to use. The caller
    // frees the pixmap.
    Pixmap part = XCreatePixmap(display, src, width, height, 1);
    XGCValues values;
    values.function = invert ? GXcopyInverted : GXcopy;
    values.graphics_exposures = False;
    GC gc = XCreateGC(display, part, GCFunction | GCGraphicsExposures, &values);
    XCopyArea(display, src, part, gc, x, y, width, height, 0, 0);
    if (andWith != None) {
	// The copy has to come first, as a new pixmap's contents are undefined. With source 1100 and
	// mask 1010 the result is 1000, or 0010 when inverted.
	XSetFunction(display, gc, GXand);
	XCopyArea(display, andWith, part, gc, x, y, width, height, 0, 0);
    }
    XFreeGC(display, gc);
    return part;
}

/* The area to fill within X's 16-bit positions, and the stipple origin that
 * keeps the tiles where they start at (x, y). */
struct FillArea {
    int x, y, tsX, tsY;
    unsigned width, height;
};

// Returns false and leaves area alone when nothing remains to fill. The long long arguments let x
// + width be formed without overflow.
bool ClipFillArea(long long x, long long y, long long width, long long height, int tileWidth,
	int tileHeight, FillArea *area)
{
    long long x1 = std::max(x, 0LL), y1 = std::max(y, 0LL);
    long long x2 = std::min(x + width, 32767LL), y2 = std::min(y + height, 32767LL);
    if (x2 <= x1 || y2 <= y1) {
	return false;
    }
    area->x = static_cast<int>(x1);
    area->y = static_cast<int>(y1);
    area->width = static_cast<unsigned>(x2 - x1);
    area->height = static_cast<unsigned>(y2 - y1);
    // Moves the origin by whole tiles to the last tile start at or before x1. With x = -100 and
    // tiles of 16, x1 is 0 and 100 % 16 is 4, giving -4, which is -100 plus six tiles. X's 16-bit
    // origin could not hold a start far to the left.
    area->tsX = static_cast<int>(x1 - (x1 - x) % tileWidth);
    area->tsY = static_cast<int>(y1 - (y1 - y) % tileHeight);
    return true;
}

// Fills the area in one request however many tiles it holds. With a background, 0 bits are painted
// in it; without one they leave the drawable as it was.
void FillWithStipple(Display *display, Drawable drawable, Pixmap stipple, const FillArea &area,
	unsigned long foreground, const ZqColor *opaqueBackground)
{
    XGCValues values;
    values.foreground = foreground;
    values.fill_style = opaqueBackground ? FillOpaqueStippled : FillStippled;
    values.background = opaqueBackground ? opaqueBackground->color.pixel : 0;
    values.stipple = stipple;
    values.ts_x_origin = area.tsX;
    values.ts_y_origin = area.tsY;
    values.graphics_exposures = False;
    unsigned long mask = GCForeground | GCBackground | GCFillStyle | GCStipple
	    | GCTileStipXOrigin | GCTileStipYOrigin | GCGraphicsExposures;
    GC gc = XCreateGC(display, drawable, mask, &values);
    XFillRectangle(display, drawable, gc, area.x, area.y, area.width, area.height);
    XFreeGC(display, gc);
}

} // namespace

// False means the call was not handled, because the image is of another type or the part does not
// lie within it, and nothing was drawn. True means done, also when there was nothing to draw.
bool ZqBitmapUseDrawRepeated(Zq_Image use, int imageX, int imageY, int width, int height,
	Drawable drawable, int x, int y, int areaWidth, int areaHeight)
{
    /* The registry keeps its own copy of each type record: compared by procedure. */
    const Zq_ImageType *type = ZqImageUseType(use);
    if (type == nullptr || type->getProc != zqBitmapImageType.getProc) {
	return false;
    }
    // The instance data may be read as a BitmapInstance just because the type was checked above.
    auto *inst = static_cast<BitmapInstance *>(ZqImageUseData(use));
    const BitmapModel *model = inst->model;
    // Compared by subtraction, since imageX + width could overflow an int.
    if (imageX < 0 || imageY < 0 || width < 1 || height < 1 || imageX > model->width - width
	    || imageY > model->height - height) {
	return false;
    }
    FillArea area;
    // An instance without GC or bitmap counts as handled, as ZqImgBitmapDisplay draws nothing for
    // it either.
    if (inst->gc == nullptr || inst->bitmap == None
	    || !ClipFillArea(x, y, areaWidth, areaHeight, width, height, &area)) {
	return true;
    }
    /* As the copy of the bit plane draws: with no background, the foreground
     * where bits are set; with one, both colours, within the mask if any. */
    Display *display = Zq_Display(inst->win);
    auto w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
    // An opaque stipple would paint the background outside the mask too, so this case takes two
    // transparent fills: the 1 bits within the mask in the foreground, then the 0 bits within it
    // in the background.
    bool masked = inst->bg != nullptr && inst->mask != None;
    Pixmap set = BitmapPart(display, inst->bitmap, imageX, imageY, w, h, false,
	    masked ? inst->mask : None);
    // Without masking, inst->bg decides alone: null leaves the 0 bits undrawn, a colour paints
    // them in the same fill.
    FillWithStipple(display, drawable, set, area, inst->fg->color.pixel,
	    masked ? nullptr : inst->bg);
    Zq_FreePixmap(display, set);
    if (masked) {
	Pixmap clear = BitmapPart(display, inst->bitmap, imageX, imageY, w, h, true, inst->mask);
	FillWithStipple(display, drawable, clear, area, inst->bg->color.pixel, nullptr);
	Zq_FreePixmap(display, clear);
    }
    return true;
}
