#include "geometry/geodbangles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.141592653589793;
const double kRoot2 = std::sqrt(2.0) * 0.5;
const double kRoot3 = std::sqrt(3.0) * 0.5;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct EllipseCase {
    double angle, a, b, expected;
};

TEST(ConvertEllipseAngle, ExactValues)
{
    const EllipseCase cases[] = {
        {-1.0, 3.0, 3.0, -1.0},                           // equal axes: untouched, not reduced
        {2.0 * kPi, 1.0, 2.0, 0.0},                       // a whole turn reduces to 0
        {-kPi / 2.0, 1.0, 2.0, 4.71238898038469},         // one turn up, then exactly 3pi/2
        {5.0 * kPi / 2.0, 1.0, 2.0, 1.5707963267948966},  // one turn down, then exactly pi/2
        {kPi / 4.0, 2.0, 4.0, 0.4636476090008061},        // parametric 45 degrees on a 4 x 2 ellipse
        {kPi, 1.0, 2.0, 3.141592653589793},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(convertEllipseAngle(c.angle, c.a, c.b), c.expected) << c.angle << " " << c.a << " " << c.b;
    }
}

TEST(ConvertEllipseAngle, KeepsQuadrantAndRoundTrips)
{
    // Parametric angle t on semi-axes P = 5 (x), S = 2 (y): the polar angle
    // is the direction of (P cos t, S sin t), and converting back gives t.
    const double P = 5.0, S = 2.0;
    for (double t = 0.05; t < 2.0 * kPi; t += 0.37) {
        const double polar = convertEllipseAngle(t, S, P);
        double expected = std::atan2(S * std::sin(t), P * std::cos(t));
        if (expected < 0)
            expected += 2.0 * kPi;
        EXPECT_NEAR(polar, expected, 1e-12) << t;
        EXPECT_NEAR(convertEllipseAngle(polar, P, S), t, 1e-12) << t;
    }
}

TEST(ConvertEllipseAngle, NaNAndHugeInputsEnd)
{
    EXPECT_TRUE(std::isnan(convertEllipseAngle(kNaN, 1.0, 2.0)));
    EXPECT_TRUE(std::isnan(convertEllipseAngle(1.0, kNaN, 2.0)));  // NaN axes are unequal
    EXPECT_TRUE(std::isnan(convertEllipseAngle(kInf, 1.0, 2.0)));
    const double huge = convertEllipseAngle(1e300, 1.0, 2.0);
    EXPECT_TRUE(huge >= 0.0 && huge < 2.0 * kPi);
}

struct SinCosCase {
    double angle, sine, cosine;
};

TEST(SinCosExact, ExactMultiples)
{
    const SinCosCase cases[] = {
        {0.0, 0.0, 1.0},
        {kPi / 2.0, 1.0, 0.0},  // cos alone gives 6.123233995736766e-17
        {kPi, 0.0, -1.0},
        {2.0 * kPi, 0.0, 1.0},
        {-2.0 * kPi, 0.0, 1.0},
        {7.0 * kPi / 2.0, -1.0, 0.0},  // reduces to 4.71238898038469
        {-kPi / 6.0, -0.5, kRoot3},
        {kPi / 6.0, 0.5, kRoot3},
        {kPi / 4.0, kRoot2, kRoot2},
        {kPi * 3.0 / 4.0, kRoot2, -kRoot2},
        {kPi * 4.0 / 3.0, -kRoot3, -0.5},
        {kPi * 11.0 / 6.0, -0.5, kRoot3},
        {-kPi * 3.0 / 4.0, -kRoot2, -kRoot2},
    };
    for (const auto& c : cases) {
        double s = 99.0, co = 99.0;
        sinCosExact(c.angle, s, co);
        EXPECT_EQ(s, c.sine) << c.angle;
        EXPECT_EQ(co, c.cosine) << c.angle;
    }
}

TEST(SinCosExact, OtherAnglesUseTheLibrary)
{
    double s = 0, c = 0;
    sinCosExact(1.0, s, c);
    EXPECT_EQ(s, std::sin(1.0));
    EXPECT_EQ(c, std::cos(1.0));
    sinCosExact(-40.0, s, c);  // unreduced angle goes to the library
    EXPECT_EQ(s, std::sin(-40.0));
    EXPECT_EQ(c, std::cos(-40.0));
}

TEST(SinCosExact, NaNAndInfinityGiveNaN)
{
    for (double angle : {kNaN, kInf, -kInf}) {
        double s = 0, c = 0;
        sinCosExact(angle, s, c);
        EXPECT_TRUE(std::isnan(s));
        EXPECT_TRUE(std::isnan(c));
    }
}

}  // namespace
