/*
 * svg_style.cc --
 *
 *	Presentation attributes of SVG elements, the declarations of style
 *	attributes, and the class rules that style elements define: each one
 *	changes the current level of the parser's attribute stack.
 */

#include "svg_internal.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

/*
 * Whether the value is the keyword currentColor (written in any case, as
 * CSS keywords may be), which stands for the colour property.
 */
bool IsCurrentColor(const char *value)
{
    // Leading blanks must be plain spaces here, while any white space may follow the keyword.
    while (*value == ' ')
	value++;
    static const char keyword[] = "currentcolor";
    // A value that ends early fails at its terminating zero, which matches no letter of the
    // keyword, so the loop never reads past the end.
    for (const char *k = keyword; *k; k++, value++) {
	if (std::tolower(static_cast<unsigned char>(*value)) != *k) return false;
    }
    while (SvgIsSpace(*value))
	value++;
    return *value == '\0';
}

/*
 * Sets a paint from "none", "url(#id)", currentColor or a colour;
 * "transparent" paints nothing, as "none".
 */
void ParsePaint(const char *value, std::uint8_t *kind, std::uint32_t *color,
	char *gradientId)
{
    if (std::strcmp(value, "none") == 0 || std::strcmp(value, "transparent") == 0) {
	*kind = SVG_KIND_NONE;
    } else if (std::strncmp(value, "url(", 4) == 0) {
	*kind = SVG_KIND_GRADIENT;
	const char *s = value + 4;
	if (*s == '#') s++;
	int i = 0;
	// Copies up to ')' or 63 characters, so gradientId must have room for 64 bytes with the
	// terminator.
	for (; i < 63 && s[i] && s[i] != ')'; i++)
	    gradientId[i] = s[i];
	gradientId[i] = '\0';
    } else if (IsCurrentColor(value)) {
	*kind = SVG_KIND_CURRENT_COLOR;
    } else {
	*kind = SVG_KIND_COLOR;
	*color = SvgParseColor(value);
    }
}

/*
 * The colour property; currentColor keeps the inherited value, which is
 * black at the root.
 */
void ParseColorProperty(SvgAttrib *a, const char *value)
{
    if (IsCurrentColor(value)) return;
    // The stored colour 0 is also black, so colorClear is what tells "transparent" from black.
    a->colorClear = std::strcmp(value, "transparent") == 0;
    a->color = a->colorClear ? 0 : SvgParseColor(value);
}

/* stop-color: currentColor, transparent (no colour at all) or a colour. */
void ParseStopColor(SvgAttrib *a, const char *value)
{
    // Both flags are written on each call, so a later stop-color fully replaces an earlier one.
    a->stopCurrent = IsCurrentColor(value);
    a->stopClear = std::strcmp(value, "transparent") == 0;
    a->stopColor = a->stopClear || a->stopCurrent ? 0 : SvgParseColor(value);
}

std::uint8_t ParseLineCap(const char *value)
{
    if (std::strcmp(value, "round") == 0) return SVG_CAP_ROUND;
    if (std::strcmp(value, "square") == 0) return SVG_CAP_SQUARE;
    return SVG_CAP_BUTT;
}

std::uint8_t ParseLineJoin(const char *value)
{
    if (std::strcmp(value, "round") == 0) return SVG_JOIN_ROUND;
    if (std::strcmp(value, "bevel") == 0) return SVG_JOIN_BEVEL;
    return SVG_JOIN_MITER;
}

// Packs three paint steps into one byte, two bits each, the first step in the lowest bits:
// arguments 0, 1, 2 give 0 | 4 | 32 = 36. Each value must therefore stay below 4.
constexpr std::uint8_t PaintOrder(int first, int second, int third)
{
    return static_cast<std::uint8_t>(first | (second << 2) | (third << 4));
}

std::uint8_t ParsePaintOrder(const char *value)
{
    static const struct {
	const char *text;
	std::uint8_t order;
    } orders[] = {
	    {"fill markers stroke",
		    PaintOrder(SVG_PAINT_FILL, SVG_PAINT_MARKERS, SVG_PAINT_STROKE)},
	    {"markers fill stroke",
		    PaintOrder(SVG_PAINT_MARKERS, SVG_PAINT_FILL, SVG_PAINT_STROKE)},
	    {"markers stroke fill",
		    PaintOrder(SVG_PAINT_MARKERS, SVG_PAINT_STROKE, SVG_PAINT_FILL)},
	    {"stroke fill markers",
		    PaintOrder(SVG_PAINT_STROKE, SVG_PAINT_FILL, SVG_PAINT_MARKERS)},
	    {"stroke markers fill",
		    PaintOrder(SVG_PAINT_STROKE, SVG_PAINT_MARKERS, SVG_PAINT_FILL)},
    };
    for (const auto &o : orders) {
	if (std::strcmp(value, o.text) == 0) return o.order;
    }
    // The sixth order, fill then stroke then markers, is also the result for text that matches no
    // table entry exactly.
    return PaintOrder(SVG_PAINT_FILL, SVG_PAINT_STROKE, SVG_PAINT_MARKERS);
}

