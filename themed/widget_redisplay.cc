/*
 * widget_redisplay.cc --
 *
 *	Idle redisplay of a themed widget: the widget is laid out and drawn
 *	into a fresh pixmap of the window's size, which is then copied to the
 *	window at once, so the window never shows a partly drawn widget (a
 *	window past the buffer budget is drawn onto the window itself). A
 *	redisplay waits while geometry managers still have work queued, so a
 *	widget whose size is about to change is drawn once, at its new size;
 *	one that only an exposure asked for keeps the nodes placed for the
 *	last draw when nothing they depend on changed. The image
 *	specifications a draw used are watched, so that an image changed in
 *	place gets the widget placed and drawn anew. Glyphs a draw lacks are
 *	made after it (making one runs a script) and the widget drawn again.
 */

#include "widget_core.h"
#include "package.h"
#include "layout.h"
#include "theme.h"
#include "resource_cache.h"
#include "errors.h"
#include "idle_queue.h"
#include "draw_buffer.h"
#include "glyphs.h"
#include "image_draws.h"
#include "image_element.h"
#include "preserve.h"
#include "../core/obj_ref.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

/* Idle passes a redisplay waits for geometry work at most, should it never settle. */
constexpr int kMaxGeometryWaits = 16;

/* What the placement of a layout depends on besides the widget's options. */
struct PlacementKey {
    int width = 0, height = 0;
    ZqsSizeStamp measured; /* state, generations and scaling */
    bool operator==(const PlacementKey &) const = default;
};

/* The image specification values noted by a draw, one reference held to each. */
struct NotedImages {
    std::vector<ZqObjRef> values;
    bool Has(const Tcl_Obj *value) const
    {
	for (const ZqObjRef &noted : values) {
	    if (noted.get() == value) {
		return true;
	    }
	}
	return false;
    }
};

/* The notes of the draw under way on this thread (draws nest through bindings). */
thread_local NotedImages *drawNotes = nullptr;

/* Sets the notes of one draw and puts the outer draw's back. */
class NoteScope {
public:
    explicit NoteScope(NotedImages *notes)
	: saved_(drawNotes)
    {
	drawNotes = notes;
    }
    ~NoteScope() { drawNotes = saved_; }
    NoteScope(const NoteScope &) = delete;
    NoteScope &operator=(const NoteScope &) = delete;

private:
    NotedImages *saved_;
};

/* An image specification a draw of the widget used, watched for changes. */
struct Watch {
    ZqObjRef value;
    Zqs_ImageSpec *spec; /* with StyleImageChanged for the widget */
};

bool Gone(const Zqs_WidgetCore *core, const Zq_Window *win)
{
    return (core->flags & ZQS_WIDGET_DESTROYED) || (win->flags & ZQ_ALREADY_DEAD);
}

/* The images' sizes may measure and place the nodes differently. */
void StyleImageChanged(void *clientData, int, int, int, int, int, int)
{
    auto *core = static_cast<Zqs_WidgetCore *>(clientData);
    if (core->layout) {
	Zqs_ForgetLayoutSizes(core->layout);
    }
    Zqs_RedisplayWidget(core);
}

/* What watching a draw's images came to. */
enum class Watching {
    kDone,	/* nothing more to do */
    kDrawAgain, /* images the draw went without are got now: measured, placed and drawn again */
    kGone	/* the widget went while the images were got, and its memo with it */
};

/*
 * The image specifications the draws of a widget's layout used, each
 * watched; freed with the memo. A draw may skip elements (a node copied
 * from its pixmap, sizes measured before the draw), so what it noted is
 * added to the watched; they start over with a new layout, or once there
 * are more than kMaxWatched. A size or a draw runs no script: it borrows
 * the watched specifications, and goes without images of other types than
 * the library's own until they are watched (ZqsImageSpecWithoutScripts).
 */
