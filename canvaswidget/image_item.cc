/*
 * image_item.cc --
 *
 *	The canvas image item: a named image of any type at an anchor point,
 *	with active and disabled images. The item holds its own instances
 *	and follows changes of the images' pixels and sizes.
 */

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <utility>

#include "point_item.h"

#include "../resources/image.h"

namespace {

struct ZqImageItem {
    Zq_Item header;
    Zq_Canvas *canvas; /* for the image-change procedure */
    double x, y;       /* the anchor point */
    Zq_Anchor anchor;
    Tcl_Obj *imageName, *activeImageName, *disabledImageName;
    Zq_Image image, activeImage, disabledImage;
};

#define IMAGE_OFFSET(field) static_cast<Tcl_Size>(offsetof(ZqImageItem, field))

const Zq_ConfigSpec imageConfigSpecs[] = {
	{ZQ_CONFIG_STRING, "-activeimage", "", "", "", IMAGE_OFFSET(activeImageName),
		ZQ_CONFIG_NULL_OK | ZQ_CONFIG_OBJS, nullptr},
	{ZQ_CONFIG_ANCHOR, "-anchor", "", "", "center", IMAGE_OFFSET(anchor),
		ZQ_CONFIG_DONT_SET_DEFAULT, nullptr},
	{ZQ_CONFIG_STRING, "-disabledimage", "", "", "", IMAGE_OFFSET(disabledImageName),
		ZQ_CONFIG_NULL_OK | ZQ_CONFIG_OBJS, nullptr},
	{ZQ_CONFIG_STRING, "-image", "", "", "", IMAGE_OFFSET(imageName),
		ZQ_CONFIG_NULL_OK | ZQ_CONFIG_OBJS, nullptr},
	{ZQ_CONFIG_CUSTOM, "-state", "", "", "", IMAGE_OFFSET(header.state), ZQ_CONFIG_NULL_OK,
		&zqPointItemStateOption},
	{ZQ_CONFIG_CUSTOM, "-tags", "", "", "", 0, ZQ_CONFIG_NULL_OK, &zqCanvasTagsOption},
	{ZQ_CONFIG_END, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr},
};

#undef IMAGE_OFFSET

/* The instance on show: active while current, disabled when disabled. */
Zq_Image ChosenImage(Zq_Canvas *canvas, ZqImageItem *im)
{
    if (canvas->currentItem == &im->header && im->activeImage) {
	return im->activeImage;
    }
    if (canvas->currentItem != &im->header && im->disabledImage
	    && ZqCanvasItemState(canvas, &im->header) == ZQ_STATE_DISABLED) {
	return im->disabledImage;
    }
    return im->image;
}

void ImageComputeBox(Zq_Canvas *canvas, ZqImageItem *im)
{
    int x = ZqRoundCoord(im->x), y = ZqRoundCoord(im->y);
    Zq_Image image = ChosenImage(canvas, im);
    if (ZqCanvasItemState(canvas, &im->header) == ZQ_STATE_HIDDEN || image == nullptr) {
	im->header.x1 = im->header.x2 = x;
	im->header.y1 = im->header.y2 = y;
	return;
    }
    int width, height;
    Zq_SizeOfImage(image, &width, &height);
    ZqAnchorTopLeft(im->anchor, x, y, width, height, &x, &y);
    im->header.x1 = x;
    im->header.y1 = y;
    im->header.x2 = x + width;
    im->header.y2 = y + height;
}

/*
 * Called by the image registry when pixels or the size of one of the
 * item's images changed: a new size redraws the old box and the whole
 * image, otherwise only the changed area is redrawn.
 */
void ImageItemChanged(void *clientData, int x, int y, int width, int height, int imageWidth,
	int imageHeight)
{
    auto *im = static_cast<ZqImageItem *>(clientData);
    Zq_Item *h = &im->header;
    if (h->x2 - h->x1 != imageWidth || h->y2 - h->y1 != imageHeight) {
	Zq_CanvasEventuallyRedraw(im->canvas, h->x1, h->y1, h->x2, h->y2);
	x = y = 0;
	width = imageWidth;
	height = imageHeight;
    }
    ImageComputeBox(im->canvas, im);
    ZqCanvasBoxChanged(im->canvas, h);
    Zq_CanvasEventuallyRedraw(im->canvas, h->x1 + x, h->y1 + y, h->x1 + x + width,
	    h->y1 + y + height);
}

/*
 * Replaces one instance after its name option was set: the new instance
 * is obtained before the old one is freed. The image type's procedures may
 * run scripts that delete items (this one too) or destroy the canvas, which
 * the caller holds: when ZqCanvasChangedSince(mark) says so afterwards,
 * *gone is set and the item is not touched again (a use got meanwhile is
 * let go of).
 */
int UpdateInstance(Tcl_Interp *interp, Zq_Canvas *canvas, ZqImageItem *im, Tcl_Obj *name,
	Zq_Image ZqImageItem::*slot, unsigned long mark, bool *gone)
{
    Zq_Image image = nullptr;
    if (name != nullptr) {
	image = Zq_GetImage(interp, Zq_CanvasZqwin(canvas), Tcl_GetString(name),
		ImageItemChanged, im);
	*gone = ZqCanvasChangedSince(canvas, mark);
	if (image && *gone) {
	    ZqFreeImageLater(image);
	}
	if (image == nullptr || *gone) {
	    return image ? TCL_OK : TCL_ERROR;
	}
    }
    Zq_Image old = im->*slot;
    im->*slot = image;
    if (old != nullptr) {
	Zq_FreeImage(old);
	*gone = ZqCanvasChangedSince(canvas, mark);
    }
    return TCL_OK;
}

/*
 * Updates the three instances in turn. A script run by an image type stops
 * the work when it deleted items or destroyed the canvas (*gone): the
 * caller then touches the item no more and checks its own mark.
 */
int UpdateInstances(Tcl_Interp *interp, Zq_Canvas *canvas, ZqImageItem *im, bool *gone)
{
    unsigned long mark = ZqCanvasMark(canvas);
    for (auto [name, slot] : {std::pair{&ZqImageItem::imageName, &ZqImageItem::image},
		 std::pair{&ZqImageItem::activeImageName, &ZqImageItem::activeImage},
		 std::pair{&ZqImageItem::disabledImageName, &ZqImageItem::disabledImage}}) {
	int code = UpdateInstance(interp, canvas, im, im->*name, slot, mark, gone);
	if (*gone || code != TCL_OK) {
	    return code;
	}
    }
    return TCL_OK;
}

int ConfigureImage(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[], int flags)
{
    auto *im = reinterpret_cast<ZqImageItem *>(item);
    if (Zq_ConfigureWidget(interp, Zq_CanvasZqwin(canvas), imageConfigSpecs, objc, objv, im,
		flags)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    if (im->activeImageName != nullptr) {
	item->redrawFlags |= ZQ_ITEM_STATE_DEPENDANT;
    } else {
	item->redrawFlags &= ~ZQ_ITEM_STATE_DEPENDANT;
    }
    /*
     * Without option words nothing named changed (the canvas reconfigures
     * every item so, in the middle of walks over them): the uses stay.
     */
    if (objc > 0) {
	bool gone = false;
	int code = UpdateInstances(interp, canvas, im, &gone);
	if (gone || code != TCL_OK) {
	    return code;
	}
    }
    ImageComputeBox(canvas, im);
    return TCL_OK;
}

/* Runs no script: the canvas deletes items in the middle of its own changes. */
void DeleteImage(Zq_Canvas *, Zq_Item *item, Display *display)
{
    auto *im = reinterpret_cast<ZqImageItem *>(item);
    Zq_FreeOptions(imageConfigSpecs, im, display, 0);
    for (Zq_Image *slot : {&im->image, &im->activeImage, &im->disabledImage}) {
	if (*slot != nullptr) {
	    ZqFreeImageLater(*slot);
	    *slot = nullptr;
	}
    }
}

int ImageCoords(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    auto *im = reinterpret_cast<ZqImageItem *>(item);
    if (ZqPointItemCoords(interp, canvas, objc, objv, &im->x, &im->y, "IMAGE") != TCL_OK) {
	return TCL_ERROR;
    }
    if (objc > 0) {
	ImageComputeBox(canvas, im);
    }
    return TCL_OK;
}

int CreateImage(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (objc == 0) {
	Tcl_Panic("canvas did not pass any coords");
    }
    auto *im = reinterpret_cast<ZqImageItem *>(item);
    im->canvas = canvas;
    im->x = im->y = 0;
    item->x1 = item->y1 = item->x2 = item->y2 = 0;
    im->anchor = ZQ_ANCHOR_CENTER;
    im->imageName = im->activeImageName = im->disabledImageName = nullptr;
    im->image = im->activeImage = im->disabledImage = nullptr;
    Tcl_Size coords = ZqPointItemCoordWords(objc, objv);
    if (ImageCoords(interp, canvas, item, coords, objv) != TCL_OK
	    || ConfigureImage(interp, canvas, item, objc - coords, objv + coords, 0) != TCL_OK) {
	DeleteImage(canvas, item, canvas->display);
	return TCL_ERROR;
    }
    return TCL_OK;
}

void DisplayImage(Zq_Canvas *canvas, Zq_Item *item, Display *, Drawable drawable, int x,
	int y, int width, int height)
{
    auto *im = reinterpret_cast<ZqImageItem *>(item);
    Zq_Image image = ChosenImage(canvas, im);
    if (image == nullptr) {
	return;
    }
    short drawX, drawY;
    Zq_CanvasDrawableCoords(canvas, x, y, &drawX, &drawY);
    Zq_RedrawImage(image, x - item->x1, y - item->y1, width, height, drawable, drawX, drawY);
}

double ImageToPoint(Zq_Canvas *, Zq_Item *item, double *point)
{
    return ZqBoxToPoint(item, point);
}

int ImageToArea(Zq_Canvas *, Zq_Item *item, double *rect)
{
    return ZqBoxToArea(item, rect);
}

int ImageToPostscript(Tcl_Interp *interp, Zq_Canvas *canvas, Zq_Item *item, int prepass)
{
    auto *im = reinterpret_cast<ZqImageItem *>(item);
    Zq_Image image = ChosenImage(canvas, im);
    if (image == nullptr) {
	return TCL_OK;
    }
    int width, height;
    Zq_SizeOfImage(image, &width, &height);
    double px = im->x, py = Zq_CanvasPsY(canvas, im->y);
    ZqAnchorPsCorner(im->anchor, width, height, &px, &py);
    if (!prepass) {
	Tcl_Obj *result = Tcl_GetObjResult(interp);
	if (Tcl_IsShared(result)) {
	    result = Tcl_DuplicateObj(result);
	    Tcl_SetObjResult(interp, result);
	}
	Tcl_AppendPrintfToObj(result, "%.15g %.15g translate\n", px, py);
    }
    return Zq_PostscriptImage(image, interp, Zq_CanvasZqwin(canvas), canvas->psInfo, 0, 0,
	    width, height, prepass);
}

void ScaleImage(Zq_Canvas *canvas, Zq_Item *item, double originX, double originY,
	double scaleX, double scaleY)
{
    auto *im = reinterpret_cast<ZqImageItem *>(item);
    im->x = ZqScaleCoord(originX, scaleX, im->x);
    im->y = ZqScaleCoord(originY, scaleY, im->y);
    ImageComputeBox(canvas, im);
}

void TranslateImage(Zq_Canvas *canvas, Zq_Item *item, double deltaX, double deltaY)
{
    auto *im = reinterpret_cast<ZqImageItem *>(item);
    im->x += deltaX;
    im->y += deltaY;
    ImageComputeBox(canvas, im);
}

void RotateImage(Zq_Canvas *canvas, Zq_Item *item, double originX, double originY,
	double angle)
{
    auto *im = reinterpret_cast<ZqImageItem *>(item);
    ZqRotatePoint(originX, originY, std::sin(angle), std::cos(angle), &im->x, &im->y);
    ImageComputeBox(canvas, im);
}

} // namespace

Zq_ItemType zqImageType = {
	"image",
	sizeof(ZqImageItem),
	CreateImage,
	imageConfigSpecs,
	ConfigureImage,
	ImageCoords,
	DeleteImage,
	DisplayImage,
	0,
	ImageToPoint,
	ImageToArea,
	ImageToPostscript,
	ScaleImage,
	TranslateImage,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	nullptr,
	RotateImage,
	{nullptr, nullptr, nullptr},
};
