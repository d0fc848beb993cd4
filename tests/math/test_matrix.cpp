// The general matrix: shape checks, products, minors, determinant, adjoint and inverse.

// glibc's minor(dev) macro must not break the member of the same name.
#include <sys/sysmacros.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "zor_math_exception.h"
#include "zor_math_matrix.h"
#include "zor_math_vector2.h"
#include "zor_test_exceptions.h"

using zor::math::MathException;
using zor::math::Matrix;
using zor::math::Vector2;
using zortest::ErrorCase;
using zortest::expectThrownCode;

namespace
{

// Runs a callable and gives back a record of what was thrown. The tests here read just its thrown
// flag, where the fact of the refusal is enough; codes and messages are compared through
// expectThrownCode and the error table.
const auto catchMath = zortest::catchThrown<MathException>;

// a matrix from its elements in row-major order
Matrix<float> mat(unsigned int pRows, unsigned int pColumns, std::initializer_list<float> pValues)
{
    // One iterator runs through the list while the loops go row by row, so the list must hold at
    // least pRows * pColumns values. For 2 x 3 the fourth value lands at (1, 0).
    Matrix<float> m(pRows, pColumns);
    auto value = pValues.begin();
    for (unsigned int i = 0; i < pRows; ++i)
        for (unsigned int j = 0; j < pColumns; ++j)
            m(i, j) = *value++;
    return m;
}

// Flattens a matrix row by row so that whole contents can be compared at once. The shape is lost
// in this: a 2 x 3 and a 3 x 2 matrix can give the same list, which is why shapes are checked
// separately with expectShape.
std::vector<float> elements(const Matrix<float>& pMatrix)
{
    std::vector<float> values;
    for (unsigned int i = 0; i < pMatrix.dim().x; ++i)
        for (unsigned int j = 0; j < pMatrix.dim().y; ++j)
            values.push_back(pMatrix(i, j));
    return values;
}

void expectShape(const Matrix<float>& pMatrix, unsigned int pRows, unsigned int pColumns)
{
    EXPECT_EQ(pMatrix.dim().x, pRows);
    EXPECT_EQ(pMatrix.dim().y, pColumns);
}

void expectNear(const Matrix<float>& pActual, const Matrix<float>& pExpected, float pTolerance)
{
    // A failed EXPECT does not end the function, so the loop below still runs after a shape
    // mismatch. Its double bound keeps it inside the shorter list.
    expectShape(pActual, pExpected.dim().x, pExpected.dim().y);
    const std::vector<float> actual = elements(pActual);
    const std::vector<float> expected = elements(pExpected);
    for (size_t i = 0; i < actual.size() && i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], pTolerance) << "element " << i;
}

Matrix<float> identity(unsigned int pSize)
{
    // Sets just the diagonal and relies on the two-argument constructor filling the matrix with
    // zeros.
    Matrix<float> m(pSize, pSize);
    for (unsigned int i = 0; i < pSize; ++i)
        m(i, i) = 1;
    return m;
}

// non-symmetric, determinant 1, integer inverse
const std::initializer_list<float> kA3 = {1, 2, 3, 0, 1, 4, 5, 6, 0};
// Because the determinant is 1, the inverse equals the adjoint, and this list serves as the
// expected value for both. Its first element is the cofactor 1 * 0 - 4 * 6 = -24.
const std::initializer_list<float> kA3Inverse = {-24, 18, 5, 20, -15, -4, -5, 4, 1};
// determinant 73, adjoint worked out by hand
const std::initializer_list<float> kA4 = {2, 1, 0, 3, 1, -1, 2, 0, 0, 3, 1, 1, 4, 0, -2, 1};
// Can be checked by multiplying: row 0 of kA4 times column 0 here is 2 * -9 + 1 * -11 + 0 * -1 + 3
// * 34 = 73, the determinant, and row 1 times the same column is -9 + 11 - 2 = 0.
const std::initializer_list<float> kA4Adjoint = {-9, 15, 8, 19, -11, -6, 26, 7, -1, 26, 9, -6, 34, -8, -14, -15};

} // namespace

