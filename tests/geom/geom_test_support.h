#ifndef GEOM_TEST_SUPPORT_H
#define GEOM_TEST_SUPPORT_H

// Helpers shared by the geometry layer's tests.
#include <gtest/gtest.h>

#include "zor_geom_geometry.h"
#include "zor_math_vector.h"

// One closest-point query and its answer.
struct ClosestCase
{
    const char* name;
    zor::math::Vector<float> point;
    zor::math::Vector<float> closest;
    float distance;
};

// Each case asked of the geometry: the point exactly, the distance to float rounding.
inline void expectClosest(const zor::geom::Geometry& pGeometry, std::initializer_list<ClosestCase> pCases)
{
    for (const ClosestCase& c : pCases)
    {
        zor::math::Vector<float> result(pGeometry.dim());
        EXPECT_FLOAT_EQ(pGeometry.closestPoint(c.point, result), c.distance) << c.name;
        EXPECT_EQ(result, c.closest) << c.name;
    }
}

#endif
