/*
 * photo_colors.cc --
 *
 *	Colour tables of photo instances: the process-wide index (under one
 *	lock), a palette's colours computed from the masks of a TrueColor
 *	visual or allocated with graceful degradation when the colormap is
 *	full, the per-level lookup tables for dithering, and the keeping of
 *	unused tables until a timer or the display's end frees them.
 *
 *	Sections: index and disposal; TrueColor ramps; allocation; interface.
 */

#include "photo_colors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

/* --- index and disposal ---------------------------------------------------------- */

Tcl_Mutex indexMutex;
Tcl_HashTable colorTableIndex;
bool indexInitialized;

/* Array keys: the id as ints. */
constexpr int kKeyWords = sizeof(ZqColorTableId) / sizeof(int);
static_assert(sizeof(ZqColorTableId) % sizeof(int) == 0, "key made of whole ints");

struct IndexLock {
    IndexLock()
    {
	Tcl_MutexLock(&indexMutex);
	if (!indexInitialized) {
	    Tcl_InitHashTable(&colorTableIndex, kKeyWords);
	    indexInitialized = true;
	}
    }
    ~IndexLock() { Tcl_MutexUnlock(&indexMutex); }
};

/* A key with its padding cleared, so that equal ids hash equally. */
ZqColorTableId Key(const ZqColorTableId &id)
{
    ZqColorTableId key;
    std::memset(&key, 0, sizeof key);
    key.display = id.display;
    key.colormap = id.colormap;
    key.gamma = id.gamma;
    key.palette = id.palette;
    return key;
}

/* Removes the table from the index and frees its record and pixel map. */
void ForgetColorTable(ZqColorTable *table)
{
    {
	IndexLock lock;
	ZqColorTableId key = Key(table->id);
	Tcl_HashEntry *entry = Tcl_FindHashEntry(&colorTableIndex, reinterpret_cast<char *>(&key));
	if (entry == nullptr) {
	    Tcl_Panic("ForgetColorTable couldn't find hash entry");
	}
	Tcl_DeleteHashEntry(entry);
    }
    Tcl_Free(table->pixelMap);
    Tcl_Free(table);
}

/* The timer of an unused table: frees its colours, colormap use and record. */
void DisposeColorTable(void *clientData)
{
    auto *table = static_cast<ZqColorTable *>(clientData);
    if (table->numColors > 0) {
	XFreeColors(table->id.display, table->id.colormap, table->pixelMap, table->numColors, 0);
    }
    Zq_FreeColormap(table->id.display, table->id.colormap);
    ForgetColorTable(table);
}

void CancelDisposal(ZqColorTable *table)
{
    if (table->flags & ZQ_CT_DISPOSE_PENDING) {
	Tcl_DeleteTimerHandler(table->disposal);
	table->disposal = nullptr;
	table->flags &= ~ZQ_CT_DISPOSE_PENDING;
    }
}

/* The tables of the display that no instance uses. */
std::vector<ZqColorTable *> UnusedTables(Display *display)
{
    std::vector<ZqColorTable *> found;
    IndexLock lock;
    Tcl_HashSearch search;
    for (Tcl_HashEntry *e = Tcl_FirstHashEntry(&colorTableIndex, &search); e;
	    e = Tcl_NextHashEntry(&search)) {
	auto *t = static_cast<ZqColorTable *>(Tcl_GetHashValue(e));
	if (t->id.display == display && t->refCount == 0) {
	    found.push_back(t);
	}
    }
    return found;
}

/* --- TrueColor ramps ---------------------------------------------------------- */

/*
 * One channel of a TrueColor colormap: a fixed linear ramp of 2^bits
 * entries, each held to the visual's bits per RGB value. A colour asked
 * for is shown by the entry nearest to it at that precision (the lowest
 * of equally near ones), so its pixel and the colour shown are found here
 * without asking the server.
 */
class Ramp {
public:
    Ramp(unsigned long mask, int bitsPerRgb)
	: shift_(mask ? __builtin_ctzl(mask) : 0),
	  precision_(std::clamp(bitsPerRgb, 1, 16))
    {
	int bits = __builtin_popcountl(mask);
	if (bits > 16) {
	    /* No colour has more than 16 bits: the lowest bits stay 0. */
	    shift_ += bits - 16;
	    bits = 16;
	}
	top_ = bits > 0 ? (1ul << bits) - 1 : 0;
    }