TEST(Matrix, Construction)
{
    const Matrix<float> zeros(2, 3);
    expectShape(zeros, 2, 3);
    EXPECT_EQ(elements(zeros), std::vector<float>(6, 0.0f));

    const Matrix<float> filled(3, 2, 2.5f);
    EXPECT_EQ(elements(filled), std::vector<float>(6, 2.5f));

    // In the shape vector x is the number of rows and y the number of columns, the same order that
    // dim() returns.
    const Matrix<float> byShape(Vector2<unsigned int>(4, 1));
    expectShape(byShape, 4, 1);
    EXPECT_EQ(elements(byShape), std::vector<float>(4, 0.0f));

    const Matrix<float> source = mat(2, 2, {1, 2, 3, 4});
    Matrix<float> copy(source);
    // Writing to the copy must not reach the source, so the copy has to own its elements.
    copy(0, 0) = 9;
    EXPECT_EQ(elements(source), std::vector<float>({1, 2, 3, 4}));
    EXPECT_EQ(elements(copy), std::vector<float>({9, 2, 3, 4}));
}

TEST(Matrix, ElementsAreRowMajor)
{
    Matrix<float> m = mat(2, 3, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(m(0, 2), 3);
    EXPECT_EQ(m(1, 0), 4);
    const Matrix<float>& constant = m;
    // Comparing addresses shows that the const overload refers to the stored element itself and
    // does not hand out a copy.
    EXPECT_EQ(&constant(1, 2), &m(1, 2));
}

// A shape whose element count does not fit in 32 bits must be refused, not wrapped around.
TEST(MatrixErrors, OverflowingShapeIsRefused)
{
    struct Shape
    {
        unsigned int rows;
        unsigned int columns;
    };
    // In 32-bit arithmetic these products would wrap to small or plausible counts: 65536 * 65536
    // becomes 0 and 100000 * 100000 becomes 1410065408. The huge side is tried both as rows and as
    // columns, so the check may not depend on the order.
    const Shape shapes[] = {{65536, 65536}, {4294967295u, 2}, {2, 4294967295u}, {100000, 100000}};
    for (const Shape& s : shapes)
    {
        SCOPED_TRACE(testing::Message() << s.rows << " x " << s.columns);
        const QString tooLarge = QString("matrix too large: rows %1 columns %2 exceed 4294967295 elements")
                                     .arg(s.rows)
                                     .arg(s.columns);
        expectThrownCode<MathException>([&] { Matrix<float> m(s.rows, s.columns); },
                                        "ERR_MATRIX_ERROR", tooLarge, "Matrix", "zor_math_matrix.h");
        // The filling constructor and the one taking a shape vector must refuse the same shapes as
        // the plain one, whose code and message were compared above.
        EXPECT_TRUE(catchMath([&] { Matrix<float> m(s.rows, s.columns, 1.0f); }).thrown);
        EXPECT_TRUE(catchMath([&] { Matrix<float> m(Vector2<unsigned int>(s.rows, s.columns)); }).thrown);
    }
    // an empty shape with a huge side has no elements and is fine
    expectShape(Matrix<float>(0, 4294967295u), 0, 4294967295u);
}

TEST(MatrixErrors, CodesMessagesAndOrderOfChecks)
{
    const Matrix<float> m23(2, 3);
    const Matrix<float> m32(3, 2);
    const Matrix<float> m33(3, 3);
    // With no rows, the reported maximum, rows - 1, wraps to 4294967295 in unsigned arithmetic.
    // Access to row 0 must still be refused, so the bounds check cannot be written as index >
    // maximum; it has to compare with the row count.
    const Matrix<float> empty(0, 3);
    // Each row gives a name, the call, and the expected code, message and function. Several calls
    // break two rules at once, and the error reported fixes which check comes first; swapping
    // checks in the matrix changes these results.
    const ErrorCase cases[] = {
        {"access: column past the end", [&] { m23(1, 3); }, "ERR_OUT_OF_BOUNDS", "column 3 out of bounds. max: 2",
         "operator()"},
        {"access: row checked first", [&] { m23(2, 3); }, "ERR_OUT_OF_BOUNDS", "row 2 out of bounds. max: 1",
         "operator()"},
        {"access: no rows", [&] { empty(0, 0); }, "ERR_OUT_OF_BOUNDS", "row 0 out of bounds. max: 4294967295",
         "operator()"},
        {"minor: column past the end", [&] { (m23.minor)(0, 3); }, "ERR_OUT_OF_BOUNDS",
         "column 3 out of bounds. max: 2", "minor"},
        {"minor: row checked first", [&] { (m23.minor)(5, 5); }, "ERR_OUT_OF_BOUNDS", "row 5 out of bounds. max: 1",
         "minor"},
        {"assignment of another shape",
         [&] {
             // Both shapes have six elements, so comparing element counts would let this pass.
             // Rows and columns must be compared one by one.
             Matrix<float> target(3, 2);
             target = m23;
         },
         "ERR_MATRIX_MATRIX_MISMATCH", "expected rows: 3 columns: 2 supplied rows: 2 columns 3", "operator="},
        {"transpose into the same shape",
         [&] {
             // The target must already have the swapped shape, 3 x 2 for a 2 x 3 source; it is not
             // resized. The expected numbers in the message are therefore the source's columns and
             // rows.
             Matrix<float> out(2, 3);
             m23.transpose(out);
         },
         "ERR_MATRIX_MATRIX_MISMATCH", "expected rows: 3 columns: 2 supplied rows: 2 columns 3", "transpose"},
        {"product of unfitting shapes", [&] { m23* m23; }, "ERR_MATRIX_MATRIX_MISMATCH",
         "expected rows: 3 supplied rows: 2", "operator*"},
        {"in-place product: not square, even with a fitting other",
         [&] {
             // The other matrix has the same shape as the target, so a test for equal shapes alone
             // would accept it. The square test has to refuse it.
             Matrix<float> target(2, 3);
             target *= m23;
         },
         "ERR_MATRIX_ERROR", "matrix not square: rows 2 != columns 3", "operator*="},
        {"in-place product: other of another shape",
         [&] {
             // A 3 x 3 times 3 x 2 product exists, but its 3 x 2 result would not fit the target.
             // The in-place form therefore asks for an other of the target's own shape, which
             // operator* does not.
             Matrix<float> target(3, 3);
             target *= m32;
         },
         "ERR_MATRIX_MATRIX_MISMATCH", "expected rows: 3 columns: 3 supplied rows: 3 columns 2", "operator*="},
        {"determinant of a non-square matrix", [&] { m23.determinant(); }, "ERR_MATRIX_ERROR",
         "matrix not square: rows 2 != columns 3", "determinant"},
        {"adjoint of a non-square matrix", [&] { m23.adjoint(); }, "ERR_MATRIX_ERROR",
         "matrix not square: rows 2 != columns 3", "adjoint"},
        {"adjoint into: square test first",
         [&] {
             // The source is not square and the target does not have its shape either. The error
             // about the source must win.
             Matrix<float> out(2, 2);
             m23.adjoint(out);
         },
         "ERR_MATRIX_ERROR", "matrix not square: rows 2 != columns 3", "adjoint"},
        {"adjoint into another shape",
         [&] {
             Matrix<float> out(3, 2);
             m33.adjoint(out);
         },
         "ERR_MATRIX_MATRIX_MISMATCH", "expected rows: 3 columns: 3 supplied rows: 3 columns 2", "adjoint"},
        {"inverse of a non-square matrix", [&] { m32.inverse(); }, "ERR_MATRIX_ERROR",
         "matrix not square: rows 3 != columns 2", "inverse"},
        {"inverse into: square test first",
         [&] {
             Matrix<float> out(2, 2);
             m32.inverse(out);
         },
         "ERR_MATRIX_ERROR", "matrix not square: rows 3 != columns 2", "inverse"},
        {"inverse into another shape, tested before the determinant",
         [&] {
             // m33 is filled with zeros and so is singular too. Getting the shape error shows that
             // the target is tested before the determinant is looked at.
             Matrix<float> out(2, 3);
             m33.inverse(out);
         },
         "ERR_MATRIX_MATRIX_MISMATCH", "expected rows: 3 columns: 3 supplied rows: 2 columns 3", "inverse"},
        {"inverse of a singular 2 x 2", [] { mat(2, 2, {1, 2, 2, 4}).inverse(); }, "ERR_MATRIX_ERROR",
         "matrix not invertible", "inverse"},
        {"inverse into of a singular 2 x 2",
         [] {
             // The target fits, so the refusal can come only from the determinant, 1 * 4 - 2 * 2 =
             // 0.
             Matrix<float> out(2, 2);
             mat(2, 2, {1, 2, 2, 4}).inverse(out);
         },
         "ERR_MATRIX_ERROR", "matrix not invertible", "inverse"},
        {"inverse of a singular 3 x 3", [] { mat(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}).inverse(); }, "ERR_MATRIX_ERROR",
         "matrix not invertible", "inverse"},
        {"inverse of a determinant of -0.0", [] { mat(2, 2, {-0.0f, 0, 0, 1}).inverse(); }, "ERR_MATRIX_ERROR",
         "matrix not invertible", "inverse"},
        {"inverse of [0]", [] { mat(1, 1, {0}).inverse(); }, "ERR_MATRIX_ERROR", "matrix not invertible", "inverse"},
    };
    // The whole table concerns one header, so the expected source file is passed once and not
    // repeated in each row.
    zortest::expectErrorCases<MathException>(cases, "zor_math_matrix.h");
}

