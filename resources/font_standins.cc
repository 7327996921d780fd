/*
 * font_standins.cc --
 *
 *	Stands in for the font cache until it lands: fonts named by any
 *	non-blank description, shared and counted by that text. The option
 *	tables allocate and free fonts through these four calls.
 */

#include "zqIntDecls.h"

#include "../core/errors.h"

#include <map>
#include <string>

struct ZqFont {
    std::string name;
    int refs;
};

namespace {

thread_local std::map<std::string, ZqFont *> fonts;

void Release(ZqFont *font)
{
    auto found = fonts.find(font->name);
    if (found == fonts.end() || found->second != font || font->refs <= 0) {
	Tcl_Panic("Zq_FreeFont called for a font that is not held");
    }
    if (--font->refs == 0) {
	fonts.erase(found);
	delete font;
    }
}

} // namespace

extern "C" {

Zq_Font Zq_AllocFontFromObj(Tcl_Interp *interp, Zq_Window *, Tcl_Obj *value)
{
    std::string name = Tcl_GetString(value);
    if (name.find_first_not_of(" \t") == std::string::npos) {
	ZqSetError(interp, {"ZQ", "LOOKUP", "FONT", name.c_str()},
		"font \"%s\" does not exist", name.c_str());
	return nullptr;
    }
    ZqFont *&font = fonts[name];
    if (font == nullptr) {
	font = new ZqFont{name, 0};
    }
    font->refs++;
    return font;
}

void Zq_FreeFont(Zq_Font font)
{
    if (font) {
	Release(font);
    }
}

void Zq_FreeFontFromObj(Zq_Window *, Tcl_Obj *value)
{
    auto found = fonts.find(Tcl_GetString(value));
    if (found == fonts.end()) {
	Tcl_Panic("Zq_FreeFontFromObj called for a font that is not held");
    }
    Release(found->second);
}

const char *Zq_NameOfFont(Zq_Font font)
{
    return font->name.c_str();
}

} // extern "C"
