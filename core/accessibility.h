/*
 * accessibility.h --
 *
 *	The process-wide store of accessibility attributes and the commands
 *	of "::zq::accessible" that read and write it.
 */

#ifndef ZQ_CORE_ACCESSIBILITY_H
#define ZQ_CORE_ACCESSIBILITY_H

#include "zq.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Window to attribute table; null before the first initialization. */
ZQ_EXTERN Tcl_HashTable *ZqAccessibilityObject;

ZQ_EXTERN int ZqAccessibility_Init(Tcl_Interp *interp);
ZQ_EXTERN void ZqAccessibility_Cleanup(void *clientData);

ZQ_EXTERN Tcl_ObjCmdProc2 Zq_SetAccessibleRole, Zq_SetAccessibleName,
	Zq_SetAccessibleDescription, Zq_SetAccessibleValue, Zq_SetAccessibleState,
	Zq_SetAccessibleAction, Zq_SetAccessibleHelp;
ZQ_EXTERN Tcl_ObjCmdProc2 Zq_GetAccessibleRole, Zq_GetAccessibleName,
	Zq_GetAccessibleDescription, Zq_GetAccessibleValue, Zq_GetAccessibleState,
	Zq_GetAccessibleAction, Zq_GetAccessibleHelp;

#ifdef __cplusplus
}
#endif

#endif