// Every check comes before any write; the inverse into a target tests the determinant first too.
TEST(MatrixErrors, FailedOperationsLeaveTheTargetAsItWas)
{
    // The targets are filled with 7 and not left at the default zeros, so that an element cleared
    // or overwritten before the exception shows up.
    const std::vector<float> sevens(4, 7.0f);

    Matrix<float> assigned(3, 2, 7.0f);
    EXPECT_TRUE(catchMath([&] { assigned = Matrix<float>(2, 3); }).thrown);
    EXPECT_EQ(elements(assigned), std::vector<float>(6, 7.0f));

    Matrix<float> product(2, 2, 7.0f);
    // The target is square and passes the first test; it is the 3 x 3 other that gets refused.
    EXPECT_TRUE(catchMath([&] { product *= Matrix<float>(3, 3); }).thrown);
    EXPECT_EQ(elements(product), sevens);

    Matrix<float> transposed(2, 2, 7.0f);
    EXPECT_TRUE(catchMath([&] { Matrix<float>(2, 3).transpose(transposed); }).thrown);
    EXPECT_EQ(elements(transposed), sevens);

    Matrix<float> inverted(2, 2, 7.0f);
    // The shapes match and the determinant is 0. If the adjoint were written to the target before
    // that test, the sevens would have turned into 4, -2, -2, 1.
    EXPECT_TRUE(catchMath([&] { mat(2, 2, {1, 2, 2, 4}).inverse(inverted); }).thrown);
    EXPECT_EQ(elements(inverted), sevens);

    Matrix<float> inverted3(3, 3, 7.0f);
    // The same rule for a larger size, with determinant 1 * (45 - 48) - 2 * (36 - 42) + 3 * (32 -
    // 35) = 0. Small integers keep this exact in float, so the zero is really hit.
    EXPECT_TRUE(catchMath([&] { mat(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}).inverse(inverted3); }).thrown);
    EXPECT_EQ(elements(inverted3), std::vector<float>(9, 7.0f));
}

