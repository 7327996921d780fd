/* Helpers of the canvas item utilities that the shape items use besides
 * the functions declared in canvas.h. */

#ifndef ZQ_CANVASWIDGET_CANVAS_UTIL_H
#define ZQ_CANVASWIDGET_CANVAS_UTIL_H

#include "canvas.h"
#include "canvas_ellipse.h"
#include "canvas_stroke.h"

/* Rounds half away from zero and clamps to the 16-bit range. */
short ZqCanvasRoundClamp(double v);
/* Whether every point of the path lies within the square that
 * ZqCanvasPathToPoints clips to, so that it converts them one by one. */
bool ZqCanvasPathNear(Zq_Canvas *canvas, int numPoints, const double *coordPtr);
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

/*
 * Draws the outline's path (drawable points) with its GC as prepared by
 * Zq_ChangeOutlineGC, for the band x, y, width, height of the canvas
 * being redrawn, its dash pattern starting `advance` pixels along; a
 * dashed path goes to the server only where it can reach the band, with
 * the same pixels there.
 */
void ZqDrawOutlinePath(Zq_Canvas *canvas, Zq_Item *item, Zq_Outline *o, Display *display,
	Drawable drawable, const XPoint *points, size_t count, int x, int y, int width,
	int height, long long advance = 0);

/*
 * Converts a path to drawable points in runs: the stretches of its
 * segments within the square that ZqCanvasPathToPoints clips to (reaching
 * further above and left of the drawable for a wide line, so that what is
 * left out cannot reach the drawable), each with the length of path
 * before it in whole pixels, so that a dash pattern goes on where a
 * stretch outside the square left it. All inside gives one run of the
 * points ZqCanvasPathToPoints gives.
 */
void ZqCanvasPathToRuns(Zq_Canvas *canvas, int numPoints, const double *coordPtr,
	double lineWidth, std::vector<XPoint> &out, std::vector<ZqStrokeRun> &runs);

/* The band x, y, width, height of the canvas being redrawn as an area of
 * its drawable. */
ZqStrokeArea ZqCanvasBandArea(const Zq_Canvas *canvas, int x, int y, int width, int height);

/* The ellipse inscribed in a canvas box (x1 y1 x2 y2, in order) as the
 * canvas's drawable sees it, and how it may be drawn. */
struct ZqCanvasEllipse {
    ZqEllipseArc arc; /* drawable coordinates; start and extent 0 */
    bool withinX;     /* its box lies within X's 16-bit coordinates */
    bool asPaths;     /* not flat (half axes of half a pixel or more) and
			 small enough for paths to place its points */
};
ZqCanvasEllipse ZqCanvasBoxEllipse(const Zq_Canvas *canvas, const double *box);

/*
 * Draws the outline of the ellipse inscribed in the canvas box (x1 y1 x2
 * y2, in order), from `start` over `extent` degrees, for the band x, y,
 * width, height being redrawn, with the GC prepared by Zq_ChangeOutlineGC,
 * when the server's own arc would be wrong: a dashed one too big for the
 * server's arc dashes dash by dash where the pattern puts them along the
 * arc, a solid one whose box leaves X's 16-bit coordinates as a path near
 * the band. False, with nothing drawn, when the server draws it as given.
 */
bool ZqDrawOutlineEllipse(Zq_Canvas *canvas, Zq_Item *item, Zq_Outline *o, Display *display,
	Drawable drawable, const double *box, double start, double extent, int x, int y,
	int width, int height);

/*
 * Whether the smoothing method's drawable points are its canvas points
 * converted one by one (the built-in methods, whose two outputs come from
 * the same curve points), so that its curve may be drawn from the latter.
 */
bool ZqSmoothGivesCanvasPath(const Zq_SmoothMethod *method);

/*
 * Draws the outline along the path of canvas coordinates, prepared by
 * Zq_ChangeOutlineGC, for the band x, y, width, height being redrawn: a
 * dashed path in the runs ZqCanvasPathToRuns gives, its dashes where the
 * canvas has them however far it reaches and wherever the view is.
 */
void ZqDrawOutlineCanvasPath(Zq_Canvas *canvas, Zq_Item *item, Zq_Outline *o,
	Display *display, Drawable drawable, const double *coordPtr, int numPoints,
	double lineWidth, int x, int y, int width, int height);

#endif
