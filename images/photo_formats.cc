/*
 * photo_formats.cc --
 *
 *	The photo format registry: per-thread lists of old-style and
 *	version-3 format records, searched newest first, and the lookups that
 *	choose a record for reading a file or a value and for writing one.
 */

#include "photo_formats.h"

#include "../core/errors.h"
#include "../core/exit_handlers.h"

#include <cstring>
#include <strings.h>

namespace {

/* Registry-owned copies: the caller's record with its name copied. */
struct FormatLists {
    // Tcl_GetThreadData hands each thread a zeroed block on first use, so both lists start empty
    // and the flag clear. Records are visible only to the thread that registered them.
    Zq_PhotoImageFormat *oldList;
    Zq_PhotoImageFormatVersion3 *v3List;
    char exitHandlerRegistered;
};
Tcl_ThreadDataKey formatKey;

FormatLists *Lists()
{
    return static_cast<FormatLists *>(Tcl_GetThreadData(&formatKey, sizeof(FormatLists)));
}

template <typename Format>
void FreeList(Format *&head)
{
    // The link is read before the record is freed, and head ends null, so a later walk finds an
    // empty list.
    while (head) {
	Format *next = head->nextPtr;
	Tcl_Free(const_cast<char *>(head->name));
	Tcl_Free(head);
	head = next;
    }
}

// Lists() looks up the current thread's block, so this must run in the thread that owns the
// records.
void FreeFormats(void *)
{
    FormatLists *lists = Lists();
    FreeList(lists->oldList);
    FreeList(lists->v3List);
}

template <typename Format>
void Register(Format *&head, const Format *format)
{
    FormatLists *lists = Lists();
    // The first registration in a thread also arranges for its lists to be freed when the thread
    // ends.
    if (!lists->exitHandlerRegistered) {
	lists->exitHandlerRegistered = 1;
	ZqCreateThreadExitHandler(FreeFormats, nullptr);
    }
    auto *copy = static_cast<Format *>(Tcl_Alloc(sizeof(Format)));
    *copy = *format;
    size_t length = std::strlen(format->name);
    // The struct copy still shares the caller's name, so the name gets its own block. The caller
    // may then discard both, and FreeList can free the name.
    char *name = static_cast<char *>(Tcl_Alloc(length + 1));
    std::memcpy(name, format->name, length + 1);
    copy->name = name;
    copy->nextPtr = head;
    head = copy;
}

const char *FormatString(Tcl_Obj *formatObj)
{
    // The text belongs to formatObj, which must outlive the Walk that points to it.
    return formatObj ? Tcl_GetString(formatObj) : nullptr;
}

void Rewind(Tcl_Channel chan)
{
    // Matchers read from the channel, so each needs it back at the start to see the file's first
    // bytes.
    Tcl_Seek(chan, 0, SEEK_SET);
}

/* Drops the keys a refusing version-3 matcher left behind. */
void ClearMetadata(Tcl_Obj *metadataOut)
{
    Tcl_Size size = 0;
    // An emptied list is also an empty dictionary, so the next matcher can add keys as usual.
    // Tcl_SetListObj needs an unshared object.
    if (metadataOut && Tcl_DictObjSize(nullptr, metadataOut, &size) == TCL_OK && size > 0) {
	Tcl_SetListObj(metadataOut, 0, nullptr);
    }
}

/* What a walk of the lists has seen so far. */
struct Walk {
    // Null means an open search, in which no record is ruled out by name.
    const char *formatString;
    // Tells an unknown format from a known one that could not do the job, as the two get different
    // messages.
    bool nameMatched = false;
    bool failed = false; /* a message is set: stop */
};

/* Whether a record takes part, for a lookup needing `hasProc`. */
bool Candidate(Walk &walk, const char *name)
{
    if (walk.formatString == nullptr) {
	return true;
    }
    if (!ZqPhotoFormatNameMatches(walk.formatString, name)) {
	return false;
    }
    walk.nameMatched = true;
    return true;
}

/* --- files ----------------------------------------------------------------- */

bool NotSupported(Tcl_Interp *interp, Walk &walk, const char *option, const char *detail)
{
    // The message quotes the format name, so callers come here only when one was given. Setting
    // failed keeps the lookup from going on to the version-3 list.
    ZqSetError(interp, {"ZQ", "IMAGE", "PHOTO", detail},
	    "-%s option isn't supported for %s images", option, walk.formatString);
    walk.failed = true;
    return false;
}

int FileMatchOld(Tcl_Interp *interp, Walk &walk, Tcl_Channel chan, const char *fileName,
	Tcl_Obj *formatObj, ZqPhotoFormatChoice *choice, int *w, int *h)
{
    for (Zq_PhotoImageFormat *f = Lists()->oldList; f; f = f->nextPtr) {
	if (!Candidate(walk, f->name)) {
	    continue;
	}
	// Lacking a matcher is an error only for a format asked for by name; an open search moves on.
	if (f->fileMatchProc == nullptr) {
	    if (walk.formatString) {
		return NotSupported(interp, walk, "file", "NOT_FILE_FORMAT");
	    }
	    continue;
	}
	Rewind(chan);
	if (f->fileMatchProc(chan, fileName, formatObj, w, h, interp)) {
	    // The choice points at the registry's own record, so it is valid only as long as the
	    // thread's lists.
	    choice->oldFormat = f;
	    return true;
	}
    }
    return false;
}

int FileMatchV3(Tcl_Interp *interp, Walk &walk, Tcl_Channel chan, const char *fileName,
	Tcl_Obj *formatObj, Tcl_Obj *metadataIn, Tcl_Obj *metadataOut,
	ZqPhotoFormatChoice *choice, int *w, int *h)
{
    for (Zq_PhotoImageFormatVersion3 *f = Lists()->v3List; f; f = f->nextPtr) {
	if (!Candidate(walk, f->name)) {
	    continue;
	}
	if (f->fileMatchProc == nullptr) {
	    if (walk.formatString) {
		return NotSupported(interp, walk, "file", "NOT_FILE_FORMAT");
	    }
	    continue;
	}
	Rewind(chan);
	if (f->fileMatchProc(interp, chan, fileName, formatObj, metadataIn, w, h, metadataOut)) {
	    choice->v3Format = f;
	    return true;
	}
	// Without this, keys from a refusing matcher would mix with those of a later one that accepts.
	ClearMetadata(metadataOut);
    }
    return false;
}

/* --- values ---------------------------------------------------------------- */

bool IsDefaultName(const char *name)
{
    // The record's name sets the compared length, so "Default" and "def" both count and "default2"
    // does not.
    return strncasecmp(name, "default", std::strlen(name)) == 0;
}

bool DataMatchOld(Tcl_Interp *interp, Walk &walk, Tcl_Obj *dataObj, Tcl_Obj *formatObj,
	ZqPhotoFormatChoice *choice, int *w, int *h, Zq_PhotoImageFormat **defaultPtr)
{
    for (Zq_PhotoImageFormat *f = Lists()->oldList; f; f = f->nextPtr) {
	bool isDefault = IsDefaultName(f->name);
	if (isDefault) {
	    *defaultPtr = f;
	}
	// An open search holds the default record back and hands it out through defaultPtr, to be
	// tried after both lists. Asked for by name, it takes the normal path.
	if (walk.formatString == nullptr && isDefault) {
	    continue;
	}
	if (!Candidate(walk, f->name)) {
	    continue;
	}
	if (f->stringMatchProc == nullptr) {
	    if (walk.formatString) {
		return NotSupported(interp, walk, "data", "NOT_DATA_FORMAT");
	    }
	    continue;
	}
	// The matcher runs only if the format can also read values, so a chosen record has a reader.
	if (f->stringReadProc && f->stringMatchProc(dataObj, formatObj, w, h, interp)) {
	    choice->oldFormat = f;
	    return true;
	}
    }
    return false;
}

bool DataMatchV3(Tcl_Interp *interp, Walk &walk, Tcl_Obj *dataObj, Tcl_Obj *formatObj,
	Tcl_Obj *metadataIn, Tcl_Obj *metadataOut, ZqPhotoFormatChoice *choice, int *w, int *h)
{
    for (Zq_PhotoImageFormatVersion3 *f = Lists()->v3List; f; f = f->nextPtr) {
	if (!Candidate(walk, f->name)) {
	    continue;
	}
	if (f->stringMatchProc == nullptr) {
	    if (walk.formatString) {
		return NotSupported(interp, walk, "data", "NOT_DATA_FORMAT");
	    }
	    continue;
	}
	if (f->stringReadProc
		&& f->stringMatchProc(interp, dataObj, formatObj, metadataIn, w, h, metadataOut)) {
	    choice->v3Format = f;
	    return true;
	}
	ClearMetadata(metadataOut);
    }
    return false;
}

/* --- writers --------------------------------------------------------------- */

/* The first candidate of either list with the wanted writing procedure. */
template <bool File>
bool FindWriter(Walk &walk, ZqPhotoFormatChoice *choice)
{
    // Old-style records come first, so one with the wanted procedure beats a version-3 record of
    // the same name. Candidates lacking it are passed over silently, and nameMatched lets the
    // caller explain the failure.
    for (Zq_PhotoImageFormat *f = Lists()->oldList; f; f = f->nextPtr) {
	if (Candidate(walk, f->name) && (File ? f->fileWriteProc != nullptr : f->stringWriteProc != nullptr)) {
	    choice->oldFormat = f;
	    return true;
	}
    }
    for (Zq_PhotoImageFormatVersion3 *f = Lists()->v3List; f; f = f->nextPtr) {
	if (Candidate(walk, f->name) && (File ? f->fileWriteProc != nullptr : f->stringWriteProc != nullptr)) {
	    choice->v3Format = f;
	    return true;
	}
    }
    return false;
}

} // namespace