TEST(Matrix, ScalarOperations)
{
    Matrix<float> m = mat(2, 2, {1, 2, 3, 4});
    const Matrix<float> doubled = m * 2.0f;
    EXPECT_EQ(elements(doubled), std::vector<float>({2, 4, 6, 8}));
    // The binary operator must work on a new matrix; only the in-place form below may change m.
    EXPECT_EQ(elements(m), std::vector<float>({1, 2, 3, 4}));
    m *= -1.0f;
    EXPECT_EQ(elements(m), std::vector<float>({-1, -2, -3, -4}));
    // Assigning a scalar fills the existing elements and keeps their number; it does not make a 1
    // x 1 matrix.
    m = 0.5f;
    EXPECT_EQ(elements(m), std::vector<float>(4, 0.5f));
}

TEST(Matrix, Transpose)
{
    const Matrix<float> m = mat(2, 3, {1, 2, 3, 4, 5, 6});
    const Matrix<float> t = m.transpose();
    expectShape(t, 3, 2);
    EXPECT_EQ(elements(t), std::vector<float>({1, 4, 2, 5, 3, 6}));
    Matrix<float> out(3, 2);
    m.transpose(out);
    EXPECT_EQ(elements(out), elements(t));
}

TEST(Matrix, Product)
{
    // The first three columns of b form the identity and so reproduce a. The last column does the
    // real sums: 1 * 1 + 2 * 2 + 3 * 3 = 14 and 4 * 1 + 5 * 2 + 6 * 3 = 32.
    const Matrix<float> a = mat(2, 3, {1, 2, 3, 4, 5, 6});
    const Matrix<float> b = mat(3, 4, {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3});
    const Matrix<float> p = a * b;
    expectShape(p, 2, 4);
    EXPECT_EQ(elements(p), std::vector<float>({1, 2, 3, 14, 4, 5, 6, 32}));
}

