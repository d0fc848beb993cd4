#include "degreesToRadians.h"

#include <gtest/gtest.h>

namespace {

TEST(DegreesToRadians, UsesTheFactorAndFloatResults)
{
    EXPECT_TRUE(degreesToRadians::allowsReverseTransformation());
    struct Case {
        float in;
        float forward;  // radians to degrees
        float reverse;  // degrees to radians
    };
    const Case cases[] = {
        {1.0f, 57.2958f, float(1.0 / 57.2958)},
        {90.0f, float(90.0 * 57.2958), 1.5707958f},  // not pi/2 = 1.5707963
        {0.0f, 0.0f, 0.0f},
        {-0.5f, float(-0.5 * 57.2958), float(-0.5 / 57.2958)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(degreesToRadians::transformedValue(c.in), c.forward) << c.in;
        EXPECT_EQ(degreesToRadians::reverseTransformedValue(c.in), c.reverse) << c.in;
    }
    EXPECT_NE(degreesToRadians::reverseTransformedValue(90.0f), 1.5707963f);
    // The input is read as a float first: 0.1 goes in as 0.1f.
    EXPECT_EQ(degreesToRadians::transformedValue(0.1f), float(double(0.1f) * 57.2958));
}

}  // namespace