    /* The pixel bits of the entry nearest to a 16-bit intensity. */
    unsigned long Pixel(unsigned short level) const { return Nearest(level) << shift_; }

    /* The 16-bit intensity that entry shows. */
    unsigned short Shown(unsigned short level) const
    {
	unsigned long scale = (1ul << precision_) - 1;
	return static_cast<unsigned short>(Entry(Nearest(level)) * 65535 / scale);
    }

private:
    int shift_;
    int precision_;
    unsigned long top_; /* the last entry */

    unsigned long Entry(unsigned long i) const
    {
	return top_ ? (i * 65535 / top_) >> (16 - precision_) : 0;
    }

    /* The first entry at or above the value, or top_ + 1. */
    unsigned long FirstAtLeast(unsigned long value) const
    {
	unsigned long low = 0, high = top_ + 1;
	while (low < high) {
	    unsigned long middle = low + (high - low) / 2;
	    if (Entry(middle) < value) {
		low = middle + 1;
	    } else {
		high = middle;
	    }
	}
	return low;
    }

    unsigned long Nearest(unsigned short level) const
    {
	unsigned long wanted = level >> (16 - precision_);
	unsigned long above = FirstAtLeast(wanted);
	if (above > 0
		&& (above > top_ || wanted - Entry(above - 1) <= Entry(above) - wanted)) {
	    return FirstAtLeast(Entry(above - 1));
	}
	return above;
    }
};

/* Gives each colour the pixel and intensities a TrueColor colormap has for it. */
void ComputeColors(const XVisualInfo &vi, std::vector<XColor> &colors)
{
    const Ramp red(vi.red_mask, vi.bits_per_rgb);
    const Ramp green(vi.green_mask, vi.bits_per_rgb);
    const Ramp blue(vi.blue_mask, vi.bits_per_rgb);
    for (XColor &c : colors) {
	c.pixel = red.Pixel(c.red) | green.Pixel(c.green) | blue.Pixel(c.blue);
	c.red = red.Shown(c.red);
	c.green = green.Shown(c.green);
	c.blue = blue.Shown(c.blue);
    }
}

/* --- allocation ---------------------------------------------------------------- */

/* The 16-bit intensity of level i of n, corrected by 1 / gamma. */
unsigned short Level(int i, int n, double gamma)
{
    if (i > n - 1) {
	i = n - 1;
    }
    if (gamma == 1.0) {
	return static_cast<unsigned short>(i * 65535 / (n - 1));
    }
    return static_cast<unsigned short>(
	    std::pow(static_cast<double>(i) / (n - 1), 1.0 / gamma) * 65535);
}

unsigned char Quantized(unsigned short value, double gamma)
{
    double v = value / 65535.0;
    if (gamma != 1.0) {
	v = std::pow(v, gamma);
    }
    return static_cast<unsigned char>(v * 255.99);
}

bool TrueColorClass(const XVisualInfo &vi)
{
    return vi.c_class == TrueColor || vi.c_class == DirectColor;
}

std::vector<XColor> MakeColors(const ZqColorTable *t, bool mono, const int n[3])
{
    std::vector<XColor> colors;
    double gamma = t->id.gamma;
    if (TrueColorClass(t->visualInfo)) {
	int count = mono ? n[0] : std::max({n[0], n[1], n[2]});
	for (int i = 0; i < count; i++) {
	    XColor c{};
	    c.red = Level(i, mono ? n[0] : n[0], gamma);
	    c.green = Level(i, mono ? n[0] : n[1], gamma);
	    c.blue = Level(i, mono ? n[0] : n[2], gamma);
	    colors.push_back(c);
	}
    } else if (mono) {
	for (int i = 0; i < n[0]; i++) {
	    XColor c{};
	    c.red = c.green = c.blue = Level(i, n[0], gamma);
	    colors.push_back(c);
	}
    } else {
	for (int r = 0; r < n[0]; r++) {
	    for (int g = 0; g < n[1]; g++) {
		for (int b = 0; b < n[2]; b++) {
		    XColor c{};
		    c.red = Level(r, n[0], gamma);
		    c.green = Level(g, n[1], gamma);
		    c.blue = Level(b, n[2], gamma);
		    colors.push_back(c);
		}
	    }
	}
    }
    for (XColor &c : colors) {
	c.flags = DoRed | DoGreen | DoBlue;
    }
    return colors;
}

void FreeTableColors(ZqColorTable *t)
{
    XFreeColors(t->id.display, t->id.colormap, t->pixelMap, t->numColors, 0);
    t->numColors = 0;
    Tcl_Free(t->pixelMap);
    t->pixelMap = nullptr;
}

