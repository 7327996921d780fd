/*
 * style.cc --
 *
 *	Styled-element engines: a per-thread registry of engines (chained to
 *	fallback parents), named styles, dotted element names that fall back
 *	to their generic part, and the binding of an element's options to a
 *	widget's option table.
 */

#include "zqIntDecls.h"

#include "../core/errors.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

/* An engine's implementation of one element, with its widget bindings. */
struct ZqStyledElement {
    std::string name;
    std::vector<Zq_ElementOptionSpec> options; /* ended by a null name */
    // Holds the text that the name pointers in options refer to, so the element does not depend on
    // the caller's strings.
    std::vector<std::string> optionNames;
    Zq_ElementSpec spec; /* the private copy */
    // One per option table asked for. The unique_ptr keeps a handle's address fixed while the
    // vector grows.
    std::vector<std::unique_ptr<ZqStyledWidgetSpec>> bindings;
};

/* An element's options bound to one option table; handed out as a handle. */
struct ZqStyledWidgetSpec {
    ZqStyledElement *elementPtr;
    Zq_OptionTable *optionTable;
    // Parallel to the element's options, without the end row; an entry is null where the table has
    // no option of that name and type.
    std::vector<const Zq_OptionSpec *> optionsPtr;
};

struct Zq_StyleEngine {
    std::string name;
    std::vector<std::unique_ptr<ZqStyledElement>> elements; /* one slot per id */
    // Null for the unnamed default engine, which ends a chain.
    Zq_StyleEngine *parentPtr;
};

struct Zq_Style {
    std::string name;
    Zq_StyleEngine *enginePtr;
    void *clientData;
};

