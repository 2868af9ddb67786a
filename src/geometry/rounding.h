// Conversions of floating values to pixels and document units. The casts saturate instead of
// invoking undefined behaviour: NaN becomes 0 and values beyond the 32-bit range its ends.
#pragma once

#include <climits>
#include <cmath>

// Centimetres per inch as the single-precision constant, widened: 2.5399999618530273.
const double CM_PER_INCH_F = (double)2.54f;
const double UNITS_PER_INCH = 9600.0;

inline int TruncToInt(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT_MAX;
    if (v <= -2147483648.0)
        return INT_MIN;
    return (int)v;
}

// v + 0.5 truncated toward zero: halves go up for positive v, -149.5 becomes -149.
inline int RoundToInt(double v) { return TruncToInt(v + 0.5); }

// v + 0.5 rounded down: halves go up on both sides of zero, -149.5 becomes -149 and -0.7
// becomes -1, so a shift by whole pixels before or after rounding gives the same pixel.
inline int RoundHalfUpToInt(double v)
{
    if (std::isnan(v))
        return 0;
    return TruncToInt(std::floor(v + 0.5));
}

// a + b held at the ends of the 32-bit range, for pixel edges that already saturated.
inline int SaturatedSum(int a, int b)
{
    long long sum = (long long)a + b;
    return sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : (int)sum;
}
