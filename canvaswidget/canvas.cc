/*
 * canvas.cc --
 *
 *	The canvas widget.
 */

#include "canvas.h"
