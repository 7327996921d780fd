/*
 * btree.cc --
 *
 *	The B-tree of lines and segments that holds the contents of a text.
 */

#include "text.h"
