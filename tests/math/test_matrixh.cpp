// Homogeneous transformations: scale, translation, transforming points, the
// cheap inverses, and the rotation by angle and axis in 2 to 6 dimensions.

#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "zor_math_exception.h"
#include "zor_math_matrix.h"
#include "zor_math_matrixh.h"
#include "zor_math_vector.h"
#include "zor_math_vector2.h"
#include "zor_test_exceptions.h"
#include "zor_test_vectors.h"

using zor::math::MathException;
using zor::math::Matrix;
using zor::math::MatrixH;
using zor::math::Vector;
using zor::math::Vector2;
using zortest::ErrorCase;
using zortest::expectThrownCode;

namespace
{

// Serves the checks that need only the fact of a throw and so read just the thrown member; codes
// and messages are compared through expectThrownCode and the case tables.
const auto catchMath = zortest::catchThrown<MathException>;

// Flattens row by row, so element (i, j) of an n x n matrix lands at index i * n + j. The expected
// lists below are written in that order and compared exactly.
std::vector<float> elements(const Matrix<float>& pMatrix)
{
    std::vector<float> values;
    for (unsigned int i = 0; i < pMatrix.dim().x; ++i)
        for (unsigned int j = 0; j < pMatrix.dim().y; ++j)
            values.push_back(pMatrix(i, j));
    return values;
}

// Reads (i, i) for as many rows as there are, so the matrix needs at least as many columns as
// rows. The bottom right corner is included: a 4 x 4 transform gives four values, not three.
std::vector<float> diagonal(const Matrix<float>& pMatrix)
{
    std::vector<float> values;
    for (unsigned int i = 0; i < pMatrix.dim().x; ++i)
        values.push_back(pMatrix(i, i));
    return values;
}

// The bottom corner comes last, after the translation, so an untouched corner of an identity shows
// up as a trailing 1. A matrix with rows needs at least one column, because dim().y - 1 is
// unsigned and would wrap.
std::vector<float> lastColumn(const Matrix<float>& pMatrix)
{
    std::vector<float> values;
    for (unsigned int i = 0; i < pMatrix.dim().x; ++i)
        values.push_back(pMatrix(i, pMatrix.dim().y - 1));
    return values;
}

// the upper-left d x d block, row by row
std::vector<float> block(const Matrix<float>& pMatrix)
{
    std::vector<float> values;
    // Adding 1 on the left instead of subtracting it from the unsigned dimension avoids a wrap at
    // 0. Sizes 0 and 1 both give an empty list.
    for (unsigned int i = 0; i + 1 < pMatrix.dim().x; ++i)
        for (unsigned int j = 0; j + 1 < pMatrix.dim().y; ++j)
            values.push_back(pMatrix(i, j));
    return values;
}

void expectNear(const std::vector<float>& pActual, const std::vector<float>& pExpected, float pTolerance)
{
    // A size mismatch leaves this helper before the loop can index past the shorter list.
    // ASSERT_EQ returns from the helper only, so the calling test carries on.
    ASSERT_EQ(pActual.size(), pExpected.size());
    for (size_t i = 0; i < pActual.size(); ++i)
        EXPECT_NEAR(pActual[i], pExpected[i], pTolerance) << "element " << i;
}

MatrixH<float> identity(unsigned long pSize)
{
    MatrixH<float> m(pSize);
    m.setIdentity();
    return m;
}

// the 4 x 4 transform of a quarter turn about the third axis
MatrixH<float> quarterTurn()
{
    // Block rows (0, -1, 0), (1, 0, 0), (0, 0, 1): the point (1, 0, 0) goes to (0, 1, 0). Writing
    // the entries as whole numbers, not as cosines and sines, lets the tests that use it compare
    // without a tolerance.
    MatrixH<float> m = identity(4);
    m(0, 0) = 0;
    m(0, 1) = -1;
    m(1, 0) = 1;
    m(1, 1) = 0;
    return m;
}

// Rounded to float, so its cosine is about -4e-8 and not 0. Results of rotations by these angles
// are therefore compared with a tolerance.
const float kHalfPi = static_cast<float>(M_PI / 2);
const float kPi = static_cast<float>(M_PI);

} // namespace