/* The dash lengths (at most 8, absolute); a zero total means no dashes. */
void ParseDashArray(SvgParser *p, const char *value, SvgAttrib *a)
{
    // Cleared before the test for "none", so that "none" also cancels dashes already set on this
    // level.
    a->dashCount = 0;
    if (*value == 'n') return;
    const char *s = value;
    float sum = 0.0f;
    while (*s) {
	while (*s && (SvgIsSpace(*s) || *s == ','))
	    s++;
	if (!*s) break;
	char item[64];
	int n = 0;
	for (; *s && !SvgIsSpace(*s) && *s != ','; s++) {
	    // Characters beyond 63 are dropped, but the loop still consumes them, so the next item
	    // starts at the right place.
	    if (n < 63) item[n++] = *s;
	}
	item[n] = '\0';
	// Items after the eighth are skipped and do not count towards the sum.
	if (a->dashCount < 8) {
	    float len = std::fabs(SvgParseCoordinate(p, item, 0.0f, SvgDiagonal(p)));
	    a->strokeDashArray[a->dashCount++] = len;
	    sum += len;
	}
    }
    if (sum <= 1e-6f) a->dashCount = 0;
}

// Reads only the leading number and ignores what follows, so "4px" gives 4. Text without a number
// leaves an empty token, which SvgAtof turns into 0.
float FirstNumber(const char *value)
{
    while (SvgIsSpace(*value))
	value++;
    char it[64];
    SvgParseNumber(value, it, sizeof(it));
    return static_cast<float>(SvgAtof(it));
}