/*
 * Frees the colours of idle tables of the same colormap with another
 * palette or gamma until `needed` colours are free. False when they hold
 * too few.
 */
bool StealIdleColors(ZqColorTable *self, int needed)
{
    IndexLock lock;
    auto idle = [self](const ZqColorTable *t) {
	return t != self && t->id.display == self->id.display
		&& t->id.colormap == self->id.colormap && t->liveRefCount == 0
		&& t->numColors > 0
		&& (t->id.palette != self->id.palette || t->id.gamma != self->id.gamma);
    };
    int available = 0;
    Tcl_HashSearch search;
    for (Tcl_HashEntry *e = Tcl_FirstHashEntry(&colorTableIndex, &search); e;
	    e = Tcl_NextHashEntry(&search)) {
	auto *t = static_cast<ZqColorTable *>(Tcl_GetHashValue(e));
	available += idle(t) ? t->numColors : 0;
    }
    if (available < needed) {
	return false;
    }
    int freed = 0;
    for (Tcl_HashEntry *e = Tcl_FirstHashEntry(&colorTableIndex, &search);
	    e && freed < needed; e = Tcl_NextHashEntry(&search)) {
	auto *t = static_cast<ZqColorTable *>(Tcl_GetHashValue(e));
	if (idle(t)) {
	    freed += t->numColors;
	    FreeTableColors(t);
	}
    }
    return true;
}

/* Allocates every colour; on failure frees what it got and returns false. */
bool AllocateAll(ZqColorTable *t, std::vector<XColor> &colors)
{
    Display *d = t->id.display;
    for (size_t i = 0; i < colors.size(); i++) {
	if (XAllocColor(d, t->id.colormap, &colors[i])) {
	    continue;
	}
	int needed = static_cast<int>(colors.size() - i);
	if (!StealIdleColors(t, needed) || !XAllocColor(d, t->id.colormap, &colors[i])) {
	    std::vector<unsigned long> pixels;
	    for (size_t j = 0; j < i; j++) {
		pixels.push_back(colors[j].pixel);
	    }
	    if (!pixels.empty()) {
		XFreeColors(d, t->id.colormap, pixels.data(), static_cast<int>(pixels.size()), 0);
	    }
	    return false;
	}
    }
    return true;
}

/* Fills the per-level lookup tables from the allocated colours. */
void RecordColors(ZqColorTable *t, bool mono, const int n[3], const std::vector<XColor> &colors)
{
    bool trueColor = TrueColorClass(t->visualInfo);
    double gamma = t->id.gamma;
    const XVisualInfo &vi = t->visualInfo;
    for (int v = 0; v < 256; v++) {
	int r = (127 + v * (n[0] - 1)) / 255;
	int g = mono ? r : (127 + v * (n[1] - 1)) / 255;
	int b = mono ? r : (127 + v * (n[2] - 1)) / 255;
	if (mono) {
	    t->redValues[v] = colors[r].pixel;
	    t->colorQuant[0][v] = Quantized(colors[r].red, gamma);
	    continue;
	}
	const XColor *rc, *gc, *bc;
	if (trueColor) {
	    t->redValues[v] = vi.red_mask & colors[r].pixel;
	    t->greenValues[v] = vi.green_mask & colors[g].pixel;
	    t->blueValues[v] = vi.blue_mask & colors[b].pixel;
	    rc = &colors[r], gc = &colors[g], bc = &colors[b];
	} else {
	    t->redValues[v] = static_cast<unsigned long>(r) * n[1] * n[2];
	    t->greenValues[v] = static_cast<unsigned long>(g) * n[2];
	    t->blueValues[v] = b;
	    rc = &colors[static_cast<size_t>(r) * n[1] * n[2]];
	    gc = &colors[static_cast<size_t>(g) * n[2]];
	    bc = &colors[b];
	}
	t->colorQuant[0][v] = Quantized(rc->red, gamma);
	t->colorQuant[1][v] = Quantized(gc->green, gamma);
	t->colorQuant[2][v] = Quantized(bc->blue, gamma);
    }
    t->flags |= mono ? 0 : ZQ_CT_COLOR;
    if (!mono && !trueColor) {
	t->flags |= ZQ_CT_MAP_COLORS;
    }
}