TEST(MatrixH, Construction)
{
    const MatrixH<float> byDefault;
    EXPECT_EQ(byDefault.dim(), Vector2<unsigned int>(4, 4));
    EXPECT_EQ(elements(byDefault), std::vector<float>(16, 0.0f));

    const MatrixH<float> sized(3);
    EXPECT_EQ(sized.dim(), Vector2<unsigned int>(3, 3));
    EXPECT_EQ(elements(sized), std::vector<float>(9, 0.0f));

    const MatrixH<float> filled(4, 2.5f);
    EXPECT_EQ(elements(filled), std::vector<float>(16, 2.5f));

    // One non-zero element off the diagonal is enough to show that rows and columns are not
    // swapped on the way in.
    Matrix<float> square(2, 2);
    square(0, 1) = 3;
    const MatrixH<float> fromMatrix(square);
    EXPECT_EQ(elements(fromMatrix), std::vector<float>({0, 3, 0, 0}));

    // The copy must own its elements: writing 1 into it leaves 2.5 in the source.
    MatrixH<float> copy(filled);
    copy(0, 0) = 1;
    EXPECT_EQ(filled(0, 0), 2.5f);
}

TEST(MatrixH, SetIdentity)
{
    // Starting from fives proves that the zeros off the diagonal are written too, and not just the
    // ones on it.
    MatrixH<float> m(3, 5.0f);
    m.setIdentity();
    EXPECT_EQ(elements(m), std::vector<float>({1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(MatrixH, ScaleWritesOnlyTheBlockDiagonal)
{
    // setScale replaces the diagonal of the block while scale multiplies it: 2 * 3 = 6, then (6,
    // 6, 6) times (1, 0.5, 2) is (6, 3, 12), and the last setScale discards all of that. The
    // corner stays 1 throughout.
    MatrixH<float> m = identity(4);
    m.setScale(2.0f);
    EXPECT_EQ(diagonal(m), std::vector<float>({2, 2, 2, 1}));
    m.scale(3.0f);
    EXPECT_EQ(diagonal(m), std::vector<float>({6, 6, 6, 1}));
    m.scale(vec({1, 0.5f, 2}));
    EXPECT_EQ(diagonal(m), std::vector<float>({6, 3, 12, 1}));
    m.setScale(vec({1, 2, 3}));
    EXPECT_EQ(diagonal(m), std::vector<float>({1, 2, 3, 1}));

    // on a rotation block only the diagonal changes: no product with a scale matrix
    MatrixH<float> turned = quarterTurn();
    // The diagonal (0, 0, 1) becomes (0, 0, 2) while -1 and 1 stay. A matrix product with a scale
    // of 2 would have turned them into -2 and 2.
    turned.scale(2.0f);
    EXPECT_EQ(block(turned), std::vector<float>({0, -1, 0, 1, 0, 0, 0, 0, 2}));
}

TEST(MatrixH, TranslationIsAddedToTheLastColumn)
{
    // setTranslation replaces the column above the corner, translate adds to it: (1, 2, 3) + (1,
    // 1, 1) = (2, 3, 4).
    MatrixH<float> m = identity(4);
    m.setTranslation(vec({1, 2, 3}));
    EXPECT_EQ(lastColumn(m), std::vector<float>({1, 2, 3, 1}));
    m.translate(vec({1, 1, 1}));
    EXPECT_EQ(lastColumn(m), std::vector<float>({2, 3, 4, 1}));

    // not passed through the block
    MatrixH<float> scaled = identity(3);
    // With the block at 10 a matrix product would move by (10, 20); translate adds the plain (1,
    // 2).
    scaled.setScale(10.0f);
    scaled.translate(vec({1, 2}));
    EXPECT_EQ(lastColumn(scaled), std::vector<float>({1, 2, 1}));
}

TEST(MatrixH, MultiplyPointsAndDirections)
{
    // The second argument of multiply is the factor on the translation: block * point + w *
    // translation. For the point (1, 1, 1) the block gives (2, 2, 2), so w = 1 yields (3, 4, 5), w
    // = 0 leaves a direction unmoved at (2, 2, 2), and w = 2 yields (4, 6, 8).
    MatrixH<float> m = identity(4);
    m.setScale(2.0f);
    m.setTranslation(vec({1, 2, 3}));
    EXPECT_EQ(m.multiply(vec({1, 1, 1}), 1), vec({3, 4, 5}));
    EXPECT_EQ(m.multiply(vec({1, 1, 1}), 0), vec({2, 2, 2}));
    EXPECT_EQ(m.multiply(vec({1, 1, 1}), 2), vec({4, 6, 8}));

    // the last row plays no part
    m(3, 0) = 100;
    m(3, 3) = 5;
    // A full homogeneous product would have the fourth coordinate 100 * 1 + 5 = 105. The result is
    // neither divided by it nor otherwise changed.
    EXPECT_EQ(m.multiply(vec({1, 1, 1}), 1), vec({3, 4, 5}));

    EXPECT_EQ(quarterTurn().multiply(vec({1, 0, 0}), 1), vec({0, 1, 0}));
}

TEST(MatrixH, OneByOneHasAnEmptyBlock)
{
    // Size 1 means a block of dimension 0, so the matrix is nothing but its corner. Scaling and an
    // empty translation have nothing to write, and getInverse hands the corner on as 3, not as
    // 1/3.
    MatrixH<float> m(1, 3.0f);
    m.setScale(2.0f);
    m.scale(2.0f);
    m.setTranslation(Vector<float>(0));
    EXPECT_EQ(elements(m), std::vector<float>({3}));
    EXPECT_EQ(m.multiply(Vector<float>(0), 1).dim(), 0u);
    EXPECT_EQ(elements(m.getInverse()), std::vector<float>({3}));
}

TEST(MatrixH, GetInverseOfPureTransforms)
{
    // The identity block is its own transpose, so only the negated column shows here. Zeros that
    // turn into -0 in a negation still compare equal to 0.
    MatrixH<float> translation = identity(4);
    translation.setTranslation(vec({1, 2, 3}));
    MatrixH<float> expected = identity(4);
    expected.setTranslation(vec({-1, -2, -3}));
    EXPECT_EQ(elements(translation.getInverse()), elements(expected));

    // The inverse of a pure rotation is its transpose. The entries are 0, 1 and -1, so even the
    // product with the inverse is exact.
    const MatrixH<float> rotation = quarterTurn();
    EXPECT_EQ(elements(rotation.getInverse()), elements(rotation.transpose()));
    EXPECT_EQ(elements(rotation * rotation.getInverse()), elements(identity(4)));
}

// With rotation and translation together the translation is only negated, not turned back.
TEST(MatrixH, GetInverseOfRotationWithTranslation)
{
    // The block is transposed and the column negated independently of it: (1, 0, 0) becomes (-1,
    // 0, 0). Turning the translation back as well would have given (0, 1, 0), so callers must not
    // expect m times this result to be the identity.
    MatrixH<float> m = quarterTurn();
    m.setTranslation(vec({1, 0, 0}));
    const Matrix<float> inverse = m.getInverse();
    EXPECT_EQ(block(inverse), std::vector<float>({0, 1, 0, -1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(lastColumn(inverse), std::vector<float>({-1, 0, 0, 1}));
}

TEST(MatrixH, GetInverseIntoTargetWritesEveryElement)
{
    MatrixH<float> m = quarterTurn();
    m.setTranslation(vec({1, 2, 3}));
    // A value in the last row shows that this row is carried over as it stands. The sevens in the
    // target would betray an element that getInverse leaves unwritten.
    m(3, 1) = 4;
    Matrix<float> target(4, 4, 7.0f);
    m.getInverse(target);
    EXPECT_EQ(elements(target), elements(m.getInverse()));
    EXPECT_EQ(target(3, 1), 4);
}

// The transform itself as the target: the block is transposed from a copy, not half overwritten.
TEST(MatrixH, GetInverseIntoItself)
{
    MatrixH<float> m = quarterTurn();
    m.setTranslation(vec({1, 2, 3}));
    // The 5 has to arrive at (2, 0). Together with the unequal pair -1 and 1 it makes the block
    // asymmetric, so an element overwritten before it was read would show.
    m(0, 2) = 5;
    // Must be computed before the next call, which overwrites m.
    const Matrix<float> expected = m.getInverse();
    m.getInverse(m);
    EXPECT_EQ(elements(m), elements(expected));
    EXPECT_EQ(m(2, 0), 5);
}

TEST(MatrixH, GetInverseScale)
{
    // Takes the reciprocals of the whole diagonal, corner included: 1/2, 1/4, 1/0.5 = 2 and 1/1.
    // The translation is copied as it is, neither negated nor divided by the scale.
    MatrixH<float> m = identity(4);
    m.setScale(vec({2, 4, 0.5f}));
    m.setTranslation(vec({1, 2, 3}));
    const Matrix<float> inverse = m.getInverseScale();
    EXPECT_EQ(diagonal(inverse), std::vector<float>({0.5f, 0.25f, 2, 1}));
    EXPECT_EQ(lastColumn(inverse), std::vector<float>({1, 2, 3, 1}));

    // A zero on the diagonal gives infinity and no exception, so a caller that needs a finite
    // result has to test the scale itself.
    m(1, 1) = 0;
    EXPECT_TRUE(std::isinf(m.getInverseScale()(1, 1)));
}

TEST(MatrixH, GetInverseScaleIntoTargetWritesOnlyTheDiagonal)
{
    MatrixH<float> m = identity(3);
    m.setScale(vec({2, 4}));
    // A corner other than 1 proves that the corner is inverted as well: 1 / 0.5 = 2.
    m(2, 2) = 0.5f;
    // The sevens off the diagonal must survive. Unlike getInverse with a target, this call does
    // not fill the whole matrix, so the caller has to prepare the other elements.
    Matrix<float> target(3, 3, 7.0f);
    m.getInverseScale(target);
    EXPECT_EQ(elements(target), std::vector<float>({0.5f, 7, 7, 7, 0.25f, 7, 7, 7, 2}));
}

// A transform of size 0 has no last row or column; n x n must fit in 32 bits.
TEST(MatrixHErrors, SizeZeroAndOverflowingSizesAreRefused)
{
    // One entry for each way to give a size: size alone, size with fill value, and an existing
    // matrix. The 0 x 0 matrix is square, so it passes the NxN test and is stopped by the size
    // test.
    const std::function<void()> sizeZero[] = {
        [] { MatrixH<float> m(0); },
        [] { MatrixH<float> m(0, 1.0f); },
        [] { MatrixH<float> m(Matrix<float>(0, 0)); },
    };
    for (const auto& operation : sizeZero)
    {
        expectThrownCode<MathException>(operation, "ERR_MATRIX_ERROR",
                                        "homogeneous matrix size must be at least 1", "MatrixH", "zor_math_matrixh.h");
    }

    // 65536 * 65536 is 2^32, one more than the limit, and would wrap to 0 in 32 bits. 2^32 + 3
    // would shrink to a harmless looking 3 if it were narrowed before the test.
    for (unsigned long size : {65536ul, 4294967296ul + 3})
    {
        SCOPED_TRACE(size);
        // the size check is the general matrix's, under the transform's name
        const QString tooLarge = QString("matrix too large: rows %1 columns %1 exceed 4294967295 elements").arg(size);
        expectThrownCode<MathException>([&] { MatrixH<float> m(size); }, "ERR_MATRIX_ERROR",
                                        tooLarge, "MatrixH", "zor_math_matrix.h");
        EXPECT_TRUE(catchMath([&] { MatrixH<float> m(size, 1.0f); }).thrown);
    }
}

TEST(MatrixHErrors, CodesMessagesAndOrderOfChecks)
{
    // The expected number is that of the block, so a 4 x 4 transform asks for 3 components, not 4.
    const QString wrongVector("wrong vector dimension. expected: %1 supplied: %2");
    const QString wrongTarget = QString("expected matrix dim: %1 supplied dim %2")
                                    .arg(Vector2<unsigned int>(4, 4).info(), Vector2<unsigned int>(3, 3).info());
    // Pins the padded text that info() produces, so a change of that format stops the test here
    // and is not mistaken for a wrong message in the table.
    ASSERT_EQ(wrongTarget, "expected matrix dim: [          4          4 ] supplied dim [          3          3 ]");
    // Shared by reference among the cases. That works because the calls on it are refused and
    // leave it as it was.
    MatrixH<float> m = identity(4);
    // Columns are label, operation, code, message and the function named in the exception. The 0 x
    // 3 entry breaks two rules at once and so fixes which test comes first.
    const ErrorCase cases[] = {
        {"from a non-square matrix", [] { MatrixH<float> h(Matrix<float>(3, 4)); }, "ERR_MATRIX_MATRIX_MISMATCH",
         "matrix not NxN. rows: 3 columns: 4 ", "MatrixH"},
        {"from 0 x 3: not square before size 0", [] { MatrixH<float> h(Matrix<float>(0, 3)); },
         "ERR_MATRIX_MATRIX_MISMATCH", "matrix not NxN. rows: 0 columns: 3 ", "MatrixH"},
        {"multiply", [&] { m.multiply(vec({1, 1}), 1); }, "ERR_VECTOR_MATRIX_MISMATCH", wrongVector.arg(3).arg(2),
         "multiply"},
        {"scale", [&] { m.scale(vec({1, 1, 1, 1})); }, "ERR_VECTOR_MATRIX_MISMATCH", wrongVector.arg(3).arg(4),
         "scale"},
        {"setScale", [&] { m.setScale(vec({1, 1})); }, "ERR_VECTOR_MATRIX_MISMATCH", wrongVector.arg(3).arg(2),
         "setScale"},
        {"translate", [&] { m.translate(Vector<float>(0)); }, "ERR_VECTOR_MATRIX_MISMATCH",
         wrongVector.arg(3).arg(0), "translate"},
        {"setTranslation", [&] { m.setTranslation(vec({1, 1})); }, "ERR_VECTOR_MATRIX_MISMATCH",
         wrongVector.arg(3).arg(2), "setTranslation"},
        {"getInverse into 3 x 3",
         [&] {
             // A target is never resized to fit; the caller has to supply the right shape.
             Matrix<float> target(3, 3);
             m.getInverse(target);
         },
         "ERR_MATRIX_MATRIX_MISMATCH", wrongTarget, "getInverse"},
        {"getInverseScale into 3 x 3",
         [&] {
             Matrix<float> target(3, 3);
             m.getInverseScale(target);
         },
         "ERR_MATRIX_MATRIX_MISMATCH", wrongTarget, "getInverseScale"},
        {"getInverse into 4 x 3",
         [&] {
             // The row count is right and only the columns differ, so a test of the rows alone
             // would let this through.
             Matrix<float> target(4, 3);
             m.getInverse(target);
         },
         "ERR_MATRIX_MATRIX_MISMATCH",
         QString("expected matrix dim: %1 supplied dim %2")
             .arg(Vector2<unsigned int>(4, 4).info(), Vector2<unsigned int>(4, 3).info()),
         "getInverse"},
    };
    zortest::expectErrorCases<MathException>(cases, "zor_math_matrixh.h");
}

TEST(MatrixHErrors, FailedOperationsChangeNothing)
{
    MatrixH<float> m = quarterTurn();
    m.setTranslation(vec({1, 2, 3}));
    // Taken after the setup, so that it holds a block and a translation that a partial write would
    // disturb.
    const std::vector<float> before = elements(m);
    EXPECT_TRUE(catchMath([&] { m.setScale(vec({5, 5})); }).thrown);
    EXPECT_TRUE(catchMath([&] { m.scale(vec({5, 5})); }).thrown);
    EXPECT_TRUE(catchMath([&] { m.setTranslation(vec({5, 5})); }).thrown);
    EXPECT_TRUE(catchMath([&] { m.translate(vec({5, 5, 5, 5})); }).thrown);
    // Assignment does not change the size of a transform: a 3 x 3 source is refused by a 4 x 4
    // target.
    EXPECT_TRUE(catchMath([&] { m = MatrixH<float>(3); }).thrown);
    EXPECT_EQ(elements(m), before);
    EXPECT_EQ(m.dim(), Vector2<unsigned int>(4, 4));

    // The target is as much at stake as the transform: its sevens show that the shape is tested
    // before the first write.
    Matrix<float> small(3, 3, 7.0f);
    EXPECT_TRUE(catchMath([&] { m.getInverse(small); }).thrown);
    EXPECT_TRUE(catchMath([&] { m.getInverseScale(small); }).thrown);
    EXPECT_EQ(elements(small), std::vector<float>(9, 7.0f));
}

TEST(MatrixH, AssignmentAndProductsKeepTheTransform)
{
    MatrixH<float> translation = identity(4);
    translation.setTranslation(vec({1, 2, 3}));
    MatrixH<float> scale = identity(4);
    scale.setScale(2.0f);
    // The default size of 4 x 4 is what makes the assignment of the product below possible.
    MatrixH<float> combined;
    combined = translation * scale;
    // The right factor acts first: (1, 1, 1) is scaled to (2, 2, 2) and then moved to (3, 4, 5).
    // The opposite order would give (4, 6, 8).
    EXPECT_EQ(combined.multiply(vec({1, 1, 1}), 1), vec({3, 4, 5}));
}

// ---- rotation by angle and axis ----

struct RotationCase
{
    const char* name;
    // Size of the whole transform, one more than the number of axis components.
    unsigned long size;
    float angle;
    // Handed over as written, with no normalisation, since one case depends on a length other than
    // 1.
    Vector<float> axis;
    // Expected upper-left block, row by row, with (size - 1) squared values.
    std::vector<float> block;
};

// In 4 to 6 dimensions a quarter turn about the first axis keeps that axis and
// fills the rest with -1 above and +1 below the diagonal (the sign of j - i).
std::vector<float> quarterTurnAboutFirstAxis(unsigned int pDim)
{
    // For pDim = 4 the third row is {0, 1, 0, -1}: zero in the axis column, +1 to the left of the
    // diagonal and -1 to the right.
    std::vector<float> values;
    for (unsigned int i = 0; i < pDim; ++i)
        for (unsigned int j = 0; j < pDim; ++j)
            values.push_back(i == 0 || j == 0 ? (i == j ? 1.0f : 0.0f) : (i == j ? 0.0f : (j > i ? -1.0f : 1.0f)));
    return values;
}

TEST(MatrixHRotation, BlocksOfTheWorkedExamples)
{
    // In 2-D the axis must have two components but its values do not matter, hence (5, -7). For
    // the axis (0, 0, 2) and a half turn the last diagonal element is 2 * 2 + (1 - 2 * 2) * (-1) =
    // 7, which shows that the axis is not normalised.
    const RotationCase cases[] = {
        {"2-D quarter turn", 3, kHalfPi, vec({5, -7}), {0, -1, 1, 0}},
        {"3-D quarter turn about z", 4, kHalfPi, vec({0, 0, 1}), {0, -1, 0, 1, 0, 0, 0, 0, 1}},
        {"3-D axis not normalised", 4, kPi, vec({0, 0, 2}), {-1, 0, 0, 0, -1, 0, 0, 0, 7}},
        {"4-D about the first axis", 5, kHalfPi, vec({1, 0, 0, 0}),
         {1, 0, 0, 0, 0, 0, -1, -1, 0, 1, 0, -1, 0, 1, 1, 0}},
        {"4-D about the last axis", 5, kHalfPi, vec({0, 0, 0, 1}),
         {0, -1, -1, 0, 1, 0, -1, 0, 1, 1, 0, 0, 0, 0, 0, 1}},
        {"5-D about the first axis", 6, kHalfPi, vec({1, 0, 0, 0, 0}), quarterTurnAboutFirstAxis(5)},
        {"6-D about the first axis", 7, kHalfPi, vec({1, 0, 0, 0, 0, 0}), quarterTurnAboutFirstAxis(6)},
    };
    // Ties the helper to a block written out by hand before the 5-D and 6-D cases rely on it. The
    // index 3 means the first 4-D entry, so rows inserted ahead of it require a new index.
    ASSERT_EQ(quarterTurnAboutFirstAxis(4), cases[3].block);
    for (const RotationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Nines everywhere, so a block element that setRotation skips cannot pass as a correct 0
        // or 1.
        MatrixH<float> m(c.size, 9.0f);
        m.setRotation(c.angle, c.axis);
        expectNear(block(m), c.block, 1e-6f);
        // the last row and column keep their values
        EXPECT_EQ(lastColumn(m), std::vector<float>(c.size, 9.0f));
        for (unsigned int j = 0; j < c.size; ++j)
            EXPECT_EQ(m(c.size - 1, j), 9.0f);
    }
}

// The closed form with a general axis, every sign of the sum taken from the
// inversions of (i, j, k) and evaluated in double precision.
std::vector<double> closedFormBlock(double pAngle, const std::vector<double>& pAxis)
{
    const unsigned int d = static_cast<unsigned int>(pAxis.size());
    const double c = std::cos(pAngle);
    const double s = std::sin(pAngle);
    std::vector<double> values;
    for (unsigned int i = 0; i < d; ++i)
        for (unsigned int j = 0; j < d; ++j)
        {
            if (i == j)
            {
                // Angle 0 gives 1 for any component, because the squares cancel; with cosine 0
                // only the square of the component remains.
                values.push_back(pAxis[i] * pAxis[i] + (1 - pAxis[i] * pAxis[i]) * c);
                continue;
            }
            double sum = 0;
            // Sums over the axis components that belong to neither the row nor the column: one of
            // them in 3-D, four in 6-D.
            for (unsigned int k = 0; k < d; ++k)
            {
                if (k == i || k == j)
                    continue;
                // An even number of inversions counts as plus, an odd one as minus. For (i, j, k)
                // = (0, 1, 2) there are none, for (0, 2, 1) there is one, so that component enters
                // negatively.
                const int inversions = (i > j) + (i > k) + (j > k);
                sum += (inversions % 2 == 0 ? 1 : -1) * pAxis[k];
            }
            // The first term is the same for (i, j) and (j, i), while the sum changes its sign,
            // because swapping i and j changes the inversions by one.
            values.push_back(pAxis[i] * pAxis[j] * (1 - c) - s * sum);
        }
    return values;
}

// Every component non-zero and distinct, so each sign of every sum shows.
TEST(MatrixHRotation, GeneralAxisInEveryDimension)
{
    // Starts at 3 because the axis values have no influence in 2-D; 6 is the highest dimension
    // that setRotation accepts.
    for (unsigned int d = 3; d <= 6; ++d)
    {
        SCOPED_TRACE(d);
        std::vector<double> axis;
        Vector<float> floatAxis(d);
        for (unsigned int k = 0; k < d; ++k)
        {
            // Gives 0.25, -0.5, 0.75, -1, 1.25, -1.5. These are exact in binary, so the float and
            // the double axis hold the same numbers. The axis is deliberately not of length 1.
            floatAxis[k] = 0.25f * static_cast<float>(k + 1) * (k % 2 == 0 ? 1 : -1);
            axis.push_back(floatAxis[k]);
        }
        // Kept as a float so that both computations start from the same rounded angle.
        const float angle = 0.9f;
        MatrixH<float> m(d + 1, 9.0f);
        m.setRotation(angle, floatAxis);
        const std::vector<double> expected = closedFormBlock(angle, axis);
        expectNear(block(m), std::vector<float>(expected.begin(), expected.end()), 1e-5f);
    }
}

TEST(MatrixHRotation, AngleZeroIsTheIdentity)
{
    // With whole components the squares cancel without rounding, as in 9 + (1 - 9) = 1, and the
    // comparison can be exact. The 0.3 used below is not exact in binary, hence the tolerance
    // there.
    MatrixH<float> m(4, 3.0f);
    m.setRotation(0, vec({1, 2, 3}));
    EXPECT_EQ(block(m), std::vector<float>({1, 0, 0, 0, 1, 0, 0, 0, 1}));
    // Sizes 3 to 7 are the block dimensions 2 to 6, the full range that setRotation supports.
    for (unsigned long size = 3; size <= 7; ++size)
    {
        SCOPED_TRACE(size);
        MatrixH<float> h(size);
        Vector<float> axis(static_cast<unsigned int>(size - 1), 0.3f);
        h.setRotation(0, axis);
        expectNear(block(h), elements(identity(size - 1)), 1e-6f);
    }
}

// The rotation replaces a scale in the block and leaves the translation.
TEST(MatrixHRotation, SetRotationReplacesTheBlockOnly)
{
    MatrixH<float> m = identity(4);
    // A leftover of this scale would show as a 3 in the last diagonal element, where the rotation
    // has to put 1.
    m.setScale(3.0f);
    m.setTranslation(vec({1, 2, 3}));
    m.setRotation(kHalfPi, vec({0, 0, 1}));
    expectNear(block(m), {0, -1, 0, 1, 0, 0, 0, 0, 1}, 1e-6f);
    EXPECT_EQ(lastColumn(m), std::vector<float>({1, 2, 3, 1}));
}

// Right-hand rule for an axis of length 1: a positive turn about z takes x towards y.
TEST(MatrixHRotation, TurnsPointsByTheRightHandRule)
{
    MatrixH<float> m = identity(4);
    m.setRotation(kHalfPi, vec({0, 0, 1}));
    // Multiplying (1, 0, 0) picks out the first column of the block; the zero translation adds
    // nothing.
    const Vector<float> turned = m.multiply(vec({1, 0, 0}), 1);
    EXPECT_NEAR(turned[0], 0, 1e-6f);
    EXPECT_NEAR(turned[1], 1, 1e-6f);
    EXPECT_NEAR(turned[2], 0, 1e-6f);
}

TEST(MatrixHRotation, RotateMultipliesFromTheRight)
{
    // The new block is the old one times the rotation, so every entry of the quarter turn is
    // doubled. The translation survives because the rotation is the right factor; from the left it
    // would have been turned to (-2, 1, 3).
    MatrixH<float> m = identity(4);
    m.setScale(2.0f);
    m.setTranslation(vec({1, 2, 3}));
    m.rotate(kHalfPi, vec({0, 0, 1}));
    expectNear(block(m), {0, -2, 0, 2, 0, 0, 0, 0, 2}, 1e-6f);
    EXPECT_EQ(lastColumn(m), std::vector<float>({1, 2, 3, 1}));

    // Length 1, since 0.36 + 0.64 = 1. Only then is the block a true rotation and do two quarter
    // turns add up to a half turn.
    const Vector<float> axis = vec({0.6f, 0, 0.8f});
    MatrixH<float> twice = identity(4);
    twice.rotate(kHalfPi, axis);
    twice.rotate(kHalfPi, axis);
    MatrixH<float> once = identity(4);
    once.rotate(kPi, axis);
    expectNear(elements(twice), elements(once), 1e-6f);
}

TEST(MatrixHRotationErrors, CodesMessagesAndOrderOfChecks)
{
    const QString wrongVector("wrong vector dimension. expected: %1 supplied: %2");
    const QString notImplemented("orientation not implemented for dimension %1 but only up to dimension %2");
    // The axis is measured against the block before the dimension is looked at, so an axis of 3 in
    // a 7-D block reports the vector. Dimensions 0 and 1 are refused with the same text as 7,
    // though it names only the upper limit. rotate reports a wrong axis under its own name but
    // leaves the dimension to setRotation, whose name then appears.
    const ErrorCase cases[] = {
        {"7-D", [] { MatrixH<float>(8).setRotation(1, Vector<float>(7)); }, "ERR_DIMENSION_MISMATCH",
         notImplemented.arg(7).arg(6), "setRotation"},
        {"axis tested before the dimension", [] { MatrixH<float>(8).setRotation(1, Vector<float>(3)); },
         "ERR_VECTOR_MATRIX_MISMATCH", wrongVector.arg(7).arg(3), "setRotation"},
        {"1-D", [] { MatrixH<float>(2).setRotation(1, Vector<float>(1)); }, "ERR_DIMENSION_MISMATCH",
         notImplemented.arg(1).arg(6), "setRotation"},
        {"0-D", [] { MatrixH<float>(1).setRotation(1, Vector<float>(0)); }, "ERR_DIMENSION_MISMATCH",
         notImplemented.arg(0).arg(6), "setRotation"},
        {"3-D with a 2-D axis", [] { MatrixH<float>(4).setRotation(1, vec({0, 1})); }, "ERR_VECTOR_MATRIX_MISMATCH",
         wrongVector.arg(3).arg(2), "setRotation"},
        {"rotate with a wrong axis", [] { MatrixH<float>(4).rotate(1, vec({0, 0, 0, 1})); },
         "ERR_VECTOR_MATRIX_MISMATCH", wrongVector.arg(3).arg(4), "rotate"},
        {"rotate in 7-D reports setRotation", [] { MatrixH<float>(8).rotate(1, Vector<float>(7)); },
         "ERR_DIMENSION_MISMATCH", notImplemented.arg(7).arg(6), "setRotation"},
    };
    zortest::expectErrorCases<MathException>(cases, "zor_math_matrixh.h");
}

TEST(MatrixHRotationErrors, FailedRotationsChangeNothing)
{
    // The axis has the right 7 components, so it is the unsupported dimension that stops both
    // calls.
    MatrixH<float> big(8, 2.0f);
    EXPECT_TRUE(catchMath([&] { big.setRotation(1, Vector<float>(7, 1.0f)); }).thrown);
    EXPECT_TRUE(catchMath([&] { big.rotate(1, Vector<float>(7, 1.0f)); }).thrown);
    EXPECT_EQ(elements(big), std::vector<float>(64, 2.0f));

    // Here the dimension is supported and the axis is one component short, which covers the other
    // reason for refusal.
    MatrixH<float> m(4, 2.0f);
    EXPECT_TRUE(catchMath([&] { m.setRotation(1, vec({1, 0})); }).thrown);
    EXPECT_TRUE(catchMath([&] { m.rotate(1, vec({1, 0})); }).thrown);
    EXPECT_EQ(elements(m), std::vector<float>(16, 2.0f));
}
