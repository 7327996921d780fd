/*
 * svg_values.cc --
 *
 *	Value syntaxes of SVG attributes: numbers (independent of the locale),
 *	coordinates with units, colours, opacities and transform lists, and the
 *	2-D affine transforms the parser composes.
 */

#include "svg_internal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool SvgIsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f'
	    || c == '\r';
}

bool SvgIsDigit(char c)
{
    return c >= '0' && c <= '9';
}

void SvgCopyId(char *dst, const char *src, int max)
{
    int i = 0;
    for (; i < max - 1 && src[i]; i++)
	dst[i] = src[i];
    dst[i] = '\0';
}

/* ---- Transforms --------------------------------------------------------- */

void SvgXformIdentity(float *t)
{
    const float identity[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    std::memcpy(t, identity, sizeof(identity));
}

void SvgXformSetTranslation(float *t, float tx, float ty)
{
    SvgXformIdentity(t);
    t[4] = tx;
    t[5] = ty;
}

void SvgXformSetScale(float *t, float sx, float sy)
{
    SvgXformIdentity(t);
    t[0] = sx;
    t[3] = sy;
}

void SvgXformMultiply(float *t, const float *s)
{
    float t0 = t[0] * s[0] + t[1] * s[2];
    float t2 = t[2] * s[0] + t[3] * s[2];
    float t4 = t[4] * s[0] + t[5] * s[2] + s[4];
    t[1] = t[0] * s[1] + t[1] * s[3];
    t[3] = t[2] * s[1] + t[3] * s[3];
    t[5] = t[4] * s[1] + t[5] * s[3] + s[5];
    t[0] = t0;
    t[2] = t2;
    t[4] = t4;
}

void SvgXformPremultiply(float *t, const float *s)
{
    float s2[6];
    std::memcpy(s2, s, sizeof(s2));
    SvgXformMultiply(s2, t);
    std::memcpy(t, s2, sizeof(s2));
}

void SvgXformInverse(float *inverse, const float *t)
{
    double det = static_cast<double>(t[0]) * t[3]
	    - static_cast<double>(t[2]) * t[1];
    if (std::fabs(det) < 1e-6) {
	SvgXformIdentity(inverse);
	return;
    }
    double invdet = 1.0 / det;
    inverse[0] = static_cast<float>(t[3] * invdet);
    inverse[2] = static_cast<float>(-t[2] * invdet);
    inverse[4] = static_cast<float>(
	    (static_cast<double>(t[2]) * t[5] - static_cast<double>(t[3]) * t[4])
	    * invdet);
    inverse[1] = static_cast<float>(-t[1] * invdet);
    inverse[3] = static_cast<float>(t[0] * invdet);
    inverse[5] = static_cast<float>(
	    (static_cast<double>(t[1]) * t[4] - static_cast<double>(t[0]) * t[5])
	    * invdet);
}

void SvgXformPoint(float *dx, float *dy, float x, float y, const float *t)
{
    *dx = x * t[0] + y * t[2] + t[4];
    *dy = x * t[1] + y * t[3] + t[5];
}

/* ---- Numbers ------------------------------------------------------------ */

/*
 * Copies the number token at s (sign, digits, fraction, exponent) into it,
 * at most size - 1 characters (the rest is consumed but dropped). Returns
 * the position after the token.
 */
const char *SvgParseNumber(const char *s, char *it, int size)
{
    const int last = size - 1;
    int i = 0;
    auto take = [&]() {
	if (i < last) it[i++] = *s;
	s++;
    };
    if (*s == '-' || *s == '+') take();
    while (SvgIsDigit(*s))
	take();
    if (*s == '.') {
	take();
	while (SvgIsDigit(*s))
	    take();
    }
    if (*s == 'e' || *s == 'E') {
	take();
	if (*s == '-' || *s == '+') take();
	while (SvgIsDigit(*s))
	    take();
    }
    it[i] = '\0';
    return s;
}

/* The value of a number token, read without regard to the locale. */
double SvgAtof(const char *s)
{
    double sign = 1.0;
    if (*s == '+') {
	s++;
    } else if (*s == '-') {
	sign = -1.0;
	s++;
    }
    double intPart = 0.0, fracPart = 0.0;
    bool hasDigits = false;
    for (; SvgIsDigit(*s); s++) {
	intPart = intPart * 10.0 + (*s - '0');
	hasDigits = true;
    }
    if (*s == '.') {
	s++;
	double scale = 1.0;
	for (; SvgIsDigit(*s); s++) {
	    fracPart = fracPart * 10.0 + (*s - '0');
	    scale *= 10.0;
	    hasDigits = true;
	}
	fracPart /= scale;
    }
    if (!hasDigits) return 0.0;
    double value = intPart + fracPart;
    if (*s == 'e' || *s == 'E') {
	s++;
	int expSign = 1;
	if (*s == '+') {
	    s++;
	} else if (*s == '-') {
	    expSign = -1;
	    s++;
	}
	int exponent = 0;
	for (; SvgIsDigit(*s); s++) {
	    if (exponent < 10000) exponent = exponent * 10 + (*s - '0');
	}
	value *= std::pow(10.0, expSign * exponent);
    }
    return sign * value;
}

/* ---- Coordinates -------------------------------------------------------- */

SvgCoordinate SvgParseCoordinateRaw(const char *text)
{
    static const struct {
	char name[3];
	std::int32_t units;
    } units[] = {
	    {"%", SVG_UNITS_PERCENT},
	    {"cm", SVG_UNITS_CM},
	    {"em", SVG_UNITS_EM},
	    {"ex", SVG_UNITS_EX},
	    {"in", SVG_UNITS_IN},
	    {"mm", SVG_UNITS_MM},
	    {"pc", SVG_UNITS_PC},
	    {"pt", SVG_UNITS_PT},
	    {"px", SVG_UNITS_PX},
    };
    SvgCoordinate coord = {0.0f, SVG_UNITS_USER};
    /*
     * strtof rather than sscanf: the C library's scanner takes the 'e' of
     * "2em" as the start of an exponent and so loses the unit.
     */
    char *end = nullptr;
    coord.value = std::strtof(text, &end);
    if (end == text) {
	coord.value = 0.0f;
	return coord;
    }
    const char *unit = end;
    while (SvgIsSpace(*unit))
	unit++;
    for (const auto &u : units) {
	size_t n = std::strlen(u.name);
	if (std::strncmp(unit, u.name, n) == 0) {
	    coord.units = u.units;
	    break;
	}
    }
    return coord;
}

float SvgConvertToPixels(SvgParser *p, SvgCoordinate c, float origin,
	float length)
{
    const SvgAttrib *a = SvgCurrentAttrib(p);
    switch (c.units) {
    case SVG_UNITS_PT: return c.value / 72.0f * p->dpi;
    case SVG_UNITS_PC: return c.value / 6.0f * p->dpi;
    case SVG_UNITS_MM: return c.value / 25.4f * p->dpi;
    case SVG_UNITS_CM: return c.value / 2.54f * p->dpi;
    case SVG_UNITS_IN: return c.value * p->dpi;
    case SVG_UNITS_EM: return c.value * a->fontSize;
    case SVG_UNITS_EX: return c.value * a->fontSize * 0.52f;
    case SVG_UNITS_PERCENT: return origin + c.value / 100.0f * length;
    default: return c.value;
    }
}

float SvgParseCoordinate(SvgParser *p, const char *text, float origin,
	float length)
{
    return SvgConvertToPixels(p, SvgParseCoordinateRaw(text), origin, length);
}

float SvgDiagonal(const SvgParser *p)
{
    float w = p->viewWidth, h = p->viewHeight;
    return std::sqrt(w * w + h * h) / 1.4142135f;
}

/* ---- Colours ------------------------------------------------------------ */

namespace {

constexpr std::uint32_t kGrey = 0x808080u;

std::uint32_t Rgb(unsigned r, unsigned g, unsigned b)
{
    return r | (g << 8) | (b << 16);
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/* #rrggbb or #rgb; anything else is grey. s points after the '#'. */
std::uint32_t ParseHexColor(const char *s)
{
    int n = 0;
    while (s[n] && !SvgIsSpace(s[n])) {
	if (HexValue(s[n]) < 0) return kGrey;
	n++;
    }
    if (n == 6) {
	return Rgb(HexValue(s[0]) * 16 + HexValue(s[1]),
		HexValue(s[2]) * 16 + HexValue(s[3]),
		HexValue(s[4]) * 16 + HexValue(s[5]));
    }
    if (n == 3) {
	return Rgb(HexValue(s[0]) * 17, HexValue(s[1]) * 17, HexValue(s[2]) * 17);
    }
    return kGrey;
}

/* rgb(r, g, b) with unsigned integers; false when the form differs. */
bool ParseRgbIntegers(const char *s, unsigned *c)
{
    for (int i = 0; i < 3; i++) {
	while (SvgIsSpace(*s))
	    s++;
	if (!SvgIsDigit(*s)) return false;
	unsigned v = 0;
	for (; SvgIsDigit(*s); s++) {
	    if (v < 1000) v = v * 10 + (*s - '0');
	}
	c[i] = v > 255 ? 255 : v;
	if (i < 2 && *s++ != ',') return false;
    }
    return true;
}

/* rgb(r%, g%, b%); false on any deviation from the form. */
bool ParseRgbPercentages(const char *s, unsigned *c)
{
    for (int i = 0; i < 3; i++) {
	while (SvgIsSpace(*s))
	    s++;
	if (*s == '+') s++;
	if (!SvgIsDigit(*s)) return false;
	double v = 0.0;
	for (; SvgIsDigit(*s); s++)
	    v = v * 10.0 + (*s - '0');
	if (*s == '.') {
	    s++;
	    if (!SvgIsDigit(*s)) return false;
	    double scale = 0.1;
	    for (; SvgIsDigit(*s); s++, scale *= 0.1)
		v += (*s - '0') * scale;
	}
	if (*s++ != '%') return false;
	while (SvgIsSpace(*s))
	    s++;
	if (*s++ != (i < 2 ? ',' : ')')) return false;
	double component = std::round(v * 255.0 / 100.0);
	c[i] = component > 255.0 ? 255 : static_cast<unsigned>(component);
    }
    return true;
}

std::uint32_t ParseRgbColor(const char *s)
{
    unsigned c[3];
    if (ParseRgbIntegers(s, c) || ParseRgbPercentages(s, c)) {
	return Rgb(c[0], c[1], c[2]);
    }
    return Rgb(128, 128, 128);
}

std::uint32_t ParseNamedColor(const char *s)
{
    for (const SvgNamedColor &c : nsvg__colors) {
	if (std::strcmp(c.name, s) == 0) return c.color;
    }
    return kGrey;
}

} // namespace

/* A colour value as 0x00BBGGRR; unreadable values are grey. */
std::uint32_t SvgParseColor(const char *text)
{
    while (*text == ' ')
	text++;
    if (*text == '#') return ParseHexColor(text + 1);
    if (std::strncmp(text, "rgb(", 4) == 0) return ParseRgbColor(text + 4);
    return ParseNamedColor(text);
}

/* The first number of the value, clamped to 0..1. */
float SvgParseOpacity(const char *text)
{
    while (SvgIsSpace(*text))
	text++;
    char it[64];
    SvgParseNumber(text, it, sizeof(it));
    float v = static_cast<float>(SvgAtof(it));
    if (!(v > 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

/* ---- Transform lists ---------------------------------------------------- */

namespace {

bool StartsNumber(char c)
{
    return c == '-' || c == '+' || c == '.' || SvgIsDigit(c);
}

/*
 * Reads the numbers between the '(' after s and the next ')'. Returns the
 * position after the ')' and the count in *count, or null when there are
 * no parentheses or more than max numbers.
 */
const char *ParseTransformArgs(const char *s, float *args, int max, int *count)
{
    *count = 0;
    const char *open = std::strchr(s, '(');
    if (!open) return nullptr;
    const char *close = std::strchr(open, ')');
    if (!close) return nullptr;
    for (const char *ptr = open + 1; ptr < close;) {
	if (!StartsNumber(*ptr)) {
	    ptr++;
	    continue;
	}
	if (*count >= max) return nullptr;
	char it[64];
	ptr = SvgParseNumber(ptr, it, sizeof(it));
	args[(*count)++] = static_cast<float>(SvgAtof(it));
    }
    return close + 1;
}

float DegreesToRadians(float a)
{
    return a / 180.0f * 3.1415927f;
}

/* Builds the matrix of one item; false when its numbers do not fit it. */
bool ItemMatrix(int kind, const float *a, int n, float *t)
{
    SvgXformIdentity(t);
    switch (kind) {
    case 0: /* matrix */
	if (n != 6) return false;
	std::memcpy(t, a, 6 * sizeof(float));
	return true;
    case 1: /* translate */
	if (n < 1) return false;
	SvgXformSetTranslation(t, a[0], n > 1 ? a[1] : 0.0f);
	return true;
    case 2: /* scale */
	if (n < 1) return false;
	SvgXformSetScale(t, a[0], n > 1 ? a[1] : a[0]);
	return true;
    case 3: { /* rotate */
	if (n != 1 && n != 3) return false;
	float r = DegreesToRadians(a[0]), cs = std::cos(r), sn = std::sin(r);
	const float rot[6] = {cs, sn, -sn, cs, 0.0f, 0.0f};
	if (n == 3) SvgXformSetTranslation(t, -a[1], -a[2]);
	SvgXformMultiply(t, rot);
	if (n == 3) {
	    float back[6];
	    SvgXformSetTranslation(back, a[1], a[2]);
	    SvgXformMultiply(t, back);
	}
	return true;
    }
    case 4: /* skewX */
	if (n != 1) return false;
	t[2] = std::tan(DegreesToRadians(a[0]));
	return true;
    default: /* skewY */
	if (n != 1) return false;
	t[1] = std::tan(DegreesToRadians(a[0]));
	return true;
    }
}

} // namespace

/*
 * Parses a transform list into transform. Each item is applied before the
 * items to its left (the rightmost item acts on points first). Items with
 * too many numbers, or too few to be defined, are skipped.
 */
void SvgParseTransform(float *transform, const char *text)
{
    static const struct {
	const char *name;
	int maxArgs;
    } items[] = {
	    {"matrix", 6},
	    {"translate", 2},
	    {"scale", 2},
	    {"rotate", 3},
	    {"skewX", 1},
	    {"skewY", 1},
    };
    SvgXformIdentity(transform);
    const char *s = text;
    while (*s) {
	int kind = -1;
	for (int i = 0; i < 6; i++) {
	    if (std::strncmp(s, items[i].name, std::strlen(items[i].name)) == 0) {
		kind = i;
		break;
	    }
	}
	if (kind < 0) {
	    s++;
	    continue;
	}
	float args[6], t[6];
	int count = 0;
	const char *after = ParseTransformArgs(s, args, items[kind].maxArgs, &count);
	if (!after || !ItemMatrix(kind, args, count, t)) {
	    s++;
	    continue;
	}
	SvgXformPremultiply(transform, t);
	s = after;
    }
}