bool ZqPhotoFormatNameMatches(const char *formatString, const char *name)
{
    // Only as many characters as the name has are compared, so "DEFAULT -colorformat list" matches
    // "default" despite its options.
    return strncasecmp(formatString, name, std::strlen(name)) == 0;
}

int ZqPhotoFindFileFormat(Tcl_Interp *interp, Tcl_Channel chan, const char *fileName,
	Tcl_Obj *formatObj, Tcl_Obj *metadataIn, Tcl_Obj *metadataOut,
	ZqPhotoFormatChoice *choice, int *widthPtr, int *heightPtr)
{
    *choice = ZqPhotoFormatChoice{};
    Walk walk{FormatString(formatObj)};
    int w = 0, h = 0;
    bool found = FileMatchOld(interp, walk, chan, fileName, formatObj, choice, &w, &h);
    if (!found && !walk.failed) {
	found = FileMatchV3(interp, walk, chan, fileName, formatObj, metadataIn, metadataOut,
		choice, &w, &h);
    }
    if (walk.failed) {
	return TCL_ERROR;
    }
    if (!found) {
	if (walk.formatString && !walk.nameMatched) {
	    ZqSetError(interp, {"ZQ", "LOOKUP", "PHOTO_FORMAT", walk.formatString},
		    "image file format \"%s\" is not supported", walk.formatString);
	} else {
	    ZqSetError(interp, {"ZQ", "IMAGE", "PHOTO", "UNRECOGNIZED_DATA"},
		    "couldn't recognize data in image file \"%s\"", fileName);
	}
	return TCL_ERROR;
    }
    *widthPtr = w > 0 ? w : 1;
    *heightPtr = h > 0 ? h : 1;
    // The matcher may have moved the channel, so it goes back to the start for the reader.
    Rewind(chan);
    return TCL_OK;
}

