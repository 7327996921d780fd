/*
 * photo_cmd.cc --
 *
 *	The photo image command (blank, cget, configure, copy, data, get, put,
 *	read, redither, transparency, write) and the configuration of a photo
 *	from its options, which `image create photo` shares.
 *
 *	Sections: option table; configuration; subcommands; the command.
 */

#include "photo.h"
#include "photo_formats.h"
#include "photo_options.h"

#include "../core/errors.h"
#include "../core/obj_ref.h"
#include "../core/preserve.h"
#include "../core/record_command.h"
#include "../core/subcommand.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

/* --- option table ---------------------------------------------------------- */

const Zq_ConfigSpec zqPhotoConfigSpecs[] = {
	{ZQ_CONFIG_STRING, "-data", nullptr, nullptr, nullptr, -1,
		ZQ_CONFIG_NULL_OK | ZQ_CONFIG_OBJS, nullptr},
	{ZQ_CONFIG_STRING, "-file", nullptr, nullptr, nullptr, offsetof(ZqPhotoModel, fileObj),
		ZQ_CONFIG_NULL_OK | ZQ_CONFIG_OBJS, nullptr},
	{ZQ_CONFIG_STRING, "-format", nullptr, nullptr, nullptr, -1,
		ZQ_CONFIG_NULL_OK | ZQ_CONFIG_OBJS, nullptr},
	{ZQ_CONFIG_DOUBLE, "-gamma", nullptr, nullptr, "1", offsetof(ZqPhotoModel, gamma), 0,
		nullptr},
	{ZQ_CONFIG_INT, "-height", nullptr, nullptr, "0", offsetof(ZqPhotoModel, userHeight), 0,
		nullptr},
	{ZQ_CONFIG_STRING, "-metadata", nullptr, nullptr, nullptr, -1,
		ZQ_CONFIG_NULL_OK | ZQ_CONFIG_OBJS, nullptr},
	{ZQ_CONFIG_UID, "-palette", nullptr, nullptr, "", offsetof(ZqPhotoModel, palette), 0,
		nullptr},
	{ZQ_CONFIG_INT, "-width", nullptr, nullptr, "0", offsetof(ZqPhotoModel, userWidth), 0,
		nullptr},
	{ZQ_CONFIG_END, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr}};

