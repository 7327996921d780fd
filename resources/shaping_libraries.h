/*
 * shaping_libraries.h --
 *
 *	HarfBuzz and FriBidi, reached through the dynamic loader on first use:
 *	only text outside the simple alphabets needs them, and loading them
 *	(HarfBuzz brings GLib and Graphite along) is a large part of a small
 *	program's start-up. Each table is null when its library cannot be
 *	loaded; text is then measured and drawn one glyph per character.
 */

#ifndef ZQ_RESOURCES_SHAPING_LIBRARIES_H
#define ZQ_RESOURCES_SHAPING_LIBRARIES_H

#include <fribidi.h>
#include <hb.h>

struct ZqHarfBuzz {
    decltype(&hb_blob_create_from_file_or_fail) blobCreateFromFileOrFail;
    decltype(&hb_blob_destroy) blobDestroy;
    decltype(&hb_face_create) faceCreate;
    decltype(&hb_face_destroy) faceDestroy;
    decltype(&hb_face_get_glyph_count) faceGetGlyphCount;
    decltype(&hb_font_create) fontCreate;
    decltype(&hb_font_destroy) fontDestroy;
    decltype(&hb_font_set_scale) fontSetScale;
    decltype(&hb_font_set_ppem) fontSetPpem;
    decltype(&hb_buffer_create) bufferCreate;
    decltype(&hb_buffer_destroy) bufferDestroy;
    decltype(&hb_buffer_clear_contents) bufferClearContents;
    decltype(&hb_buffer_add_utf8) bufferAddUtf8;
    decltype(&hb_buffer_set_direction) bufferSetDirection;
    decltype(&hb_buffer_set_script) bufferSetScript;
    decltype(&hb_buffer_set_language) bufferSetLanguage;
    decltype(&hb_buffer_set_cluster_level) bufferSetClusterLevel;
    decltype(&hb_buffer_get_glyph_infos) bufferGetGlyphInfos;
    decltype(&hb_buffer_get_glyph_positions) bufferGetGlyphPositions;
    decltype(&hb_language_from_string) languageFromString;
    decltype(&hb_shape) shape;
    decltype(&hb_unicode_funcs_get_default) unicodeFuncsGetDefault;
    decltype(&hb_unicode_script) unicodeScript;
    decltype(&hb_unicode_general_category) unicodeGeneralCategory;
};

struct ZqFriBidi {
    decltype(&fribidi_get_bidi_types) getBidiTypes;
    decltype(&fribidi_get_bracket_types) getBracketTypes;
    decltype(&fribidi_get_par_embedding_levels_ex) getParEmbeddingLevelsEx;
    decltype(&fribidi_reorder_line) reorderLine;
};

/* The entry points, loading the library on the first call; null when it cannot be loaded. */
const ZqHarfBuzz *ZqHarfBuzzCalls();
const ZqFriBidi *ZqFriBidiCalls();

#endif
