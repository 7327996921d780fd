/*
 * shaping_libraries.cc --
 *
 *	The entry points of HarfBuzz and FriBidi, resolved into their tables
 *	when each library is first loaded.
 */

#include "shaping_libraries.h"

#include "lazy_library.h"

namespace {

// The chain stops at the first entry point the library lacks. The false result makes
// ZqLoadLibraryOnce return null instead of the table, so callers never see one that is partly
// filled.
bool ResolveHarfBuzz(void *h, ZqHarfBuzz &t)
{
    // Each slot's type comes from the header's declaration, but dlsym checks no types: pairing a
    // name with the wrong slot would compile and fail only when called.
    return ZqResolveSymbol(h, "hb_blob_create_from_file_or_fail", t.blobCreateFromFileOrFail)
	    && ZqResolveSymbol(h, "hb_blob_destroy", t.blobDestroy)
	    && ZqResolveSymbol(h, "hb_face_create", t.faceCreate)
	    && ZqResolveSymbol(h, "hb_face_destroy", t.faceDestroy)
	    && ZqResolveSymbol(h, "hb_face_get_glyph_count", t.faceGetGlyphCount)
	    && ZqResolveSymbol(h, "hb_font_create", t.fontCreate)
	    && ZqResolveSymbol(h, "hb_font_destroy", t.fontDestroy)
	    && ZqResolveSymbol(h, "hb_font_set_scale", t.fontSetScale)
	    && ZqResolveSymbol(h, "hb_font_set_ppem", t.fontSetPpem)
	    && ZqResolveSymbol(h, "hb_buffer_create", t.bufferCreate)
	    && ZqResolveSymbol(h, "hb_buffer_destroy", t.bufferDestroy)
	    && ZqResolveSymbol(h, "hb_buffer_clear_contents", t.bufferClearContents)
	    && ZqResolveSymbol(h, "hb_buffer_add_utf8", t.bufferAddUtf8)
	    && ZqResolveSymbol(h, "hb_buffer_set_direction", t.bufferSetDirection)
	    && ZqResolveSymbol(h, "hb_buffer_set_script", t.bufferSetScript)
	    && ZqResolveSymbol(h, "hb_buffer_set_language", t.bufferSetLanguage)
	    && ZqResolveSymbol(h, "hb_buffer_set_cluster_level", t.bufferSetClusterLevel)
	    && ZqResolveSymbol(h, "hb_buffer_get_glyph_infos", t.bufferGetGlyphInfos)
	    && ZqResolveSymbol(h, "hb_buffer_get_glyph_positions", t.bufferGetGlyphPositions)
	    && ZqResolveSymbol(h, "hb_language_from_string", t.languageFromString)
	    && ZqResolveSymbol(h, "hb_shape", t.shape)
	    && ZqResolveSymbol(h, "hb_unicode_funcs_get_default", t.unicodeFuncsGetDefault)
	    && ZqResolveSymbol(h, "hb_unicode_script", t.unicodeScript)
	    && ZqResolveSymbol(h, "hb_unicode_general_category", t.unicodeGeneralCategory);
}

bool ResolveFriBidi(void *h, ZqFriBidi &t)
{
    return ZqResolveSymbol(h, "fribidi_get_bidi_types", t.getBidiTypes)
	    && ZqResolveSymbol(h, "fribidi_get_bracket_types", t.getBracketTypes)
	    && ZqResolveSymbol(h, "fribidi_get_par_embedding_levels_ex", t.getParEmbeddingLevelsEx)
	    && ZqResolveSymbol(h, "fribidi_reorder_line", t.reorderLine);
}

} // namespace

// The outcome of the first call stands for the whole process: a failed load is not tried again,
// and a table once returned stays valid because it is static and its library is never unloaded.
const ZqHarfBuzz *ZqHarfBuzzCalls()
{
    // The soname carries the major version, so the loader does not take a library with another
    // binary interface. Further names added here would be tried in order.
    static const char *const names[] = {"libharfbuzz.so.0"};
    return ZqLoadLibraryOnce<ZqHarfBuzz>(names, ResolveHarfBuzz);
}

const ZqFriBidi *ZqFriBidiCalls()
{
    // FriBidi has a table and once-flag of its own, so either library can be missing while the
    // other works; callers must check each pointer separately.
    static const char *const names[] = {"libfribidi.so.0"};
    return ZqLoadLibraryOnce<ZqFriBidi>(names, ResolveFriBidi);
}
