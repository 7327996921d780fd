/*
 * style.cc --
 *
 *	zqtest::style: drives the styled-element registry from scripts.
 *	Elements registered here answer their border width with a tag, so a
 *	test sees which implementation a lookup found.
 */

#include "zqIntDecls.h"
#include "core/window.h"
#include "registry.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

/* The calls the element procedures saw, for zqtest::style call. */
std::string callLog;

const char *ClientText(void *clientData)
{
    return clientData ? static_cast<const char *>(clientData) : "<null>";
}

std::string BoundNames(const Zq_OptionSpec **options)
{
    std::string names;
    for (int i = 0; i < 4; i++) {
	names += options[i] ? options[i]->name : "-";
	names += i < 3 ? "," : "";
    }
    return names;
}

template <int Tag>
void Size(void *cd, char *record, const Zq_OptionSpec **options, Zq_Window *win,
	int width, int height, int inner, int *w, int *h)
{
    callLog += "size " + std::string(ClientText(cd)) + " " + record + " "
	    + Zq_PathName(win) + " " + std::to_string(width) + " " + std::to_string(height)
	    + " " + std::to_string(inner) + " " + BoundNames(options) + "\n";
    *w = width + Tag;
    *h = height + Tag;
}

template <int Tag>
void Box(void *cd, char *, const Zq_OptionSpec **, Zq_Window *, int x, int y, int width,
	int height, int inner, int *xo, int *yo, int *wo, int *ho)
{
    callLog += "box " + std::string(ClientText(cd)) + " " + std::to_string(x) + " "
	    + std::to_string(y) + " " + std::to_string(width) + " " + std::to_string(height)
	    + " " + std::to_string(inner) + "\n";
    *xo = x + Tag;
    *yo = y + Tag;
    *wo = width - Tag;
    *ho = height - Tag;
}

template <int Tag>
int BorderWidth(void *, char *, const Zq_OptionSpec **, Zq_Window *)
{
    return Tag;
}

template <int Tag>
void Draw(void *cd, char *, const Zq_OptionSpec **, Zq_Window *, Drawable d, int x, int y,
	int width, int height, int state)
{
    callLog += "draw " + std::string(ClientText(cd)) + " " + std::to_string(d) + " "
	    + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " "
	    + std::to_string(height) + " " + std::to_string(state) + "\n";
}

template <int Tag>
Zq_ElementSpec MakeSpec(const char *name, int version, Zq_ElementOptionSpec *options)
{
    return Zq_ElementSpec{version, name, options, Size<Tag>, Box<Tag>, BorderWidth<Tag>, Draw<Tag>};
}

/* Templates defined in config.cc are private there: two tables of our own. */
const Zq_OptionSpec bigTemplate[] = {
	{ZQ_OPTION_COLOR, "-background", nullptr, nullptr, nullptr, -1, -1, 0, nullptr, 0},
	{ZQ_OPTION_PIXELS, "-borderwidth", nullptr, nullptr, nullptr, -1, -1, 0, nullptr, 0},
	{ZQ_OPTION_RELIEF, "-relief", nullptr, nullptr, nullptr, -1, -1, 0, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, -1, -1, 0, nullptr, 0},
};

const Zq_OptionSpec smallTemplate[] = {
	{ZQ_OPTION_STRING, "-background", nullptr, nullptr, nullptr, -1, -1, 0, nullptr, 0},
	{ZQ_OPTION_STRING, "-relief", nullptr, nullptr, nullptr, -1, -1, 0, nullptr, 0},
	{ZQ_OPTION_END, nullptr, nullptr, nullptr, nullptr, -1, -1, 0, nullptr, 0},
};

/*
 * The interpreter's tables of the two templates, kept while it lives:
 * bindings are made per table, so a table must not be freed and made
 * again at the same address between lookups.
 */
struct Tables {
    Zq_OptionTable *big;
    Zq_OptionTable *small;
};