float Clamp01(float v)
{
    // Written as a negated comparison so that NaN, for which every ordering test is false, becomes
    // 0 too.
    if (!(v > 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

void ApplyTransform(SvgAttrib *a, const char *value)
{
    float t[6];
    SvgParseTransform(t, value);
    // The new transform acts on a point first and the one already on the level second. With
    // translate(10) under a scale of 2, x = 1 becomes 11 and then 22. Swapping the operands would
    // give 12.
    SvgXformMultiply(t, a->transform);
    std::memcpy(a->transform, t, sizeof(t));
}

/* Attributes that set paints, opacities and visibility. */
bool ParsePaintAttr(SvgAttrib *a, const char *name, const char *value)
{
    if (std::strcmp(name, "display") == 0) {
	// Only "none" is acted on; other values do not set the bit again, unlike visibility below,
	// where "visible" restores its bit.
	if (std::strcmp(value, "none") == 0) a->visibility &= ~SVG_VIS_DISPLAY;
    } else if (std::strcmp(name, "visibility") == 0) {
	if (std::strcmp(value, "hidden") == 0) a->visibility &= ~SVG_VIS_VISIBLE;
	else if (std::strcmp(value, "visible") == 0) a->visibility |= SVG_VIS_VISIBLE;
    } else if (std::strcmp(name, "fill") == 0) {
	ParsePaint(value, &a->fillKind, &a->fillColor, a->fillGradientId);
    } else if (std::strcmp(name, "stroke") == 0) {
	ParsePaint(value, &a->strokeKind, &a->strokeColor, a->strokeGradientId);
    } else if (std::strcmp(name, "color") == 0) {
	ParseColorProperty(a, value);
    } else if (std::strcmp(name, "opacity") == 0) {
	/* Opacities of nested elements multiply. */
	a->opacity = a->inheritedOpacity * Clamp01(FirstNumber(value));
    } else if (std::strcmp(name, "fill-opacity") == 0) {
	// Replaces the earlier value outright; unlike opacity, it is not multiplied by an inherited
	// one.
	a->fillOpacity = Clamp01(FirstNumber(value));
    } else if (std::strcmp(name, "stroke-opacity") == 0) {
	a->strokeOpacity = SvgParseOpacity(value);
    } else if (std::strcmp(name, "fill-rule") == 0) {
	a->fillRule = std::strcmp(value, "evenodd") == 0 ? SVG_FILLRULE_EVENODD
							 : SVG_FILLRULE_NONZERO;
    } else if (std::strcmp(name, "paint-order") == 0) {
	a->paintOrder = ParsePaintOrder(value);
    } else {
	return false;
    }
    return true;
}

/* Attributes of the stroke's geometry. */
bool ParseStrokeAttr(SvgParser *p, SvgAttrib *a, const char *name,
	const char *value)
{
    if (std::strcmp(name, "stroke-width") == 0) {
	// Percentages refer to the view's diagonal divided by the square root of 2: in a 300 by 400
	// view that is about 353.6, so 10% gives about 35.4.
	a->strokeWidth = SvgParseCoordinate(p, value, 0.0f, SvgDiagonal(p));
    } else if (std::strcmp(name, "stroke-dasharray") == 0) {
	ParseDashArray(p, value, a);
    } else if (std::strcmp(name, "stroke-dashoffset") == 0) {
	a->strokeDashOffset = SvgParseCoordinate(p, value, 0.0f, SvgDiagonal(p));
    } else if (std::strcmp(name, "stroke-linecap") == 0) {
	a->strokeLineCap = ParseLineCap(value);
    } else if (std::strcmp(name, "stroke-linejoin") == 0) {
	a->strokeLineJoin = ParseLineJoin(value);
    } else if (std::strcmp(name, "stroke-miterlimit") == 0) {
	float limit = FirstNumber(value);
	a->miterLimit = limit < 0.0f ? 0.0f : limit;
    } else {
	return false;
    }
    return true;
}

/* Gradient stops, fonts, transforms, ids and classes. */
bool ParseOtherAttr(SvgParser *p, SvgAttrib *a, const char *name,
	const char *value)
{
    if (std::strcmp(name, "style") == 0) {
	// A declaration inside a style may itself be named "style". The recursion ends because each
	// inner value is shorter than the declaration that holds it.
	SvgParseStyle(p, value);
    } else if (std::strcmp(name, "font-size") == 0) {
	// An em value is resolved against the font size held before this assignment: 1.5em on a level
	// at 16 gives 24.
	a->fontSize = SvgParseCoordinate(p, value, 0.0f, SvgDiagonal(p));
    } else if (std::strcmp(name, "transform") == 0) {
	ApplyTransform(a, value);
    } else if (std::strcmp(name, "stop-color") == 0) {
	ParseStopColor(a, value);
    } else if (std::strcmp(name, "stop-opacity") == 0) {
	a->stopOpacity = SvgParseOpacity(value);
    } else if (std::strcmp(name, "offset") == 0) {
	// With origin 0 and length 1, a percentage and a plain fraction agree: "25%" and "0.25" both
	// give 0.25.
	a->stopOffset = SvgParseCoordinate(p, value, 0.0f, 1.0f);
    } else if (std::strcmp(name, "id") == 0) {
	// Keeps 63 characters, the same limit as in ParsePaint, so an overlong id and a reference to
	// it are cut alike.
	SvgCopyId(a->id, value, 64);
    } else if (std::strcmp(name, "class") == 0) {
	// Without this test a rule such as ".a { class: a }" would apply itself without end.
	if (!p->applyingClass) SvgApplyClass(p, value);
    } else {
	return false;
    }
    return true;
}

} // namespace

/*
 * Applies a presentation attribute to the current level. Returns false
 * when the name is not one, so the element's own parser can look at it.
 */
bool SvgParseAttr(SvgParser *p, const char *name, const char *value)
{
    SvgAttrib *a = SvgCurrentAttrib(p);
    // The groups are tried in turn and the first that knows the name ends the search. The result
    // tells only that the name was known, not that the value could be read.
    return ParsePaintAttr(a, name, value) || ParseStrokeAttr(p, a, name, value)
	    || ParseOtherAttr(p, a, name, value);
}

// attr alternates names and values and ends with a null name. Names that SvgParseAttr does not
// know are passed over.
void SvgParseAttribs(SvgParser *p, const char **attr)
{
    for (int i = 0; attr[i]; i += 2) {
	if (std::strcmp(attr[i], "style") == 0) {
	    SvgParseStyle(p, attr[i + 1]);
	} else {
	    SvgParseAttr(p, attr[i], attr[i + 1]);
	}
    }
}

/* One declaration "name: value" between start and end. */
void SvgParseNameValue(SvgParser *p, const char *start, const char *end)
{
    const char *colon = start;
    while (colon < end && *colon != ':')
	colon++;

    // Trims blanks before the colon, so "fill : red" yields "fill" and "red". Without a colon the
    // whole piece is the name and the value is empty.
    const char *nameEnd = colon;
    while (nameEnd > start && (SvgIsSpace(nameEnd[-1]) || nameEnd[-1] == ':')) {
	nameEnd--;
    }
    const char *value = colon;
    while (value < end && (SvgIsSpace(*value) || *value == ':'))
	value++;

    char name[512], val[512];
    size_t n = static_cast<size_t>(nameEnd - start);
    // Names and values longer than 511 characters are cut to fit the buffers.
    if (n > 511) n = 511;
    std::memcpy(name, start, n);
    name[n] = '\0';
    n = static_cast<size_t>(end - value);
    if (n > 511) n = 511;
    std::memcpy(val, value, n);
    val[n] = '\0';
    SvgParseAttr(p, name, val);
}

/* Declarations separated by ';'. */
void SvgParseStyle(SvgParser *p, const char *text)
{
    const char *s = text;
    while (*s) {
	while (*s && SvgIsSpace(*s))
	    s++;
	const char *start = s;
	while (*s && *s != ';')
	    s++;
	const char *end = s;
	// Trailing blanks must go because many value parsers compare the whole string: "none " would
	// not match "none".
	while (end > start && (SvgIsSpace(end[-1]) || end[-1] == ';'))
	    end--;
	// Empty declarations, as in ";;" or after a final ';', are skipped.
	if (end > start) SvgParseNameValue(p, start, end);
	if (*s) s++;
    }
}

/*
 * Applies every rule of each class named in value, the most recently
 * defined rule first. A class declaration inside a rule is ignored.
 */
void SvgApplyClass(SvgParser *p, const char *value)
{
    const char *s = value;
    while (*s) {
	while (*s && SvgIsSpace(*s))
	    s++;
	const char *start = s;
	while (*s && !SvgIsSpace(*s))
	    s++;
	size_t n = static_cast<size_t>(s - start);
	if (n == 0) break;
	for (SvgCssRule *rule = p->rules; rule; rule = rule->next) {
	    // The name in value is not terminated, so the lengths are compared first; otherwise "a"
	    // would match a rule named "ab".
	    if (std::strlen(rule->name) == n
		    && std::strncmp(rule->name, start, n) == 0) {
		// Set only while the declarations are parsed, so that ParseOtherAttr ignores a class
		// declaration among them.
		p->applyingClass = true;
		SvgParseStyle(p, rule->declarations);
		p->applyingClass = false;
	    }
	}
    }
}

/* ---- Class rules -------------------------------------------------------- */

namespace {

constexpr int kMaxSelectors = 32;

char *CopyRange(const char *start, const char *end)
{
    size_t n = static_cast<size_t>(end - start);
    auto *copy = static_cast<char *>(std::malloc(n + 1));
    if (copy) {
	std::memcpy(copy, start, n);
	copy[n] = '\0';
    }
    return copy;
}

// Puts a rule at the head of the list with its own copies of both texts, so the source text need
// not outlive the call. When memory runs out the rule is dropped without notice.
void AddRule(SvgParser *p, const char *name, size_t nameLength,
	const char *declStart, const char *declEnd)
{
    auto *rule = static_cast<SvgCssRule *>(std::malloc(sizeof(SvgCssRule)));
    if (!rule) return;
    rule->name = CopyRange(name, name + nameLength);
    rule->declarations = CopyRange(declStart, declEnd);
    // free accepts null, so one path cleans up whichever copy failed.
    if (!rule->name || !rule->declarations) {
	std::free(rule->name);
	std::free(rule->declarations);
	std::free(rule);
	return;
    }
    rule->next = p->rules;
    p->rules = rule;
}

} // namespace

/*
 * Reads class rules ".a, .b { declarations }" from a piece of a style
 * element's content. Selectors that are not classes are passed over.
 */
void SvgParseCssRules(SvgParser *p, const char *text)
{
    const char *s = text;
    while (*s) {
	const char *names[kMaxSelectors];
	size_t lengths[kMaxSelectors];
	int count = 0;
	while (*s && *s != '{') {
	    while (*s && (SvgIsSpace(*s) || *s == ','))
		s++;
	    const char *word = s;
	    while (*s && !SvgIsSpace(*s) && *s != ',' && *s != '{')
		s++;
	    // A lone "." is no class name, and names beyond kMaxSelectors are dropped. The stored
	    // pointers refer into text and are unterminated, hence the separate lengths.
	    if (word[0] == '.' && s > word + 1 && count < kMaxSelectors) {
		names[count] = word + 1;
		lengths[count++] = static_cast<size_t>(s - word - 1);
	    }
	}
	// Text that ends before a '{' adds no rule.
	if (!*s) return;
	const char *declStart = ++s;
	while (*s && *s != '}')
	    s++;
	for (int i = 0; i < count; i++) {
	    // Each class gets its own copy of the declarations, so SvgDeleteCssRules can free every
	    // rule on its own. If '}' is absent, they run to the end of the text.
	    AddRule(p, names[i], lengths[i], declStart, s);
	}
	if (*s) s++;
    }
}

void SvgDeleteCssRules(SvgCssRule *rule)
{
    while (rule) {
	// The link is read before the rule that holds it is freed. A null list is accepted, and
	// pointers into the list are invalid afterwards.
	SvgCssRule *next = rule->next;
	std::free(rule->name);
	std::free(rule->declarations);
	std::free(rule);
	rule = next;
    }
}
