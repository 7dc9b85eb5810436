#include "geometry/geodbangles.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kThreeHalfPi = 4.71238898038469;
constexpr double kTwoPi = 6.283185307179586;

// Angles within a few turns are reduced one turn at a time, which is what
// the stored arcs were written with; beyond this many turns (or for
// infinities) the remainder is taken first so that the loop always ends.
constexpr double kTurnByTurnLimit = 64.0 * kTwoPi;

double reduceToOneTurn(double angle)
{
    if (!(std::fabs(angle) <= kTurnByTurnLimit)) {
        angle = std::fmod(angle, kTwoPi);  // NaN stays NaN, an infinity becomes NaN
    }
    while (angle < 0.0)
        angle += kTwoPi;
    while (angle >= kTwoPi)
        angle += -kTwoPi;
    return angle;
}

struct ExactAngle {
    double positive;  // the multiple of pi/12 as pi * k / 12 rounds in doubles
    double negative;  // the same direction one turn lower
    int sineKind;     // index into the exact values below
    int cosineKind;
};

// Exact values: 0, 0.5, sqrt(2)/2, sqrt(3)/2, 1 and their negatives.
enum { kZero, kHalf, kRoot2, kRoot3, kOne, kMinusHalf, kMinusRoot2, kMinusRoot3, kMinusOne };

constexpr ExactAngle kExactAngles[] = {
    {0.5235987755982988, -5.759586531581287, kHalf, kRoot3},
    {0.7853981633974483, -5.497787143782138, kRoot2, kRoot2},
    {1.0471975511965976, -5.235987755982989, kRoot3, kHalf},
    {1.5707963267948966, -4.71238898038469, kOne, kZero},
    {2.0943951023931953, -4.1887902047863905, kRoot3, kMinusHalf},
    {2.356194490192345, -3.9269908169872414, kRoot2, kMinusRoot2},
    {2.6179938779914944, -3.6651914291880923, kHalf, kMinusRoot3},
    {3.141592653589793, -3.141592653589793, kZero, kMinusOne},
    {3.6651914291880923, -2.6179938779914944, kMinusHalf, kMinusRoot3},
    {3.9269908169872414, -2.356194490192345, kMinusRoot2, kMinusRoot2},
    {4.1887902047863905, -2.0943951023931953, kMinusRoot3, kMinusHalf},
    {4.71238898038469, -1.5707963267948966, kMinusOne, kZero},
    {5.235987755982989, -1.0471975511965976, kMinusRoot3, kHalf},
    {5.497787143782138, -0.7853981633974483, kMinusRoot2, kRoot2},
    {5.759586531581287, -0.5235987755982988, kMinusHalf, kRoot3},
};

double exactValue(int kind)
{
    const double root2 = std::sqrt(2.0) * 0.5;
    const double root3 = std::sqrt(3.0) * 0.5;
    switch (kind) {
    case kHalf: return 0.5;
    case kRoot2: return root2;
    case kRoot3: return root3;
    case kOne: return 1.0;
    case kMinusHalf: return -0.5;
    case kMinusRoot2: return -root2;
    case kMinusRoot3: return -root3;
    case kMinusOne: return -1.0;
    default: return 0.0;
    }
}

}  // namespace

double convertEllipseAngle(double angle, double a, double b)
{
    if (a == b)
        return angle;
    angle = reduceToOneTurn(angle);
    if (angle == kHalfPi || angle == kThreeHalfPi)
        return angle;
    double result = std::atan2(std::tan(angle) * a, b);
    if (angle > kHalfPi) {
        result += kPi;
        if (angle > kThreeHalfPi)
            result += kPi;
    }
    return result;
}

void sinCosExact(double angle, double& sine, double& cosine)
{
    double reduced = angle;
    if (angle > 0.0) {
        reduced = std::fmod(angle, kTwoPi);
    } else if (angle < 0.0) {
        reduced = 0.0 - std::fmod(0.0 - angle, kTwoPi);
    }
    if (reduced == 0.0) {
        sine = 0.0;
        cosine = 1.0;
        return;
    }
    for (const ExactAngle& exact : kExactAngles) {
        if (reduced == exact.positive || reduced == exact.negative) {
            sine = exactValue(exact.sineKind);
            cosine = exactValue(exact.cosineKind);
            return;
        }
    }
    cosine = std::cos(angle);
    if (cosine == 1.0 || cosine == -1.0) {
        sine = 0.0;
        return;
    }
    sine = std::sin(angle);
    if (sine == 1.0 || sine == -1.0)
        cosine = 0.0;
}
