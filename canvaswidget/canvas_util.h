/* Helpers of the canvas item utilities that the shape items use besides
 * the functions declared in canvas.h. */

#ifndef ZQ_CANVASWIDGET_CANVAS_UTIL_H
#define ZQ_CANVASWIDGET_CANVAS_UTIL_H

#include "canvas.h"

/* Rounds half away from zero and clamps to the 16-bit range. */
short ZqCanvasRoundClamp(double v);
/* The room to give ZqCanvasPathToPoints for a path of numPoints points. */
int ZqCanvasPathCapacity(int numPoints);
/* The stored bytes of a dash pattern (inline or in its heap block). */
const char *ZqDashBytes(const Zq_Dash *dash);
/*
 * Expands a character dash pattern of n bytes into on/off lengths for a
 * line of width w (at least 1); lengths needs room for 2n values. Returns
 * the number written.
 */
int ZqDashPatternLengths(const char *pattern, int n, int w, int *lengths);

#endif
