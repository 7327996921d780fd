/*
 * emb_image.cc --
 *
 *	Images embedded in a text: the one-byte "image" segment type, its
 *	options and unique names, the `image` subcommand, and the layout,
 *	box and drawing of image chunks.
 */

#include "text.h"

#include "../core/errors.h"
#include "../core/option_table.h"
#include "../core/preserve.h"
#include "../core/widget_command.h"
#include "../resources/image.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace {

#define IMAGE_OBJ(field) offsetof(ZqTextEmbImage, field)

const char *const alignNames[] = {"baseline", "bottom", "center", "top", nullptr};

const Zq_OptionSpec imageOptionSpecs[] = {
	{ZQ_OPTION_STRING_TABLE, "-align", nullptr, nullptr, "center",
		-1, IMAGE_OBJ(align), 0, alignNames, 0},
	{ZQ_OPTION_PIXELS, "-padx", nullptr, nullptr, "0", IMAGE_OBJ(padXObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-pady", nullptr, nullptr, "0", IMAGE_OBJ(padYObj), -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-image", nullptr, nullptr, nullptr,
		IMAGE_OBJ(imageString), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_STRING, "-name", nullptr, nullptr, nullptr,
		IMAGE_OBJ(imageName), -1, ZQ_OPTION_NULL_OK, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, 0, -1, 0, nullptr, 0},
};

int Pixels(Zq_Window *win, Tcl_Obj *value)
{
    int pixels = 0;
    if (value && win) {
	Zq_GetPixelsFromObj(nullptr, win, value, &pixels);
    }
    return ZqTextBoundPixels(pixels);
}

/* The index of a segment in its line. */
ZqTextIndex SegmentIndex(ZqTextSegment *seg, ZqTextLine *line)
{
    ZqTextIndex index;
    index.tree = seg->body.ei.sharedTextPtr->tree;
    index.linePtr = line;
    index.byteIndex = ZqTextSegmentOffset(seg, line, seg->body.ei.lastOffset);
    seg->body.ei.lastOffset = index.byteIndex;
    index.textPtr = nullptr;
    return index;
}

/* Invalidates the segment's place in every peer and marks its line for measuring. */
void InvalidateSegment(ZqTextSegment *seg)
{
    ZqSharedText *shared = seg->body.ei.sharedTextPtr;
    ZqTextIndex index = SegmentIndex(seg, seg->body.ei.linePtr);
    ZqTextChanged(shared, nullptr, &index, &index);
    ZqTextMarkLinesUnmeasured(shared, nullptr, index.linePtr, 0, ZQ_TEXT_INVALIDATE_ONLY);
}

void EmbImageChanged(void *clientData, int, int, int, int, int, int)
{
    InvalidateSegment(static_cast<ZqTextSegment *>(clientData));
}

/*
 * Deletes an image segment. A caller that holds the segment across scripts
 * (they may delete it) finds it marked deleted; the memory goes through
 * Tcl_EventuallyFree.
 */
int DeleteEmbImage(ZqTextSegment *seg, ZqTextLine *, int)
{
    ZqTextEmbImage *ei = &seg->body.ei;
    ei->deleted = 1;
    if (ei->name) {
	if (Tcl_HashEntry *h = Tcl_FindHashEntry(&ei->sharedTextPtr->imageTable, ei->name)) {
	    Tcl_DeleteHashEntry(h);
	}
    }
    /* Runs inside B-tree changes: the type frees the use's data at idle time. */
    if (ei->image) {
	ZqFreeImageLater(ei->image);
	ei->image = nullptr;
    }
    Zq_FreeConfigOptions(ei, ei->optionTable, nullptr);
    Tcl_Free(ei->name);
    ei->name = nullptr;
    Tcl_EventuallyFree(seg, TCL_DYNAMIC);
    return 0;
}

ZqTextSegment *NoteEmbImageLine(ZqTextSegment *seg, ZqTextLine *line)
{
    seg->body.ei.linePtr = line;
    return seg;
}

void ImageSize(const ZqTextEmbImage *ei, int *width, int *height)
{
    *width = *height = 0;
    if (ei->image) {
	Zq_SizeOfImage(ei->image, width, height);
    }
}

void EmbImageBox(ZqText *textPtr, ZqTextDispChunk *chunk, Tcl_Size, int y, int lineHeight,
	int baseline, int *xPtr, int *yPtr, int *widthPtr, int *heightPtr)
{
    auto *seg = static_cast<ZqTextSegment *>(chunk->clientData);
    ZqTextEmbImage *ei = &seg->body.ei;
    int width, height;
    ImageSize(ei, &width, &height);
    int padX = Pixels(textPtr->win, ei->padXObj);
    int padY = Pixels(textPtr->win, ei->padYObj);
    *xPtr = chunk->x + padX;
    *widthPtr = width;
    *heightPtr = height;
    switch (ei->align) {
    case ZQ_TEXT_ALIGN_BASELINE: *yPtr = y + baseline - height; break;
    case ZQ_TEXT_ALIGN_BOTTOM: *yPtr = y + lineHeight - height - padY; break;
    case ZQ_TEXT_ALIGN_CENTER: *yPtr = y + (lineHeight - height) / 2; break;
    default: *yPtr = y + padY; break;
    }
}

void DrawEmbImage(ZqText *textPtr, ZqTextDispChunk *chunk, int x, int y, int lineHeight,
	int baseline, Display *, Drawable dst, int)
{
    auto *seg = static_cast<ZqTextSegment *>(chunk->clientData);
    ZqTextEmbImage *ei = &seg->body.ei;
    if (ei->image == nullptr || x + chunk->width <= 0) {
	return;
    }
    int bx, by, width, height;
    EmbImageBox(textPtr, chunk, 0, y, lineHeight, baseline, &bx, &by, &width, &height);
    Zq_RedrawImage(ei->image, 0, 0, width, height, dst, x + bx - chunk->x, by);
}

int EmbImageLayoutProc(ZqText *textPtr, ZqTextIndex *, ZqTextSegment *seg, Tcl_Size offset,
	int maxX, Tcl_Size, int noCharsYet, int wrapMode, ZqTextDispChunk *chunk)
{
    if (offset != 0) {
	Tcl_Panic("Non-zero offset in EmbImageLayoutProc");
    }
    ZqTextEmbImage *ei = &seg->body.ei;
    int padX = Pixels(textPtr->win, ei->padXObj);
    int padY = Pixels(textPtr->win, ei->padYObj);
    int width = 0, height = 0;
    if (ei->image) {
	ImageSize(ei, &width, &height);
	width += 2 * padX;
	height += 2 * padY;
    }
    if (!noCharsYet && width > maxX - chunk->x && wrapMode != ZQ_TEXT_WRAP_NONE) {
	return 0;
    }
    chunk->displayProc = DrawEmbImage;
    chunk->undisplayProc = nullptr;
    chunk->measureProc = nullptr;
    chunk->bboxProc = EmbImageBox;
    chunk->numBytes = 1;
    chunk->width = width;
    chunk->breakIndex = 1;
    chunk->clientData = seg;
    if (ei->align == ZQ_TEXT_ALIGN_BASELINE) {
	chunk->minAscent = height - padY;
	chunk->minDescent = padY;
	chunk->minHeight = 0;
    } else {
	chunk->minAscent = 0;
	chunk->minDescent = 0;
	chunk->minHeight = height;
    }
    ei->chunkCount++;
    return 1;
}

void EmbImageCheckProc(ZqTextSegment *seg, ZqTextLine *)
{
    if (seg->nextPtr == nullptr) {
	Tcl_Panic("EmbImageCheckProc: embedded image is last segment in line");
    }
    if (seg->size != 1) {
	Tcl_Panic("EmbImageCheckProc: embedded image has size %td",
		static_cast<ptrdiff_t>(seg->size));
    }
}

/* Whether scripts deleted the segment or destroyed the text; the caller holds both. */
bool SegmentGone(const ZqText *textPtr, const ZqTextSegment *seg)
{
    return seg->body.ei.deleted || (textPtr->flags & ZQ_TEXT_DESTROYED);
}

/*
 * Gets a use of the named image for the segment (null for no name) and
 * lets go of the old one. The type's procedures may run scripts: TCL_OK
 * then when the segment or the text went meanwhile (SegmentGone), and the
 * new use is let go of. The caller holds the segment.
 */
int ReplaceEmbImage(ZqText *textPtr, ZqTextSegment *seg)
{
    ZqTextEmbImage *ei = &seg->body.ei;
    Zq_Image image = nullptr;
    if (ei->imageString) {
	image = Zq_GetImage(textPtr->interp, textPtr->win, Tcl_GetString(ei->imageString),
		EmbImageChanged, seg);
	if (SegmentGone(textPtr, seg)) {
	    if (image) {
		ZqFreeImageLater(image);
	    }
	    return TCL_OK;
	}
	if (image == nullptr) {
	    return TCL_ERROR;
	}
    }
    Zq_Image old = ei->image;
    ei->image = image;
    if (old) {
	Zq_FreeImage(old);
    }
    return TCL_OK;
}

/*
 * Applies options to an image segment for a widget. A new instance of the
 * named image replaces the old one; on the first success the segment gets
 * its unique name, which becomes the interpreter result. The caller holds
 * the segment and checks SegmentGone after it.
 */
int ConfigureEmbImage(ZqText *textPtr, ZqTextSegment *seg, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Tcl_Interp *interp = textPtr->interp;
    ZqTextEmbImage *ei = &seg->body.ei;
    if (Zq_SetOptions(interp, ei, ei->optionTable, objc, objv, textPtr->win, nullptr,
		nullptr)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    if (ReplaceEmbImage(textPtr, seg) != TCL_OK) {
	return TCL_ERROR;
    }
    if (SegmentGone(textPtr, seg)) {
	return TCL_OK;
    }
    if (ei->name) {
	return TCL_OK;
    }
    Tcl_Obj *baseObj = ei->imageName ? ei->imageName : ei->imageString;
    if (baseObj == nullptr) {
	ZqSetError(interp, {"ZQ", "TEXT", "IMAGE_CREATE_USAGE"}, "Either a \"-name\" or a "
								 "\"-image\" argument must be provided to the \"image create\" subcommand");
	return TCL_ERROR;
    }
    ZqSharedText *shared = ei->sharedTextPtr;
    std::string base = Tcl_GetString(baseObj), name = base;
    while (Tcl_FindHashEntry(&shared->imageTable, name.c_str())) {
	name = base + "#" + std::to_string(++shared->imageCount);
    }
    int isNew;
    Tcl_HashEntry *h = Tcl_CreateHashEntry(&shared->imageTable, name.c_str(), &isNew);
    Tcl_SetHashValue(h, seg);
    ei->name = static_cast<char *>(Tcl_Alloc(name.size() + 1));
    std::memcpy(ei->name, name.c_str(), name.size() + 1);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(ei->name, -1));
    return TCL_OK;
}

/* The image segment at an index word, or null with the error set. */
ZqTextSegment *ImageAt(Tcl_Interp *interp, ZqText *textPtr, Tcl_Obj *word)
{
    const ZqTextIndex *index = ZqTextIndexFromObj(interp, textPtr, word);
    if (index == nullptr) {
	return nullptr;
    }
    Tcl_Size offset;
    ZqTextSegment *seg = ZqTextIndexSegment(index, &offset);
    if (seg == nullptr || seg->typePtr != &zqTextEmbImageType) {
	ZqSetError(interp, {"ZQ", "TEXT", "NO_IMAGE"}, "no embedded image at index \"%s\"",
		Tcl_GetString(word));
	return nullptr;
    }
    return seg;
}

int CreateImage(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    ZqTextIndex index;
    if (ZqTextIndexFromObjNoCache(interp, textPtr, objv[3], &index) != TCL_OK) {
	return TCL_ERROR;
    }
    ZqSharedText *shared = textPtr->sharedTextPtr;
    ZqTextBTree *tree = shared->tree;
    Tcl_Size numLines = ZqBTreeNumLines(tree, textPtr);
    if (numLines > 0 && ZqBTreeLinesTo(textPtr, index.linePtr) == numLines) {
	ZqTextMakeByteIndex(tree, textPtr, numLines - 1, ZQ_TEXT_LINE_END, &index);
    }
    ZqTextSegment *seg = ZqTextAllocSegment(&zqTextEmbImageType, 1, sizeof(ZqTextEmbImage));
    ZqTextEmbImage *ei = &seg->body.ei;
    ei->sharedTextPtr = shared;
    ei->linePtr = index.linePtr;
    ei->lastOffset = index.byteIndex;
    ei->align = ZQ_TEXT_ALIGN_CENTER;
    ei->optionTable = ZqThreadOptionTable<imageOptionSpecs>(interp);
    ZqTextChanged(shared, nullptr, &index, &index);
    ZqBTreeAddSegment(seg, &index);
    shared->stateEpoch++;
    TextReplayNoteSegment(shared, &index);
    ZqPreserved keepSeg(seg);
    int code = ConfigureEmbImage(textPtr, seg, objc - 4, objv + 4);
    if (SegmentGone(textPtr, seg)) {
	/* Getting the image ran scripts that deleted the segment or the text. */
	return code;
    }
    /* Scripts may have changed the text: the segment is found again. */
    index = SegmentIndex(seg, ei->linePtr);
    index.textPtr = textPtr;
    if (code != TCL_OK) {
	ZqTextIndex after;
	ZqTextIndexForwBytes(nullptr, &index, 1, &after);
	TextReplayNoteDelete(shared, &index, &after);
	ZqBTreeDeleteRange(shared->tree, &index, &after);
	shared->stateEpoch++;
	return TCL_ERROR;
    }
    ZqTextMarkLinesUnmeasured(shared, nullptr, ei->linePtr, 0, ZQ_TEXT_INVALIDATE_ONLY);
    TextRecordEmbedUndo(textPtr, "image", &index, objc - 4, objv + 4);
    return TCL_OK;
}

/* image names */
int ImageNamesCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    Tcl_Obj *names = Tcl_NewObj();
    Tcl_HashSearch search;
    Tcl_HashTable *table = &textPtr->sharedTextPtr->imageTable;
    for (Tcl_HashEntry *h = Tcl_FirstHashEntry(table, &search); h;
	    h = Tcl_NextHashEntry(&search)) {
	Tcl_ListObjAppendElement(nullptr, names, Tcl_NewStringObj(static_cast<const char *>(Tcl_GetHashKey(table, h)), -1));
    }
    Tcl_SetObjResult(interp, names);
    return TCL_OK;
}