namespace {

/* Whether word (of at least minLength characters) begins option. */
bool Abbreviates(const char *word, const char *option, size_t minLength = 0)
{
    // An empty word passes when minLength is 0, since a prefix of no characters always matches.
    // With a minLength of 2, "-" alone is refused while "-d" still matches "-data".
    size_t length = std::strlen(word);
    return length >= minLength && length <= std::strlen(option)
	    && std::strncmp(word, option, length) == 0;
}

/* --- configuration --------------------------------------------------------- */

/* The -data, -format and -metadata values found in the arguments. */
struct PreScan {
    // Borrowed pointers into the caller's arguments; no reference is taken here. Null means the
    // option was not given, which differs from an empty value: ApplyConfiguration leaves the field
    // alone for the first and clears it for the second.
    Tcl_Obj *data = nullptr, *format = nullptr, *metadata = nullptr;
};

// Picks out the three options whose table rows have offset -1 and so name no field of the model.
// The words stay in objv, so Zq_ConfigureWidget still gets the full list afterwards. When an
// option is repeated, the last value wins because the slot is overwritten.
int PreScanArgs(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[], PreScan *scan)
{
    for (Tcl_Size i = 0; i < objc; i++) {
	Tcl_Size length;
	const char *arg = Tcl_GetStringFromObj(objv[i], &length);
	if (length < 2 || arg[0] != '-') {
	    continue;
	}
	Tcl_Obj **slot = nullptr;
	const char *option = nullptr;
	// A bare "-f" counts as -format, though it also begins -file; "-fi" is no prefix of "-format"
	// and is left to the table. SpecialOption resolves the abbreviation the same way, and the two
	// should stay in step.
	if (arg[1] == 'f' && Abbreviates(arg, "-format")) {
	    slot = &scan->format, option = "-format";
	} else if (arg[1] == 'd' && Abbreviates(arg, "-data")) {
	    slot = &scan->data, option = "-data";
	} else if (arg[1] == 'm' && Abbreviates(arg, "-metadata")) {
	    slot = &scan->metadata, option = "-metadata";
	}
	if (slot == nullptr) {
	    continue;
	}
	// Stepping i here consumes the value, so a value that looks like an option is not scanned as
	// one: in "-format -data" the word "-data" becomes the format.
	if (++i >= objc) {
	    ZqSetError(interp, {"ZQ", "IMAGE", "PHOTO", "MISSING_VALUE"},
		    "value for \"%s\" missing", option);
	    return TCL_ERROR;
	}
	*slot = objv[i];
    }
    return TCL_OK;
}

// Both arguments may be null. The field is taken by reference, so the model's own pointer is
// updated along with the reference counts.
void Replace(Tcl_Obj *&field, Tcl_Obj *value)
{
    // The new value gains its reference before the old one loses its own. In the other order,
    // storing the object that is already in the field could free it between the two steps.
    if (value) {
	Tcl_IncrRefCount(value);
    }
    if (field) {
	Tcl_DecrRefCount(field);
    }
    field = value;
}

// Tests the string form, so an empty list or an empty dictionary also counts as empty. The object
// must not be null.
bool EmptyValue(Tcl_Obj *obj)
{
    Tcl_Size length;
    Tcl_GetStringFromObj(obj, &length);
    return length == 0;
}

/* Merges what a format reported into the photo's metadata. */
int MergeMetadata(Tcl_Interp *interp, ZqPhotoModel *model, Tcl_Obj *metadataOut)
{
    Tcl_Size size;
    // This also guards the loop below: once the value is known to be a dictionary, the results of
    // the search and put calls there can go unchecked.
    if (Tcl_DictObjSize(nullptr, metadataOut, &size) != TCL_OK) {
	ZqSetError(interp, {"ZQ", "IMAGE", "PHOTO", "UNRECOGNIZED_DATA"},
		"driver metadata not a dict");
	return TCL_ERROR;
    }
    if (size == 0) {
	return TCL_OK;
    }
    // With nothing to merge into, the reported dictionary itself is adopted. Replace takes a
    // reference, so it outlives the caller's hold on it.
    if (model->metadata == nullptr) {
	Replace(model->metadata, metadataOut);
	return TCL_OK;
    }
    // Tcl allows Tcl_DictObjPut only on an unshared object. A script may still hold the value it
    // passed as -metadata, so the merge works on a private copy and the script's value stays as it
    // was.
    if (Tcl_IsShared(model->metadata)) {
	Replace(model->metadata, Tcl_DuplicateObj(model->metadata));
    }
    Tcl_DictSearch search;
    Tcl_Obj *key, *value;
    int done;
    Tcl_DictObjFirst(nullptr, metadataOut, &search, &key, &value, &done);
    for (; !done; Tcl_DictObjNext(&search, &key, &value, &done)) {
	// A key present on both sides takes the value the format reported; keys found only in the
	// photo's metadata are kept.
	Tcl_DictObjPut(nullptr, model->metadata, key, value);
    }
    Tcl_DictObjDone(&search);
    return TCL_OK;
}

/*
 * After the format's read: the storage takes the matched size. It is set
 * only once the read has succeeded, so that the size a header declares
 * costs nothing until the data is there: the read grows the photo with
 * the pixels it puts, and a file that ends early fails before any storage
 * of the declared size is obtained.
 */
int FinishRead(Tcl_Interp *interp, ZqPhotoModel *model, int code, int width, int height)
{
    // The message is left to the read procedure, so nothing is added to the result here.
    if (code != TCL_OK) {
	return TCL_ERROR;
    }
    if (ZqPhotoResize(model, width, height) != TCL_OK) {
	ZqPhotoMemoryError(interp);
	return TCL_ERROR;
    }
    // Drops anything the read left in the result, so that a successful configuration does not
    // return it.
    Tcl_ResetResult(interp);
    model->flags |= ZQ_PHOTO_IMAGE_CHANGED;
    return TCL_OK;
}

int ReadFile(Tcl_Interp *interp, ZqPhotoModel *model, Tcl_Obj *metadataOut)
{
    // The check comes before the file name is used, so a safe interpreter cannot even learn
    // whether the file exists.
    if (Tcl_IsSafe(interp)) {
	ZqSetError(interp, {"ZQ", "SAFE", "PHOTO_FILE"},
		"can't get image from a file in a safe interpreter");
	return TCL_ERROR;
    }
    const char *fileName = Tcl_GetString(model->fileObj);
    Tcl_Channel chan = Tcl_OpenFileChannel(interp, fileName, "rb", 0);
    if (chan == nullptr) {
	return TCL_ERROR;
    }
    // One of the two format pointers is used: oldFormat when it is set, otherwise v3Format. Only
    // the v3 procedures take the photo's metadata and the dictionary in which they report their
    // own.
    ZqPhotoFormatChoice choice;
    int width, height;
    if (ZqPhotoFindFileFormat(interp, chan, fileName, model->formatObj, model->metadata,
		metadataOut, &choice, &width, &height)
	    != TCL_OK) {
	// From here on the channel has to be closed on each way out. A null interpreter is passed so
	// that closing cannot replace the message already left in the result.
	Tcl_Close(nullptr, chan);
	return TCL_ERROR;
    }
    int code = choice.oldFormat
	    ? choice.oldFormat->fileReadProc(interp, chan, fileName, model->formatObj, model,
		    0, 0, width, height, 0, 0)
	    : choice.v3Format->fileReadProc(interp, chan, fileName, model->formatObj,
		    model->metadata, model, 0, 0, width, height, 0, 0, metadataOut);
    Tcl_Close(nullptr, chan);
    return FinishRead(interp, model, code, width, height);
}

int ReadData(Tcl_Interp *interp, ZqPhotoModel *model, Tcl_Obj *metadataOut)
{
    // The same steps as ReadFile without a channel. There is no safe-interpreter check, because
    // the bytes come from the script itself.
    ZqPhotoFormatChoice choice;
    int width, height;
    if (ZqPhotoFindDataFormat(interp, model->dataObj, model->formatObj, model->metadata,
		metadataOut, &choice, &width, &height)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    int code = choice.oldFormat
	    ? choice.oldFormat->stringReadProc(interp, model->dataObj, model->formatObj, model,
		    0, 0, width, height, 0, 0)
	    : choice.v3Format->stringReadProc(interp, model->dataObj, model->formatObj,
		    model->metadata, model, 0, 0, width, height, 0, 0, metadataOut);
    return FinishRead(interp, model, code, width, height);
}

/* Steps after the table: values, size, reading pixels, metadata. */
struct FixedSize {
    int width, height;
};

// Runs after the option table has been applied. The order matters: the new format and metadata
// must be in the model before a read uses them, and the size is settled before the read puts its
// pixels. The old pointers tell whether the source changed.
int ApplyConfiguration(Tcl_Interp *interp, ZqPhotoModel *model, const PreScan &scan,
	Tcl_Obj *oldFile, Tcl_Obj *oldData, Tcl_Obj *oldFormat, FixedSize oldFixed)
{
    // An empty value is stored as null, so the rest of the code needs one test for "not set".
    if (scan.data) {
	Replace(model->dataObj, EmptyValue(scan.data) ? nullptr : scan.data);
    }
    if (scan.format) {
	Replace(model->formatObj, EmptyValue(scan.format) ? nullptr : scan.format);
    }
    if (scan.metadata) {
	Tcl_Size size;
	if (Tcl_DictObjSize(nullptr, scan.metadata, &size) != TCL_OK) {
	    ZqSetError(interp, {"ZQ", "IMAGE", "PHOTO", "UNRECOGNIZED_DATA"},
		    "value for \"-metadata\" not a dict");
	    return TCL_ERROR;
	}
	Replace(model->metadata, size == 0 ? nullptr : scan.metadata);
    }
    // Asks for the current size so that only a changed -width or -height has an effect. A 100 by
    // 50 photo given -width 200 is resized to 200 by 50.
    if (ZqPhotoResize(model, model->width, model->height) != TCL_OK) {
	/* The storage kept its size: so do -width and -height. */
	model->userWidth = oldFixed.width;
	model->userHeight = oldFixed.height;
	ZqPhotoMemoryError(interp);
	return TCL_ERROR;
    }
    // The formats write into this dictionary, separate from the model's own, so a failed read
    // leaves the photo's metadata unmerged.
    ZqObjRef metadataOut(Tcl_NewDictObj());
    int code = TCL_OK;
    bool read = false;
    // A file takes precedence: while -file is set, -data is stored but not read.
    if (model->fileObj) {
	// Objects are compared by identity, not by text, so giving the same name again in a new object
	// reads the file again. The old objects must stay alive until this test; otherwise a new value
	// could land at a freed address and look unchanged.
	if (model->fileObj != oldFile || model->formatObj != oldFormat) {
	    code = ReadFile(interp, model, metadataOut.get());
	    read = true;
	}
    } else if (model->dataObj && (model->dataObj != oldData || model->formatObj != oldFormat)) {
	code = ReadData(interp, model, metadataOut.get());
	read = true;
    }
    if (code != TCL_OK) {
	return TCL_ERROR;
    }
    // Without a read there is nothing reported to merge, and the metadata set from the options
    // stands.
    return read ? MergeMetadata(interp, model, metadataOut.get()) : TCL_OK;
}

} // namespace

// Applies options in stages: scan the special ones, remember the old values, let the table fill
// the model, read pixels if the source changed, then tell the instances. An error in an early
// stage returns before the instances are touched.
int ZqImgPhotoConfigure(Tcl_Interp *interp, ZqPhotoModel *model, Tcl_Size objc,
	Tcl_Obj *const objv[], int flags)
{
    PreScan scan;
    if (PreScanArgs(interp, objc, objv, &scan) != TCL_OK) {
	return TCL_ERROR;
    }
    // The old values have to be captured before Zq_ConfigureWidget, which overwrites the fields in
    // place.
    ZqObjRef oldFile(model->fileObj);
    // While a file is in force the data is not what the image shows, so the old data is recorded
    // as null. If -file is then cleared, the unchanged -data differs from null and
    // ApplyConfiguration reads it.
    ZqObjRef oldData(model->fileObj ? nullptr : model->dataObj);
    ZqObjRef oldFormat(model->formatObj);
    Zq_Uid oldPalette = model->palette;
    double oldGamma = model->gamma;
    FixedSize oldFixed{model->userWidth, model->userHeight};
    Zq_Window *mainWin = Zq_MainWindow(interp);
    if (mainWin == nullptr || Zq_ConfigureWidget(interp, mainWin, zqPhotoConfigSpecs, objc, objv, model, flags) != TCL_OK) {
	return TCL_ERROR;
    }
    // Makes -file "" mean no file, as ApplyConfiguration tests only for null. It must come first,
    // or the empty name would be opened.
    if (model->fileObj && EmptyValue(model->fileObj)) {
	Replace(model->fileObj, nullptr);
    }
    if (ApplyConfiguration(interp, model, scan, oldFile.get(), oldData.get(),
		oldFormat.get(), oldFixed)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    // Zero and negative gammas fall back to 1.0. This happens before the comparison with the old
    // value, so -gamma 0 on a photo whose gamma is already 1 does not count as a change.
    if (model->gamma <= 0) {
	model->gamma = 1.0;
    }
    if (model->gamma != oldGamma || model->palette != oldPalette) {
	model->flags |= ZQ_PHOTO_IMAGE_CHANGED;
    }
    // The instances are configured while ZQ_PHOTO_IMAGE_CHANGED still stands; clearing the bit any
    // earlier would hide the change from them.
    for (ZqPhotoInstance *i = model->instancePtr; i; i = ZqPhotoInstanceNext(i)) {
	ZqPhotoInstanceConfigure(i);
    }
    // A null tkModel means deletion has begun, and there is no image left to report a change for.
    // Otherwise the whole area is reported along with the new size.
    if (model->tkModel) {
	Zq_ImageChanged(model->tkModel, 0, 0, model->width, model->height, model->width,
		model->height);
    }
    model->flags &= ~ZQ_PHOTO_IMAGE_CHANGED;
    // A resize or a read may have added or dropped partly transparent pixels. SetAlpha only ever
    // sets the bit, so a full scan is needed to clear it.
    ZqPhotoRescanAlpha(model);
    return TCL_OK;
}

/* The command went (renamed away or deleted): its image goes with it. */
void ZqImgPhotoCmdDeleted(void *clientData)
{
    ZqRecordCommandGone gone(clientData);
    auto *model = static_cast<ZqPhotoModel *>(clientData);
    // Cleared before the image is deleted, so anything run by that deletion already finds the
    // command gone.
    model->imageCmd = nullptr;
    // When deletion of the image came first, tkModel is already null and no second deletion is
    // started.
    const char *name = model->tkModel ? Zq_NameOfImage(model->tkModel) : nullptr;
    if (name) {
	Zq_DeleteImage(model->interp, name);
    }
}

/* --- subcommands ----------------------------------------------------------- */

namespace {

/* Subcommand options that free their -background colour on every path. */
struct Options : ZqPhotoSubOptions {
    // The base is value-initialised so that background starts null and the destructor is correct
    // even if parsing stops at the first word.
    Options()
	: ZqPhotoSubOptions{} {}
    ~Options()
    {
	if (background) {
	    Zq_FreeColor(background);
	}
    }
};

/* Parses options from index on; all words must be used and a name given. */
int ParseAll(Options &opts, Tcl_Interp *interp, int allowed, Tcl_Size index, Tcl_Size objc,
	Tcl_Obj *const objv[], const char *usage)
{
    // The parser moves index past the words it takes. Words left over afterwards, or a missing
    // name, become a usage error even though the parser itself reported none.
    if (ZqPhotoParseOptions(&opts, interp, allowed, &index, objc, objv) != TCL_OK) {
	return TCL_ERROR;
    }
    if (opts.name == nullptr || index < objc) {
	Tcl_WrongNumArgs(interp, 2, objv, usage);
	return TCL_ERROR;
    }
    return TCL_OK;
}

/* Checks -from against a size and fills in the far corner. */
int FromRegion(Tcl_Interp *interp, Options &opts, int width, int height, const char *what)
{
    // The far edges are exclusive, so a coordinate equal to the width or height is accepted. An
    // unset far corner of -1 passes too and is filled in below.
    if (opts.fromX > width || opts.fromX2 > width || opts.fromY > height
	    || opts.fromY2 > height) {
	ZqSetError(interp, {"ZQ", "IMAGE", "PHOTO", "BAD_FROM"},
		"coordinates for -from option extend outside %s", what);
	return TCL_ERROR;
    }
    // With only a near corner given, the region runs to the edge: -from 10 20 on a 100 by 80 image
    // covers x from 10 to 99 and y from 20 to 79.
    if (!(opts.given & ZQ_POPT_FROM) || opts.fromX2 == -1) {
	opts.fromX2 = width;
	opts.fromY2 = height;
    }
    return TCL_OK;
}

int NoArgs(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // The two words are the image name and the subcommand.
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 2, objv, nullptr);
	return TCL_ERROR;
    }
    return TCL_OK;
}

int BlankCmd(ZqPhotoModel *model, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (NoArgs(interp, objc, objv) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_PhotoBlank(model);
    return TCL_OK;
}

Tcl_Obj *ValueOrEmpty(Tcl_Obj *obj)
{
    // The new object has no reference yet, so the result must go straight to something that takes
    // one, such as a list or the interpreter result.
    return obj ? obj : Tcl_NewObj();
}

/* The field of -data, -format or -metadata a word names, or null. */
Tcl_Obj **SpecialOption(ZqPhotoModel *model, const char *word, size_t minLength,
	const char **name)
{
    struct Row {
	const char *name;
	Tcl_Obj *ZqPhotoModel::*field;
    };
    // Pointers to members let one table serve any model. The names differ in their first letter
    // after the dash, so at most one row matches a word of two or more characters.
    static const Row rows[] = {{"-data", &ZqPhotoModel::dataObj},
	    {"-format", &ZqPhotoModel::formatObj}, {"-metadata", &ZqPhotoModel::metadata}};
    for (const Row &row : rows) {
	if (Abbreviates(word, row.name, minLength)) {
	    *name = row.name;
	    // Returns the address of the field and not its value, so the caller can tell a recognised
	    // option that is unset from a word that names none of the three.
	    return &(model->*row.field);
	}
    }
    return nullptr;
}

int CgetCmd(ZqPhotoModel *model, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "option");
	return TCL_ERROR;
    }
    const char *word = Tcl_GetString(objv[2]);
    const char *name;
    // These three have no field behind their table rows, so the answer has to come from the model
    // directly, before the table is asked.
    if (Tcl_Obj **field = SpecialOption(model, word, 0, &name)) {
	Tcl_SetObjResult(interp, ValueOrEmpty(*field));
	return TCL_OK;
    }
    Zq_Window *mainWin = Zq_MainWindow(interp);
    return mainWin ? Zq_ConfigureValue(interp, mainWin, zqPhotoConfigSpecs, model, word, 0)
		   : TCL_ERROR;
}