void DeleteTables(void *clientData, Tcl_Interp *)
{
    auto *tables = static_cast<Tables *>(clientData);
    Zq_DeleteOptionTable(tables->big);
    Zq_DeleteOptionTable(tables->small);
    delete tables;
}

Zq_OptionTable *TableArg(Tcl_Interp *interp, const char *which)
{
    auto *tables = static_cast<Tables *>(Tcl_GetAssocData(interp, "zqtest.style", nullptr));
    if (tables == nullptr) {
	tables = new Tables{Zq_CreateOptionTable(interp, bigTemplate),
		Zq_CreateOptionTable(interp, smallTemplate)};
	Tcl_SetAssocData(interp, "zqtest.style", DeleteTables, tables);
    }
    return std::strcmp(which, "big") == 0 ? tables->big : tables->small;
}

Zq_StyleEngine *EngineArg(Tcl_Obj *obj)
{
    const char *name = Tcl_GetString(obj);
    return std::strcmp(name, "-") == 0 ? nullptr : Zq_GetStyleEngine(name);
}

Zq_Style *StyleArg(Tcl_Obj *obj)
{
    const char *name = Tcl_GetString(obj);
    return std::strcmp(name, "-") == 0 ? nullptr : Zq_GetStyle(nullptr, name);
}

int Register(Tcl_Interp *interp, Tcl_Obj *const objv[])
{
    int version, tag;
    if (Tcl_GetIntFromObj(interp, objv[2], &version) != TCL_OK
	    || Tcl_GetIntFromObj(interp, objv[3], &tag) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_ElementOptionSpec options[] = {
	    {"-background", ZQ_OPTION_COLOR},
	    {"-borderwidth", ZQ_OPTION_PIXELS},
	    {"-relief", ZQ_OPTION_END},
	    {"-nothere", ZQ_OPTION_STRING},
	    {nullptr, ZQ_OPTION_END},
    };
    const char *name = Tcl_GetString(objv[1]);
    Zq_ElementSpec spec = tag == 1 ? MakeSpec<1>(name, version, options)
	    : tag == 2		   ? MakeSpec<2>(name, version, options)
				   : MakeSpec<3>(name, version, options);
    Tcl_SetObjResult(interp, Tcl_NewIntObj(Zq_RegisterStyledElement(EngineArg(objv[0]), &spec)));
    return TCL_OK;
}

/* lookup style id big|small: {tag bound handle} or "null". */
int Lookup(Tcl_Interp *interp, Tcl_Obj *const objv[])
{
    int id;
    if (Tcl_GetIntFromObj(interp, objv[1], &id) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_OptionTable *table = TableArg(interp, Tcl_GetString(objv[2]));
    Zq_Style *style = StyleArg(objv[0]);
    ZqStyledWidgetSpec *element = Zq_GetStyledElement(style, id, table);
    if (element == nullptr) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("null", -1));
    } else {
	Zq_Window *main = Zq_MainWindow(interp);
	char record[] = "rec";
	callLog.clear();
	int w, h;
	Zq_GetElementSize(style, element, record, main, 10, 20, 1, &w, &h);
	Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
	Tcl_ListObjAppendElement(nullptr, list,
		Tcl_NewIntObj(Zq_GetElementBorderWidth(style, element, record, main)));
	std::string bound = callLog.substr(callLog.rfind(' ') + 1);
	bound.pop_back();
	Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(bound.c_str(), -1));
	Tcl_ListObjAppendElement(nullptr, list, Tcl_ObjPrintf("%p", static_cast<void *>(element)));
	Tcl_SetObjResult(interp, list);
    }
    return TCL_OK;
}