class WatchedImages {
public:
    WatchedImages() = default;
    WatchedImages(const WatchedImages &) = delete;
    WatchedImages &operator=(const WatchedImages &) = delete;
    ~WatchedImages() { Clear(); }

    /*
     * Getting images may run scripts (an extension's image type), which may
     * tear the widget down and free this memo: the caller holds the widget
     * and its window, and nothing of the memo is touched once kGone comes.
     */
    Watching Update(Zqs_WidgetCore *core, Zq_Window *win, const NotedImages &notes)
    {
	bool drawAgain = false;
	if (core->layout != layout_) {
	    Clear();
	    layout_ = core->layout;
	}
	std::vector<Tcl_Obj *> fresh;
	for (const ZqObjRef &value : notes.values) {
	    if (!Watches(value.get())) {
		fresh.push_back(value.get());
	    }
	}
	if (watches_.size() + fresh.size() > kMaxWatched) {
	    Clear();
	}
	for (const ZqObjRef &value : notes.values) {
	    if (Watches(value.get())) {
		continue;
	    }
	    size_t watched = watches_.size();
	    if (!Add(core, win, value.get())) {
		return Watching::kGone;
	    }
	    /* The draw went without the images of a value new to it that could be got now. */
	    drawAgain |= watches_.size() > watched && !ZqsImagesOfOwnTypes(win, value.get())
		    && std::find(fresh.begin(), fresh.end(), value.get()) != fresh.end();
	}
	return drawAgain ? Watching::kDrawAgain : Watching::kDone;
    }

private:
    static constexpr size_t kMaxWatched = 32;

    /* Whether a value of the same text is watched: a new object of an old spec is no news. */
    bool Watches(Tcl_Obj *value) const
    {
	for (const Watch &watch : watches_) {
	    if (watch.value.get() == value
		    || std::strcmp(Tcl_GetString(watch.value.get()), Tcl_GetString(value)) == 0) {
		return true;
	    }
	}
	return false;
    }
    /* False when the widget went meanwhile (and this memo with it). */
    bool Add(Zqs_WidgetCore *core, Zq_Window *win, Tcl_Obj *value)
    {
	Zqs_ImageSpec *spec = Zqs_GetImageSpecEx(nullptr, win, value, StyleImageChanged, core);
	if (Gone(core, win)) {
	    if (spec) {
		Zqs_FreeImageSpec(spec);
	    }
	    return false;
	}
	if (spec) {
	    watches_.push_back({ZqObjRef(value), spec});
	}
	return true;
    }
    void Clear()
    {
	for (const Watch &watch : watches_) {
	    Zqs_FreeImageSpec(watch.spec);
	}
	watches_.clear();
    }
    std::vector<Watch> watches_;
    const Zqs_Layout *layout_ = nullptr; /* the layout whose draws noted them */
};

/* The GC that copies a draw's buffer to the window, kept from draw to draw. */
class CopyGC {
public:
    CopyGC() = default;
    CopyGC(const CopyGC &) = delete;
    CopyGC &operator=(const CopyGC &) = delete;
    ~CopyGC()
    {
	if (gc_) {
	    Zq_FreeGC(display_, gc_);
	}
    }
    GC For(Zq_Window *win)
    {
	if (gc_ == nullptr) {
	    XGCValues values;
	    values.function = GXcopy;
	    values.graphics_exposures = False;
	    gc_ = Zq_GetGC(win, GCFunction | GCGraphicsExposures, &values);
	    display_ = Zq_Display(win);
	}
	return gc_;
    }

private:
    GC gc_ = nullptr;
    Display *display_ = nullptr;
};

/* What a widget's draws left behind; forgotten at teardown. */
struct DrawMemo {
    unsigned long drawnSerial = 0; /* the request serial the last finished draw began at */
    int geometryWaits = 0;	   /* idle passes waited in a row for geometry work */
    PlacementKey placedFor;	   /* valid while the core has ZQS_LAYOUT_PLACED */
    WatchedImages images;	   /* what the draws used */
    CopyGC copyGC;
    bool madeGlyphs = false; /* the last draw made the glyphs it lacked */
};

