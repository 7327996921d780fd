/*
 * svg_internal.h --
 *
 *	The SVG parser's own records (attribute stack, gradient elements,
 *	class rules) and the functions its units share: the document parser,
 *	the attribute and value parsers, and the path and shape builders.
 */

#ifndef ZQ_IMAGES_SVG_INTERNAL_H
#define ZQ_IMAGES_SVG_INTERNAL_H

#include "svg.h"

#include <cstdint>

enum : std::int32_t {
    SVG_UNITS_USER,
    SVG_UNITS_PX,
    SVG_UNITS_PT,
    SVG_UNITS_PC,
    SVG_UNITS_MM,
    SVG_UNITS_CM,
    SVG_UNITS_IN,
    SVG_UNITS_PERCENT,
    SVG_UNITS_EM,
    SVG_UNITS_EX
};

struct SvgCoordinate {
    float value;
    std::int32_t units;
};

/* Kinds of a level's fill and stroke. */
enum : std::uint8_t {
    SVG_KIND_NONE = 0,
    SVG_KIND_COLOR = 1,
    SVG_KIND_GRADIENT = 2,
    SVG_KIND_CURRENT_COLOR = 3 /* the colour property of the element drawn */
};

/* Visibility bits of a level. */
enum : std::uint8_t {
    SVG_VIS_DISPLAY = 1,
    SVG_VIS_VISIBLE = 2
};

enum : int {
    SVG_ALIGN_MIN = 0,
    SVG_ALIGN_MID = 1,
    SVG_ALIGN_MAX = 2
};
enum : int {
    SVG_ALIGN_NONE = 0,
    SVG_ALIGN_MEET = 1,
    SVG_ALIGN_SLICE = 2
};

/* A gradient element as parsed; resolved against each shape at the end. */
struct SvgGradientData {
    char id[64];
    char refId[64];
    std::int8_t type;	     /* SVG_PAINT_LINEAR/RADIAL_GRADIENT */
    std::uint8_t units;	     /* 0 user space, 1 object bounding box */
    SvgCoordinate coords[5]; /* x1 y1 x2 y2 -, or cx cy r fx fy */
    std::uint8_t spread;
    float transform[6];
    std::int32_t stopCount;
    std::int32_t stopCapacity;
    bool stopsUnsorted;	    /* a stop came with a smaller offset than the last */
    SvgGradientStop *stops; /* in document order until sorted by SvgSortStops */
    SvgGradientData *next;
};

enum {
    SVG_OBJECT_SPACE = 1,
    SVG_USER_SPACE = 0
};

/* One level of inherited presentation state. */
struct SvgAttrib {
    char id[64];
    float transform[6];
    std::uint32_t fillColor;
    std::uint32_t strokeColor;
    float opacity;	    /* the enclosing level's times the element's own */
    float inheritedOpacity; /* the enclosing level's opacity */
    float fillOpacity;
    float strokeOpacity;
    char fillGradientId[64];
    char strokeGradientId[64];
    float strokeWidth;
    float strokeDashOffset;
    float strokeDashArray[8];
    std::int32_t dashCount;
    std::uint8_t strokeLineJoin;
    std::uint8_t strokeLineCap;
    float miterLimit;
    std::uint8_t fillRule;
    float fontSize;
    std::uint32_t color;     /* the colour property, which currentColor takes */
    std::uint8_t colorClear; /* the colour property is "transparent" */
    std::uint32_t stopColor;
    std::uint8_t stopClear;   /* stop-color is "transparent": no colour at all */
    std::uint8_t stopCurrent; /* stop-color is currentColor */
    float stopOpacity;
    float stopOffset;
    std::uint8_t fillKind;
    std::uint8_t strokeKind;
    std::uint8_t visibility;
    std::uint8_t paintOrder;
};

/* A class rule of a style element; strings from malloc. */
struct SvgCssRule {
    char *name;
    char *declarations;
    SvgCssRule *next;
};

constexpr int SVG_MAX_ATTRIB_LEVELS = 128;

