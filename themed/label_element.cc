/*
 * label_element.cc --
 *
 *	The elements that show text and images: "text", "ctext" (no room for
 *	an empty text), "image" (an image chosen by state, stippled when
 *	disabled) and "label" (an image and a text arranged by -compound).
 *	Each layout node keeps the last text layout its element made (the
 *	class's record one for calls from elsewhere), which serves the next
 *	size or draw call with the same text, font, wrap length and
 *	justification.
 */

#include "button.h"
#include "element.h"
#include "image_draws.h"
#include "image_element.h"
#include "package.h"
#include "theme.h"
#include "../core/value_objs.h"
#include "../resources/font.h"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace {

/* ---- Text ---------------------------------------------------------------------- */

/*
 * What a text layout is made from. The text object is held by whoever
 * keeps the key, so an equal pointer is the same text; the font is
 * compared with its serial, which changes whenever the record is (re)opened.
 */
struct TextKey {
    Tcl_Obj *textObj;
    Zq_Font font;
    unsigned long fontSerial;
    int wrapLength;
    Zq_Justify justify;
    bool operator==(const TextKey &) const = default;
};

/* Holds the key's text object in place of the one held before. */
void HoldKey(TextKey &kept, const TextKey &key)
{
    if (key.textObj) {
	Tcl_IncrRefCount(key.textObj);
    }
    if (kept.textObj) {
	Tcl_DecrRefCount(kept.textObj);
    }
    kept = key;
}

/* The last layout made and its key: one per layout node, one in the class's record. */
struct TextMemo {
    TextKey key;
    Zq_TextLayout *layout;
    int width;
    int height;
};

/*
 * The text GC a layout node keeps between its draws, for the font and
 * pixel it was made with; released with the node's memo.
 */
struct HeldGC {
    GC gc;
    Display *display;
    Font font;
    unsigned long pixel;
};

/* The width of "0" in a font of a serial, for -width. */
struct ZeroWidthMemo {
    Zq_Font font;
    unsigned long serial;
    int width;
};

struct TextElement {
    Tcl_Obj *textObj;
    Tcl_Obj *fontObj;
    Tcl_Obj *foregroundObj;
    Tcl_Obj *underlineObj;
    Tcl_Obj *widthObj;
    Tcl_Obj *anchorObj;
    Tcl_Obj *justifyObj;
    Tcl_Obj *wrapLengthObj;
    Tcl_Obj *embossedObj;
    Tcl_Obj *textAngleObj;

    Zq_Font font;
    Zq_TextLayout *textLayout;
    int width;
    int height;
    double angle;
    int xOffset;
    int yOffset;
    int embossed;
    TextMemo memo; /* for calls outside a layout node */
    ZeroWidthMemo zero;
    HeldGC *heldGC; /* the layout node's for this call, else null */
};

#define TEXT_OPTIONS(type, prefix)                                                                   \
    {"-text", ZQ_OPTION_STRING, offsetof(type, prefix textObj), ""},                                 \
	    {"-font", ZQ_OPTION_FONT, offsetof(type, prefix fontObj), "ZqDefaultFont"},              \
	    {"-foreground", ZQ_OPTION_COLOR, offsetof(type, prefix foregroundObj), "black"},         \
	    {"-underline", ZQ_OPTION_INDEX, offsetof(type, prefix underlineObj), UNDERLINE_DEFAULT}, \
	    {"-width", ZQ_OPTION_INT, offsetof(type, prefix widthObj), WIDTH_DEFAULT},               \
	    {"-anchor", ZQ_OPTION_ANCHOR, offsetof(type, prefix anchorObj), nullptr},                \
	    {"-justify", ZQ_OPTION_JUSTIFY, offsetof(type, prefix justifyObj), nullptr},             \
	    {"-wraplength", ZQ_OPTION_PIXELS, offsetof(type, prefix wrapLengthObj), nullptr},        \
    {                                                                                                \
	"-embossed", ZQ_OPTION_INT, offsetof(type, prefix embossedObj), "0"                          \
    }

