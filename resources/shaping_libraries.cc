/*
 * shaping_libraries.cc --
 *
 *	Loads HarfBuzz and FriBidi by their sonames, so that only the system
 *	loader's own paths are searched, at most once per process and never
 *	unloaded, and resolves their entry points into a table.
 */

#include "shaping_libraries.h"

#include <dlfcn.h>

#include <mutex>

namespace {

template <typename Fn>
bool Resolve(void *handle, const char *name, Fn &slot)
{
    slot = reinterpret_cast<Fn>(dlsym(handle, name));
    return slot != nullptr;
}

bool ResolveHarfBuzz(void *h, ZqHarfBuzz &t)
{
    return Resolve(h, "hb_blob_create_from_file_or_fail", t.blobCreateFromFileOrFail)
	    && Resolve(h, "hb_blob_destroy", t.blobDestroy)
	    && Resolve(h, "hb_face_create", t.faceCreate)
	    && Resolve(h, "hb_face_destroy", t.faceDestroy)
	    && Resolve(h, "hb_face_get_glyph_count", t.faceGetGlyphCount)
	    && Resolve(h, "hb_font_create", t.fontCreate)
	    && Resolve(h, "hb_font_destroy", t.fontDestroy)
	    && Resolve(h, "hb_font_set_scale", t.fontSetScale)
	    && Resolve(h, "hb_font_set_ppem", t.fontSetPpem)
	    && Resolve(h, "hb_buffer_create", t.bufferCreate)
	    && Resolve(h, "hb_buffer_destroy", t.bufferDestroy)
	    && Resolve(h, "hb_buffer_clear_contents", t.bufferClearContents)
	    && Resolve(h, "hb_buffer_add_utf8", t.bufferAddUtf8)
	    && Resolve(h, "hb_buffer_set_direction", t.bufferSetDirection)
	    && Resolve(h, "hb_buffer_set_script", t.bufferSetScript)
	    && Resolve(h, "hb_buffer_set_language", t.bufferSetLanguage)
	    && Resolve(h, "hb_buffer_set_cluster_level", t.bufferSetClusterLevel)
	    && Resolve(h, "hb_buffer_get_glyph_infos", t.bufferGetGlyphInfos)
	    && Resolve(h, "hb_buffer_get_glyph_positions", t.bufferGetGlyphPositions)
	    && Resolve(h, "hb_language_from_string", t.languageFromString)
	    && Resolve(h, "hb_shape", t.shape)
	    && Resolve(h, "hb_unicode_funcs_get_default", t.unicodeFuncsGetDefault)
	    && Resolve(h, "hb_unicode_script", t.unicodeScript);
}

bool ResolveFriBidi(void *h, ZqFriBidi &t)
{
    return Resolve(h, "fribidi_get_bidi_types", t.getBidiTypes)
	    && Resolve(h, "fribidi_get_bracket_types", t.getBracketTypes)
	    && Resolve(h, "fribidi_get_par_embedding_levels_ex", t.getParEmbeddingLevelsEx)
	    && Resolve(h, "fribidi_reorder_line", t.reorderLine);
}

/* One table per library: filled on the first call, by any thread. */
template <typename Table>
const Table *LoadOnce(const char *soname, bool (*resolve)(void *, Table &))
{
    static std::once_flag once;
    static Table table;
    static bool ready = false;
    std::call_once(once, [&] {
	if (void *handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
	    ready = resolve(handle, table);
	}
    });
    return ready ? &table : nullptr;
}

} // namespace

const ZqHarfBuzz *ZqHarfBuzzCalls()
{
    return LoadOnce<ZqHarfBuzz>("libharfbuzz.so.0", ResolveHarfBuzz);
}

const ZqFriBidi *ZqFriBidiCalls()
{
    return LoadOnce<ZqFriBidi>("libfribidi.so.0", ResolveFriBidi);
}
