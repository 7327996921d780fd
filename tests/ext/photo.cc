/*
 * photo.cc --
 *
 *	Test commands for photo images: the model's hidden state, puts of
 *	blocks in layouts scripts cannot make, the size functions, the list
 *	format's debug matcher, premultiplying, and a logging test format for
 *	the format registry.
 */

#include "zqIntDecls.h"
#include "images/photo.h"
#include "images/premultiply.h"
#include "internal.h"
#include "registry.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

Zq_PhotoHandle FindOrFail(Tcl_Interp *interp, Tcl_Obj *name)
{
    Zq_PhotoHandle photo = Zq_FindPhoto(interp, Tcl_GetString(name));
    if (photo == nullptr) {
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("no photo \"%s\"", Tcl_GetString(name)));
    }
    return photo;
}

Tcl_Obj *IntList(std::initializer_list<int> values)
{
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (int v : values) {
	Tcl_ListObjAppendElement(nullptr, list, Tcl_NewIntObj(v));
    }
    return list;
}

/* The window named by a path argument, or nullptr (with an error message). */
Zq_Window *PathWindow(Tcl_Interp *interp, Tcl_Obj *path)
{
    Zq_Window *main = Zq_MainWindow(interp);
    return main ? Zq_NameToWindow(interp, Tcl_GetString(path), main) : nullptr;
}

int GetInts(Tcl_Interp *interp, Tcl_Obj *const objv[], int count, int *out)
{
    for (int i = 0; i < count; i++) {
	if (Tcl_GetIntFromObj(interp, objv[i], &out[i]) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

/* state NAME: size, fixed size, flags, dither position, valid box. */
int StateCmd(Tcl_Interp *interp, Zq_PhotoHandle p)
{
    XRectangle box;
    XClipBox(ZqPhotoGetValidRegion(p), &box);
    Tcl_Obj *d = Tcl_NewDictObj();
    auto put = [d](const char *k, Tcl_Obj *v) {
	Tcl_DictObjPut(nullptr, d, Tcl_NewStringObj(k, -1), v);
    };
    put("size", IntList({p->width, p->height}));
    put("fixed", IntList({p->userWidth, p->userHeight}));
    put("color", Tcl_NewIntObj((p->flags & ZQ_PHOTO_COLOR_IMAGE) != 0));
    put("complexalpha", Tcl_NewIntObj((p->flags & ZQ_PHOTO_COMPLEX_ALPHA) != 0));
    put("dither", IntList({p->ditherX, p->ditherY}));
    put("valid", IntList({box.x, box.y, box.width, box.height}));
    Tcl_SetObjResult(interp, d);
    return TCL_OK;
}

/* valid NAME: rows of 0/1 telling which pixels lie in the valid region. */
int ValidCmd(Tcl_Interp *interp, Zq_PhotoHandle p)
{
    Tcl_Obj *rows = Tcl_NewListObj(0, nullptr);
    for (int y = 0; y < p->height; y++) {
	std::string row;
	for (int x = 0; x < p->width; x++) {
	    row += XPointInRegion(ZqPhotoGetValidRegion(p), x, y) ? '1' : '0';
	}
	Tcl_ListObjAppendElement(nullptr, rows, Tcl_NewStringObj(row.c_str(), -1));
    }
    Tcl_SetObjResult(interp, rows);
    return TCL_OK;
}

/*
 * put NAME bytes blockWidth blockHeight pixelSize offsets x y w h rule
 * ?zoomX zoomY subX subY?: stores a block made of the byte list.
 */
int PutCmd(Tcl_Interp *interp, Zq_PhotoHandle p, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 13 && objc != 17) {
	Tcl_WrongNumArgs(interp, 2, objv,
		"name bytes bw bh pixelSize offsets x y w h rule ?zx zy sx sy?");
	return TCL_ERROR;
    }
    Tcl_Size count, nOff;
    Tcl_Obj **items, **offs;
    if (Tcl_ListObjGetElements(interp, objv[3], &count, &items) != TCL_OK
	    || Tcl_ListObjGetElements(interp, objv[7], &nOff, &offs) != TCL_OK || nOff != 4) {
	return TCL_ERROR;
    }
    std::vector<unsigned char> bytes(count + 1);
    for (Tcl_Size i = 0; i < count; i++) {
	int v;
	if (Tcl_GetIntFromObj(interp, items[i], &v) != TCL_OK) {
	    return TCL_ERROR;
	}
	bytes[i] = static_cast<unsigned char>(v);
    }
    int a[3], o[4], r[5], z[4] = {1, 1, 1, 1};
    if (GetInts(interp, objv + 4, 3, a) != TCL_OK || GetInts(interp, offs, 4, o) != TCL_OK
	    || GetInts(interp, objv + 8, 5, r) != TCL_OK
	    || (objc == 17 && GetInts(interp, objv + 13, 4, z) != TCL_OK)) {
	return TCL_ERROR;
    }
    Zq_PhotoImageBlock block{bytes.data(), a[0], a[1], a[0] * a[2], a[2],
	    {o[0], o[1], o[2], o[3]}};
    if (objc == 17) {
	return Zq_PhotoPutZoomedBlock(interp, p, &block, r[0], r[1], r[2], r[3], z[0], z[1], z[2],
		z[3], r[4]);
    }
    return Zq_PhotoPutBlock(interp, p, &block, r[0], r[1], r[2], r[3], r[4]);
}

/* self NAME x y w h dx dy: puts a region of the photo onto itself. */
int SelfCmd(Tcl_Interp *interp, Zq_PhotoHandle p, Tcl_Obj *const objv[])
{
    int v[6];
    if (GetInts(interp, objv + 3, 6, v) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_PhotoImageBlock block;
    Zq_PhotoGetImage(p, &block);
    block.pixelPtr += (v[1] * block.width + v[0]) * 4;
    block.width = v[2];
    block.height = v[3];
    return Zq_PhotoPutBlock(interp, p, &block, v[4], v[5], v[2], v[3], ZQ_PHOTO_COMPOSITE_SET);
}

/* zqtest::photo subcommand name args */
int PhotoCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "subcommand name ?arg ...?");
	return TCL_ERROR;
    }
    std::string sub = Tcl_GetString(objv[1]);
    if (sub == "isphoto") {
	Tcl_SetObjResult(interp, Tcl_NewBooleanObj(Zq_FindPhoto(interp, Tcl_GetString(objv[2])) != nullptr));
	return TCL_OK;
    }
    Zq_PhotoHandle p = FindOrFail(interp, objv[2]);
    if (p == nullptr) {
	return TCL_ERROR;
    }
    int v[2];
    if (sub == "state") {
	return StateCmd(interp, p);
    } else if (sub == "valid") {
	return ValidCmd(interp, p);
    } else if (sub == "put") {
	return PutCmd(interp, p, objc, objv);
    } else if (sub == "self" && objc == 9) {
	return SelfCmd(interp, p, objv);
    } else if ((sub == "expand" || sub == "setsize") && objc == 5) {
	if (GetInts(interp, objv + 3, 2, v) != TCL_OK) {
	    return TCL_ERROR;
	}
	return sub == "expand" ? Zq_PhotoExpand(interp, p, v[0], v[1])
			       : Zq_PhotoSetSize(interp, p, v[0], v[1]);
    } else if (sub == "getsize") {
	Zq_PhotoGetSize(p, &v[0], &v[1]);
	Tcl_SetObjResult(interp, IntList({v[0], v[1]}));
	return TCL_OK;
    }
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("bad subcommand \"%s\"", sub.c_str()));
    return TCL_ERROR;
}

