/*
 * print.cc --
 *
 *	The "::zq::print::cups" command: names the default printer, lists the
 *	printers with their options and submits one job of ready-made data to
 *	the CUPS print service.
 */

#include "platform_services.h"
#include "cups_api.h"
#include "errors.h"
#include "obj_ref.h"
#include "record_command.h"
#include "../core/outside_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

/* The loaded library; the command checks that it loaded before any use. */
const ZqCupsApi &Api()
{
    return *ZqCups();
}

/* Owners of what libcups hands out. */
struct DestFree {
    void operator()(cups_dest_t *dest) const { Api().freeDests(1, dest); }
};
struct DestInfoFree {
    void operator()(cups_dinfo_t *info) const { Api().freeDestInfo(info); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestFree>;
using DestInfoPtr = std::unique_ptr<cups_dinfo_t, DestInfoFree>;

class CupsOptions {
public:
    CupsOptions() = default;
    CupsOptions(const CupsOptions &) = delete;
    CupsOptions &operator=(const CupsOptions &) = delete;
    ~CupsOptions() { Api().freeOptions(count_, options_); }

    void Add(const char *name, const char *value)
    {
	count_ = Api().addOption(name, value, count_, &options_);
    }
    int count() const { return count_; }
    cups_option_t *options() const { return options_; }

private:
    int count_ = 0;
    cups_option_t *options_ = nullptr;
};

/*
 * Text the print service or a user's options file hands in as a value: it
 * may hold any bytes, so it is decoded into well-formed text.
 */
Tcl_Obj *ServiceText(std::string_view bytes)
{
    std::string text = ZqDecodeText("utf-8", bytes);
    return Tcl_NewStringObj(text.data(), static_cast<Tcl_Size>(text.size()));
}

/* The key of a destination: its name, with "/instance" when it has one. */
Tcl_Obj *DestKey(const cups_dest_t *dest)
{
    if (dest->instance != nullptr) {
	return ServiceText(std::string(dest->name) + "/" + dest->instance);
    }
    return ServiceText(dest->name);
}

/* IPP statuses of the successful class (0x0000 to 0x00FF). */
bool IppSucceeded(ipp_status_t status)
{
    return status < IPP_STATUS_REDIRECTION_OTHER_SITE;
}

/* ::zq::print::cups defaultprinter: further words are ignored. */
int DefaultPrinter(Tcl_Interp *interp, Tcl_Size, Tcl_Obj *const[])
{
    DestPtr dest(Api().getNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
    if (dest) {
	Tcl_SetObjResult(interp, DestKey(dest.get()));
    } else {
	Tcl_ResetResult(interp);
    }
    return TCL_OK;
}

/* ::zq::print::cups getprinters: every destination with its options. */
int GetPrinters(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc > 2) {
	Tcl_WrongNumArgs(interp, 2, objv, nullptr);
	return TCL_ERROR;
    }
    cups_dest_t *dests = nullptr;
    int count = Api().getDests2(CUPS_HTTP_DEFAULT, &dests);
    Tcl_Obj *result = Tcl_NewDictObj();
    for (int i = 0; i < count; i++) {
	const cups_dest_t &dest = dests[i];
	Tcl_Obj *options = Tcl_NewDictObj();
	for (int j = 0; j < dest.num_options; j++) {
	    Tcl_DictObjPut(nullptr, options,
		    ServiceText(dest.options[j].name), ServiceText(dest.options[j].value));
	}
	Tcl_DictObjPut(nullptr, result, DestKey(&dest), options);
    }
    Api().freeDests(count, dests);
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

/*
 * The options of "print". The parser stores the words; keywords and the
 * list and dictionary values are checked once parsing is done.
 */
struct Keyword {
    const char *name;
    const char *cupsValue;
};

const Keyword colorModes[] = {
	{"auto", "auto"}, {"color", "color"}, {"monochrome", "monochrome"}, {nullptr, nullptr}};
const Keyword formats[] = {
	{"auto", "application/octet-stream"}, {"pdf", "application/pdf"},
	{"postscript", "application/postscript"}, {"text", "text/plain"}, {nullptr, nullptr}};
const Keyword medias[] = {
	{"a4", "iso_a4_210x297mm"}, {"legal", "na_legal_8.5x14in"},
	{"letter", "na_letter_8.5x11in"}, {nullptr, nullptr}};
const Keyword orientations[] = {
	{"portrait", "3"}, {"landscape", "4"}, {nullptr, nullptr}};

struct PrintSettings {
    const char *colorMode = nullptr; /* Keywords: the word, then the CUPS value. */
    const char *format = nullptr;
    const char *media = nullptr;
    const char *orientation = nullptr;
    const char *margins = nullptr;
    const char *numberUp = nullptr;
    const char *options = nullptr;
    const char *title = nullptr;
    int copies = 0;
    int prettyPrint = 0;
    double textZoom = 1.0;
    ZqObjRef marginList; /* -margins and -options once checked. */
    ZqObjRef optionDict;
};

/* Parses the words after the data; the parser reports its own errors. */
int ParsePrintOptions(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[],
	PrintSettings &s)
{
    const Tcl_ArgvInfo table[] = {
	    {TCL_ARGV_STRING, "-colormode", nullptr, &s.colorMode, "color mode", nullptr},
	    {TCL_ARGV_INT, "-copies", nullptr, &s.copies, "number of copies", nullptr},
	    {TCL_ARGV_STRING, "-format", nullptr, &s.format, "data format", nullptr},
	    {TCL_ARGV_STRING, "-margins", nullptr, &s.margins, "media page size", nullptr},
	    {TCL_ARGV_STRING, "-media", nullptr, &s.media, "media page size", nullptr},
	    {TCL_ARGV_STRING, "-nup", nullptr, &s.numberUp, "pages per sheet", nullptr},
	    {TCL_ARGV_STRING, "-options", nullptr, &s.options, "generic options", nullptr},
	    {TCL_ARGV_STRING, "-orientation", nullptr, &s.orientation, "page orientation", nullptr},
	    {TCL_ARGV_CONSTANT, "-prettyprint", reinterpret_cast<void *>(1),
		    &s.prettyPrint, "print header", nullptr},
	    {TCL_ARGV_STRING, "-title", nullptr, &s.title, "job title", nullptr},
	    {TCL_ARGV_FLOAT, "-tzoom", nullptr, &s.textZoom, "text zoom", nullptr},
	    TCL_ARGV_TABLE_END};
    /* The parser skips its first word, as it would a command name. */
    Tcl_Size count = objc;
    return Tcl_ParseArgsObjv(interp, table, &count, objv, nullptr);
}

/* Replaces a given keyword by its CUPS value; what names it in the error. */
bool ResolveKeyword(Tcl_Interp *interp, const Keyword *table, const char *what,
	const char *&word)
{
    if (word == nullptr) {
	return true;
    }
    ZqObjRef value(Tcl_NewStringObj(word, -1));
    int index;
    if (Tcl_GetIndexFromObjStruct(interp, value.get(), table, sizeof(Keyword), what,
		0, &index)
	    != TCL_OK) {
	return false;
    }
    word = table[index].cupsValue;
    return true;
}

/* -margins: a list of exactly four integers, kept as written. */
bool CheckMargins(Tcl_Interp *interp, PrintSettings &s)
{
    if (s.margins == nullptr) {
	return true;
    }
    s.marginList.reset(Tcl_NewStringObj(s.margins, -1));
    Tcl_Size count;
    Tcl_Obj **items;
    bool ok = Tcl_ListObjGetElements(nullptr, s.marginList.get(), &count, &items) == TCL_OK
	    && count == 4;
    for (Tcl_Size i = 0; ok && i < count; i++) {
	int number;
	ok = Tcl_GetIntFromObj(nullptr, items[i], &number) == TCL_OK;
    }
    if (!ok) {
	ZqSetError(interp, {"ZQ", "PRINT", "MARGINS"},
		"margins must be a list of four integers: top left bottom right");
    }
    return ok;
}

/* -nup: 1, 2, 4, 6, 9 or 16, kept as written. */
bool CheckNumberUp(Tcl_Interp *interp, const PrintSettings &s)
{
    if (s.numberUp == nullptr) {
	return true;
    }
    static constexpr std::array allowed{1, 2, 4, 6, 9, 16};
    ZqObjRef value(Tcl_NewStringObj(s.numberUp, -1));
    int number;
    if (Tcl_GetIntFromObj(nullptr, value.get(), &number) != TCL_OK
	    || std::find(allowed.begin(), allowed.end(), number) == allowed.end()) {
	ZqSetError(interp, {"ZQ", "PRINT", "NUMBERUP"},
		"wrong number-up value: should be 1, 2, 4, 6, 9 or 16");
	return false;
    }
    return true;
}

/* -options: a dictionary of further CUPS options. */
bool CheckOptions(Tcl_Interp *interp, PrintSettings &s)
{
    if (s.options == nullptr) {
	return true;
    }
    s.optionDict.reset(Tcl_NewStringObj(s.options, -1));
    Tcl_Size size;
    if (Tcl_DictObjSize(nullptr, s.optionDict.get(), &size) != TCL_OK) {
	ZqSetError(interp, {"ZQ", "PRINT", "OPTIONS"}, "options must be a properdictionary");
	return false;
    }
    return true;
}

/* Checks the option values and turns keywords into CUPS values. */
int CheckSettings(Tcl_Interp *interp, PrintSettings &s)
{
    if (!ResolveKeyword(interp, colorModes, "colormode", s.colorMode)
	    || !ResolveKeyword(interp, formats, "format", s.format)
	    || !CheckMargins(interp, s)
	    || !ResolveKeyword(interp, medias, "media", s.media)
	    || !CheckNumberUp(interp, s)
	    || !CheckOptions(interp, s)
	    || !ResolveKeyword(interp, orientations, "orientation", s.orientation)) {
	return TCL_ERROR;
    }
    if (static_cast<unsigned>(s.copies) > 100) {
	ZqSetError(interp, {"ZQ", "PRINT", "COPIES"},
		"copies must be an integerbetween 0 and 100");
	return TCL_ERROR;
    }
    if (s.textZoom < 0.5 || s.textZoom > 2.0) {
	ZqSetError(interp, {"ZQ", "PRINT", "TZOOM"},
		"tzoom must be a numberbetween 0.5 and 2.0");
	return TCL_ERROR;
    }
    return TCL_OK;
}

void AddDouble(CupsOptions &options, const char *name, double value)
{
    char buffer[TCL_DOUBLE_SPACE];
    Tcl_PrintDouble(nullptr, value, buffer);
    options.Add(name, buffer);
}

/* The CUPS options of a job, in the order the print service sees them. */
void CollectOptions(const PrintSettings &s, CupsOptions &options)
{
    if (s.copies != 0) {
	char buffer[16];
	std::snprintf(buffer, sizeof(buffer), "%d", s.copies);
	options.Add("copies", buffer);
    }
    if (s.colorMode) options.Add("print-color-mode", s.colorMode);
    if (s.media) options.Add("media", s.media);
    if (s.numberUp) options.Add("number-up", s.numberUp);
    if (s.orientation) options.Add("orientation-requested", s.orientation);
    if (s.prettyPrint) options.Add("prettyprint", "yes");
    if (s.marginList) {
	static const char *const sides[] = {"page-top", "page-left", "page-bottom", "page-right"};
	Tcl_Size count;
	Tcl_Obj **items;
	Tcl_ListObjGetElements(nullptr, s.marginList.get(), &count, &items);
	for (Tcl_Size i = 0; i < count; i++) {
	    options.Add(sides[i], Tcl_GetString(items[i]));
	}
    }
    if (s.optionDict) {
	Tcl_DictSearch search;
	Tcl_Obj *key, *value;
	int done;
	Tcl_DictObjFirst(nullptr, s.optionDict.get(), &search, &key, &value, &done);
	for (; !done; Tcl_DictObjNext(&search, &key, &value, &done)) {
	    options.Add(Tcl_GetString(key), Tcl_GetString(value));
	}
	Tcl_DictObjDone(&search);
    }
    if (s.textZoom != 1.0 || s.prettyPrint) {
	AddDouble(options, "cpi", 10.0 / s.textZoom);
	AddDouble(options, "lpi", 6.0 / s.textZoom);
    }
}

/* The print service's reason for the last failure, as well-formed text. */
std::string ServiceMessage()
{
    const char *message = Api().lastErrorString();
    return ZqDecodeText("utf-8", message ? message : "");
}

/* Reports a failed step with the print service's own text. */
int CupsError(Tcl_Interp *interp, const char *step, const char *format)
{
    ZqSetError(interp, {"ZQ", "PRINT", step}, format, ServiceMessage().c_str());
    return TCL_ERROR;
}

/*
 * Sends the bytes as the one document of a created job. On failure the
 * message names the step and the print service's reason.
 */
int SendDocument(Tcl_Interp *interp, cups_dest_t *dest, cups_dinfo_t *info,
	int jobId, const char *format, const unsigned char *bytes, Tcl_Size length)
{
    if (Api().startDestDocument(CUPS_HTTP_DEFAULT, dest, info, jobId, "(stdin)",
		format, 0, nullptr, 1)
	    != HTTP_STATUS_CONTINUE) {
	return CupsError(interp, "START", "Error starting document: \"%s\"");
    }
    if (Api().writeRequestData(CUPS_HTTP_DEFAULT, reinterpret_cast<const char *>(bytes),
		static_cast<size_t>(length))
	    != HTTP_STATUS_CONTINUE) {
	/* Finishing reads the server's answer, so the connection stays usable. */
	ZqSetError(interp, {"ZQ", "PRINT", "WRITE"}, "Error writing data: \"%s\"",
		ServiceMessage().c_str());
	Api().finishDestDocument(CUPS_HTTP_DEFAULT, dest, info);
	return TCL_ERROR;
    }
    if (!IppSucceeded(Api().finishDestDocument(CUPS_HTTP_DEFAULT, dest, info))) {
	return CupsError(interp, "FINISH", "Error finishing document: \"%s\"");
    }
    return TCL_OK;
}

/*
 * ::zq::print::cups print printer data ?-opt arg ...?
 * The data is taken as bytes before any job exists, so data that is not a
 * byte string queues nothing; a job whose document cannot be sent is
 * cancelled, so no empty job stays behind.
 */
int Print(Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 4) {
	Tcl_WrongNumArgs(interp, 2, objv, "printer data ?-opt arg ...?");
	return TCL_ERROR;
    }
    Tcl_DString name;
    Tcl_DStringInit(&name);
    const char *printer = Tcl_GetString(objv[2]);
    const char *slash = std::strchr(printer, '/');
    Tcl_DStringAppend(&name, printer, slash ? slash - printer : -1);
    DestPtr dest(Api().getNamedDest(CUPS_HTTP_DEFAULT, Tcl_DStringValue(&name),
	    slash ? slash + 1 : nullptr));
    Tcl_DStringFree(&name);
    if (!dest) {
	ZqSetError(interp, {"ZQ", "LOOKUP", "PRINTER", printer},
		"unknown printer or class \"%s\"", printer);
	return TCL_ERROR;
    }

    PrintSettings settings;
    if (ParsePrintOptions(interp, objc - 3, objv + 3, settings) != TCL_OK
	    || CheckSettings(interp, settings) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_Size length;
    const unsigned char *bytes = Tcl_GetBytesFromObj(interp, objv[3], &length);
    if (bytes == nullptr) {
	return TCL_ERROR;
    }
    CupsOptions options;
    CollectOptions(settings, options);
    const char *title = settings.title ? settings.title : "Zq print job";
    const char *format = settings.format ? settings.format : "application/octet-stream";

    DestInfoPtr info(Api().copyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
    int jobId = 0;
    if (!IppSucceeded(Api().createDestJob(CUPS_HTTP_DEFAULT, dest.get(), info.get(),
		&jobId, title, options.count(), options.options()))) {
	return CupsError(interp, "CREATE", "Error creating job: \"%s\"");
    }
    if (SendDocument(interp, dest.get(), info.get(), jobId, format, bytes,
		length)
	    != TCL_OK) {
	Api().cancelDestJob(CUPS_HTTP_DEFAULT, dest.get(), jobId);
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, Tcl_NewIntObj(jobId));
    return TCL_OK;
}

using SubcommandProc = int(Tcl_Interp *, Tcl_Size, Tcl_Obj *const[]);

struct Subcommand {
    const char *name;
    SubcommandProc *proc;
};

const Subcommand subcommands[] = {
	{"defaultprinter", DefaultPrinter},
	{"getprinters", GetPrinters},
	{"print", Print},
	{nullptr, nullptr},
};

int PrintCupsCmd(void *, Tcl_Interp *interp, Tcl_Size objc, Tcl_Obj *const objv[])
{
    if (objc < 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "subcommand ?arg ...?");
	return TCL_ERROR;
    }
    int index;
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], subcommands, sizeof(Subcommand),
		"subcommand", 0, &index)
	    != TCL_OK) {
	return TCL_ERROR;
    }
    if (Tcl_IsSafe(interp)) {
	/* Printers and their jobs lie outside what a safe interpreter may reach. */
	ZqSetError(interp, {"ZQ", "SAFE", "PRINT"}, "can't print in a safe interpreter");
	return TCL_ERROR;
    }
    if (ZqCups() == nullptr) {
	ZqSetError(interp, {"ZQ", "PRINT", "NO_CUPS"},
		"cannot load the CUPS library (libcups.so.2)");
	return TCL_ERROR;
    }
    return subcommands[index].proc(interp, objc, objv);
}

} // namespace

int ZqpPrintInit(Tcl_Interp *interp)
{
    /* Made first: the delete traces of a command of its name may delete
     * the namespace, which is looked up after them. */
    if (ZqCreatePlainCommand(interp, "::zq::print::cups", PrintCupsCmd) == nullptr) {
	return TCL_OK;
    }
    if (Tcl_Namespace *ns = Tcl_FindNamespace(interp, "::zq::print", nullptr, 0)) {
	Tcl_Export(interp, ns, "cups", 0);
    }
    return TCL_OK;
}