TEST(Matrix, InPlaceProductMatchesProduct)
{
    // The factors do not commute: element (0, 0) is 4 for a * b but 6 for b * a. An in-place
    // product with the order reversed would be noticed.
    const Matrix<float> a = mat(3, 3, {1, 2, 0, 0, 1, 3, 4, 0, 1});
    const Matrix<float> b = mat(3, 3, {2, 0, 1, 1, 1, 0, 0, 3, 1});
    Matrix<float> inPlace(a);
    Matrix<float>& result = (inPlace *= b);
    // The operator must return the target itself, not a copy, so that calls can be chained on it.
    EXPECT_EQ(&result, &inPlace);
    EXPECT_EQ(elements(inPlace), elements(a * b));
}

// m *= m must square the old value, not multiply by the half-overwritten matrix.
TEST(Matrix, InPlaceProductWithItself)
{
    // Element (0, 1) is 1 * 2 + 2 * 4 = 10. Had the new value 7 already replaced the 1 at (0, 0),
    // it would come out as 7 * 2 + 2 * 4 = 22.
    Matrix<float> m = mat(2, 2, {1, 2, 3, 4});
    m *= m;
    EXPECT_EQ(elements(m), std::vector<float>({7, 10, 15, 22}));
}

TEST(Matrix, Minor)
{
    const Matrix<float> m = mat(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // The parentheses around the member name keep the macro from expanding, since a function-like
    // macro needs the opening bracket right after its name. The result is the matrix left after
    // removing the row and the column, not its determinant.
    const Matrix<float> m11 = (m.minor)(1, 1);
    expectShape(m11, 2, 2);
    EXPECT_EQ(elements(m11), std::vector<float>({1, 3, 7, 9}));
    EXPECT_EQ(elements((m.minor)(0, 2)), std::vector<float>({4, 5, 7, 8}));

    // Removing the only row is allowed and leaves 0 x 2, a matrix without elements that still
    // knows its column count.
    const Matrix<float> row = mat(1, 3, {1, 2, 3});
    expectShape((row.minor)(0, 1), 0, 2);
}

TEST(Matrix, Determinant)
{
    struct Case
    {
        const char* name;
        Matrix<float> matrix;
        float determinant;
    };
    // The empty matrix has determinant 1, the value of an empty product. Expansion by minors
    // depends on it: the cofactor of a 1 x 1 matrix is the determinant of an empty minor.
    const Case cases[] = {
        {"empty", Matrix<float>(0, 0), 1},
        {"1 x 1", mat(1, 1, {-2.5f}), -2.5f},
        {"2 x 2", mat(2, 2, {1, 2, 3, 4}), -2},
        {"3 x 3", mat(3, 3, kA3), 1},
        {"3 x 3 singular", mat(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}), 0},
        {"4 x 4", mat(4, 4, kA4), 73},
        {"5 x 5", mat(5, 5, {1, 2, 0, 0, 1, 0, 1, 3, 0, 0, 2, 0, 1, 1, 0, 0, 0, 0, 2, 1, 1, 0, 0, 1, 1}), 17},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Exact comparison works because the elements are small integers or -2.5, which float
        // holds without rounding, as it does their products and sums here.
        EXPECT_EQ(c.matrix.determinant(), c.determinant);
    }
}

TEST(Matrix, Adjoint)
{
    // For 2 x 2 the adjoint swaps the diagonal and negates the other two elements. The -2 and -3
    // stay in their places; untransposed cofactors would have them exchanged.
    const Matrix<float> a2 = mat(2, 2, {1, 2, 3, 4});
    EXPECT_EQ(elements(a2.adjoint()), std::vector<float>({4, -2, -3, 1}));

    // the adjoint of [a] is the cofactor of an empty minor, 1
    EXPECT_EQ(elements(mat(1, 1, {5}).adjoint()), std::vector<float>({1}));

    const Matrix<float> a3 = mat(3, 3, kA3);
    const Matrix<float> adjoint3 = a3.adjoint();
    EXPECT_EQ(elements(adjoint3), elements(mat(3, 3, kA3Inverse)));
    // The target starts with sevens, so an implementation that added to its elements instead of
    // replacing them would fail.
    Matrix<float> out3(3, 3, 7.0f);
    a3.adjoint(out3);
    EXPECT_EQ(elements(out3), elements(adjoint3));

    const Matrix<float> a4 = mat(4, 4, kA4);
    EXPECT_EQ(elements(a4.adjoint()), elements(mat(4, 4, kA4Adjoint)));
    Matrix<float> out4(4, 4);
    a4.adjoint(out4);
    EXPECT_EQ(elements(out4), elements(mat(4, 4, kA4Adjoint)));
}