/* "-data {} {} {}" and the value, as one configuration entry. */
Tcl_Obj *SpecialEntry(const char *name, Tcl_Obj *value)
{
    // The formatted text is turned into a list by the append, giving five elements: the name,
    // three empty ones and the value.
    Tcl_Obj *entry = Tcl_ObjPrintf("%s {} {} {}", name);
    Tcl_ListObjAppendElement(nullptr, entry, ValueOrEmpty(value));
    return entry;
}

int ConfigureCmd(ZqPhotoModel *model, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    Zq_Window *mainWin = Zq_MainWindow(interp);
    if (mainWin == nullptr) {
	return TCL_ERROR;
    }
    // Four or more words mean option and value pairs. For "img configure -width 20" the count is
    // 4, and the two words from objv[2] on are passed.
    if (objc > 3) {
	return ZqImgPhotoConfigure(interp, model, objc - 2, objv + 2, ZQ_CONFIG_ARGV_ONLY);
    }
    if (objc == 3) {
	const char *name;
	// The minimum of 2 keeps a lone "-" from matching -data; such a word goes on to the table.
	if (Tcl_Obj **field = SpecialOption(model, Tcl_GetString(objv[2]), 2, &name)) {
	    Tcl_SetObjResult(interp, SpecialEntry(name, *field));
	    return TCL_OK;
	}
	return Zq_ConfigureInfo(interp, mainWin, zqPhotoConfigSpecs, model,
		Tcl_GetString(objv[2]), 0);
    }
    if (Zq_ConfigureInfo(interp, mainWin, zqPhotoConfigSpecs, model, nullptr, 0) != TCL_OK) {
	return TCL_ERROR;
    }
    // Keeps the table's list at hand while the new one is built, since setting the result below
    // replaces what the interpreter holds.
    ZqObjRef rest(Tcl_GetObjResult(interp));
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, list, SpecialEntry("-data", model->dataObj));
    Tcl_ListObjAppendElement(nullptr, list, SpecialEntry("-format", model->formatObj));
    Tcl_ListObjAppendElement(nullptr, list, SpecialEntry("-metadata", model->metadata));
    Tcl_ListObjAppendList(nullptr, list, rest.get());
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

