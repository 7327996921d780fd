/*
 * element.cc --
 *
 *	Element classes of the themed set: registration in a theme, lookup by
 *	name with the dotted-suffix and parent-theme fallbacks, and the option
 *	resolution that runs before each size, draw and redraw-key call: the
 *	widget's own option of the same name, then the nearest matching style
 *	map, then the nearest style default, then the element's default. The
 *	values of options no widget option feeds are kept per style between
 *	calls; a layout node's calls carry its cache slot to the element.
 */

#include "element.h"
#include "package.h"
#include "resource_cache.h"
#include "theme.h"
#include "errors.h"
#include "zqIntDecls.h"
#include "../core/option_table.h"

#include <cstddef>
#include <cstring>

namespace {

void NullElementSize(void *, void *, Zq_Window *, Zqs_State, int *, int *, Zqs_Padding *)
{
}

void NullElementDraw(void *, void *, Zq_Window *, Drawable, Zqs_Box, Zqs_State)
{
}

const Zqs_ElementOptionSpec nullElementOptions[] = {{nullptr, ZQ_OPTION_STRING, 0, nullptr}};

int CountOptions(const Zqs_ElementSpec *spec)
{
    int count = 0;
    while (spec->options && spec->options[count].optionName) {
	++count;
    }
    return count;
}

/*
 * What precedes every class's element record in its block: the cache slot
 * of the layout node the element is called for (see ZqsCurrentNodeCache).
 * The block keeps the record at the allocator's alignment.
 */
struct RecordHeader {
    ZqsNodeCache **nodeCache;
};
constexpr size_t kHeaderSize = alignof(std::max_align_t);
static_assert(sizeof(RecordHeader) <= kHeaderSize, "the header fits before the record");

RecordHeader *HeaderOf(void *elementRecord)
{
    return reinterpret_cast<RecordHeader *>(static_cast<char *>(elementRecord) - kHeaderSize);
}

Tcl_Obj *&RecordSlot(void *record, Tcl_Size offset)
{
    return *reinterpret_cast<Tcl_Obj **>(static_cast<char *>(record) + offset);
}

/* Whether a widget row may feed an element option: exact name, value object, types agree. */
bool RowFeedsOption(const Zq_OptionSpec *row, const Zqs_ElementOptionSpec &option)
{
    return row && row->valueOffset >= 0 && std::strcmp(row->name, option.optionName) == 0
	    && (row->type == option.type || row->type == ZQ_OPTION_STRING
		    || option.type == ZQ_OPTION_STRING);
}

/* How the table feeds the class's options, built on first use with the table. */
const ZqsWidgetRows &WidgetRows(Zqs_ElementClass *eclass, Zq_OptionTable *table)
{
    const Zq_OptionSpec *firstRow =
	    table && table->numOptions > 0 ? table->options[0].specPtr : nullptr;
    const void *key = firstRow ? static_cast<const void *>(firstRow) : table;
    if (eclass->lastRows && eclass->lastTableKey == key) {
	return *eclass->lastRows;
    }
    auto [it, isNew] = eclass->widgetOptions.try_emplace(key);
    ZqsWidgetRows &rows = it->second;
    if (isNew) {
	rows.offsets.assign(static_cast<size_t>(eclass->nResources), -1);
	for (int i = 0; table && i < eclass->nResources; i++) {
	    const Zqs_ElementOptionSpec &option = eclass->spec->options[i];
	    const Zq_OptionSpec *row = ZqGetOptionSpec(option.optionName, table);
	    if (RowFeedsOption(row, option)) {
		rows.offsets[static_cast<size_t>(i)] = row->valueOffset;
		rows.fed.push_back(i);
	    }
	}
    }
    eclass->lastTableKey = key;
    eclass->lastRows = &rows;
    return rows;
}

/* Lets the resource cache allocate colours, fonts and borders; null when it cannot. */
Tcl_Obj *UseResource(Zqs_ResourceCache *cache, Zq_Window *win, Zq_OptionType type,
	Tcl_Obj *value)
{
    switch (type) {
    case ZQ_OPTION_COLOR:
	return Zqs_UseColor(cache, win, value);
    case ZQ_OPTION_FONT:
	return Zqs_UseFont(cache, win, value);
    case ZQ_OPTION_BORDER:
	return Zqs_UseBorder(cache, win, value);
    default:
	return value;
    }
}

/* Drops the references the options hold to the values their maps gave. */
void ReleaseMapped(std::vector<ZqsStyledOption> &options)
{
    for (ZqsStyledOption &option : options) {
	if (option.mapped) {
	    Tcl_DecrRefCount(option.mapped);
	}
    }
    options.clear();
}

/*
 * The style's state map and default of each element option, looked up
 * again only after a style changed (the values are held by the styles'
 * tables until then).
 */
ZqsStyleOptions &StyleOptions(Zqs_ElementClass *eclass, Zqs_Style *style)
{
    unsigned long generation = style->package->styleGeneration;
    if (eclass->lastStyle == style && eclass->lastStyled->generation == generation) {
	return *eclass->lastStyled;
    }
    auto [it, isNew] = eclass->styleOptions.try_emplace(style);
    ZqsStyleOptions &found = it->second;
    eclass->lastStyle = style;
    eclass->lastStyled = &found;
    if (isNew || found.generation != generation) {
	found.generation = generation;
	found.kept = false;
	ReleaseMapped(found.options);
	for (int i = 0; i < eclass->nResources; i++) {
	    const ZqsResolvedOption &entry =
		    ZqsResolveOption(style, eclass->spec->options[i].optionName);
	    found.options.push_back(
		    {entry.map, entry.defaultValue, nullptr, nullptr, 0, {}, false, 0, nullptr});
	}
    }
    return found;
}

/*
 * What the option's state map gives for the state, or null. A map value
 * never changes while the style holds it, so the answer for the last state
 * asked is kept (with a reference: scripts may change the map's internal
 * form and free the element it came from).
 */
Tcl_Obj *MappedValue(ZqsStyledOption &styled, Zqs_State state)
{
    if (styled.mappedKnown && styled.mappedState == state) {
	return styled.mapped;
    }
    Tcl_Obj *mapped = Zqs_StateMapLookup(nullptr, styled.map, state);
    if (mapped) {
	Tcl_IncrRefCount(mapped);
    }
    if (styled.mapped) {
	Tcl_DecrRefCount(styled.mapped);
    }
    styled.mapped = mapped;
    styled.mappedState = state;
    styled.mappedKnown = true;
    return mapped;
}

/* The value of one element option after the widget's: the style's, else the element's. */
Tcl_Obj *StyledValue(Zqs_ElementClass *eclass, int i, ZqsStyledOption *styled, Zqs_State state)
{
    if (styled && styled->map) {
	if (Tcl_Obj *mapped = MappedValue(*styled, state)) {
	    return mapped;
	}
    }
    if (styled && styled->defaultValue) {
	return styled->defaultValue;
    }
    return eclass->defaultValues[i];
}

bool IsResourceType(Zq_OptionType type)
{
    return type == ZQ_OPTION_COLOR || type == ZQ_OPTION_FONT || type == ZQ_OPTION_BORDER;
}

/* The window's resource context, asked for once per call and only when needed. */
struct LazyContext {
    Zq_Window *win;
    bool known = false;
    ZqsResourceContext value{};
    const ZqsResourceContext &Get()
    {
	if (!known) {
	    value = ZqsResourceContextOf(win);
	    known = true;
	}
	return value;
    }
};

/*
 * The resource for a value of the style or the element: the answer kept
 * for the same value object when the cache cannot have changed it (such
 * values are held by the style tables or the class, so the object still
 * has the text it was asked for), otherwise the cache's.
 */
Tcl_Obj *UseStyledResource(Zqs_ResourceCache *cache, Zq_Window *win,
	const ZqsResourceContext &context, Zq_OptionType type, Tcl_Obj *value,
	ZqsStyledOption &styled)
{
    unsigned long generation = ZqsResourceGeneration(cache);
    if (styled.lastValue == value && styled.resourceGeneration == generation
	    && styled.context == context) {
	return styled.lastResource;
    }
    Tcl_Obj *resource = UseResource(cache, win, type, value);
    if (resource) {
	styled.lastValue = value;
	styled.lastResource = resource;
	styled.resourceGeneration = ZqsResourceGeneration(cache);
	styled.context = context;
    }
    return resource;
}

/* The resolution of one option without a kept value; false when its resource failed. */
bool ResolveOne(Zqs_ElementClass *eclass, int i, ZqsStyledOption *styledOption, void *record,
	Tcl_Size rowOffset, Zqs_ResourceCache *cache, Zqs_Style *style, Zq_Window *win,
	LazyContext &context, Zqs_State state, Tcl_Obj **valuePtr)
{
    const Zqs_ElementOptionSpec &option = eclass->spec->options[i];
    Tcl_Obj *value = rowOffset >= 0 && record ? RecordSlot(record, rowOffset) : nullptr;
    bool fromWidget = value != nullptr;
    if (!fromWidget) {
	value = StyledValue(eclass, i, styledOption, state);
    }
    if (value && cache && IsResourceType(option.type)) {
	value = styledOption && !fromWidget && cache == style->cache
		? UseStyledResource(cache, win, context.Get(), option.type, value,
			*styledOption)
		: UseResource(cache, win, option.type, value);
	if (value == nullptr) {
	    return false;
	}
    }
    *valuePtr = value;
    return true;
}

/*
 * Whether the values kept for the options no widget row feeds hold for
 * this call (same rows, state, resource generation and context); they were
 * resolved without error then.
 */
bool KeptValuesHold(const ZqsStyleOptions *styled, const ZqsWidgetRows *rows,
	Zqs_ResourceCache *cache, Zqs_State state, LazyContext &context)
{
    return styled->kept && styled->keptRows == rows && styled->keptState == state
	    && styled->keptResourceGeneration == ZqsResourceGeneration(cache)
	    && styled->keptContext == context.Get();
}

/* One option's value into the record; false when its resource failed. */
bool FillOne(Zqs_ElementClass *eclass, int i, ZqsStyleOptions *styled, void *record,
	const ZqsWidgetRows &rows, Zqs_ResourceCache *cache, Zqs_Style *style, Zq_Window *win,
	LazyContext &context, Zqs_State state, Tcl_Obj **valuePtr)
{
    auto index = static_cast<size_t>(i);
    if (!ResolveOne(eclass, i, styled ? &styled->options[index] : nullptr, record,
		rows.offsets[index], cache, style, win, context, state, valuePtr)) {
	return false;
    }
    RecordSlot(eclass->elementRecord, eclass->spec->options[i].offset) = *valuePtr;
    return true;
}

/* The kept values into the record, then the fed options in order. */
bool FillFromKept(Zqs_ElementClass *eclass, ZqsStyleOptions *styled, void *record,
	const ZqsWidgetRows &rows, Zqs_ResourceCache *cache, Zqs_Style *style, Zq_Window *win,
	LazyContext &context, Zqs_State state)
{
    for (const ZqsKeptValue &kept : styled->keptValues) {
	RecordSlot(eclass->elementRecord, kept.offset) = kept.value;
    }
    for (int i : rows.fed) {
	Tcl_Obj *value;
	if (!FillOne(eclass, i, styled, record, rows, cache, style, win, context, state, &value)) {
	    return false;
	}
    }
    return true;
}

/*
 * Every option in order; with "keep", the values of the options not fed
 * are kept for the next calls once all succeeded.
 */
bool FillAll(Zqs_ElementClass *eclass, ZqsStyleOptions *styled, void *record,
	const ZqsWidgetRows &rows, Zqs_ResourceCache *cache, Zqs_Style *style, Zq_Window *win,
	LazyContext &context, Zqs_State state, bool keep)
{
    if (keep) {
	styled->kept = false;
	styled->keptValues.clear();
    }
    for (int i = 0; i < eclass->nResources; i++) {
	Tcl_Obj *value;
	if (!FillOne(eclass, i, styled, record, rows, cache, style, win, context, state, &value)) {
	    return false;
	}
	if (keep && rows.offsets[static_cast<size_t>(i)] < 0) {
	    styled->keptValues.push_back({eclass->spec->options[i].offset, value});
	}
    }
    if (keep) {
	styled->kept = true;
	styled->keptRows = &rows;
	styled->keptState = state;
	styled->keptResourceGeneration = ZqsResourceGeneration(cache);
	styled->keptContext = context.Get();
    }
    return true;
}

/*
 * Fills the class's element record for one call, option by option in
 * order. False when a colour, font or border could not be allocated: the
 * element is then neither measured nor drawn. An option with no value at
 * all is stored as null. With a style that has its own resource cache,
 * the options no widget row feeds take the values kept from the last
 * complete run when those hold.
 */
bool ResolveOptions(Zqs_ElementClass *eclass, Zqs_Style *style, void *record,
	Zq_OptionTable *table, Zq_Window *win, Zqs_State state)
{
    const ZqsWidgetRows &rows = WidgetRows(eclass, table);
    Zqs_ResourceCache *cache = style ? style->cache : nullptr;
    if (cache == nullptr && eclass->nResources > 0) {
	cache = Zqs_GetResourceCache(Zq_Interp(win));
    }
    ZqsStyleOptions *styled = style ? &StyleOptions(eclass, style) : nullptr;
    LazyContext context{win};
    bool keepable = styled && cache && cache == style->cache;
    if (keepable && KeptValuesHold(styled, &rows, cache, state, context)) {
	return FillFromKept(eclass, styled, record, rows, cache, style, win, context, state);
    }
    return FillAll(eclass, styled, record, rows, cache, style, win, context, state, keepable);
}

/* Sets the record's node cache slot for one element procedure call and puts the previous one back. */
class NodeCacheScope {
public:
    NodeCacheScope(Zqs_ElementClass *eclass, ZqsNodeCache **slot)
	: header_(HeaderOf(eclass->elementRecord)), saved_(header_->nodeCache)
    {
	header_->nodeCache = slot;
    }
    ~NodeCacheScope() { header_->nodeCache = saved_; }
    NodeCacheScope(const NodeCacheScope &) = delete;
    NodeCacheScope &operator=(const NodeCacheScope &) = delete;

private:
    RecordHeader *header_;
    ZqsNodeCache **saved_;
};

} // namespace