#define UNDERLINE_DEFAULT nullptr
#define WIDTH_DEFAULT "-1"
const Zqs_ElementOptionSpec textElementOptions[] = {
	{"-textangle", ZQ_OPTION_DOUBLE, offsetof(TextElement, textAngleObj), "0.0"},
	TEXT_OPTIONS(TextElement, ),
	{nullptr, ZQ_OPTION_STRING, 0, nullptr}};
#undef UNDERLINE_DEFAULT
#undef WIDTH_DEFAULT

/* Width and height for Xlib: never negative. */
unsigned int XSize(int n)
{
    return static_cast<unsigned int>(std::max(n, 0));
}

/* A layout node's text memo. */
struct NodeTextMemo : ZqsNodeCache {
    TextMemo memo;
    HeldGC gc;
};

/* Drops the kept layout and the text reference. */
void ForgetLayout(TextMemo &memo)
{
    if (memo.layout) {
	Zq_FreeTextLayout(memo.layout);
	memo.layout = nullptr;
    }
    HoldKey(memo.key, TextKey{});
}

void FreeNodeTextMemo(ZqsNodeCache *cache)
{
    auto *node = static_cast<NodeTextMemo *>(cache);
    ForgetLayout(node->memo);
    if (node->gc.gc) {
	Zq_FreeGC(node->gc.display, node->gc.gc);
    }
    delete node;
}

/*
 * The memo of the layout node the element is called for, made on first
 * use, or null outside a node; "record" is the class's element record.
 */
NodeTextMemo *NodeMemoFor(void *record)
{
    ZqsNodeCache **slot = ZqsCurrentNodeCache(record);
    if (slot == nullptr) {
	return nullptr;
    }
    if (*slot == nullptr) {
	auto *node = new NodeTextMemo{};
	node->free = FreeNodeTextMemo;
	*slot = node;
    }
    return static_cast<NodeTextMemo *>(*slot);
}

/*
 * The layout of the element's text and its size: the kept one when its key
 * is the same. A layout node keeps its own, so its size and draw calls
 * share one layout; other calls share the class's.
 */
void LayOutText(void *record, TextElement *text, int wrapLength, Zq_Justify justify)
{
    TextKey key{text->textObj, text->font, text->font->serial, wrapLength, justify};
    NodeTextMemo *node = NodeMemoFor(record);
    TextMemo &memo = node ? node->memo : text->memo;
    text->heldGC = node ? &node->gc : nullptr;
    if (memo.layout == nullptr || !(memo.key == key)) {
	ForgetLayout(memo);
	const char *string = text->textObj ? Tcl_GetString(text->textObj) : "";
	memo.layout = Zq_ComputeTextLayout(text->font, string, -1, wrapLength, justify, 0,
		&memo.width, &memo.height);
	HoldKey(memo.key, key);
    }
    text->textLayout = memo.layout;
    text->width = memo.width;
    text->height = memo.height;
}

/* Reads the text options and lays the text out; "record" is the element record holding it. */
bool TextSetup(void *record, TextElement *text, Zq_Window *win)
{
    text->font = text->fontObj ? Zq_GetFontFromObj(win, text->fontObj) : nullptr;
    if (text->font == nullptr) {
	return false;
    }
    Zq_Justify justify = ZQ_JUSTIFY_NULL;
    if (text->justifyObj == nullptr
	    || Zq_GetJustifyFromObj(nullptr, text->justifyObj, &justify) != TCL_OK) {
	justify = ZQ_JUSTIFY_NULL;
    }
    int wrapLength = 0;
    if (text->wrapLengthObj == nullptr
	    || Zq_GetPixelsFromObj(nullptr, win, text->wrapLengthObj, &wrapLength) != TCL_OK) {
	wrapLength = 0;
    }
    if (text->embossedObj) {
	Tcl_GetBooleanFromObj(nullptr, text->embossedObj, &text->embossed);
    }
    text->angle = 0.0;
    if (text->textAngleObj
	    && Tcl_GetDoubleFromObj(nullptr, text->textAngleObj, &text->angle) != TCL_OK) {
	text->angle = 0.0;
    }
    text->xOffset = text->yOffset = 0;
    LayOutText(record, text, wrapLength, justify);
    if (text->angle != 0.0) {
	ZqComputeRotatedBounds(&text->width, &text->height, &text->xOffset, &text->yOffset,
		text->angle);
    }
    return true;
}