/* a + b, held at INT_MAX: a far corner no storage can reach stays out of reach. */
int SumUpToIntMax(int a, int64_t b)
{
    // The sum is formed in 64 bits before it is limited: 2147483600 + 100 gives 2147483647 and not
    // a negative number.
    return static_cast<int>(std::min<int64_t>(int64_t(a) + b, INT_MAX));
}

/* The extent of a zoomed copy along one axis, in 64 bits (no factor wraps it). */
int64_t CopyExtent(int from, int zoom, int subsample)
{
    // Keeps a factor of 0 out of the division below; such a copy has no extent.
    if (subsample == 0) {
	return 0;
    }
    // Widened before the sign is changed, because the smallest int has no positive counterpart in
    // 32 bits. A negative factor selects as many pixels as its positive one.
    int64_t step = subsample < 0 ? -int64_t(subsample) : int64_t(subsample);
    // Here from is a length, not a coordinate. Subsampling rounds up, then the zoom applies: 10
    // pixels at subsample 3 and zoom 2 give (10 + 2) / 3 = 4 pixels, which become 8.
    return (from + step - 1) / step * zoom;
}

int CopyCmd(ZqPhotoModel *model, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Options opts;
    // Options start out zeroed, and a zero factor would give an empty copy, so the neutral value 1
    // is set before parsing.
    opts.zoomX = opts.zoomY = opts.subsampleX = opts.subsampleY = 1;
    if (ParseAll(opts, interp, ZQ_POPT_COMPOSITE | ZQ_POPT_FROM | ZQ_POPT_SHRINK | ZQ_POPT_SUBSAMPLE | ZQ_POPT_TO | ZQ_POPT_ZOOM, 2, objc, objv,
		"source-image ?-compositingrule rule? ?-from x1 y1 x2 y2? ?-to x1 y1 x2 y2? "
		"?-zoom x y? ?-subsample x y?")
	    != TCL_OK) {
	return TCL_ERROR;
    }
    const char *sourceName = Tcl_GetString(opts.name);
    ZqPhotoModel *source = Zq_FindPhoto(interp, sourceName);
    if (source == nullptr) {
	ZqSetError(interp, {"ZQ", "LOOKUP", "PHOTO", sourceName},
		"image \"%s\" does not exist or is not a photo image", sourceName);
	return TCL_ERROR;
    }
    Zq_PhotoImageBlock block;
    Zq_PhotoGetImage(source, &block);
    if (FromRegion(interp, opts, block.width, block.height, "source image") != TCL_OK) {
	return TCL_ERROR;
    }
    int rule = opts.compositingRule;
    // Without partly transparent pixels in the source, the rule carries a bit that says so to the
    // compositing code. It depends on the complex-alpha bit being up to date.
    if (!(source->flags & ZQ_PHOTO_COMPLEX_ALPHA)) {
	rule |= ZQ_PHOTO_NO_PARTIAL_ALPHA;
    }
    // When -to gives no far corner, the target is sized to hold the zoomed and subsampled source
    // region exactly once.
    if (!(opts.given & ZQ_POPT_TO) || opts.toX2 == -1) {
	opts.toX2 = SumUpToIntMax(opts.toX,
		CopyExtent(opts.fromX2 - opts.fromX, opts.zoomX, opts.subsampleX));
	opts.toY2 = SumUpToIntMax(opts.toY,
		CopyExtent(opts.fromY2 - opts.fromY, opts.zoomY, opts.subsampleY));
	if (opts.toX2 == INT_MAX || opts.toY2 == INT_MAX) {
	    /* Zoomed past every possible size: no storage can hold it. */
	    ZqPhotoMemoryError(interp);
	    return TCL_ERROR;
	}
    }
    bool hadPixels = block.pixelPtr != nullptr;
    if (hadPixels) {
	// Moves to the near corner of the region, at 4 bytes per pixel. In a source 100 wide, -from 10
	// 20 skips (20 * 100 + 10) * 4 = 8040 bytes. This has to precede the next line, which replaces
	// the full row width with that of the region.
	block.pixelPtr += (static_cast<size_t>(opts.fromY) * block.width + opts.fromX) * 4;
	block.width = opts.fromX2 - opts.fromX;
	block.height = opts.fromY2 - opts.fromY;
	if (Zq_PhotoPutZoomedBlock(interp, model, &block, opts.toX, opts.toY,
		    opts.toX2 - opts.toX, opts.toY2 - opts.toY, opts.zoomX, opts.zoomY,
		    opts.subsampleX, opts.subsampleY, rule)
		!= TCL_OK) {
	    return TCL_ERROR;
	}
    }
    bool shrink = opts.given & ZQ_POPT_SHRINK;
    // Shrinking follows the put, so it cuts the photo at the far corner of the copied area. It
    // also runs for a source without pixels.
    if (shrink && ZqPhotoResize(model, opts.toX2, opts.toY2) != TCL_OK) {
	ZqPhotoMemoryError(interp);
	return TCL_ERROR;
    }
    if ((hadPixels || shrink) && model->tkModel) {
	// The changed area is given as 0 by 0, so this call passes on only the size of the image.
	Zq_ImageChanged(model->tkModel, 0, 0, 0, 0, model->width, model->height);
    }
    return TCL_OK;
}