namespace {

struct ZqElement {
    std::string name;
    int id;
    // Id of the name after the first dot, or -1 without a dot. That part is entered first, so its
    // id is smaller than this one and a walk along it ends.
    int genericId;
    // False while the name is known just as the generic part of a longer one; LookupElementId
    // derives no new names from such an entry.
    bool created;
};

/* The thread's registry, alive while the thread has applications. */
struct ZqStylePkgData {
    std::map<std::string, std::unique_ptr<Zq_StyleEngine>> engineTable;
    Zq_StyleEngine *defaultEngine = nullptr;
    std::map<std::string, std::unique_ptr<Zq_Style>> styleTable;
    std::map<std::string, int> elementTable;
    std::vector<ZqElement> elements;
};

struct StyleThreadData {
    int nbInit;
    ZqStylePkgData *data;
    size_t generation; /* counts the registries made in this thread */
};

Tcl_ThreadDataKey styleKey;

StyleThreadData *GetThreadData()
{
    return static_cast<StyleThreadData *>(
	    Tcl_GetThreadData(&styleKey, sizeof(StyleThreadData)));
}

ZqStylePkgData *GetPkgData()
{
    return GetThreadData()->data;
}

const char *NameOrEmpty(const char *name)
{
    return name ? name : "";
}

/* Enters an element name, its generic part first; returns its id. */
int CreateElement(ZqStylePkgData *pkg, const std::string &name, bool create)
{
    auto known = pkg->elementTable.find(name);
    if (known != pkg->elementTable.end()) {
	if (create) {
	    pkg->elements[known->second].created = true;
	}
	return known->second;
    }
    int genericId = -1;
    size_t dot = name.find('.');
    if (dot != std::string::npos) {
	// In an empty registry "a.b.c" enters "c" as 0, "b.c" as 1 and then itself as 2. The parts get
	// create false, since the call is for the full name alone.
	genericId = CreateElement(pkg, name.substr(dot + 1), false);
    }
    // Taken after the recursion, which may have pushed entries of its own.
    int id = static_cast<int>(pkg->elements.size());
    pkg->elements.push_back(ZqElement{name, id, genericId, create});
    pkg->elementTable[name] = id;
    // Each engine needs as many slots as there are elements, because Zq_GetStyledElement indexes
    // the engines of a chain with the same id. A new slot is null: not implemented here.
    for (auto &entry : pkg->engineTable) {
	entry.second->elements.emplace_back();
    }
    return id;
}

// Finds an id and may enter the name on the way. If "border" was registered, asking for the
// unknown "Button.border" creates it with "border" as its generic part; if the generic part cannot
// be resolved, the result is -1 and nothing is entered.
int LookupElementId(ZqStylePkgData *pkg, const std::string &name)
{
    auto known = pkg->elementTable.find(name);
    if (known != pkg->elementTable.end()) {
	return known->second;
    }
    size_t dot = name.find('.');
    if (dot == std::string::npos) {
	return -1;
    }
    int genericId = LookupElementId(pkg, name.substr(dot + 1));
    if (genericId == -1 || !pkg->elements[genericId].created) {
	return -1;
    }
    return CreateElement(pkg, name, true);
}

// Copies the name and the option rows into the element's own memory, and the callbacks as they
// are. A null option list yields just the end row.
std::unique_ptr<ZqStyledElement> CopyElementSpec(const Zq_ElementSpec *spec)
{
    auto element = std::make_unique<ZqStyledElement>();
    element->name = NameOrEmpty(spec->name);
    // All names are stored before any pointer to them is taken: while optionNames still grows, its
    // strings can move.
    for (const Zq_ElementOptionSpec *o = spec->options; o && o->name; o++) {
	element->optionNames.emplace_back(o->name);
    }
    for (size_t i = 0; i < element->optionNames.size(); i++) {
	element->options.push_back({element->optionNames[i].c_str(), spec->options[i].type});
    }
    element->options.push_back({nullptr, ZQ_OPTION_END});
    element->spec = *spec;
    // The struct copy still refers to the caller's name and options, so both are redirected to the
    // element's own.
    element->spec.name = element->name.c_str();
    element->spec.options = element->options.data();
    return element;
}

/* The binding of an element to an option table, made on first request. */
ZqStyledWidgetSpec *GetBinding(ZqStyledElement *element, Zq_OptionTable *optionTable)
{
    for (auto &binding : element->bindings) {
	if (binding->optionTable == optionTable) {
	    return binding.get();
	}
    }
    auto binding = std::make_unique<ZqStyledWidgetSpec>();
    binding->elementPtr = element;
    binding->optionTable = optionTable;
    for (const Zq_ElementOptionSpec *o = element->options.data(); o->name; o++) {
	const Zq_OptionSpec *row = optionTable ? ZqGetOptionSpec(o->name, optionTable) : nullptr;
	// An option whose type differs from the one the element asks for counts as missing. An element
	// row typed ZQ_OPTION_END accepts any type.
	if (row && o->type != ZQ_OPTION_END && o->type != row->type) {
	    row = nullptr;
	}
	binding->optionsPtr.push_back(row);
    }
    element->bindings.push_back(std::move(binding));
    return element->bindings.back().get();
}

// Nothing to release: the cached pointer belongs to the registry and the other word is a number.
void FreeStyleValue(Tcl_Obj *) {}

void DupStyleValue(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr);

const Tcl_ObjType styleObjType = {
	"style", FreeStyleValue, DupStyleValue, nullptr, nullptr, TCL_OBJTYPE_V0};

void DupStyleValue(Tcl_Obj *srcPtr, Tcl_Obj *dupPtr)
{
    // Copies both words, so the duplicate carries the generation along with the pointer.
    Tcl_StoreInternalRep(dupPtr, &styleObjType, Tcl_FetchInternalRep(srcPtr, &styleObjType));
}

void *StyleClientData(Zq_Style *style)
{
    return style ? style->clientData : nullptr;
}

const Zq_OptionSpec **BoundOptions(ZqStyledWidgetSpec *element)
{
    return element->optionsPtr.data();
}

} // namespace

