// Quaternions: the rotation block that get writes into a 4 x 4 transform.

#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "zor_math_exception.h"
#include "zor_math_matrixh.h"
#include "zor_math_quaternion.h"
#include "zor_math_vector.h"
#include "zor_math_vector2.h"
#include "zor_test_exceptions.h"

using zor::math::MathException;
using zor::math::MatrixH;
using zor::math::Quaternion;
using zor::math::Vector;
using zor::math::Vector2;
using zortest::expectThrownCode;

namespace
{

// Row by row, so that two snapshots of a target can be compared element for element.
std::vector<float> elements(const MatrixH<float>& pMatrix)
{
    std::vector<float> values;
    for (unsigned int i = 0; i < pMatrix.dim().x; ++i)
        for (unsigned int j = 0; j < pMatrix.dim().y; ++j)
            values.push_back(pMatrix(i, j));
    return values;
}

// A target full of nines shows which elements get writes and which stay.
class QuaternionGet : public testing::Test
{
protected:
    // Size 4 with fill value 9. The fixture is built anew for each test, but a test that calls get
    // more than once has to refill it.
    MatrixH<float> mTarget{4, 9.0f};

    // pBlock holds nine values, row by row, with (i, j) at i * 3 + j. A tolerance of 0 demands
    // equality.
    void expectWritten(const std::vector<float>& pBlock, float pTolerance)
    {
        for (unsigned int i = 0; i < 3; ++i)
            for (unsigned int j = 0; j < 3; ++j)
                EXPECT_NEAR(mTarget(i, j), pBlock[i * 3 + j], pTolerance) << "(" << i << ", " << j << ")";
        // get clears the bottom row up to the corner, yet the loop below expects the last column,
        // corner included, to keep its nines. A caller who wants a complete transform must
        // therefore set that column.
        for (unsigned int j = 0; j < 3; ++j)
            EXPECT_EQ(mTarget(3, j), 0.0f);
        for (unsigned int i = 0; i < 4; ++i)
            EXPECT_EQ(mTarget(i, 3), 9.0f);
    }
};

const std::vector<float> kIdentity3 = {1, 0, 0, 0, 1, 0, 0, 0, 1};

} // namespace

// The scalar part w comes first in the constructor. A default quaternion is (1, 0, 0, 0), which
// means no rotation, and not four zeros.
TEST(Quaternion, ComponentsInOrder)
{
    const Quaternion<float> q(1, 2, 3, 4);
    EXPECT_EQ(q.w(), 1);
    EXPECT_EQ(q.x(), 2);
    EXPECT_EQ(q.y(), 3);
    EXPECT_EQ(q.z(), 4);
    const Quaternion<float> identity;
    EXPECT_EQ(identity.w(), 1);
    EXPECT_EQ(identity.x(), 0);
    EXPECT_EQ(identity.y(), 0);
    EXPECT_EQ(identity.z(), 0);
}

TEST_F(QuaternionGet, IdentityAndZeroQuaternionGiveTheIdentityBlock)
{
    Quaternion<float>(1, 0, 0, 0).get(mTarget);
    expectWritten(kIdentity3, 0);

    // Refilled so that the values from the first call cannot pass for those of the second. The
    // zero quaternion has no length to divide by, yet the block must come out as the exact
    // identity.
    mTarget = MatrixH<float>(4, 9.0f);
    Quaternion<float>(0, 0, 0, 0).get(mTarget);
    expectWritten(kIdentity3, 0);
}

TEST_F(QuaternionGet, QuarterTurnAboutZ)
{
    // Cosine and sine of 45 degrees, half of the quarter turn. In the block 2 * h * h = 1 gives
    // the off-diagonal pair and 1 - 2 * h * h = 0 the first two diagonal elements, up to rounding.
    const float h = std::sqrt(0.5f);
    Quaternion<float>(h, 0, 0, h).get(mTarget);
    expectWritten({0, -1, 0, 1, 0, 0, 0, 0, 1}, 1e-6f);
}

// A unit quaternion for angle t about a unit axis gives the block that setRotation(t, axis) writes.
TEST_F(QuaternionGet, MatchesSetRotationInThreeDimensions)
{
    struct Case
    {
        float angle;
        float ax, ay, az;
    };
    // All three axes have length 1, for example 1/9 + 4/9 + 4/9 = 1. The agreement needs that,
    // because setRotation takes an axis as it is. A negative angle and a negative component test
    // the signs.
    const Case cases[] = {{0.7f, 1.0f / 3, 2.0f / 3, 2.0f / 3}, {2.5f, 0, 0.6f, -0.8f}, {-1.2f, 1, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.angle);
        // A quaternion carries half the angle: for 2.5 it stores the cosine and sine of 1.25,
        // while setRotation below gets the full 2.5.
        const float s = std::sin(c.angle / 2);
        mTarget = MatrixH<float>(4, 9.0f);
        Quaternion<float>(std::cos(c.angle / 2), s * c.ax, s * c.ay, s * c.az).get(mTarget);

        MatrixH<float> rotation(4);
        Vector<float> axis(3);
        axis[0] = c.ax;
        axis[1] = c.ay;
        axis[2] = c.az;
        rotation.setRotation(c.angle, axis);
        // Only the 3 x 3 blocks are compared with each other; the remaining row and column are
        // checked by expectWritten against 0 and 9.
        std::vector<float> block;
        for (unsigned int i = 0; i < 3; ++i)
            for (unsigned int j = 0; j < 3; ++j)
                block.push_back(rotation(i, j));
        expectWritten(block, 1e-6f);
    }
}

// Any other shape is refused before a write, with the shape test of getInverse.
TEST(QuaternionGetErrors, TargetOfAnotherShapeIsRefused)
{
    // Too small, too large and the smallest possible. Even 3 x 3 is refused, although the rotation
    // block alone would fit.
    for (unsigned long size : {3ul, 5ul, 1ul})
    {
        SCOPED_TRACE(size);
        MatrixH<float> target(size, 7.0f);
        const std::vector<float> before = elements(target);
        expectThrownCode<MathException>([&] { Quaternion<float>(1, 0, 0, 0).get(target); },
                                        "ERR_MATRIX_MATRIX_MISMATCH",
                                        QString("expected matrix dim: %1 supplied dim %2")
                                            .arg(Vector2<unsigned int>(4, 4).info(), target.dim().info()),
                                        "get", "zor_math_quaternion.h");
        // The sevens are still there, so the refusal came before the first write.
        EXPECT_EQ(elements(target), before);
    }
}
