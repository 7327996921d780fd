/*
 * modules.cc --
 *
 *	The list of folder registration records and the loops that run their
 *	hooks in order.
 */

#include "modules.h"

#include <iterator>

// Walks one fixed table of records to pass each lifecycle event on to the modules. Start-up and
// change hooks run front to back, so a module may build on those listed before it, while the two
// teardown loops run back to front. Null hooks are skipped, and only interpInit can report
// failure.
const ZqModule *const zqModules[] = {
	&zqResourcesModule,
	&zqCoreModule,
	&zqX11Module,
	&zqImagesModule,
	&zqWidgetsModule,
	&zqCanvasModule,
	&zqTextModule,
	&zqThemedModule,
};
const std::size_t zqModuleCount = std::size(zqModules);

void ZqModulesRegisterObjTypes()
{
    for (const ZqModule *module : zqModules) {
	for (std::size_t i = 0; i < module->numObjTypes; i++) {
	    Tcl_RegisterObjType(module->objTypes[i]);
	}
    }
}

void ZqModulesThreadInit()
{
    for (const ZqModule *module : zqModules) {
	if (module->threadInit) {
	    module->threadInit();
	}
    }
}

int ZqModulesInterpInit(Tcl_Interp *interp)
{
    for (const ZqModule *module : zqModules) {
	// Modules already initialized are not rolled back here when a later one fails.
	if (module->interpInit && module->interpInit(interp) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    return TCL_OK;
}

void ZqModulesLibraryLoaded(Tcl_Interp *interp)
{
    for (const ZqModule *module : zqModules) {
	if (module->libraryLoaded) {
	    module->libraryLoaded(interp);
	}
    }
}

void ZqModulesApplicationFree(Tcl_Interp *interp)
{
    // The test compares i before decrementing it, so 8 records give 7 down to 0 in the body.
    for (std::size_t i = zqModuleCount; i-- > 0;) {
	if (zqModules[i]->applicationFree) {
	    zqModules[i]->applicationFree(interp);
	}
    }
}

void ZqModulesTopLevelChanged(Zq_Window *win)
{
    for (const ZqModule *module : zqModules) {
	if (module->topLevelChanged) {
	    module->topLevelChanged(win);
	}
    }
}

void ZqModulesDisplayClose(ZqDisplay *dispPtr)
{
    for (std::size_t i = zqModuleCount; i-- > 0;) {
	if (zqModules[i]->displayClose) {
	    zqModules[i]->displayClose(dispPtr);
	}
    }
}