/* data and write: the block to hand to a writer, after the -from check. */
int WriteOptions(ZqPhotoModel *model, Tcl_Interp *interp, Options &opts)
{
    return FromRegion(interp, opts, model->width, model->height, "image");
}

Tcl_Obj *WriteMetadata(ZqPhotoModel *model, const Options &opts)
{
    // A -metadata option replaces the photo's own metadata for this one write; the two are not
    // merged.
    return opts.metadata ? opts.metadata : model->metadata;
}

int DataCmd(ZqPhotoModel *model, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Options opts;
    // Parsing starts at index 1, so the subcommand word itself serves as the name that ParseAll
    // insists on; data takes no name of its own.
    if (ParseAll(opts, interp, ZQ_POPT_BACKGROUND | ZQ_POPT_FORMAT | ZQ_POPT_FROM | ZQ_POPT_GRAYSCALE | ZQ_POPT_METADATA, 1, objc, objv, "?-option value ...?")
		    != TCL_OK
	    || WriteOptions(model, interp, opts) != TCL_OK) {
	return TCL_ERROR;
    }
    // The writer lookup and the write procedure both get this object, so they agree on the format
    // even when none was given.
    ZqObjRef format(opts.format ? opts.format : Tcl_NewStringObj("default", -1));
    ZqPhotoFormatChoice choice;
    if (ZqPhotoFindDataWriter(interp, format.get(), &choice) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_PhotoImageBlock block;
    bool failed;
    unsigned char *copy = ZqPhotoPrepareWriteBlock(model, &block, &opts, &failed);
    if (failed) {
	ZqPhotoMemoryError(interp);
	return TCL_ERROR;
    }
    int code = choice.oldFormat
	    ? choice.oldFormat->stringWriteProc(interp, format.get(), &block)
	    : choice.v3Format->stringWriteProc(interp, format.get(),
		    WriteMetadata(model, opts), &block);
    // The block may point into the copy, so it can be freed only after the writer has returned.
    Tcl_Free(copy);
    return code;
}

int WriteCmd(ZqPhotoModel *model, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    // Checked before the options are parsed, so that in a safe interpreter the refusal is the same
    // whatever the arguments.
    if (Tcl_IsSafe(interp)) {
	ZqSetError(interp, {"ZQ", "SAFE", "PHOTO_FILE"},
		"can't write image to a file in a safe interpreter");
	return TCL_ERROR;
    }
    Options opts;
    if (ParseAll(opts, interp, ZQ_POPT_BACKGROUND | ZQ_POPT_FORMAT | ZQ_POPT_FROM | ZQ_POPT_GRAYSCALE | ZQ_POPT_METADATA, 2, objc, objv, "fileName ?-option value ...?")
		    != TCL_OK
	    || WriteOptions(model, interp, opts) != TCL_OK) {
	return TCL_ERROR;
    }
    const char *fileName = Tcl_GetString(opts.name);
    ZqPhotoFormatChoice choice;
    if (ZqPhotoFindFileWriter(interp, fileName, opts.format, &choice) != TCL_OK) {
	return TCL_ERROR;
    }
    Zq_PhotoImageBlock block;
    bool failed;
    // Failure is reported through its own flag, so the returned pointer alone is not to be read as
    // success or failure.
    unsigned char *copy = ZqPhotoPrepareWriteBlock(model, &block, &opts, &failed);
    if (failed) {
	ZqPhotoMemoryError(interp);
	return TCL_ERROR;
    }
    int code = choice.oldFormat
	    ? choice.oldFormat->fileWriteProc(interp, fileName, opts.format, &block)
	    : choice.v3Format->fileWriteProc(interp, fileName, opts.format,
		    WriteMetadata(model, opts), &block);
    Tcl_Free(copy);
    return code;
}

/* Parses x and y and checks them against the photo; what names the subcommand. */
int PixelPosition(ZqPhotoModel *model, Tcl_Interp *interp, Tcl_Obj *xObj, Tcl_Obj *yObj,
	Tcl_Obj *imageName, const char *what, int *x, int *y)
{
    if (Tcl_GetIntFromObj(interp, xObj, x) != TCL_OK
	    || Tcl_GetIntFromObj(interp, yObj, y) != TCL_OK) {
	return TCL_ERROR;
    }
    // The upper bounds are exclusive. With a width or height of 0 no position passes, so an empty
    // photo never gets as far as PixelAt.
    if (*x < 0 || *x >= model->width || *y < 0 || *y >= model->height) {
	ZqSetError(interp, {"ZQ", "IMAGE", "PHOTO", "COORDINATES"},
		"%s %s: coordinates out of range", Tcl_GetString(imageName), what);
	return TCL_ERROR;
    }
    return TCL_OK;
}

unsigned char *PixelAt(ZqPhotoModel *model, int x, int y)
{
    // Rows are stored one after another without padding. In a photo 100 wide, pixel (3, 2) lies at
    // (2 * 100 + 3) * 4 = byte 812. The caller must have checked the position, as PixelPosition
    // does.
    return model->pix32 + (static_cast<size_t>(y) * model->width + x) * 4;
}

int GetCmd(ZqPhotoModel *model, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 4 || objc > 5) {
	Tcl_WrongNumArgs(interp, 2, objv, "x y ?-withalpha?");
	return TCL_ERROR;
    }
    Options opts;
    // Parsing starts at the y word, which thereby fills the name that ParseAll requires, and
    // -withalpha is what remains. The coordinates are then read from objv directly.
    if (ParseAll(opts, interp, ZQ_POPT_WITHALPHA, 3, objc, objv, "x y ?-withalpha?")
	    != TCL_OK) {
	return TCL_ERROR;
    }
    int x, y;
    if (PixelPosition(model, interp, objv[2], objv[3], objv[0], "get", &x, &y) != TCL_OK) {
	return TCL_ERROR;
    }
    const unsigned char *p = PixelAt(model, x, y);
    // The bytes are in RGBA order, so taking the first three leaves out the alpha.
    int count = opts.given & ZQ_POPT_WITHALPHA ? 4 : 3;
    Tcl_Obj *values[4];
    for (int i = 0; i < count; i++) {
	values[i] = Tcl_NewIntObj(p[i]);
    }
    Tcl_SetObjResult(interp, Tcl_NewListObj(count, values));
    return TCL_OK;
}