/* The layout and the GC stay with the memo for the next call. */
void TextCleanup(TextElement *text)
{
    text->textLayout = nullptr;
    text->heldGC = nullptr;
}

int ZeroWidth(TextElement *text)
{
    ZeroWidthMemo &zero = text->zero;
    if (zero.font != text->font || zero.serial != text->font->serial) {
	zero.width = Zq_TextWidth(text->font, "0", 1);
	zero.font = text->font;
	zero.serial = text->font->serial;
    }
    return zero.width;
}

/* The width the text asks for, after -width in widths of the character "0". */
int NaturalTextWidth(TextElement *text)
{
    int n;
    if (text->widthObj == nullptr || Tcl_GetIntFromObj(nullptr, text->widthObj, &n) != TCL_OK) {
	return text->width;
    }
    int zeroWidth = ZeroWidth(text);
    long long chars = n > 0 ? n : -static_cast<long long>(n);
    int wanted = static_cast<int>(std::min<long long>(chars * zeroWidth, 32767));
    return n > 0 ? wanted : std::max(text->width, wanted);
}

/* The character to underline, or -1 for none. */
int UnderlineIndex(Tcl_Obj *underlineObj)
{
    Tcl_WideInt index;
    if (underlineObj == nullptr || ZqGetIntForIndex(underlineObj, -1, 0, &index) != TCL_OK
	    || index <= INT_MIN) {
	return -1;
    }
    return static_cast<int>(std::min<Tcl_WideInt>(index, INT_MAX));
}

Zq_Anchor AnchorOf(Tcl_Obj *anchorObj)
{
    Zq_Anchor anchor = ZQ_ANCHOR_W;
    if (anchorObj == nullptr || Zq_GetAnchorFromObj(nullptr, anchorObj, &anchor) != TCL_OK) {
	anchor = ZQ_ANCHOR_W;
    }
    return anchor;
}

GC TextGC(Zq_Window *win, Zq_Font font, unsigned long pixel)
{
    XGCValues values;
    values.font = Zq_FontId(font);
    values.foreground = pixel;
    return Zq_GetGC(win, GCFont | GCForeground, &values);
}

/*
 * The text GC of the element's font and the pixel: the node's kept one
 * when it was made for them (made anew and kept otherwise), so a redraw
 * asks for none; *keptPtr tells whether the caller must not free it.
 */
GC KeptTextGC(TextElement *text, Zq_Window *win, unsigned long pixel, bool *keptPtr)
{
    HeldGC *held = text->heldGC;
    *keptPtr = held != nullptr;
    if (held == nullptr) {
	return TextGC(win, text->font, pixel);
    }
    Font font = Zq_FontId(text->font);
    if (held->gc && held->display == Zq_Display(win) && held->font == font
	    && held->pixel == pixel) {
	return held->gc;
    }
    GC gc = TextGC(win, text->font, pixel);
    if (held->gc) {
	Zq_FreeGC(held->display, held->gc);
    }
    *held = HeldGC{gc, Zq_Display(win), font, pixel};
    return gc;
}

void DrawLayout(Zq_Window *win, Drawable d, GC gc, TextElement *text, int x, int y)
{
    if (text->angle != 0.0) {
	ZqDrawAngledTextLayout(Zq_Display(win), d, gc, text->textLayout, x + text->xOffset,
		y + text->yOffset, text->angle, 0, -1);
    } else {
	Zq_DrawTextLayout(Zq_Display(win), d, gc, text->textLayout, x, y, 0, -1);
    }
}

void UnderlineLayout(Zq_Window *win, Drawable d, GC gc, TextElement *text, int x, int y,
	int index)
{
    if (text->angle != 0.0) {
	ZqUnderlineAngledTextLayout(Zq_Display(win), d, gc, text->textLayout,
		x + text->xOffset, y + text->yOffset, text->angle, index);
    } else {
	Zq_UnderlineTextLayout(Zq_Display(win), d, gc, text->textLayout, x, y, index);
    }
}

