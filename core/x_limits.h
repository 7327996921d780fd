/*
 * x_limits.h --
 *
 *	The ranges of the X protocol's geometry fields: positions are 16-bit
 *	signed, sizes 16-bit unsigned and never zero. Values from scripts are
 *	brought into them before they reach the server.
 */

#ifndef ZQ_CORE_X_LIMITS_H
#define ZQ_CORE_X_LIMITS_H

#include "int_limits.h"

/* A position, also from a 64-bit sum. */
inline int ZqXCoord(long long value)
{
    return value < -32768 ? -32768 : value > 32767 ? 32767
						   : static_cast<int>(value);
}

/*
 * A position worked out in floating point, already rounded as the caller
 * needs: truncated toward zero into the 16-bit range; NaN gives 0.
 */
inline int ZqXCoordFromDouble(double value)
{
    return ZqXCoord(ZqClampDoubleToInt(value));
}

/* A length that may be 0 (a pane, a request not yet made), from a 64-bit sum. */
inline int ZqXLength(long long value)
{
    return value < 0 ? 0 : value > 32767 ? 32767
					 : static_cast<int>(value);
}

inline unsigned ZqXSize(int value)
{
    return value < 1 ? 1u : value > 32767 ? 32767u
					  : static_cast<unsigned>(value);
}

/*
 * A window size as the window record keeps it: never larger than X can
 * make it (so widgets draw for the size the window has), while 0 and
 * below stay as geometry managers gave them.
 */
inline int ZqXStoredSize(int value)
{
    return value > 32767 ? 32767 : value;
}

inline unsigned ZqXBorderWidth(int value)
{
    return value < 0 ? 0u : value > 32767 ? 32767u
					  : static_cast<unsigned>(value);
}

#endif
