/*
 * zqs_init.cc --
 *
 *	Initialization of the themed widget set in an interpreter. The style
 *	engine, elements, widget classes and themes join here as they exist.
 */

#include "../core/modules.h"

/* The themed set's exported function table; its slots join as they exist. */
struct ZqsStubs {
    int magic;
    int epoch;
    int revision;
    const void *hooks;
};

extern "C" {

extern ZQ_EXPORT const ZqsStubs zqsStubs;
const ZqsStubs zqsStubs = {TCL_STUB_MAGIC, 0, 31, nullptr};

int Zqs_Init(Tcl_Interp *interp)
{
    Tcl_PkgProvideEx(interp, "Zqs", ZQ_PATCH_LEVEL, &zqsStubs);
    Tcl_PkgProvideEx(interp, "zqs", ZQ_PATCH_LEVEL, &zqsStubs);
    return TCL_OK;
}

void ZqsCancelThemeChanged(Tcl_Interp *)
{
    /* No theme-change notification can be pending before themes exist. */
}

} // extern "C"

/* The themed set's registration record: its initializer and tear-down. */
const ZqModule zqThemedModule = {
    .name = "themed",
    .interpInit = Zqs_Init,
    .applicationFree = ZqsCancelThemeChanged,
};
