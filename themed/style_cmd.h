/*
 * style_cmd.h --
 *
 *	The ::zqs::style command and the element factory "from".
 */

#ifndef ZQS_STYLE_CMD_H
#define ZQS_STYLE_CMD_H

#include "zqs.h"

struct Zqs_StylePackage;

/* Creates ::zqs::style, exports it from ::zqs and registers the factory "from". */
void ZqsCreateStyleCommand(Tcl_Interp *interp, Zqs_StylePackage *package);

#endif
