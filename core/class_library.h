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
 * Takes the list "::zq::lazyClasses" (file, the tags it binds, the
 * procedures it defines, in threes) that the script library leaves for the
 * library to load later, gives each procedure an auto_index entry ("bind"
 * on the file's first tag, which loads it) and unsets the list. Without the
 * variable nothing is loaded later.
 */
void ZqTakeLazyClasses(Tcl_Interp *interp);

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