void TextDraw(TextElement *text, Zq_Window *win, Drawable d, Zqs_Box b)
{
    Display *display = Zq_Display(win);
    unsigned long pixel = 0;
    if (text->foregroundObj) {
	if (ZqColor *color = Zq_GetColorFromObj(win, text->foregroundObj)) {
	    pixel = reinterpret_cast<XColor *>(color)->pixel;
	}
    }
    bool kept = false;
    GC gc = KeptTextGC(text, win, pixel, &kept);
    GC embossGC =
	    text->embossed ? TextGC(win, text->font, WhitePixelOfScreen(Zq_Screen(win))) : nullptr;

    b = Zqs_AnchorBox(b, text->width, text->height, AnchorOf(text->anchorObj));
    Region clip = nullptr;
    if (b.width < text->width || b.height < text->height) {
	XRectangle rect;
	rect.x = static_cast<short>(b.x);
	rect.y = static_cast<short>(b.y);
	rect.width = static_cast<unsigned short>(std::min(XSize(b.width + text->embossed), 65535u));
	rect.height =
		static_cast<unsigned short>(std::min(XSize(b.height + text->embossed), 65535u));
	clip = XCreateRegion();
	XUnionRectWithRegion(&rect, clip, clip);
	XSetRegion(display, gc, clip);
	if (embossGC) {
	    XSetRegion(display, embossGC, clip);
	}
	ZqpSetTextClipRegion(clip);
    }
    if (embossGC) {
	DrawLayout(win, d, embossGC, text, b.x + 1, b.y + 1);
    }
    DrawLayout(win, d, gc, text, b.x, b.y);
    int underline = UnderlineIndex(text->underlineObj);
    if (underline >= 0) {
	if (embossGC) {
	    UnderlineLayout(win, d, embossGC, text, b.x + 1, b.y + 1, underline);
	}
	UnderlineLayout(win, d, gc, text, b.x, b.y, underline);
    }
    if (clip) {
	ZqpSetTextClipRegion(nullptr);
	XSetClipMask(display, gc, None);
	if (embossGC) {
	    XSetClipMask(display, embossGC, None);
	}
	XDestroyRegion(clip);
    }
    if (!kept) {
	Zq_FreeGC(display, gc);
    }
    if (embossGC) {
	Zq_FreeGC(display, embossGC);
    }
}

void TextElementSize(void *, void *elementRecord, Zq_Window *win, Zqs_State, int *widthPtr,
	int *heightPtr, Zqs_Padding *)
{
    auto *text = static_cast<TextElement *>(elementRecord);
    if (!TextSetup(elementRecord, text, win)) {
	return;
    }
    *heightPtr = text->height;
    *widthPtr = NaturalTextWidth(text);
    TextCleanup(text);
}

void CTextElementSize(void *clientData, void *elementRecord, Zq_Window *win, Zqs_State state,
	int *widthPtr, int *heightPtr, Zqs_Padding *paddingPtr)
{
    auto *text = static_cast<TextElement *>(elementRecord);
    if (text->textObj == nullptr || Tcl_GetString(text->textObj)[0] == '\0') {
	return;
    }
    TextElementSize(clientData, elementRecord, win, state, widthPtr, heightPtr, paddingPtr);
}

void TextElementDraw(void *, void *elementRecord, Zq_Window *win, Drawable d, Zqs_Box b,
	Zqs_State)
{
    auto *text = static_cast<TextElement *>(elementRecord);
    if (!TextSetup(elementRecord, text, win)) {
	return;
    }
    TextDraw(text, win, d, b);
    TextCleanup(text);
}

const Zqs_ElementSpec textElementSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(TextElement), textElementOptions, TextElementSize,
	TextElementDraw};

const Zqs_ElementSpec ctextElementSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(TextElement), textElementOptions, CTextElementSize,
	TextElementDraw};

/* ---- Image ---------------------------------------------------------------------- */

struct StateImageElement {
    Tcl_Obj *imageObj;
    Tcl_Obj *stippleObj;
    Tcl_Obj *backgroundObj;

    Zqs_ImageSpec *imageSpec;
    bool borrowed; /* imageSpec is another's: not freed */
    Zq_Image image;
    int width;
    int height;
};

#define IMAGE_OPTIONS(type, prefix)                                                      \
    {"-image", ZQ_OPTION_STRING, offsetof(type, prefix imageObj), ""},                   \
	    {"-stipple", ZQ_OPTION_STRING, offsetof(type, prefix stippleObj), "gray50"}, \
    {                                                                                    \
	"-background", ZQ_OPTION_COLOR, offsetof(type, prefix backgroundObj), "#d9d9d9"  \
    }