/* call style id: runs the four element procedures and returns their log. */
int Call(Tcl_Interp *interp, Tcl_Obj *const objv[])
{
    int id;
    if (Tcl_GetIntFromObj(interp, objv[1], &id) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_Style *style = StyleArg(objv[0]);
    ZqStyledWidgetSpec *element = Zq_GetStyledElement(style, id, TableArg(interp, "big"));
    if (element == nullptr) {
	Tcl_SetObjResult(interp, Tcl_NewStringObj("no element", -1));
	return TCL_ERROR;
    }
    Zq_Window *main = Zq_MainWindow(interp);
    char record[] = "rec";
    callLog.clear();
    int w, h, x, y;
    Zq_GetElementSize(style, element, record, main, 10, 20, 1, &w, &h);
    Zq_GetElementBox(style, element, record, main, 1, 2, 30, 40, 0, &x, &y, &w, &h);
    callLog += "box-out " + std::to_string(x) + " " + std::to_string(y) + " "
	    + std::to_string(w) + " " + std::to_string(h) + "\n";
    Zq_DrawElement(style, element, record, main, 77, 5, 6, 7, 8, 9);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(callLog.c_str(), -1));
    return TCL_OK;
}

/*
 * zqtest::style init|free | engine name ?parent? | create name ?engine? |
 * get name | register engine element version tag | id name |
 * lookup style id big|small | call style id | alloc value
 * An engine or style given as "-" is passed as NULL.
 */
int StyleCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    static const char *const subs[] = {"init", "free", "engine", "create", "get",
	    "register", "id", "lookup", "call", "alloc", nullptr};
    static const int argCounts[] = {0, 0, -1, -1, 1, 4, 1, 3, 2, 1};
    int sub;
    if (objc < 2 || Tcl_GetIndexFromObj(interp, objv[1], subs, "subcommand", 0, &sub) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Size n = objc - 2;
    if ((argCounts[sub] >= 0 && n != argCounts[sub]) || (argCounts[sub] < 0 && (n < 1 || n > 2))) {
	Tcl_WrongNumArgs(interp, 2, objv, "...");
	return TCL_ERROR;
    }
    Zq_Window *main = Zq_MainWindow(interp);
    const char *name = n > 0 ? Tcl_GetString(objv[2]) : nullptr;
    const char *nameOrNull = name && std::strcmp(name, "-") == 0 ? nullptr : name;
    switch (sub) {
    case 0: ZqStylePkgInit(main->mainPtr); return TCL_OK;
    case 1: ZqStylePkgFree(main->mainPtr); return TCL_OK;
    case 2: {
	Zq_StyleEngine *parent = n == 2 ? EngineArg(objv[3]) : nullptr;
	Zq_StyleEngine *e = Zq_RegisterStyleEngine(nameOrNull, parent);
	Tcl_SetObjResult(interp, Tcl_NewStringObj(e ? "ok" : "null", -1));
	return TCL_OK;
    }
    case 3: {
	Zq_StyleEngine *engine = n == 2 ? EngineArg(objv[3]) : nullptr;
	Zq_Style *s = Zq_CreateStyle(nameOrNull, engine,
		const_cast<char *>(Zq_GetUid(name)));
	Tcl_SetObjResult(interp, Tcl_NewStringObj(s ? "ok" : "null", -1));
	return TCL_OK;
    }
    case 4: {
	Zq_Style *s = Zq_GetStyle(interp, nameOrNull);
	if (s == nullptr) return TCL_ERROR;
	Tcl_SetObjResult(interp, Tcl_NewStringObj(Zq_NameOfStyle(s), -1));
	return TCL_OK;
    }
    case 5: return Register(interp, objv + 2);
    case 6: Tcl_SetObjResult(interp, Tcl_NewIntObj(Zq_GetElementId(name))); return TCL_OK;
    case 7: return Lookup(interp, objv + 2);
    case 8: return Call(interp, objv + 2);
    default: {
	Zq_Style *s = Zq_AllocStyleFromObj(interp, objv[2]);
	if (s == nullptr) return TCL_ERROR;
	Zq_Style *again = Zq_AllocStyleFromObj(interp, objv[2]);
	Tcl_SetObjResult(interp, Tcl_ObjPrintf("%s %s", Zq_NameOfStyle(s), again == s ? "cached" : "different"));
	return TCL_OK;
    }
    }
}

ZqTestCommand style("::zqtest::style", StyleCmd);

} // namespace