PlacementKey CurrentKey(const Zqs_WidgetCore *core)
{
    PlacementKey key;
    key.width = Zq_Width(core->win);
    key.height = Zq_Height(core->win);
    if (core->layout) {
	key.measured = ZqsCurrentSizeStamp(core->layout, core->state);
    }
    return key;
}

/*
 * Places the nodes unless the shared placement procedure placed them for
 * the same key and only exposures asked for redisplay since. Returns false
 * when placing content destroyed the widget.
 */
bool PlaceNodes(Zqs_WidgetCore *core, DrawMemo &memo)
{
    Zqs_WidgetLayoutProc *place = core->widgetSpec->layoutProc;
    if (place == nullptr) {
	return true;
    }
    bool shared = place == Zqs_WidgetDoLayout;
    PlacementKey key = shared ? CurrentKey(core) : PlacementKey{};
    if (shared && (core->flags & ZQS_LAYOUT_PLACED) && memo.placedFor == key) {
	return true;
    }
    Zq_Window *win = core->win;
    place(core);
    if ((core->flags & ZQS_WIDGET_DESTROYED) || (win->flags & ZQ_ALREADY_DEAD)) {
	return false;
    }
    if (shared) {
	memo.placedFor = key;
	core->flags |= ZQS_LAYOUT_PLACED;
    }
    return true;
}

std::unordered_map<const Zqs_WidgetCore *, DrawMemo> &Memos()
{
    thread_local std::unordered_map<const Zqs_WidgetCore *, DrawMemo> memos;
    return memos;
}

void DrawWidget(void *clientData);

/*
 * Makes the glyphs a draw lacked, with the widget and its window held by
 * the caller, and draws the widget again when it lives on. A draw right
 * after such a one makes none: glyphs that its scripts did not make are
 * left out, so a redefined image command cannot keep the redisplay going.
 */
void MakeGlyphsAndRedisplay(Zqs_WidgetCore *core, Zq_Window *win, ZqsGlyphDeferral &glyphs)
{
    ZqInterpHold keepInterp(core->interp);
    glyphs.MakeNoted(core->interp, [core, win] { return !Gone(core, win); });
    if (!Gone(core, win)) {
	Zqs_RedisplayWidget(core);
    }
}

/*
 * Whether the draw waits one more idle pass (it is queued again): an
 * arrangement or a top-level update still queued may give the window
 * another size, and a draw now would be thrown away by the one after it.
 */
bool WaitForGeometry(Zqs_WidgetCore *core, DrawMemo &memo)
{
    if (!ZqGeometryWorkPending() || memo.geometryWaits >= kMaxGeometryWaits) {
	memo.geometryWaits = 0;
	return false;
    }
    memo.geometryWaits++;
    ZqQueueIdleCall(DrawWidget, core);
    core->flags |= ZQS_REDISPLAY_PENDING;
    return true;
}