/* Keeps the allocated pixel values, which the table frees at its end. */
void KeepPixels(ZqColorTable *t, const std::vector<XColor> &colors)
{
    t->numColors = static_cast<int>(colors.size());
    t->pixelMap = static_cast<unsigned long *>(
	    Tcl_Alloc(sizeof(unsigned long) * (colors.empty() ? 1 : colors.size())));
    for (size_t i = 0; i < colors.size(); i++) {
	t->pixelMap[i] = colors[i].pixel;
    }
}

/*
 * Gives the table the palette's colours: on a TrueColor visual computed
 * from its masks (always all of them), on others allocated, making the
 * palette smaller until they fit.
 */
void AllocateColors(ZqColorTable *t)
{
    int n[3] = {0, 0, 0};
    int count = std::sscanf(t->id.palette, "%d/%d/%d", &n[0], &n[1], &n[2]);
    bool mono = count < 2;
    if (t->visualInfo.c_class == TrueColor && (!mono || n[0] >= 3)) {
	std::vector<XColor> colors = MakeColors(t, mono, n);
	ComputeColors(t->visualInfo, colors);
	RecordColors(t, mono, n, colors);
	t->flags |= ZQ_CT_COMPUTED;
	return;
    }
    while (!mono || n[0] >= 3) {
	std::vector<XColor> colors = MakeColors(t, mono, n);
	if (AllocateAll(t, colors)) {
	    RecordColors(t, mono, n, colors);
	    KeepPixels(t, colors);
	    return;
	}
	if (mono) {
	    n[0] /= 2;
	} else if (n[0] == 2 && n[1] == 2 && n[2] == 2) {
	    mono = true;
	    n[0] = 2;
	} else {
	    for (int &levels : n) {
		levels = (3 * levels + 2) / 4;
	    }
	}
    }
    t->flags |= ZQ_CT_BLACK_AND_WHITE;
}

} // namespace

/* --- interface ----------------------------------------------------------------- */

int ZqPhotoParsePalette(const char *palette, int levels[3])
{
    int consumed = 0;
    int count = std::sscanf(palette, "%d/%d/%d%n", &levels[0], &levels[1], &levels[2],
	    &consumed);
    if (count != 3) {
	consumed = 0;
	count = std::sscanf(palette, "%d%n", &levels[0], &consumed) == 1 ? 1 : 0;
    }
    if (count == 0 || palette[consumed] != '\0') {
	return 0;
    }
    for (int i = 0; i < count; i++) {
	if (levels[i] < 2 || levels[i] > 256) {
	    return 0;
	}
    }
    return count;
}

ZqColorTable *ZqPhotoGetColorTable(const ZqColorTableId &id, const XVisualInfo &visualInfo)
{
    ZqColorTable *table;
    {
	IndexLock lock;
	ZqColorTableId key = Key(id);
	int isNew;
	Tcl_HashEntry *entry = Tcl_CreateHashEntry(&colorTableIndex,
		reinterpret_cast<char *>(&key), &isNew);
	if (isNew) {
	    table = static_cast<ZqColorTable *>(Tcl_Alloc(sizeof(ZqColorTable)));
	    std::memset(static_cast<void *>(table), 0, sizeof(ZqColorTable));
	    table->id = key;
	    table->visualInfo = visualInfo;
	    Zq_PreserveColormap(id.display, id.colormap);
	    Tcl_SetHashValue(entry, table);
	} else {
	    table = static_cast<ZqColorTable *>(Tcl_GetHashValue(entry));
	}
    }
    table->refCount++;
    table->liveRefCount++;
    CancelDisposal(table);
    if (!(table->flags & (ZQ_CT_BLACK_AND_WHITE | ZQ_CT_COMPUTED)) && table->numColors == 0) {
	AllocateColors(table);
    }
    return table;
}

void ZqPhotoReleaseColorTable(ZqColorTable *table, bool live)
{
    if (live) {
	table->liveRefCount--;
    }
    if (--table->refCount > 0) {
	return;
    }
    CancelDisposal(table);
    table->flags |= ZQ_CT_DISPOSE_PENDING;
    table->disposal = Tcl_CreateTimerHandler(ZQ_CT_KEEP_MS, DisposeColorTable, table);
}

void ZqPhotoForgetColorTables(Display *display)
{
    for (ZqColorTable *table : UnusedTables(display)) {
	CancelDisposal(table);
	ForgetColorTable(table);
    }
}

void ZqPhotoColorTableIdle(ZqColorTable *table)
{
    table->liveRefCount--;
}