ZqsNodeCache **ZqsCurrentNodeCache(void *elementRecord)
{
    return HeaderOf(elementRecord)->nodeCache;
}

void ZqsNodeElementSize(Zqs_ElementClass *eclass, Zqs_Style *style, void *record,
	Zq_OptionTable *table, Zq_Window *win, Zqs_State state, int *widthPtr, int *heightPtr,
	Zqs_Padding *paddingPtr, ZqsNodeCache **slot)
{
    *widthPtr = *heightPtr = 0;
    *paddingPtr = Zqs_MakePadding(0, 0, 0, 0);
    if (ResolveOptions(eclass, style, record, table, win, state)) {
	NodeCacheScope scope(eclass, slot);
	eclass->spec->size(eclass->clientData, eclass->elementRecord, win, state, widthPtr,
		heightPtr, paddingPtr);
    }
}

void ZqsNodeDrawElement(Zqs_ElementClass *eclass, Zqs_Style *style, void *record,
	Zq_OptionTable *table, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State state,
	ZqsNodeCache **slot)
{
    if (b.width <= 0 || b.height <= 0) {
	return;
    }
    if (ResolveOptions(eclass, style, record, table, win, state)) {
	NodeCacheScope scope(eclass, slot);
	eclass->spec->draw(eclass->clientData, eclass->elementRecord, win, d, b, state);
    }
}