struct SvgParser {
    SvgAttrib attrib[SVG_MAX_ATTRIB_LEVELS];
    int attribHead;
    float *points; /* pairs x y of the path being built */
    int pointCount;
    int pointCapacity;
    SvgPath *paths; /* finished paths waiting for their shape */
    SvgImage *image;
    SvgShape *shapesTail;
    SvgGradientData *gradients; /* most recently started first */
    SvgCssRule *rules;		/* most recently defined first */
    float viewMinX, viewMinY, viewWidth, viewHeight;
    int alignX, alignY, alignType;
    float dpi;
    bool insideDefs;
    int nonRenderedDepth; /* clipPath, mask, symbol, pattern, marker open */
    bool insideStyle;
    bool applyingClass; /* class rules never apply classes */
};

/* Transforms: a b c d e f. */
void SvgXformIdentity(float *t);
void SvgXformSetTranslation(float *t, float tx, float ty);
void SvgXformSetScale(float *t, float sx, float sy);
/* t becomes t followed by s. */
void SvgXformMultiply(float *t, const float *s);
/* t becomes s followed by t. */
void SvgXformPremultiply(float *t, const float *s);
/* The inverse; a transform with a determinant below 1e-6 gives identity. */
void SvgXformInverse(float *inverse, const float *t);
void SvgXformPoint(float *dx, float *dy, float x, float y, const float *t);

/* Document parser (svg_parse.cc). */
using SvgStartElementProc = void (*)(void *ud, const char *el, const char **attr);
using SvgEndElementProc = void (*)(void *ud, const char *el);
using SvgContentProc = void (*)(void *ud, const char *s);
void SvgXmlScan(char *text, SvgStartElementProc startProc,
	SvgEndElementProc endProc, SvgContentProc contentProc, void *ud);
SvgAttrib *SvgCurrentAttrib(SvgParser *p);
void SvgPushAttrib(SvgParser *p);
void SvgPopAttrib(SvgParser *p);
void SvgAddPath(SvgParser *p, bool closed);
void SvgAddShape(SvgParser *p);

/* Attributes, styles and values (svg_style.cc). */
bool SvgParseAttr(SvgParser *p, const char *name, const char *value);
void SvgParseAttribs(SvgParser *p, const char **attr);
void SvgParseStyle(SvgParser *p, const char *text);
void SvgParseNameValue(SvgParser *p, const char *start, const char *end);
void SvgApplyClass(SvgParser *p, const char *value);
void SvgParseCssRules(SvgParser *p, const char *text);
void SvgDeleteCssRules(SvgCssRule *rule);
std::uint32_t SvgParseColor(const char *text);
float SvgParseOpacity(const char *text);
SvgCoordinate SvgParseCoordinateRaw(const char *text);
float SvgConvertToPixels(SvgParser *p, SvgCoordinate c, float origin,
	float length);
float SvgParseCoordinate(SvgParser *p, const char *text, float origin,
	float length);
void SvgParseTransform(float *transform, const char *text);
const char *SvgParseNumber(const char *s, char *it, int size);
double SvgAtof(const char *s);
float SvgDiagonal(const SvgParser *p);
bool SvgIsSpace(char c);
bool SvgIsDigit(char c);
/* Copies at most max - 1 characters and terminates the copy. */
void SvgCopyId(char *dst, const char *src, int max);

/* Path data and basic shapes (svg_path.cc). */
void SvgResetPath(SvgParser *p);
void SvgMoveTo(SvgParser *p, float x, float y);
void SvgLineTo(SvgParser *p, float x, float y);
void SvgCubicBezTo(SvgParser *p, float x1, float y1, float x2, float y2,
	float x, float y);
void SvgParsePathElement(SvgParser *p, const char **attr);
void SvgParseRect(SvgParser *p, const char **attr);
void SvgParseCircle(SvgParser *p, const char **attr);
void SvgParseEllipse(SvgParser *p, const char **attr);
void SvgParseLine(SvgParser *p, const char **attr);
void SvgParsePoly(SvgParser *p, const char **attr, bool closed);

#endif