extern "C" {

void ZqStylePkgInit(ZqMainInfo *)
{
    StyleThreadData *tsd = GetThreadData();
    if (tsd->nbInit++ > 0) {
	return;
    }
    tsd->data = new ZqStylePkgData;
    tsd->generation++;
    // tsd->data has to be set by now, as this call and the next read the registry through
    // GetPkgData. The null name becomes the empty key, which makes this engine the root of the
    // chains.
    tsd->data->defaultEngine = Zq_RegisterStyleEngine(nullptr, nullptr);
    // The unnamed style lets Zq_GetStyle succeed for a null or empty name.
    Zq_CreateStyle(nullptr, tsd->data->defaultEngine, nullptr);
}

void ZqStylePkgFree(ZqMainInfo *)
{
    StyleThreadData *tsd = GetThreadData();
    // A surplus call leaves the count at zero instead of making it negative.
    if (tsd->nbInit == 0 || --tsd->nbInit > 0) {
	return;
    }
    // Frees engines, elements, bindings and styles together, so no handle taken from this registry
    // may be used afterwards.
    delete tsd->data;
    tsd->data = nullptr;
}

Zq_StyleEngine *Zq_RegisterStyleEngine(const char *name, Zq_StyleEngine *parent)
{
    ZqStylePkgData *pkg = GetPkgData();
    std::string key = NameOrEmpty(name);
    // A second registration of a name returns null and leaves the first engine in place.
    if (pkg == nullptr || pkg->engineTable.count(key)) {
	return nullptr;
    }
    auto engine = std::make_unique<Zq_StyleEngine>();
    engine->name = key;
    engine->parentPtr = key.empty() ? nullptr : parent ? parent
						       : pkg->defaultEngine;
    // Catches up with the elements entered before this engine; CreateElement adds the later slots.
    engine->elements.resize(pkg->elements.size());
    Zq_StyleEngine *result = engine.get();
    pkg->engineTable[key] = std::move(engine);
    return result;
}

Zq_StyleEngine *Zq_GetStyleEngine(const char *name)
{
    ZqStylePkgData *pkg = GetPkgData();
    if (pkg == nullptr) {
	return nullptr;
    }
    auto found = pkg->engineTable.find(NameOrEmpty(name));
    return found == pkg->engineTable.end() ? nullptr : found->second.get();
}

Zq_Style *Zq_CreateStyle(const char *name, Zq_StyleEngine *engine, void *clientData)
{
    ZqStylePkgData *pkg = GetPkgData();
    std::string key = NameOrEmpty(name);
    if (pkg == nullptr || pkg->styleTable.count(key)) {
	return nullptr;
    }
    auto style = std::make_unique<Zq_Style>();
    style->name = key;
    style->enginePtr = engine ? engine : pkg->defaultEngine;
    style->clientData = clientData;
    Zq_Style *result = style.get();
    pkg->styleTable[key] = std::move(style);
    return result;
}

Zq_Style *Zq_GetStyle(Tcl_Interp *interp, const char *name)
{
    ZqStylePkgData *pkg = GetPkgData();
    const char *key = NameOrEmpty(name);
    if (pkg) {
	auto found = pkg->styleTable.find(key);
	if (found != pkg->styleTable.end()) {
	    return found->second.get();
	}
    }
    ZqSetError(interp, {"ZQ", "LOOKUP", "STYLE", key}, "style \"%s\" does not exist", key);
    return nullptr;
}

// Styles live as long as the registry, so giving one back has no effect.
void Zq_FreeStyle(Zq_Style *)
{
}

const char *Zq_NameOfStyle(Zq_Style *style)
{
    return style->name.c_str();
}

/*
 * A value caches its style together with the registry generation it was
 * found in: a style cached before the registry was torn down and made
 * again is looked up anew rather than used after it was freed.
 */
Zq_Style *Zq_AllocStyleFromObj(Tcl_Interp *interp, Tcl_Obj *value)
{
    size_t generation = GetThreadData()->generation;
    const Tcl_ObjInternalRep *cached = Tcl_FetchInternalRep(value, &styleObjType);
    if (cached && reinterpret_cast<size_t>(cached->twoPtrValue.ptr2) == generation) {
	return static_cast<Zq_Style *>(cached->twoPtrValue.ptr1);
    }
    const char *name = Tcl_GetString(value);
    // The string is fetched before this, since a value holding nothing but its internal form would
    // lose its content here.
    Tcl_FreeInternalRep(value);
    Zq_Style *style = Zq_GetStyle(interp, name);
    if (style) {
	Tcl_ObjInternalRep ir;
	ir.twoPtrValue.ptr1 = style;
	ir.twoPtrValue.ptr2 = reinterpret_cast<void *>(generation);
	Tcl_StoreInternalRep(value, &styleObjType, &ir);
    }
    return style;
}

int Zq_GetElementId(const char *name)
{
    ZqStylePkgData *pkg = GetPkgData();
    return pkg && name ? LookupElementId(pkg, name) : -1;
}

int Zq_RegisterStyledElement(Zq_StyleEngine *engine, Zq_ElementSpec *spec)
{
    ZqStylePkgData *pkg = GetPkgData();
    if (pkg == nullptr || spec->version != 1) {
	return -1;
    }
    if (engine == nullptr) {
	engine = pkg->defaultEngine;
    }
    int id = CreateElement(pkg, NameOrEmpty(spec->name), true);
    // Replaces the element this engine had in the slot, if any, together with its bindings.
    engine->elements[id] = CopyElementSpec(spec);
    return id;
}

ZqStyledWidgetSpec *Zq_GetStyledElement(Zq_Style *style, int elementId,
	Zq_OptionTable *optionTable)
{
    ZqStylePkgData *pkg = GetPkgData();
    if (pkg == nullptr) {
	return nullptr;
    }
    Zq_StyleEngine *engine = style ? style->enginePtr : pkg->defaultEngine;
    int id = elementId;
    // The exact name is sought through the whole engine chain before its generic part is tried, so
    // "Button.border" in the default engine wins over "border" in the style's own. The bounds test
    // ends the loop at generic id -1 and also turns away ids out of range.
    while (id >= 0 && id < static_cast<int>(pkg->elements.size())) {
	for (Zq_StyleEngine *e = engine; e; e = e->parentPtr) {
	    if (ZqStyledElement *element = e->elements[id].get()) {
		return GetBinding(element, optionTable);
	    }
	}
	id = pkg->elements[id].genericId;
    }
    return nullptr;
}

// The style supplies the client data, the handle the callback and the bound options; the three
// functions below work alike. The handle is dereferenced without a test, and Zq_GetStyledElement
// returns null when nothing implements an element, so callers must check first.
void Zq_GetElementSize(Zq_Style *style, ZqStyledWidgetSpec *element, void *record,
	Zq_Window *win, int width, int height, int inner, int *widthOut, int *heightOut)
{
    element->elementPtr->spec.getSize(StyleClientData(style), static_cast<char *>(record),
	    BoundOptions(element), win, width, height, inner, widthOut, heightOut);
}

void Zq_GetElementBox(Zq_Style *style, ZqStyledWidgetSpec *element, void *record,
	Zq_Window *win, int x, int y, int width, int height, int inner,
	int *xOut, int *yOut, int *widthOut, int *heightOut)
{
    element->elementPtr->spec.getBox(StyleClientData(style), static_cast<char *>(record),
	    BoundOptions(element), win, x, y, width, height, inner,
	    xOut, yOut, widthOut, heightOut);
}

int Zq_GetElementBorderWidth(Zq_Style *style, ZqStyledWidgetSpec *element, void *record,
	Zq_Window *win)
{
    return element->elementPtr->spec.getBorderWidth(StyleClientData(style),
	    static_cast<char *>(record), BoundOptions(element), win);
}

void Zq_DrawElement(Zq_Style *style, ZqStyledWidgetSpec *element, void *record,
	Zq_Window *win, Drawable drawable, int x, int y, int width, int height, int state)
{
    element->elementPtr->spec.draw(StyleClientData(style), static_cast<char *>(record),
	    BoundOptions(element), win, drawable, x, y, width, height, state);
}

} // extern "C"