const Zqs_ElementSpec ZqsNullElementSpec = {
	ZQS_ELEMENTSPEC_VERSION, 0, nullElementOptions, NullElementSize, NullElementDraw};

extern "C" {

Zqs_ElementClass *Zqs_RegisterElement(Tcl_Interp *interp, Zqs_Theme *theme, const char *name,
	const Zqs_ElementSpec *spec, void *clientData)
{
    if (spec->version != ZQS_ELEMENTSPEC_VERSION) {
	ZqSetError(interp, {"ZQS", "REGISTER_ELEMENT", "VERSION"},
		"Internal error: Zqs_RegisterElement (%s): invalid version", name);
	return nullptr;
    }
    ZqsFillTheme(theme);
    int isNew = 0;
    Tcl_HashEntry *entry = Tcl_CreateHashEntry(&theme->elementTable, name, &isNew);
    if (!isNew) {
	if (interp) {
	    Tcl_ResetResult(interp);
	}
	ZqSetError(interp, {"ZQS", "REGISTER_ELEMENT", "DUPE"}, "Duplicate element %s", name);
	return nullptr;
    }
    auto *eclass = new Zqs_ElementClass{};
    eclass->name = static_cast<const char *>(Tcl_GetHashKey(&theme->elementTable, entry));
    eclass->spec = spec;
    eclass->clientData = clientData;
    size_t blockSize = kHeaderSize + (spec->elementSize > 0 ? spec->elementSize : 1);
    auto *block = static_cast<char *>(Tcl_Alloc(blockSize));
    std::memset(block, 0, blockSize);
    eclass->elementRecord = block + kHeaderSize;
    eclass->recordCleanup = ZqsBuiltinRecordCleanup(spec);
    eclass->nResources = CountOptions(spec);
    eclass->defaultValues = new Tcl_Obj *[static_cast<size_t>(eclass->nResources) + 1]();
    for (int i = 0; i < eclass->nResources; i++) {
	if (const char *text = spec->options[i].defaultValue) {
	    eclass->defaultValues[i] = Tcl_NewStringObj(text, -1);
	    Tcl_IncrRefCount(eclass->defaultValues[i]);
	}
    }
    Tcl_SetHashValue(entry, eclass);
    theme->package->elementGeneration++;
    return eclass;
}

int Zqs_RegisterElementSpec(Zqs_Theme *theme, const char *name, const Zqs_ElementSpec *spec,
	void *clientData)
{
    return Zqs_RegisterElement(nullptr, theme, name, spec, clientData) ? TCL_OK : TCL_ERROR;
}

Zqs_ElementClass *Zqs_GetElement(Zqs_Theme *theme, const char *name)
{
    Zqs_Theme *last = theme;
    for (Zqs_Theme *t = theme; t; t = t->parent) {
	ZqsSettleTheme(t);
	for (const char *suffix = name; suffix;) {
	    if (Tcl_HashEntry *entry = Tcl_FindHashEntry(&t->elementTable, suffix)) {
		return static_cast<Zqs_ElementClass *>(Tcl_GetHashValue(entry));
	    }
	    const char *dot = std::strchr(suffix, '.');
	    suffix = dot ? dot + 1 : nullptr;
	}
	last = t;
    }
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&last->elementTable, "");
    return entry ? static_cast<Zqs_ElementClass *>(Tcl_GetHashValue(entry)) : nullptr;
}

