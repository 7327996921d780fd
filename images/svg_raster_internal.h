/*
 * svg_raster_internal.h --
 *
 *	The rasterizer's records and the operations the stroker shares with
 *	it: the point list, edge adding and curve flattening.
 */

#ifndef ZQ_IMAGES_SVG_RASTER_INTERNAL_H
#define ZQ_IMAGES_SVG_RASTER_INTERNAL_H

#include "svg.h"

#include <cstdint>

/* Point flags. */
enum : std::uint8_t {
    SVG_PT_CORNER = 1,
    SVG_PT_BEVEL = 2,
    SVG_PT_LEFT = 4
};

/* y0 < y1 always; dir +1 when the outline ran towards increasing y. */
struct SvgEdge {
    float x0, y0, x1, y1;
    int dir;
    SvgEdge *next;
};

struct SvgPoint {
    float x, y;
    float dx, dy;	      /* unit direction to the next point */
    float len;		      /* distance to the next point */
    float extrudeX, extrudeY; /* join extrusion */
    std::uint8_t flags;
};

/*
 * An edge crossing the current sample line. x and dx are fixed point with
 * 10 fractional bits, held in 64 bits so that far-away geometry cannot
 * overflow while it is stepped.
 */
struct SvgActiveEdge {
    std::int64_t x, dx;
    float endY;
    int dir;
    SvgActiveEdge *next;
};

struct SvgMemPage;

struct SvgRasterizer {
    float flattenTolerance;
    float pointTolerance;
    SvgEdge *edges;
    int edgeCount, edgeCapacity;
    SvgPoint *points;
    int pointCount, pointCapacity;
    SvgPoint *dashPoints;
    int dashCount, dashCapacity;
    SvgActiveEdge *freeEdges;
    SvgMemPage *pages;
    SvgMemPage *currentPage;
    unsigned char *coverage;
    int coverageCapacity;
    unsigned char *destination;
    int width, height, rowBytes;
    int firstRow;		 /* row of the whole render held in the first buffer row */
    SvgActiveEdge **sortScratch; /* the active list as an array while it is re-sorted */
    int sortCapacity;
    /*
     * Work of the sweeps of the last render: rows visited, coverage bytes
     * cleared, and active edges visited or moved by the re-sorts by x.
     */
    std::int64_t sweptRows, sweptPixels, resortWork;
    /* Pieces of curves looked at by the flattening since the rasterizer was made. */
    std::int64_t flattenPieces;
};

/* Adds an edge; horizontal ones (and ones not finite) are dropped. */
void SvgAddEdge(SvgRasterizer *r, float x0, float y0, float x1, float y1);

/* Adds a point, merging it into the last one when they nearly coincide. */
void SvgAddPathPoint(SvgRasterizer *r, float x, float y, std::uint8_t flags);

/* Appends a point without merging. */
void SvgAppendPathPoint(SvgRasterizer *r, SvgPoint pt);

/* Grows the dash copy of the point list to hold n points. */
bool SvgReserveDashPoints(SvgRasterizer *r, int n);

/* Flattens a cubic into the point list; its end point gets flags. */
void SvgFlattenCubic(SvgRasterizer *r, float x1, float y1, float x2, float y2,
	float x3, float y3, float x4, float y4, int level, std::uint8_t flags);

/* Adds the stroke outline edges of every path of the shape. */
void SvgFlattenShapeStroke(SvgRasterizer *r, const SvgShape *shape, float scale);

#endif