void DrawWidget(void *clientData)
{
    auto *core = static_cast<Zqs_WidgetCore *>(clientData);
    core->flags &= ~ZQS_REDISPLAY_PENDING;
    Zq_Window *win = core->win;
    if (win == nullptr || !Zq_IsMapped(win) || Zq_Width(win) <= 0 || Zq_Height(win) <= 0) {
	return;
    }
    DrawMemo &memo = Memos()[core];
    if (WaitForGeometry(core, memo)) {
	return;
    }
    Display *display = Zq_Display(win);
    /* Every exposure the server reported before this request is drawn over below. */
    unsigned long firstSerial = NextRequest(display);
    ZqXErrorScope errors(display);
    /* A window past the buffer budget is drawn straight onto the window. */
    ZqDrawBuffer buffer(win, Zq_Width(win), Zq_Height(win));
    const Zqs_WidgetSpec *spec = core->widgetSpec;
    /* Placing content runs its bindings, which may destroy the widget. */
    ZqPreserved keepCore(core);
    ZqPreserved keepWin(win);
    NotedImages notes;
    NoteScope noting(&notes);
    if (!PlaceNodes(core, memo)) {
	return;
    }
    ZqsGlyphDeferral glyphs;
    ZqsImageDrawDeferral images;
    if (spec->displayProc) {
	spec->displayProc(core, buffer.drawable());
    }
    /* Last on the buffer: the images whose type's display may run scripts. */
    if (!images.Run(core->interp, win, core, [core, win] { return !Gone(core, win); })) {
	return;
    }
    if (glyphs.Count() != 0 && !memo.madeGlyphs && !(core->flags & ZQS_WIDGET_DESTROYED)) {
	memo.madeGlyphs = true;
	MakeGlyphsAndRedisplay(core, win, glyphs);
	return;
    }
    memo.madeGlyphs = false;
    /* A widget torn down meanwhile has no memo left (only teardown erases
     * one, so "memo" is still the widget's otherwise). */
    if (core->flags & ZQS_WIDGET_DESTROYED) {
	CopyGC once;
	buffer.CopyToWindow(once.For(win), 0, 0, Zq_Width(win), Zq_Height(win), 0, 0);
	return;
    }
    buffer.CopyToWindow(memo.copyGC.For(win), 0, 0, Zq_Width(win), Zq_Height(win), 0, 0);
    memo.drawnSerial = firstSerial;
    /* The last use of the memo: the scripts getting images run may free it. */
    if (memo.images.Update(core, win, notes) == Watching::kDrawAgain) {
	/* The sizes measured without those images are measured again. */
	ZqsRequestWidgetSize(core);
	if (!Gone(core, win)) {
	    StyleImageChanged(core, 0, 0, 0, 0, 0, 0);
	}
    }
}

} // namespace

extern "C" {

void Zqs_RedisplayWidget(Zqs_WidgetCore *core)
{
    /* Whatever asked may have changed what the nodes' places depend on. */
    core->flags &= ~ZQS_LAYOUT_PLACED;
    ZqsRedisplayExposed(core);
}

void Zqs_ChangeWidgetState(Zqs_WidgetCore *core, unsigned int set, unsigned int clear)
{
    Zqs_State old = core->state;
    core->state = (core->state & ~clear) | set;
    if (core->state != old) {
	Zqs_RedisplayWidget(core);
    }
}

void Zqs_CheckStateOption(Zqs_WidgetCore *core, Tcl_Obj *value)
{
    ZqsStateChange change = ZqsStateOptionChange(value);
    Zqs_ChangeWidgetState(core, change.set, change.clear);
}

void ZqsCancelRedisplay(Zqs_WidgetCore *core)
{
    if (core->flags & ZQS_REDISPLAY_PENDING) {
	ZqCancelIdleCall(DrawWidget, core);
	core->flags &= ~ZQS_REDISPLAY_PENDING;
    }
    Memos().erase(core);
}

} // extern "C"

void ZqsRedisplayExposed(Zqs_WidgetCore *core)
{
    if (core->flags & (ZQS_REDISPLAY_PENDING | ZQS_WIDGET_DESTROYED)) {
	return;
    }
    ZqQueueIdleCall(DrawWidget, core);
    core->flags |= ZQS_REDISPLAY_PENDING;
}

void ZqsNoteStyleImage(Tcl_Obj *value)
{
    if (drawNotes && value && !drawNotes->Has(value)) {
	drawNotes->values.emplace_back(value);
    }
}

int ZqsExposureDrawn(const Zqs_WidgetCore *core, const XExposeEvent *event)
{
    auto found = Memos().find(core);
    /* Serials only grow: one below the draw's first request came before the draw. */
    return found != Memos().end() && event->serial < found->second.drawnSerial;
}