const Zqs_ElementOptionSpec imageElementOptions[] = {
	IMAGE_OPTIONS(StateImageElement, ),
	{nullptr, ZQ_OPTION_STRING, 0, nullptr}};

void ImageCleanup(StateImageElement *image)
{
    if (image->imageSpec && !image->borrowed) {
	Zqs_FreeImageSpec(image->imageSpec);
    }
    image->imageSpec = nullptr;
}

/*
 * Finds the image list and picks the image for the state; false: no image.
 * No script may run under a size or a draw: the list is borrowed or got
 * without one (ZqsImageSpecWithoutScripts).
 */
bool ImageSetup(StateImageElement *image, Zq_Window *win, Zqs_State state)
{
    image->imageSpec = nullptr;
    image->borrowed = false;
    image->image = nullptr;
    /* An empty -image, the usual case, is answered before any image record is made. */
    Tcl_Size words = 0;
    if (image->imageObj == nullptr
	    || Tcl_ListObjLength(nullptr, image->imageObj, &words) != TCL_OK || words == 0) {
	return false;
    }
    ZqsNoteStyleImage(image->imageObj);
    image->imageSpec = ZqsImageSpecWithoutScripts(win, image->imageObj, &image->borrowed);
    if (image->imageSpec == nullptr) {
	return false;
    }
    image->image = Zqs_SelectImage(image->imageSpec, win, state);
    if (image->image == nullptr) {
	ImageCleanup(image);
	return false;
    }
    Zq_SizeOfImage(image->image, &image->width, &image->height);
    return true;
}

/* Covers a disabled image that has no image of its own with the stipple. */
void StippleImage(StateImageElement *image, Zq_Window *win, Drawable d, int x, int y)
{
    Pixmap stipple = image->stippleObj
	    ? Zq_AllocBitmapFromObj(nullptr, win, image->stippleObj)
	    : None;
    if (stipple == None) {
	return;
    }
    XGCValues values;
    values.foreground = 0;
    if (image->backgroundObj) {
	if (ZqColor *color = Zq_GetColorFromObj(win, image->backgroundObj)) {
	    values.foreground = reinterpret_cast<XColor *>(color)->pixel;
	}
    }
    values.fill_style = FillStippled;
    values.stipple = stipple;
    GC gc = Zq_GetGC(win, GCForeground | GCFillStyle | GCStipple, &values);
    XFillRectangle(Zq_Display(win), d, gc, x, y, XSize(image->width), XSize(image->height));
    Zq_FreeGC(Zq_Display(win), gc);
    Zq_FreeBitmapFromObj(win, image->stippleObj);
}

void ImageDraw(StateImageElement *image, Zq_Window *win, Drawable d, int x, int y,
	Zqs_State state)
{
    int width = std::min(image->width, Zq_Width(win) - x);
    int height = std::min(image->height, Zq_Height(win) - y);
    if (width <= 0 || height <= 0) {
	return;
    }
    ZqsDrawImage(image->image, 0, 0, width, height, d, x, y);
    if ((state & ZQS_STATE_DISABLED)
	    && Zqs_SelectImage(image->imageSpec, win, 0) == image->image) {
	StippleImage(image, win, d, x, y);
    }
}

void StateImageElementSize(void *, void *elementRecord, Zq_Window *win, Zqs_State,
	int *widthPtr, int *heightPtr, Zqs_Padding *)
{
    auto *image = static_cast<StateImageElement *>(elementRecord);
    if (!ImageSetup(image, win, 0)) {
	return;
    }
    *widthPtr = image->width;
    *heightPtr = image->height;
    ImageCleanup(image);
}

void StateImageElementDraw(void *, void *elementRecord, Zq_Window *win, Drawable d, Zqs_Box b,
	Zqs_State state)
{
    auto *image = static_cast<StateImageElement *>(elementRecord);
    if (!ImageSetup(image, win, state)) {
	return;
    }
    ImageDraw(image, win, d, b.x, b.y, state);
    ImageCleanup(image);
}

const Zqs_ElementSpec stateImageElementSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(StateImageElement), imageElementOptions,
	StateImageElementSize, StateImageElementDraw};

