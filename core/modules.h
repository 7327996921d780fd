/*
 * modules.h --
 *
 *	The one registration record each folder built on the core hands it:
 *	script commands, object types and the hooks run when a thread, an
 *	interpreter, an application or a display starts or ends.
 */

#ifndef ZQ_CORE_MODULES_H
#define ZQ_CORE_MODULES_H

#include "zq.h"

#include <cstddef>

/* Bits of ZqCommandRow.flags. */
enum ZqCommandFlags : unsigned {
    ZQ_CMD_SAFE = 0x1,		/* stays visible in a safe interpreter */
    ZQ_CMD_PASS_MAIN = 0x2,	/* client data is the main window */
    ZQ_CMD_INITIALIZER = 0x4,	/* initProc creates the command itself */
    ZQ_CMD_SAVE_PREVIOUS = 0x8, /* the interpreter's own command is saved */
    ZQ_CMD_CLASS = 0x10,	/* a widget class: created after the others, by name */
    ZQ_CMD_ALIAS = 0x20		/* also created as ::zq::NAME */
};

typedef int(ZqCommandInitProc)(Tcl_Interp *interp, void *clientData);

/* One script command of an application; objProc or initProc is set. */
struct ZqCommandRow {
    const char *name;
    Tcl_ObjCmdProc2 *objProc;
    ZqCommandInitProc *initProc;
    unsigned flags;
};

/*
 * A file of the script library that only binds classes and defines their
 * procedures: sourced the first time one of its tags is needed (see
 * class_library.h). The library's own table, never read from a script.
 */
struct ZqLazyClassFile {
    const char *file;  /* relative to the library folder */
    const char *tags;  /* the tags it binds, a list; the first loads it */
    const char *procs; /* the procedures it defines, a list */
};

/* A folder's registration record; every member may be empty. */
struct ZqModule {
    const char *name = nullptr;
    const ZqCommandRow *commands = nullptr;
    std::size_t numCommands = 0;
    const Tcl_ObjType *const *objTypes = nullptr; /* registered once per process */
    std::size_t numObjTypes = 0;
    const ZqLazyClassFile *lazyFiles = nullptr; /* its class files loaded when first needed */
    std::size_t numLazyFiles = 0;
    void (*threadInit)(void) = nullptr;			   /* a thread's first top-level window */
    int (*interpInit)(Tcl_Interp *interp) = nullptr;	   /* after the main window exists */
    void (*libraryLoaded)(Tcl_Interp *interp) = nullptr;   /* after the script library */
    void (*applicationFree)(Tcl_Interp *interp) = nullptr; /* first at tear-down */
    void (*displayClose)(ZqDisplay *dispPtr) = nullptr;	   /* before the connection closes */
    void (*topLevelChanged)(Zq_Window *win) = nullptr;	   /* after wm manage or wm forget */
};

/*
 * The records, defined by their folders; zqModules lists them in the order
 * they register (teardown hooks run in reverse).
 */
extern const ZqModule zqResourcesModule; /* resources/register.cc */
extern const ZqModule zqCoreModule;	 /* core/commands.cc */
extern const ZqModule zqX11Module;	 /* x11/register.cc */
extern const ZqModule zqImagesModule;	 /* images/register.cc */
extern const ZqModule zqWidgetsModule;	 /* widgets/register.cc */
extern const ZqModule zqCanvasModule;	 /* canvaswidget/register.cc */
extern const ZqModule zqTextModule;	 /* textwidget/register.cc */
extern const ZqModule zqThemedModule;	 /* themed/zqs_init.cc */

extern const ZqModule *const zqModules[];
extern const std::size_t zqModuleCount;

/* Registers every module's object types, in module order. */
void ZqModulesRegisterObjTypes();

/* Runs every module's threadInit, in module order. */
void ZqModulesThreadInit();

/* Runs every module's interpInit; stops at the first error. */
int ZqModulesInterpInit(Tcl_Interp *interp);

/* Runs every module's libraryLoaded hook, in module order (also when sourcing failed). */
void ZqModulesLibraryLoaded(Tcl_Interp *interp);

/* Runs the applicationFree hooks, in reverse module order. */
void ZqModulesApplicationFree(Tcl_Interp *interp);

/* Runs the displayClose hooks, in reverse module order. */
void ZqModulesDisplayClose(ZqDisplay *dispPtr);

/* Tells every module that the window became or stopped being a top-level. */
void ZqModulesTopLevelChanged(Zq_Window *win);

#endif