int ZqPhotoFindDataFormat(Tcl_Interp *interp, Tcl_Obj *dataObj, Tcl_Obj *formatObj,
	Tcl_Obj *metadataIn, Tcl_Obj *metadataOut, ZqPhotoFormatChoice *choice,
	int *widthPtr, int *heightPtr)
{
    *choice = ZqPhotoFormatChoice{};
    // The result must start empty, because its length later shows whether a matcher left a
    // message.
    if (interp) {
	Tcl_ResetResult(interp);
    }
    Walk walk{FormatString(formatObj)};
    Zq_PhotoImageFormat *defaultFormat = nullptr;
    int w = 0, h = 0;
    bool found = DataMatchOld(interp, walk, dataObj, formatObj, choice, &w, &h, &defaultFormat);
    if (!found && !walk.failed) {
	found = DataMatchV3(interp, walk, dataObj, formatObj, metadataIn, metadataOut, choice,
		&w, &h);
    }
    if (walk.failed) {
	return TCL_ERROR;
    }
    if (!found && walk.formatString == nullptr) {
	// ZqPhotoRegisterBuiltinFormats must have run in this thread: an open search that matched
	// nothing else cannot go on without the default record.
	if (defaultFormat == nullptr) {
	    Tcl_Panic("default image format handler not registered");
	}
	if (defaultFormat->stringMatchProc && defaultFormat->stringReadProc
		&& defaultFormat->stringMatchProc(dataObj, nullptr, &w, &h, interp)) {
	    choice->oldFormat = defaultFormat;
	    found = true;
	}
    }
    if (!found) {
	if (walk.formatString && !walk.nameMatched) {
	    ZqSetError(interp, {"ZQ", "LOOKUP", "PHOTO_FORMAT", walk.formatString},
		    "image format \"%s\" is not supported", walk.formatString);
	} else if (interp && Tcl_GetCharLength(Tcl_GetObjResult(interp)) == 0) {
	    ZqSetError(interp, {"ZQ", "IMAGE", "PHOTO", "UNRECOGNIZED_DATA"},
		    "couldn't recognize image data");
	}
	return TCL_ERROR;
    }
    // Refusing matchers may have left messages before one accepted, so success clears them. Unlike
    // the file lookup, this one passes on a size of 0 unchanged.
    if (interp) {
	Tcl_ResetResult(interp);
    }
    *widthPtr = w;
    *heightPtr = h;
    return TCL_OK;
}

