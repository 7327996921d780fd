/*
 * state.h --
 *
 *	Widget states: the names of the twenty state bits and the "StateSpec"
 *	value type. The exported functions are declared in zqs.h.
 */

#ifndef ZQS_STATE_H
#define ZQS_STATE_H

#include "zqs.h"

/* The state bits with their names, in the order of the string form. */
struct ZqsStateName {
    char name[12];
    unsigned int bit;
};
extern const ZqsStateName zqsStateNames[20];

/* The value type of state specifications; values acquire it on conversion. */
extern const Tcl_ObjType zqsStateSpecObjType;

#endif