/* zqtest::photomatch data: the list format's matcher: {matched width height}. */
int PhotoMatchCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "data");
	return TCL_ERROR;
    }
    int w = -1, h = -1;
    int matched = ZqDebugPhotoStringMatchDef(interp, objv[1], nullptr, &w, &h);
    Tcl_SetObjResult(interp, IntList({matched, w, h}));
    return TCL_OK;
}

/* zqtest::premultiply {r g b a}: the bytes ZqPremultiplyRGBA writes. */
int PremultiplyCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Tcl_Size n;
    Tcl_Obj **items;
    if (objc != 2 || Tcl_ListObjGetElements(interp, objv[1], &n, &items) != TCL_OK || n != 4) {
	Tcl_WrongNumArgs(interp, 1, objv, "{r g b a}");
	return TCL_ERROR;
    }
    int in[4];
    if (GetInts(interp, items, 4, in) != TCL_OK) {
	return TCL_ERROR;
    }
    unsigned char src[4], out[4];
    for (int i = 0; i < 4; i++) {
	src[i] = static_cast<unsigned char>(in[i]);
    }
    XImage image{};
    image.data = reinterpret_cast<char *>(src);
    image.bytes_per_line = 4;
    ZQ_INTERNAL(ZqPremultiplyRGBA)
    (&image, 0, 0, 1, 1, out, 4);
    Tcl_SetObjResult(interp, IntList({out[0], out[1], out[2], out[3]}));
    return TCL_OK;
}

/* --- a logging format ------------------------------------------------------ */

/*
 * Format "zqt" (old style): files beginning with "ZQT w h" and values of
 * the form "zqt:w:h" match; reads fill the region with the colour given
 * by ::zqtest::fmtcolor; writes leave "zqt WxH" (the block's size).
 * Every call is appended to ::zqtest::fmtlog.
 */