/* ---- Label ------------------------------------------------------------------------ */

struct LabelElement {
    Tcl_Obj *compoundObj;
    Tcl_Obj *spaceObj;
    TextElement text;
    StateImageElement image;

    int compound;
    int space;
    int totalWidth;
    int totalHeight;
};

#define UNDERLINE_DEFAULT "-1"
#define WIDTH_DEFAULT ""
const Zqs_ElementOptionSpec labelElementOptions[] = {
	{"-compound", ZQ_OPTION_STRING, offsetof(LabelElement, compoundObj), "none"},
	{"-space", ZQ_OPTION_PIXELS, offsetof(LabelElement, spaceObj), "4"},
	{"-textangle", ZQ_OPTION_DOUBLE, offsetof(LabelElement, text.textAngleObj), "0.0"},
	TEXT_OPTIONS(LabelElement, text.),
	IMAGE_OPTIONS(LabelElement, image.),
	{nullptr, ZQ_OPTION_STRING, 0, nullptr}};
#undef UNDERLINE_DEFAULT
#undef WIDTH_DEFAULT

/* Decides what is shown and the total size; false when nothing can be shown. */
bool LabelSetup(LabelElement *label, Zq_Window *win, Zqs_State state)
{
    label->space = 0;
    if (label->spaceObj) {
	Zq_GetPixelsFromObj(nullptr, win, label->spaceObj, &label->space);
    }
    label->compound = ZQS_COMPOUND_NONE;
    if (label->compoundObj) {
	Zqs_GetCompoundFromObj(nullptr, label->compoundObj, &label->compound);
    }
    label->image.imageSpec = nullptr;
    label->text.textLayout = nullptr;
    if (label->compound != ZQS_COMPOUND_TEXT) {
	if (ImageSetup(&label->image, win, state)) {
	    if (label->compound == ZQS_COMPOUND_NONE || label->compound == ZQS_COMPOUND_IMAGE) {
		label->compound = ZQS_COMPOUND_IMAGE;
		label->totalWidth = label->image.width;
		label->totalHeight = label->image.height;
		return true;
	    }
	} else {
	    label->compound = ZQS_COMPOUND_TEXT;
	}
    }
    if (!TextSetup(label, &label->text, win)) {
	ImageCleanup(&label->image);
	return false;
    }
    int tw = label->text.width, th = label->text.height;
    int iw = label->image.width, ih = label->image.height, s = label->space;
    switch (label->compound) {
    case ZQS_COMPOUND_CENTER:
	label->totalWidth = std::max(tw, iw);
	label->totalHeight = std::max(th, ih);
	break;
    case ZQS_COMPOUND_TOP:
    case ZQS_COMPOUND_BOTTOM:
	label->totalWidth = std::max(tw, iw);
	label->totalHeight = th + ih + s;
	break;
    case ZQS_COMPOUND_LEFT:
    case ZQS_COMPOUND_RIGHT:
	label->totalWidth = tw + iw + s;
	label->totalHeight = std::max(th, ih);
	break;
    default:
	label->totalWidth = tw;
	label->totalHeight = th;
	break;
    }
    return true;
}

void LabelCleanup(LabelElement *label)
{
    if (label->compound != ZQS_COMPOUND_TEXT) {
	ImageCleanup(&label->image);
    }
    if (label->compound != ZQS_COMPOUND_IMAGE) {
	TextCleanup(&label->text);
    }
}

void LabelElementSize(void *, void *elementRecord, Zq_Window *win, Zqs_State, int *widthPtr,
	int *heightPtr, Zqs_Padding *)
{
    auto *label = static_cast<LabelElement *>(elementRecord);
    if (!LabelSetup(label, win, 0)) {
	return;
    }
    *heightPtr = label->totalHeight;
    if (label->compound == ZQS_COMPOUND_IMAGE) {
	*widthPtr = label->image.width;
    } else {
	int width = NaturalTextWidth(&label->text);
	switch (label->compound) {
	case ZQS_COMPOUND_CENTER:
	case ZQS_COMPOUND_TOP:
	case ZQS_COMPOUND_BOTTOM:
	    width = std::max(width, label->image.width);
	    break;
	case ZQS_COMPOUND_LEFT:
	case ZQS_COMPOUND_RIGHT:
	    width += label->image.width + label->space;
	    break;
	default:
	    break;
	}
	*widthPtr = width;
    }
    LabelCleanup(label);
}

