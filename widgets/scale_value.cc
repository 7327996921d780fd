/*
 * scale_value.cc --
 *
 *	The scale's value arithmetic: rounding to the resolution, the printf
 *	formats derived from range, resolution, -digits and tick interval,
 *	and the conversions between values and pixels along the trough.
 */

#include "scale.h"

#include "../core/widget_utils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

/*
 * Digits after the point are capped here: a formatted value never shows
 * more than 26 characters, and a huge precision (from a tiny resolution
 * or an infinite range) would only make printf work for nothing.
 */
constexpr int kMaxPrecision = 99;

/* floor(log10(x)) for x > 0, 0 for what has no finite logarithm. */
int FloorLog10(double x)
{
    double l = std::floor(std::log10(x));
    if (!std::isfinite(l)) {
	return 0;
    }
    return static_cast<int>(std::clamp(l, -400.0, 400.0));
}

/* The power of ten of the largest end of the range (the range 0 counts as 1). */
int MostSignificantDigit(const ZqScaleFormatInput *in)
{
    double x = std::max(std::fabs(in->fromValue), std::fabs(in->toValue));
    return FloorLog10(x == 0.0 ? 1.0 : x);
}

/*
 * The significant digits tick labels need: the power of ten is lowered
 * until -from and every tick land within a fifth of the interval of a
 * printed number.
 */
int TickDigits(const ZqScaleFormatInput *in, int msd)
{
    double ti = in->tickInterval;
    if (ti == 0.0) {
	return 1;
    }
    int L = FloorLog10(std::fabs(ti));
    double ticks = std::trunc((in->toValue - in->fromValue) / ti);
    double limit = std::fabs(0.2 * ti);
    double error;
    /* The error halves with each step; 800 steps cover every finite double. */
    int steps = 0;
    do {
	double p = std::pow(10.0, L);
	double fromError = in->fromValue / p - std::floor(in->fromValue / p + 0.5);
	double tickError = (ti / p - std::floor(ti / p + 0.5)) * ticks + fromError;
	error = std::max(std::fabs(fromError), std::min(std::fabs(tickError), 0.5)) * p;
	L--;
    } while (error > limit && ++steps < 800);
    return msd - L;
}

/* The significant digits the value needs: -digits, else from the resolution or the range. */
int ValueDigits(const ZqScaleFormatInput *in, int msd)
{
    if (in->digits > 0 && in->digits <= 17) {
	return in->digits;
    }
    int L = 0;
    if (in->resolution > 0) {
	L = FloorLog10(in->resolution);
    } else {
	double range = std::fabs(in->fromValue - in->toValue);
	if (in->lengthPixels > 0) {
	    range /= in->lengthPixels;
	}
	L = range > 0 ? FloorLog10(range) : 0;
    }
    return std::max(msd - L, 0) + 1;
}

} // namespace

double ZqScaleRound(double value, double origin, double resolution)
{
    if (!(resolution > 0)) {
	return value;
    }
    double d = value - origin;
    double k = std::floor(d / resolution);
    double base = k * resolution;
    double rest = d - base;
    double result;
    if (rest < 0) {
	/* Only through rounding error. */
	result = rest <= -resolution / 2 ? (k - 1) * resolution : base;
    } else {
	result = rest >= resolution / 2 ? (k + 1) * resolution : base;
    }
    return origin + result;
}

double ZqScaleRoundValue(const ZqScale *scalePtr, double value)
{
    return ZqScaleRound(value, scalePtr->fromValue, scalePtr->resolution);
}

double ZqScaleRoundInterval(const ZqScale *scalePtr, double interval)
{
    return ZqScaleRound(interval, 0.0, scalePtr->resolution);
}

void ZqScaleComputeFormat(const ZqScaleFormatInput *in, int forTicks, char *format)
{
    int M = MostSignificantDigit(in);
    int N = forTicks ? TickDigits(in, M) : ValueDigits(in, M);
    int expWidth = N + (N >= 2 ? 1 : 0) + 4;
    int after = std::max(N - M - 1, 0);
    int fixedWidth = std::max(M, 0) + (M < 0 ? 1 : 0) + after + (after > 0 ? 1 : 0);
    if (fixedWidth > expWidth) {
	std::snprintf(format, ZQ_SCALE_FORMAT_SIZE, "%%.%de",
		std::clamp(N - 1, 0, kMaxPrecision));
    } else {
	std::snprintf(format, ZQ_SCALE_FORMAT_SIZE, "%%.%df", std::min(after, kMaxPrecision));
    }
}

std::string ZqScaleFormatValue(const char *format, double value)
{
    return ZqFormatDoubleString(format, value);
}

namespace {

/* The pixels before the slider's range (inset and border) and the slider's length. */
void TroughMetrics(const ZqScale *scalePtr, int *startPtr, int *sliderPtr, int *rangePtr)
{
    Zq_Window *win = scalePtr->win;
    int B = scalePtr->inset + ZqScalePixels(scalePtr, scalePtr->borderWidthObj);
    int S = ZqScalePixels(scalePtr, scalePtr->sliderLengthObj);
    int size = 0;
    if (win) {
	size = scalePtr->orient == ZQ_SCALE_VERTICAL ? Zq_Height(win) : Zq_Width(win);
    }
    *startPtr = B;
    *sliderPtr = S;
    *rangePtr = size - 2 * B - S;
}

} // namespace

int ZqScaleValueToPixel(const ZqScale *scalePtr, double value)
{
    int B, S, R;
    TroughMetrics(scalePtr, &B, &S, &R);
    double span = scalePtr->toValue - scalePtr->fromValue;
    int offset = 0;
    if (span != 0 && R > 0) {
	double o = std::floor(R * (value - scalePtr->fromValue) / span + 0.5);
	offset = std::isnan(o) ? 0 : static_cast<int>(std::clamp(o, 0.0, double(R)));
    }
    return B + offset + S / 2;
}

double ZqScalePixelToValue(const ZqScale *scalePtr, int x, int y)
{
    int B, S, R;
    TroughMetrics(scalePtr, &B, &S, &R);
    if (R <= 0) {
	return scalePtr->value;
    }
    int along = scalePtr->orient == ZQ_SCALE_VERTICAL ? y : x;
    double f = std::clamp(double(along - (B + S / 2)) / R, 0.0, 1.0);
    double value = scalePtr->fromValue + f * (scalePtr->toValue - scalePtr->fromValue);
    return ZqScaleRoundValue(scalePtr, value);
}
