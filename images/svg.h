/*
 * svg.h --
 *
 *	The SVG picture model shared by the SVG parser, the rasterizer and the
 *	"svg" photo format: a picture is a list of shapes, each a list of paths
 *	of cubic Bezier segments with its fill and stroke already resolved.
 */

#ifndef ZQ_IMAGES_SVG_H
#define ZQ_IMAGES_SVG_H

#include <cstdint>

#include "zq.h"

/* Paint kinds of a shape's fill and stroke. */
enum : std::int8_t {
    SVG_PAINT_UNDEF = -1, /* gradient still to resolve (parse only); color
			   holds the paint's opacity in its alpha byte */
    SVG_PAINT_NONE = 0,
    SVG_PAINT_COLOR = 1,
    SVG_PAINT_LINEAR_GRADIENT = 2,
    SVG_PAINT_RADIAL_GRADIENT = 3
};

enum : std::uint8_t {
    SVG_SPREAD_PAD = 0,
    SVG_SPREAD_REFLECT = 1,
    SVG_SPREAD_REPEAT = 2
};
enum : std::uint8_t {
    SVG_JOIN_MITER = 0,
    SVG_JOIN_ROUND = 1,
    SVG_JOIN_BEVEL = 2
};
enum : std::uint8_t {
    SVG_CAP_BUTT = 0,
    SVG_CAP_ROUND = 1,
    SVG_CAP_SQUARE = 2
};
enum : std::uint8_t {
    SVG_FILLRULE_NONZERO = 0,
    SVG_FILLRULE_EVENODD = 1
};

/* Paint-order slot values, three 2-bit slots from the low bits up. */
enum : std::uint8_t {
    SVG_PAINT_FILL = 0,
    SVG_PAINT_MARKERS = 1,
    SVG_PAINT_STROKE = 2
};

enum : std::uint8_t {
    SVG_FLAGS_VISIBLE = 1
};

/* Colours are 0xAABBGGRR: red in the low byte, alpha in the high byte. */
struct SvgGradientStop {
    std::uint32_t color;
    float offset;
};

struct SvgGradient {
    float transform[6]; /* output coordinates to gradient space */
    std::uint8_t spread;
    std::int32_t stopCount;
    SvgGradientStop *stops; /* sorted by offset; in the same block */
};

struct SvgPaint {
    std::int8_t type;
    union {
	std::uint32_t color;
	SvgGradient *gradient; /* owned */
    };
};

/* Points: x0 y0, then three points (six floats) per cubic segment. */
struct SvgPath {
    float *points;
    std::int32_t pointCount; /* 1 + 3 n */
    std::uint8_t closed;
    float bounds[4]; /* minx, miny, maxx, maxy */
    SvgPath *next;
};

struct SvgShape {
    char id[64];
    SvgPaint fill;
    SvgPaint stroke;
    float opacity;
    float strokeWidth;
    float strokeDashOffset;
    float strokeDashArray[8];
    std::int8_t dashCount;
    std::uint8_t strokeLineJoin;
    std::uint8_t strokeLineCap;
    float miterLimit;
    std::uint8_t fillRule;
    std::uint8_t paintOrder;
    std::uint8_t flags;
    float bounds[4];
    char fillGradientId[64];
    char strokeGradientId[64];
    float transform[6]; /* a b c d e f: (a x + c y + e, b x + d y + f) */
    SvgPath *paths;	/* most recently added first */
    SvgShape *next;
};

struct SvgImage {
    float width;
    float height;
    SvgShape *shapes; /* document order */
};

/*
 * Parses SVG text (written into: zero bytes are stored in it) into a
 * picture in the given output unit ("px") at the resolution dpi. Returns an
 * owned picture, or null only when memory runs out; text that is not SVG
 * gives a picture without shapes.
 */
SvgImage *SvgParse(char *text, const char *units, float dpi);

/* Frees a picture with every shape, path and gradient. Null is ignored. */
void SvgDeleteImage(SvgImage *image);

/* The anti-aliasing scanline renderer; one serves one render at a time. */
struct SvgRasterizer;

SvgRasterizer *SvgCreateRasterizer();
void SvgDeleteRasterizer(SvgRasterizer *r);

/*
 * Paints the picture, scaled by scale and moved by (tx, ty), into a
 * buffer of width x height RGBA pixels whose rows lie stride bytes apart.
 * The buffer ends in straight (not premultiplied) alpha.
 */
void SvgRasterize(SvgRasterizer *r, const SvgImage *image, float tx, float ty,
	float scale, unsigned char *destination, int width, int height,
	int stride);

/*
 * The same without moving the picture, for rows firstRow to firstRow +
 * height - 1 of the whole render only: each row comes out exactly as in a
 * render of all rows, so a large picture can be rendered band by band.
 */
void SvgRasterizeRows(SvgRasterizer *r, const SvgImage *image, float scale,
	unsigned char *destination, int width, int firstRow, int height, int stride);

/* The SVG colour keywords with their values 0x00BBGGRR. */
struct SvgNamedColor {
    const char *name;
    unsigned int color;
};

extern "C" ZQ_EXPORT const SvgNamedColor nsvg__colors[147];

#endif