/* The side the image takes from the cavity, and the text the opposite one. */
Zqs_Side ImageSide(int compound)
{
    switch (compound) {
    case ZQS_COMPOUND_TOP: return ZQS_PACK_TOP;
    case ZQS_COMPOUND_BOTTOM: return ZQS_PACK_BOTTOM;
    case ZQS_COMPOUND_LEFT: return ZQS_PACK_LEFT;
    default: return ZQS_PACK_RIGHT;
    }
}

Zqs_Side OppositeSide(Zqs_Side side)
{
    switch (side) {
    case ZQS_PACK_TOP: return ZQS_PACK_BOTTOM;
    case ZQS_PACK_BOTTOM: return ZQS_PACK_TOP;
    case ZQS_PACK_LEFT: return ZQS_PACK_RIGHT;
    default: return ZQS_PACK_LEFT;
    }
}

void LabelElementDraw(void *, void *elementRecord, Zq_Window *win, Drawable d, Zqs_Box b,
	Zqs_State state)
{
    auto *label = static_cast<LabelElement *>(elementRecord);
    if (!LabelSetup(label, win, state)) {
	return;
    }
    Zqs_Box placed = Zqs_AnchorBox(b, label->totalWidth, label->totalHeight,
	    AnchorOf(label->text.anchorObj));
    TextElement *text = &label->text;
    StateImageElement *image = &label->image;
    switch (label->compound) {
    case ZQS_COMPOUND_TEXT:
	TextDraw(text, win, d, placed);
	break;
    case ZQS_COMPOUND_IMAGE:
	ImageDraw(image, win, d, placed.x, placed.y, state);
	break;
    case ZQS_COMPOUND_CENTER: {
	Zqs_Box ib = Zqs_AnchorBox(placed, image->width, image->height, ZQ_ANCHOR_CENTER);
	ImageDraw(image, win, d, ib.x, ib.y, state);
	TextDraw(text, win, d,
		Zqs_AnchorBox(placed, text->width, text->height, ZQ_ANCHOR_CENTER));
	break;
    }
    default: {
	Zqs_Side side = ImageSide(label->compound);
	Zqs_Box cavity = placed;
	Zqs_Box ib = Zqs_PlaceBox(&cavity, image->width, image->height, side, 0);
	Zqs_Box tb = Zqs_PlaceBox(&cavity, text->width, text->height, OppositeSide(side), 0);
	ImageDraw(image, win, d, ib.x, ib.y, state);
	TextDraw(text, win, d, tb);
	break;
    }
    }
    LabelCleanup(label);
}

const Zqs_ElementSpec labelElementSpec = {
	ZQS_ELEMENTSPEC_VERSION, sizeof(LabelElement), labelElementOptions, LabelElementSize,
	LabelElementDraw};

void TextRecordCleanup(void *elementRecord)
{
    ForgetLayout(static_cast<TextElement *>(elementRecord)->memo);
}

void LabelRecordCleanup(void *elementRecord)
{
    ForgetLayout(static_cast<LabelElement *>(elementRecord)->text.memo);
}

} // namespace

ZqsRecordCleanupProc *ZqsBuiltinRecordCleanup(const Zqs_ElementSpec *spec)
{
    if (spec == &textElementSpec || spec == &ctextElementSpec) {
	return TextRecordCleanup;
    }
    return spec == &labelElementSpec ? LabelRecordCleanup : ZqsDefaultRecordCleanup(spec);
}

void ZqsLabelElementsInit(Tcl_Interp *interp)
{
    Zqs_Theme *theme = Zqs_GetDefaultTheme(interp);
    Zqs_RegisterElement(interp, theme, "text", &textElementSpec, nullptr);
    Zqs_RegisterElement(interp, theme, "ctext", &ctextElementSpec, nullptr);
    Zqs_RegisterElement(interp, theme, "image", &stateImageElementSpec, nullptr);
    Zqs_RegisterElement(interp, theme, "label", &labelElementSpec, nullptr);
}
