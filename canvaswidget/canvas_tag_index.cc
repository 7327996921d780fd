/*
 * canvas_tag_index.cc --
 *
 *	How many items of a canvas hold each tag, and which one when it is a
 *	single item: a search for a tag nobody holds, or one item holds,
 *	answers without walking the display list.
 */

#include "canvas.h"

#include <unordered_map>

/* Per tag: the holdings (one per occurrence in an item's tags) and the sole holder. */
struct ZqCanvasTagIndex {
    struct Holders {
	Tcl_Size count;
	Zq_Item *sole; /* the holder while count has been 1 since it was 0; else null */
    };
    std::unordered_map<Zq_Uid, Holders> tags;
};

namespace {

ZqCanvasTagIndex &IndexOf(Zq_Canvas *canvas)
{
    if (canvas->tagIndex == nullptr) {
	canvas->tagIndex = new ZqCanvasTagIndex;
    }
    return *canvas->tagIndex;
}

} // namespace

void ZqCanvasIndexTag(Zq_Canvas *canvas, Zq_Item *item, Zq_Uid tag)
{
    ZqCanvasTagIndex::Holders &h = IndexOf(canvas).tags[tag];
    h.sole = h.count == 0 ? item : nullptr;
    h.count++;
}

void ZqCanvasUnindexTag(Zq_Canvas *canvas, Zq_Item *, Zq_Uid tag)
{
    auto &tags = IndexOf(canvas).tags;
    auto it = tags.find(tag);
    if (it != tags.end() && --it->second.count == 0) {
	tags.erase(it);
    }
}

void ZqCanvasIndexItemTags(Zq_Canvas *canvas, Zq_Item *item)
{
    for (Tcl_Size i = 0; i < item->tagCount; i++) {
	ZqCanvasIndexTag(canvas, item, item->tags[i]);
    }
}

void ZqCanvasUnindexItemTags(Zq_Canvas *canvas, Zq_Item *item)
{
    for (Tcl_Size i = 0; i < item->tagCount; i++) {
	ZqCanvasUnindexTag(canvas, item, item->tags[i]);
    }
}

Tcl_Size ZqCanvasTagHolders(Zq_Canvas *canvas, Zq_Uid tag, Zq_Item **solePtr)
{
    *solePtr = nullptr;
    if (canvas->tagIndex == nullptr) {
	return 0;
    }
    auto it = canvas->tagIndex->tags.find(tag);
    if (it == canvas->tagIndex->tags.end()) {
	return 0;
    }
    *solePtr = it->second.sole;
    return it->second.count;
}

void ZqCanvasFreeTagIndex(Zq_Canvas *canvas)
{
    delete canvas->tagIndex;
    canvas->tagIndex = nullptr;
}
