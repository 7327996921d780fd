/*
 * box.h --
 *
 *	Box, padding and sticky helpers of the themed set that have no slot in
 *	the exported table. The exported ones are declared in zqs.h.
 */

#ifndef ZQS_BOX_H
#define ZQS_BOX_H

#include "zqs.h"

#include <string>

/* Non-zero when the four fields are equal. */
int Zqs_BoxEqual(Zqs_Box a, Zqs_Box b);

/* The sticky letters of the bits set, in the order n, s, w, e. */
std::string ZqsStickyText(unsigned int sticky);

/* Whether two boxes overlap (touching edges do not). */
bool ZqsBoxesOverlap(Zqs_Box a, Zqs_Box b);

#endif