/* image cget index option */
int ImageCgetCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const objv[])
{
    ZqTextSegment *seg = ImageAt(interp, textPtr, objv[3]);
    if (seg == nullptr) {
	return TCL_ERROR;
    }
    ZqTextEmbImage *ei = &seg->body.ei;
    return ZqOptionValueResult(interp, ei, ei->optionTable, objv[4], textPtr->win);
}

/* image configure index ?option? ?value option value ...? */
int ImageConfigureCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    ZqTextSegment *seg = ImageAt(interp, textPtr, objv[3]);
    if (seg == nullptr) {
	return TCL_ERROR;
    }
    ZqTextEmbImage *ei = &seg->body.ei;
    if (objc <= 5) {
	return ZqOptionInfoResult(interp, ei, ei->optionTable, objc == 5 ? objv[4] : nullptr,
		textPtr->win);
    }
    InvalidateSegment(seg);
    ZqPreserved keepSeg(seg);
    return ConfigureEmbImage(textPtr, seg, objc - 4, objv + 4);
}

} // namespace

const ZqSegType zqTextEmbImageType = {"image", 0, nullptr, DeleteEmbImage, NoteEmbImageLine,
	nullptr, EmbImageLayoutProc, EmbImageCheckProc};

bool ZqTextIsImageChunk(const ZqTextDispChunk *chunkPtr)
{
    return chunkPtr->displayProc == DrawEmbImage;
}

int ZqTextImageCmd(ZqText *textPtr, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    static const ZqSubcommandRow<ZqText> rows[] = {
	    {"cget", ImageCgetCmd, 5, 5, "index option"},
	    {"configure", ImageConfigureCmd, 4, -1, "index ?-option value ...?"},
	    {"create", CreateImage, 4, -1, "index ?-option value ...?"},
	    {"names", ImageNamesCmd, 3, 3, nullptr},
	    {nullptr, nullptr},
    };
    return ZqDispatchWord(textPtr, interp, objc, objv, 2, rows);
}

int ZqTextImageIndex(ZqText *textPtr, const char *name, ZqTextIndex *indexPtr)
{
    if (textPtr == nullptr) {
	return 1;
    }
    Tcl_HashEntry *h = Tcl_FindHashEntry(&textPtr->sharedTextPtr->imageTable, name);
    if (h == nullptr) {
	return 1;
    }
    auto *seg = static_cast<ZqTextSegment *>(Tcl_GetHashValue(h));
    *indexPtr = SegmentIndex(seg, seg->body.ei.linePtr);
    return ZqTextIndexClamp(textPtr, indexPtr, 1) ? 1 : 0;
}