TEST(Matrix, InverseOfTheWorkedThreeByThree)
{
    const Matrix<float> a = mat(3, 3, kA3);
    const Matrix<float> inverse = a.inverse();
    EXPECT_EQ(elements(inverse), elements(mat(3, 3, kA3Inverse)));
    Matrix<float> out(3, 3);
    a.inverse(out);
    EXPECT_EQ(elements(out), elements(inverse));
    // With determinant 1 the division leaves integers, so the product is compared exactly. Its
    // first element is 1 * -24 + 2 * 20 + 3 * -5 = 1.
    EXPECT_EQ(elements(a * inverse), elements(identity(3)));
}

TEST(Matrix, InverseOfOtherSizes)
{
    // The determinant is 4 * 6 - 7 * 2 = 10, giving 0.6, -0.7, -0.2 and 0.4. Binary floats cannot
    // hold these exactly, so the product with the inverse is compared within a tolerance.
    const Matrix<float> a2 = mat(2, 2, {4, 7, 2, 6});
    const Matrix<float> inverse2 = a2.inverse();
    Matrix<float> out2(2, 2);
    a2.inverse(out2);
    // Exact on purpose: the returning form and the form with a target must agree to the last bit,
    // even where the values are rounded.
    EXPECT_EQ(elements(out2), elements(inverse2));
    expectNear(a2 * inverse2, identity(2), 1e-6f);

    // the empty minor has determinant 1, so [a] inverts to [1 / a]
    const Matrix<float> a1 = mat(1, 1, {4});
    EXPECT_EQ(elements(a1.inverse()), std::vector<float>({0.25f}));
    Matrix<float> out1(1, 1);
    a1.inverse(out1);
    EXPECT_EQ(elements(out1), std::vector<float>({0.25f}));

    const Matrix<float> a4 = mat(4, 4, kA4);
    expectNear(a4 * a4.inverse(), identity(4), 1e-5f);
    Matrix<float> out4(4, 4);
    a4.inverse(out4);
    // A tolerance of 0 asks for equal values, while the helper also compares the shapes.
    expectNear(out4, a4.inverse(), 0);
}

// Passing the matrix itself as the target gives the result, not a half-overwritten mix.
TEST(Matrix, WritingIntoItself)
{
    Matrix<float> transposed = mat(3, 3, kA3);
    // Elements (0, 1) and (1, 0) hold 2 and 0. Plain copying from the matrix into itself would
    // overwrite one before it was read, and both would end up the same.
    transposed.transpose(transposed);
    EXPECT_EQ(elements(transposed), elements(mat(3, 3, kA3).transpose()));

    Matrix<float> adjoint = mat(4, 4, kA4);
    // Each cofactor reads elements from several rows and columns, so the results have to be kept
    // apart until the last one is computed.
    adjoint.adjoint(adjoint);
    EXPECT_EQ(elements(adjoint), elements(mat(4, 4, kA4Adjoint)));

    Matrix<float> a3 = mat(3, 3, kA3);
    a3.inverse(a3);
    EXPECT_EQ(elements(a3), elements(mat(3, 3, kA3Inverse)));

    Matrix<float> a2 = mat(2, 2, {4, 7, 2, 6});
    // The expected inverse must be taken first, because the next call replaces the elements it is
    // computed from.
    const Matrix<float> expected = a2.inverse();
    a2.inverse(a2);
    EXPECT_EQ(elements(a2), elements(expected));
}

// A NaN determinant is not zero: the inverse goes through and is made of NaNs.
TEST(Matrix, NanDeterminantIsNotRefused)
{
    // The determinant is NaN * 1 - 0 * 0, which is NaN, and NaN compares unequal to 0. Replacing
    // the zero test by one that accepts only values known to be nonzero, such as |d| > 0, would
    // change this behaviour.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Matrix<float> inverse = mat(2, 2, {nan, 0, 0, 1}).inverse();
    // std::isnan is needed because NaN is not equal even to itself, so EXPECT_EQ could not
    // succeed.
    EXPECT_TRUE(std::isnan(inverse(0, 0)));
}