int PutCmd(ZqPhotoModel *model, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    Options opts;
    if (ParseAll(opts, interp, ZQ_POPT_FORMAT | ZQ_POPT_METADATA | ZQ_POPT_TO, 2, objc, objv,
		"data ?-option value ...?")
	    != TCL_OK) {
	return TCL_ERROR;
    }
    ZqPhotoFormatChoice choice;
    int width, height;
    // The null argument means that no metadata is collected from the data; unlike a configuration,
    // put leaves the photo's metadata alone.
    if (ZqPhotoFindDataFormat(interp, opts.name, opts.format, opts.metadata, nullptr,
		&choice, &width, &height)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    int w = width, h = height;
    // With both corners given, the size comes from -to: 10 10 30 40 asks for 20 by 30 pixels.
    // Otherwise the size found in the data is used.
    if ((opts.given & ZQ_POPT_TO) && opts.toX2 != -1) {
	w = opts.toX2 - opts.toX;
	h = opts.toY2 - opts.toY;
    }
    int code = choice.oldFormat
	    ? choice.oldFormat->stringReadProc(interp, opts.name, opts.format, model, opts.toX,
		    opts.toY, w, h, 0, 0)
	    : choice.v3Format->stringReadProc(interp, opts.name, opts.format, opts.metadata,
		    model, opts.toX, opts.toY, w, h, 0, 0, nullptr);
    if (code != TCL_OK) {
	return TCL_ERROR;
    }
    model->flags |= ZQ_PHOTO_IMAGE_CHANGED;
    return TCL_OK;
}

int ReadCmd(ZqPhotoModel *model, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (Tcl_IsSafe(interp)) {
	ZqSetError(interp, {"ZQ", "SAFE", "PHOTO_FILE"},
		"can't get image from a file in a safe interpreter");
	return TCL_ERROR;
    }
    Options opts;
    if (ParseAll(opts, interp, ZQ_POPT_FORMAT | ZQ_POPT_FROM | ZQ_POPT_METADATA | ZQ_POPT_SHRINK | ZQ_POPT_TO, 2, objc, objv, "fileName ?-option value ...?")
	    != TCL_OK) {
	return TCL_ERROR;
    }
    const char *fileName = Tcl_GetString(opts.name);
    Tcl_Channel chan = Tcl_OpenFileChannel(interp, fileName, "r", 0);
    if (chan == nullptr) {
	return TCL_ERROR;
    }
    // The channel was opened in text mode. Without this, line-end translation and decoding would
    // alter the image bytes.
    if (Tcl_SetChannelOption(interp, chan, "-translation", "binary") != TCL_OK) {
	Tcl_Close(nullptr, chan);
	return TCL_ERROR;
    }
    ZqPhotoFormatChoice choice;
    int fileWidth, fileHeight;
    // From here on failures are kept in code instead of returning at once, so that the single
    // Tcl_Close at the end covers them.
    int code = ZqPhotoFindFileFormat(interp, chan, fileName, opts.format, opts.metadata,
	    nullptr, &choice, &fileWidth, &fileHeight);
    if (code == TCL_OK) {
	code = FromRegion(interp, opts, fileWidth, fileHeight, "source image");
    }
    // These are meaningful only after FromRegion has filled in the far corner; the steps below use
    // them only while code is TCL_OK.
    int width = opts.fromX2 - opts.fromX, height = opts.fromY2 - opts.fromY;
    // Unlike copy, read resizes before the pixels arrive. The far corner is held at INT_MAX so
    // that a large -to offset cannot wrap to a small or negative size.
    if (code == TCL_OK && (opts.given & ZQ_POPT_SHRINK)
	    && ZqPhotoResize(model, SumUpToIntMax(opts.toX, width),
		       SumUpToIntMax(opts.toY, height))
		    != TCL_OK) {
	Tcl_ResetResult(interp);
	ZqPhotoMemoryError(interp);
	code = TCL_ERROR;
    }
    if (code == TCL_OK) {
	code = choice.oldFormat
		? choice.oldFormat->fileReadProc(interp, chan, fileName, opts.format, model,
			opts.toX, opts.toY, width, height, opts.fromX, opts.fromY)
		: choice.v3Format->fileReadProc(interp, chan, fileName, opts.format,
			opts.metadata, model, opts.toX, opts.toY, width, height, opts.fromX,
			opts.fromY, nullptr);
    }
    Tcl_Close(nullptr, chan);
    return code;
}

int ReditherCmd(ZqPhotoModel *model, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    if (NoArgs(interp, objc, objv) != TCL_OK) {
	return TCL_ERROR;
    }
    // The starting position is saved because dithering may move the one in the model, while the
    // redraw below must cover everything from the old position on.
    int x = model->ditherX, y = model->ditherY;
    bool rowsRan = false;
    // First the rest of a partly dithered row, then the rows below. The second step reads the
    // position from the model again, so it starts from wherever the first one left it.
    if (model->ditherX != 0) {
	Zq_DitherPhoto(model, model->ditherX, model->ditherY, model->width - model->ditherX, 1);
    }
    if (model->ditherY < model->height) {
	Zq_DitherPhoto(model, 0, model->ditherY, model->width, model->height - model->ditherY);
	rowsRan = true;
    }
    if (y < model->height && model->tkModel) {
	// If whole rows were dithered, the redraw needs the full width; if only the end of one row
	// was, it can start at the old x.
	int left = rowsRan ? 0 : x;
	Zq_ImageChanged(model->tkModel, left, y, model->width - left, model->height - y,
		model->width, model->height);
    }
    return TCL_OK;
}

/* Stores one pixel's alpha and keeps the valid region and the alpha bit. */
void SetAlpha(ZqPhotoModel *model, int x, int y, int alpha)
{
    PixelAt(model, x, y)[3] = static_cast<unsigned char>(alpha);
    XRectangle rect{static_cast<short>(x), static_cast<short>(y), 1, 1};
    Region r = XCreateRegion();
    XUnionRectWithRegion(&rect, r, r);
    // The valid region holds the pixels to be shown, so an alpha of 0 takes the pixel out and any
    // other value puts it in.
    if (alpha) {
	XUnionRegion(model->validRegion, r, model->validRegion);
    } else {
	XSubtractRegion(model->validRegion, r, model->validRegion);
    }
    XDestroyRegion(r);
    // The bit is only set here. Clearing it would need a look at the other pixels, since one of
    // them may still be partly transparent.
    if (alpha > 0 && alpha < 255) {
	model->flags |= ZQ_PHOTO_COMPLEX_ALPHA;
    }
    if (model->tkModel) {
	Zq_ImageChanged(model->tkModel, x, y, 1, 1, model->width, model->height);
    }
}

int TransparencyCmd(ZqPhotoModel *model, Tcl_Interp *interp, Tcl_Size objc,
	Tcl_Obj *const objv[])
{
    struct Row {
	const char *name;
	bool set;
    };
    static const Row words[] = {{"get", false}, {"set", true}, {nullptr, false}};
    if (objc < 3) {
	Tcl_WrongNumArgs(interp, 2, objv, "option ?arg ...?");
	return TCL_ERROR;
    }
    int index;
    // Tcl steps through the table by sizeof(Row) and reads a string pointer at the start of each
    // element, so name must stay the first member and the last row must have a null name.
    if (Tcl_GetIndexFromObjStruct(interp, objv[2], words, sizeof(Row), "option", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    bool set = words[index].set;
    // Counts the image name, both subcommand words, x, y and, for set, the new value. One more
    // word is allowed for -alpha.
    Tcl_Size least = set ? 6 : 5;
    if (objc < least || objc > least + 1) {
	Tcl_WrongNumArgs(interp, 3, objv, set ? "x y newVal ?-option?" : "x y ?-option?");
	return TCL_ERROR;
    }
    Options opts;
    // Starts at the last required word, which the parser takes as the name, so that only the
    // optional word is treated as an option.
    Tcl_Size next = least - 1;
    if (ZqPhotoParseOptions(&opts, interp, ZQ_POPT_ALPHA, &next, objc, objv) != TCL_OK) {
	return TCL_ERROR;
    }
    if (next < objc) {
	ZqSetError(interp, {"ZQ", "IMAGE", "PHOTO", "BAD_OPTION"},
		"unknown option \"%s\": must be -alpha", Tcl_GetString(objv[next]));
	return TCL_ERROR;
    }
    int x, y;
    if (PixelPosition(model, interp, objv[3], objv[4], objv[0],
		set ? "transparency set" : "transparency get", &x, &y)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    bool alphaOption = opts.given & ZQ_POPT_ALPHA;
    if (!set) {
	int alpha = PixelAt(model, x, y)[3];
	// Without -alpha the answer is a boolean that is true only for an alpha of 0; a pixel with
	// alpha 1 is reported as not transparent.
	Tcl_SetObjResult(interp, alphaOption ? Tcl_NewIntObj(alpha) : Tcl_NewBooleanObj(alpha == 0));
	return TCL_OK;
    }
    int alpha;
    // The option changes how the new value is read: with -alpha it is a number from 0 to 255,
    // without it a boolean where true means fully transparent. So "set 3 2 1" stores alpha 0,
    // while "set 3 2 1 -alpha" stores alpha 1.
    if (alphaOption) {
	if (Tcl_GetIntFromObj(interp, objv[5], &alpha) != TCL_OK) {
	    return TCL_ERROR;
	}
	if (alpha < 0 || alpha > 255) {
	    ZqSetError(interp, {"ZQ", "IMAGE", "PHOTO", "BAD_VALUE"},
		    "invalid alpha value \"%d\": must be integer between 0 and 255", alpha);
	    return TCL_ERROR;
	}
    } else {
	int transparent;
	if (Tcl_GetBooleanFromObj(interp, objv[5], &transparent) != TCL_OK) {
	    return TCL_ERROR;
	}
	alpha = transparent ? 0 : 255;
    }
    SetAlpha(model, x, y, alpha);
    return TCL_OK;
}

/* --- the command ------------------------------------------------------------ */

struct PhotoSubcommand {
    const char *name;
    // Handlers get the full word list, so objv[2] is the first argument after the subcommand. They
    // return a Tcl code and leave their result or message in the interpreter.
    int (*proc)(ZqPhotoModel *, Tcl_Interp *, Tcl_Size, Tcl_Obj *const[]);
};

const PhotoSubcommand subcommands[] = {
	{"blank", BlankCmd}, {"cget", CgetCmd}, {"configure", ConfigureCmd}, {"copy", CopyCmd},
	{"data", DataCmd}, {"get", GetCmd}, {"put", PutCmd}, {"read", ReadCmd},
	{"redither", ReditherCmd}, {"transparency", TransparencyCmd}, {"write", WriteCmd},
	{nullptr, nullptr}};

} // namespace

int ZqImgPhotoCmd(void *clientData, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    auto *model = static_cast<ZqPhotoModel *>(clientData);
    /* Widgets told of a change may run scripts that delete the image. */
    ZqPreserved hold(model);
    // Even while the record is held, tkModel can become null during a handler, which is why the
    // code tests it before calling Zq_ImageChanged.
    return ZqDispatchSubcommand(model, interp, objc, objv, subcommands);
}
