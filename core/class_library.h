/*
 * class_library.h --
 *
 *	Parts of the script library sourced the first time a binding tag they
 *	bind is needed: a window of that class, bind on the tag, or the tag in
 *	a window's bindtags; and other parts sourced when their code asks.
 */

#ifndef ZQ_CORE_CLASS_LIBRARY_H
#define ZQ_CORE_CLASS_LIBRARY_H

#include "zq.h"

/*
 * Called once the script library has loaded: the class files of every
 * module's table (ZqModule.lazyFiles) wait to be sourced from the folder
 * ::zq::library names now, and each procedure of a file gets an
 * auto_index entry ("bind" on the file's first tag, which loads it). The
 * table is the library's own: no script can add, remove or reorder a
 * file. Without ::zq::library nothing is loaded later.
 */
void ZqPrepareLazyClasses(Tcl_Interp *interp);

/*
 * Adds one more file to the interpreter's table (for the test extension,
 * which shows what a script run by a class file's first load may do).
 * Returns false when the interpreter has no table.
 */
struct ZqLazyClassFile;
extern "C" bool ZqAddLazyClassFile(Tcl_Interp *interp, const ZqLazyClassFile *row);

/*
 * Sources the library file that binds the tag, when one is still waiting:
 * at global level, keeping the interpreter's result; an error goes to the
 * background error handler. Procedures of the file that the application
 * defined already keep the application's definition. The tag is a uid.
 */
void ZqLoadClassLibrary(Tcl_Interp *interp, const char *tag);

/*
 * Sources the named file of the script library folder (::zq::library) at
 * global level, for code that loads a part of the library when first
 * needed. Returns the code of the source, the error in the interpreter.
 */
int ZqSourceLibraryScript(Tcl_Interp *interp, const char *file);

#endif
