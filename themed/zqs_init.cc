/*
 * zqs_init.cc --
 *
 *	Initialization of the themed widget set in an interpreter: the style
 *	package, then the registrations of elements, factories, widget classes
 *	and themes, then the packages "Zqs" and "zqs" with the exported table.
 */

#include "button.h"
#include "entry.h"
#include "frame.h"
#include "image_element.h"
#include "notebook.h"
#include "package.h"
#include "panedwindow.h"
#include "separator.h"
#include "themes.h"
#include "treeview.h"
#include "value_widgets.h"
#include "../core/modules.h"

namespace {

/* The elements, widget classes and built-in themes of a new style engine. */
void MakeThemedSet(Tcl_Interp *interp)
{
    ZqsDefaultThemeInit(interp);
    ZqsLabelElementsInit(interp);
    ZqsImageInit(interp);
    ZqsButtonInit(interp);
    ZqsEntryInit(interp);
    ZqsFrameInit(interp);
    ZqsNotebookInit(interp);
    ZqsPanedInit(interp);
    ZqsProgressbarInit(interp);
    ZqsScaleInit(interp);
    ZqsScrollbarInit(interp);
    ZqsSeparatorInit(interp);
    ZqsToggleswitchInit(interp);
    ZqsTreeview_Init(interp);
    ZqsAltThemeInit(interp);
    ZqsClassicThemeInit(interp);
    ZqsClamThemeInit(interp);
}

} // namespace

extern "C" {

int Zqs_Init(Tcl_Interp *interp)
{
    /* A start that failed later and is tried again finds the set in place:
     * made twice, the first one's state would be lost. */
    bool made = ZqsGetStylePackage(interp) != nullptr;
    if (!made) {
	ZqsStylePackageInit(interp);
    }
    if (Zqs_StylePackage *package = ZqsGetStylePackage(interp)) {
	package->deferSettings = 1;
    }
    if (!made) {
	MakeThemedSet(interp);
    }
    Tcl_PkgProvideEx(interp, "Zqs", ZQ_PATCH_LEVEL, &zqsStubs);
    Tcl_PkgProvideEx(interp, "zqs", ZQ_PATCH_LEVEL, &zqsStubs);
    return TCL_OK;
}

} // extern "C"

namespace {

/* The library's own theme settings are kept for first use only while it loads. */
void StopDeferringSettings(Tcl_Interp *interp)
{
    if (Zqs_StylePackage *package = ZqsGetStylePackage(interp)) {
	package->deferSettings = 0;
    }
}

} // namespace

/* The themed set's registration record: its initializer and tear-down. */
const ZqModule zqThemedModule = {
	.name = "themed",
	.interpInit = Zqs_Init,
	.libraryLoaded = StopDeferringSettings,
	.applicationFree = ZqsCancelThemeChanged,
};