void Log(Tcl_Interp *interp, const std::string &text)
{
    if (interp) {
	Tcl_SetVar2(interp, "::zqtest::fmtlog", nullptr, text.c_str(),
		TCL_GLOBAL_ONLY | TCL_APPEND_VALUE | TCL_LIST_ELEMENT);
    }
}

const char *FormatText(Tcl_Obj *format)
{
    return format ? Tcl_GetString(format) : "NULL";
}

int FileMatch(Tcl_Channel chan, const char *, Tcl_Obj *format, int *w, int *h,
	Tcl_Interp *interp)
{
    char buf[64] = {0};
    Tcl_Read(chan, buf, sizeof buf - 1);
    Log(interp, std::string("filematch ") + FormatText(format));
    return std::sscanf(buf, "ZQT %d %d", w, h) == 2;
}

int StringMatch(Tcl_Obj *data, Tcl_Obj *format, int *w, int *h, Tcl_Interp *interp)
{
    Log(interp, std::string("stringmatch ") + FormatText(format));
    return std::sscanf(Tcl_GetString(data), "zqt:%d:%d", w, h) == 2;
}

int Fill(Tcl_Interp *interp, Zq_PhotoHandle photo, int x, int y, int w, int h)
{
    const char *colour = Tcl_GetVar2(interp, "::zqtest::fmtcolor", nullptr, TCL_GLOBAL_ONLY);
    unsigned r = 0, g = 0, b = 0;
    if (colour) {
	std::sscanf(colour, "%u %u %u", &r, &g, &b);
    }
    unsigned char pixel[4] = {static_cast<unsigned char>(r), static_cast<unsigned char>(g),
	    static_cast<unsigned char>(b), 255};
    Zq_PhotoImageBlock block{pixel, 1, 1, 4, 4, {0, 1, 2, 3}};
    if (Zq_PhotoExpand(interp, photo, x + w, y + h) != TCL_OK) {
	return TCL_ERROR;
    }
    return Zq_PhotoPutBlock(interp, photo, &block, x, y, w, h, ZQ_PHOTO_COMPOSITE_SET);
}

int FileRead(Tcl_Interp *interp, Tcl_Channel, const char *, Tcl_Obj *format,
	Zq_PhotoHandle photo, int dx, int dy, int w, int h, int sx, int sy)
{
    Log(interp, "fileread " + std::string(FormatText(format)) + " " + std::to_string(dx) + " " + std::to_string(dy) + " " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(sx) + " " + std::to_string(sy));
    return Fill(interp, photo, dx, dy, w, h);
}

int StringRead(Tcl_Interp *interp, Tcl_Obj *, Tcl_Obj *format, Zq_PhotoHandle photo, int dx,
	int dy, int w, int h, int, int)
{
    Log(interp, std::string("stringread ") + FormatText(format));
    return Fill(interp, photo, dx, dy, w, h);
}

int FileWrite(Tcl_Interp *interp, const char *fileName, Tcl_Obj *format,
	Zq_PhotoImageBlock *block)
{
    Log(interp, std::string("filewrite ") + FormatText(format));
    Tcl_Channel chan = Tcl_OpenFileChannel(interp, fileName, "w", 0644);
    if (chan == nullptr) {
	return TCL_ERROR;
    }
    std::string text = "ZQT " + std::to_string(block->width) + " " + std::to_string(block->height)
	    + "\n";
    Tcl_Write(chan, text.c_str(), -1);
    return Tcl_Close(interp, chan);
}

int StringWrite(Tcl_Interp *interp, Tcl_Obj *format, Zq_PhotoImageBlock *block)
{
    Log(interp, std::string("stringwrite ") + FormatText(format));
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("zqt %dx%d ps%d alpha%d", block->width, block->height, block->pixelSize, block->offset[3]));
    return TCL_OK;
}

/* zqtest::photoformat ?nofile?: registers the format "zqt" (without file procedures). */
int PhotoFormatCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    bool noFile = objc == 2 && std::strcmp(Tcl_GetString(objv[1]), "nofile") == 0;
    Zq_PhotoImageFormat format = {"zqt", noFile ? nullptr : FileMatch, StringMatch,
	    noFile ? nullptr : FileRead, StringRead, noFile ? nullptr : FileWrite, StringWrite, nullptr};
    std::string name = "zqt";
    format.name = name.c_str(); /* the registry keeps its own copy */
    Zq_CreatePhotoImageFormat(&format);
    (void)interp;
    return TCL_OK;
}

/*
 * zqtest::shown path x y w h: the colours a window shows, as rows of
 * "#rrggbb" (pixel values looked up in the window's colormap).
 */
int ShownCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = objc == 6 ? PathWindow(interp, objv[1]) : nullptr;
    int r[4];
    if (win == nullptr || GetInts(interp, objv + 2, 4, r) != TCL_OK) {
	Tcl_WrongNumArgs(interp, 1, objv, "path x y w h");
	return TCL_ERROR;
    }
    XSync(win->display, False);
    XImage *image = XGetImage(win->display, win->window, r[0], r[1], r[2], r[3], AllPlanes,
	    ZPixmap);
    if (image == nullptr) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("can't read the window", -1));
	return TCL_ERROR;
    }
    Tcl_Obj *rows = Tcl_NewListObj(0, nullptr);
    for (int y = 0; y < r[3]; y++) {
	std::vector<XColor> colors(r[2]);
	for (int x = 0; x < r[2]; x++) {
	    colors[x].pixel = XGetPixel(image, x, y);
	}
	XQueryColors(win->display, Zq_Colormap(win), colors.data(), r[2]);
	Tcl_Obj *row = Tcl_NewListObj(0, nullptr);
	for (const XColor &c : colors) {
	    Tcl_ListObjAppendElement(nullptr, row, Tcl_ObjPrintf("#%02x%02x%02x", c.red >> 8, c.green >> 8, c.blue >> 8));
	}
	Tcl_ListObjAppendElement(nullptr, rows, row);
    }
    XDestroyImage(image);
    Tcl_SetObjResult(interp, rows);
    return TCL_OK;
}

/*
 * zqtest::requests path script: runs the script and returns the number of
 * requests sent meanwhile on the connection of the window's display.
 */
int RequestsCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Zq_Window *win = objc == 3 ? PathWindow(interp, objv[1]) : nullptr;
    if (win == nullptr) {
	Tcl_WrongNumArgs(interp, 1, objv, "path script");
	return TCL_ERROR;
    }
    Display *display = win->display;
    unsigned long before = NextRequest(display);
    int code = Tcl_EvalObjEx(interp, objv[2], 0);
    if (code != TCL_OK) {
	return code;
    }
    Tcl_SetObjResult(interp, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(NextRequest(display) - before)));
    return TCL_OK;
}

/*
 * Format "zqm" (version 3): values "zqm:w:h". The matcher notes the value
 * under "tried" in the metadata out (also when it refuses), the read adds
 * "read 1", and the value writer returns the metadata it was given.
 */
int MetaMatch(Tcl_Interp *, Tcl_Obj *data, Tcl_Obj *, Tcl_Obj *, int *w, int *h,
	Tcl_Obj *metadataOut)
{
    if (metadataOut) {
	Tcl_DictObjPut(nullptr, metadataOut, Tcl_NewStringObj("tried", -1), data);
    }
    return std::sscanf(Tcl_GetString(data), "zqm:%d:%d", w, h) == 2;
}

int MetaRead(Tcl_Interp *interp, Tcl_Obj *, Tcl_Obj *, Tcl_Obj *, Zq_PhotoHandle photo, int dx,
	int dy, int w, int h, int, int, Tcl_Obj *metadataOut)
{
    if (metadataOut) {
	Tcl_DictObjPut(nullptr, metadataOut, Tcl_NewStringObj("read", -1), Tcl_NewIntObj(1));
    }
    return Fill(interp, photo, dx, dy, w, h);
}

int MetaWrite(Tcl_Interp *interp, Tcl_Obj *, Tcl_Obj *metadataIn, Zq_PhotoImageBlock *)
{
    Tcl_SetObjResult(interp, metadataIn ? metadataIn : Tcl_NewObj());
    return TCL_OK;
}

/* zqtest::photoformat3: registers the version-3 format "zqm". */
int PhotoFormat3Cmd(void *, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[])
{
    Zq_PhotoImageFormatVersion3 format = {"zqm", nullptr, MetaMatch, nullptr, MetaRead, nullptr,
	    MetaWrite, nullptr};
    Zq_CreatePhotoImageFormatVersion3(&format);
    return TCL_OK;
}

} // namespace

ZqTestCommand photoCommand("::zqtest::photo", PhotoCmd);
ZqTestCommand photoMatchCommand("::zqtest::photomatch", PhotoMatchCmd);
ZqTestCommand premultiplyCommand("::zqtest::premultiply", PremultiplyCmd);
ZqTestCommand requestsCommand("::zqtest::requests", RequestsCmd);
ZqTestCommand shownCommand("::zqtest::shown", ShownCmd);
ZqTestCommand photoFormat3Command("::zqtest::photoformat3", PhotoFormat3Cmd);
ZqTestCommand photoFormatCommand("::zqtest::photoformat", PhotoFormatCmd);