const char *Zqs_ElementClassName(Zqs_ElementClass *eclass)
{
    return eclass->name;
}

void Zqs_ElementSize(Zqs_ElementClass *eclass, Zqs_Style *style, void *record,
	Zq_OptionTable *table, Zq_Window *win, Zqs_State state, int *widthPtr,
	int *heightPtr, Zqs_Padding *paddingPtr)
{
    ZqsNodeElementSize(eclass, style, record, table, win, state, widthPtr, heightPtr,
	    paddingPtr, nullptr);
}

void Zqs_DrawElement(Zqs_ElementClass *eclass, Zqs_Style *style, void *record,
	Zq_OptionTable *table, Zq_Window *win, Drawable d, Zqs_Box b, Zqs_State state)
{
    ZqsNodeDrawElement(eclass, style, record, table, win, d, b, state, nullptr);
}

void Zqs_ElementRedrawKey(Zqs_ElementClass *eclass, Zqs_Style *style, void *record,
	Zq_OptionTable *table, Zq_Window *win, Zqs_State state, Zqs_Box b, int key[2])
{
    key[0] = key[1] = 0;
    if (eclass->redrawKeyProc && ResolveOptions(eclass, style, record, table, win, state)) {
	NodeCacheScope scope(eclass, nullptr);
	eclass->redrawKeyProc(eclass->clientData, eclass->elementRecord, win, b, state, key);
    }
}

} // extern "C"

void ZqsFreeElementClass(Zqs_ElementClass *eclass)
{
    for (int i = 0; i < eclass->nResources; i++) {
	if (eclass->defaultValues[i]) {
	    Tcl_DecrRefCount(eclass->defaultValues[i]);
	}
    }
    delete[] eclass->defaultValues;
    for (auto &[style, styled] : eclass->styleOptions) {
	ReleaseMapped(styled.options);
    }
    if (eclass->recordCleanup) {
	eclass->recordCleanup(eclass->elementRecord);
    }
    Tcl_Free(HeaderOf(eclass->elementRecord));
    delete eclass;
}