int ZqPhotoFindFileWriter(Tcl_Interp *interp, const char *fileName, Tcl_Obj *formatObj,
	ZqPhotoFormatChoice *choice)
{
    *choice = ZqPhotoFormatChoice{};
    const char *formatString = FormatString(formatObj);
    bool fromExtension = false;
    if (formatString == nullptr) {
	const char *dot = std::strrchr(fileName, '.');
	// "out.PNG" yields "PNG", while a name ending in a dot yields nothing and leaves the search
	// open.
	if (dot && dot[1] != '\0') {
	    formatString = dot + 1;
	    fromExtension = true;
	}
    }
    Walk walk{formatString};
    bool found = FindWriter<true>(walk, choice);
    // An extension is only a hint: "picture.xyz", with no such format registered, falls back to
    // the first record able to write files. There is no fallback for an explicit format, or for an
    // extension naming a known format without a file writer.
    if (!found && fromExtension && !walk.nameMatched) {
	Walk any{nullptr};
	found = FindWriter<true>(any, choice);
    }
    if (found) {
	return TCL_OK;
    }
    if (formatString == nullptr) {
	ZqSetError(interp, {"ZQ", "LOOKUP", "PHOTO_FORMAT"},
		"no available image file format has file writing capability");
    } else if (walk.nameMatched) {
	ZqSetError(interp, {"ZQ", "LOOKUP", "PHOTO_FORMAT", formatString},
		"image file format \"%s\" has no file writing capability", formatString);
    } else {
	ZqSetError(interp, {"ZQ", "LOOKUP", "PHOTO_FORMAT", formatString},
		"image file format \"%s\" is unknown", formatString);
    }
    return TCL_ERROR;
}

int ZqPhotoFindDataWriter(Tcl_Interp *interp, Tcl_Obj *formatObj, ZqPhotoFormatChoice *choice)
{
    *choice = ZqPhotoFormatChoice{};
    // formatObj must not be null, as there is no file extension or open search to fall back on.
    const char *formatString = Tcl_GetString(formatObj);
    Walk walk{formatString};
    if (FindWriter<false>(walk, choice)) {
	return TCL_OK;
    }
    ZqSetError(interp, {"ZQ", "LOOKUP", "PHOTO_FORMAT", formatString},
	    "image string format \"%s\" is %s", formatString,
	    walk.nameMatched ? "not supported" : "unknown");
    return TCL_ERROR;
}

void ZqPhotoRegisterBuiltinFormats()
{
    // Later registrations are tried first, so the default record ends up behind PPM and SVG, and
    // PNG ahead of GIF. The lists belong to the calling thread, so each thread that uses the
    // formats needs its own call, made once, since a second would add duplicates.
    Zq_CreatePhotoImageFormat(&zqImgFmtDefault);
    Zq_CreatePhotoImageFormatVersion3(&zqImgFmtGIF);
    Zq_CreatePhotoImageFormatVersion3(&zqImgFmtPNG);
    Zq_CreatePhotoImageFormat(&zqImgFmtPPM);
    Zq_CreatePhotoImageFormat(&zqImgFmtSVG);
}

extern "C" {

void Zq_CreatePhotoImageFormat(const Zq_PhotoImageFormat *formatPtr)
{
    // Passing the list head by reference lets Register replace it, which puts the new record in
    // front.
    Register(Lists()->oldList, formatPtr);
}

void Zq_CreatePhotoImageFormatVersion3(const Zq_PhotoImageFormatVersion3 *formatPtr)
{
    // This list is searched after the old-style one, whatever the order of registration.
    Register(Lists()->v3List, formatPtr);
}

} // extern "C"
