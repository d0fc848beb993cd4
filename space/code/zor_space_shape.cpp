/*
 * Places a geometry in a space through translation, orientation and scale matrices, and answers
 * world box and closest-point queries with the result. Each move, turn or scale changes one of the
 * three matrices and then calls updateMatrix(), which rebuilds the object-to-world matrix and its
 * inverse together. The object box is separate state: updateAABB() fills it from the geometry, and
 * AABB() maps it through the current matrix on demand. Derived shapes run their own updateAABB()
 * once their typed pointer is set, and setGeometry() keeps that pointer and the base one on the
 * same object.
 */
#include "zor_space_shape.h"

#include <algorithm>
#include <cassert>
#include <iostream>
#include <limits>

#include "zor_geom_geometry.h"
#include "zor_geom_line.h"
#include "zor_geom_mesh.h"
#include "zor_geom_spline.h"
#include "zor_math_exception.h"
#include "zor_space_exception.h"
#include "zor_space_neighbors.h"

using namespace zor::space;
using zor::geom::Geometry;
using zor::math::MathException;
using zor::math::MatrixH;
using zor::math::Quaternion;
using zor::math::Rectangle;
using zor::math::Vector;

const QString SpaceShape::sClassName = "SpaceShape";

namespace
{

[[noreturn]] void throwNoGeometry(const char* pFunction)
{
    // The line number recorded is the one of this statement for every caller, so pFunction is what
    // tells the failing calls apart.
    throw SpaceException("ERR_SPACE", "shape has no geometry", __FILE__, pFunction, __LINE__);
}

// the geometry as the kind a shape needs; a null one or another kind is refused
template <typename Typed>
Typed* fitting(Geometry* pGeometry)
{
    // The cast gives null both for a null pointer and for a geometry of another kind, so one test
    // covers the two cases.
    Typed* typed = dynamic_cast<Typed*>(pGeometry);
    if (typed == nullptr) throw SpaceException("ERR_SPACE", "geometry does not fit the shape's kind", __FILE__, "setGeometry", __LINE__);
    return typed;
}

// Runs while the arguments of the delegated constructor are evaluated, so a null geometry is
// refused before its dimension is read and before any member is built.
unsigned int geometryDim(const Geometry* pGeometry)
{
    if (pGeometry == nullptr) throwNoGeometry("SpaceShape");
    return pGeometry->dim();
}

// pOut := pA x pB for n x n transforms given by element readers; pOut is neither operand
template <typename A, typename B>
void multiplyInto(unsigned int pSize, A pA, B pB, MatrixH<float>& pOut)
{
    for (unsigned int i = 0; i < pSize; ++i)
    {
        for (unsigned int j = 0; j < pSize; ++j)
        {
            float sum = 0.0f;
            for (unsigned int k = 0; k < pSize; ++k) sum += pA(i, k) * pB(k, j);
            // Written while later elements still read the operands, which is why pOut needs
            // storage of its own.
            pOut(i, j) = sum;
        }
    }
}

// element (i, j) of the inverse of a pure rotation or translation, as MatrixH::getInverse builds it
float inverseAt(const MatrixH<float>& pMatrix, unsigned int pRow, unsigned int pColumn)
{
    // Holds only for a matrix that is a rotation or a translation, not both: a combined one would
    // also need its offset turned. The last row is tested first so that the corner 1 is copied,
    // not negated. For a translation by 5 along the first of three axes, element (0, 3) turns from
    // 5 into -5, while the inner block is transposed, which inverts a rotation.
    const unsigned int last = pMatrix.dim().x - 1;
    if (pRow == last) return pMatrix(pRow, pColumn);
    if (pColumn == last) return -pMatrix(pRow, pColumn);
    return pMatrix(pColumn, pRow);
}

// one matrix as rows of elements between bars, pRows x pColumns of it
QString matrixText(const MatrixH<float>& pMatrix, unsigned int pRows, unsigned int pColumns)
{
    QString text;
    for (unsigned int i = 0; i < pRows; ++i)
    {
        text += "|";
        // Three significant digits keep the rows short, so 1234.5 prints as 1.23e+03.
        for (unsigned int j = 0; j < pColumns; ++j) text += QString("%1|").arg(double(pMatrix(i, j)), 0, 'g', 3, QChar(' '));
        text += "\n";
    }
    return text;
}

// Leaves the bracket open; info() adds the closing one after each corner.
QString cornerText(const Vector<float>& pCorner)
{
    QString text("[ ");
    for (unsigned int d = 0; d < pCorner.dim(); ++d) text += QString("    %1 ").arg(double(pCorner.values()[d]), 0, 'g', 3, QChar(' '));
    return text;
}

}

SpaceShape::SpaceShape(Geometry* pGeometry, unsigned int pDim)
    : SpaceObject(pDim)
    , mGeometry(pGeometry)
    , mOcAABB(pDim)
    , mOrientation(pDim + 1)
    , mScale(pDim + 1)
    , mTranslation(pDim + 1)
    , mMatrix(pDim + 1)
    , mW2oMatrix(pDim + 1)
    , mInverseScale(pDim + 1)
{
    // The matrices have one row and column more than the space, 4 x 4 for three dimensions, so
    // that the last column can carry the translation. Starting from identity makes object and
    // world coordinates agree until the first change.
    for (MatrixH<float>* matrix : {&mOrientation, &mScale, &mTranslation, &mMatrix, &mW2oMatrix, &mInverseScale}) matrix->setIdentity();
    // Named with its class because a virtual call in a constructor would not reach a derived
    // version anyway. It also refuses a null geometry passed with an explicit dimension.
    SpaceShape::updateAABB();
}

SpaceShape::SpaceShape(Geometry* pGeometry)
    : SpaceShape(pGeometry, geometryDim(pGeometry))
{}

// Each matrix is a single 1 instead of the 2 x 2 that dimension 1 would otherwise get, so there is
// no column for a translation. The box is not computed, since updateAABB() would throw without a
// geometry.
SpaceShape::SpaceShape()
    : SpaceObject(1u)
    , mGeometry(nullptr)
    , mOcAABB(1)
    , mOrientation(1, 1.0f)
    , mScale(1, 1.0f)
    , mTranslation(1, 1.0f)
    , mMatrix(1, 1.0f)
    , mW2oMatrix(1, 1.0f)
    , mInverseScale(1, 1.0f)
{}

SpaceShape::~SpaceShape()
{}

void SpaceShape::checkGeometry(const char* pFunction) const
{
    if (mGeometry == nullptr) throwNoGeometry(pFunction);
}

void SpaceShape::setPosition(const Vector<float>& pPosition)
{
    // Compared with the matrix size, not with mDim: a placeholder has dimension 1 but a 1 x 1
    // matrix, so a one-component position does not pass.
    assert(pPosition.dim() + 1 == mTranslation.dim().x && "wrong vector dimension");
    SpaceObject::setPosition(pPosition);
    mTranslation.setTranslation(pPosition);
    updateMatrix();
}

void SpaceShape::changePosition(const Vector<float>& pOffset)
{
    assert(pOffset.dim() == mDim && "position has wrong dimension");
    // the translation first: where it has no room (a placeholder) it refuses before the position moves
    mTranslation.translate(pOffset);
    SpaceObject::changePosition(pOffset);
    updateMatrix();
}

void SpaceShape::setScale(float pScale)
{
    mScale.setScale(pScale);
    updateMatrix();
}

void SpaceShape::changeScale(float pScale)
{
    mScale.scale(pScale);
    updateMatrix();
}

void SpaceShape::setScale(const Vector<float>& pScale)
{
    assert(pScale.dim() == mDim && "wrong scale dimension");
    mScale.setScale(pScale);
    updateMatrix();
}

void SpaceShape::changeScale(const Vector<float>& pScale)
{
    try
    {
        mScale.scale(pScale);
    }
    catch (const MathException& e)
    {
        std::cout << e << "\n";
        // Leaves before updateMatrix(), so the combined matrices stay as they were.
        return;
    }
    updateMatrix();
}

void SpaceShape::setOrientation(float pAngle, const Vector<float>& pAxis)
{
    assert(pAxis.dim() == mDim && "wrong axis dimension");
    mOrientation.setRotation(pAngle, pAxis);
    updateMatrix();
}

void SpaceShape::changeOrientation(float pAngle, const Vector<float>& pAxis)
{
    assert(pAxis.dim() == mDim && "wrong axis dimension");
    mOrientation.rotate(pAngle, pAxis);
    updateMatrix();
}

void SpaceShape::setOrientation(const Quaternion<float>& pOrientation)
{
    // refuses a transform that is not 4 x 4 before it writes
    pOrientation.get(mOrientation);
    updateMatrix();
}

// A plain SpaceShape matches none of the casts and accepts any pointer, even null; the box and
// closest-point queries then throw through checkGeometry(). The shape's dimension stays what it
// was at construction.
void SpaceShape::setGeometry(Geometry* pGeometry)
{
    // a kind keeps a typed pointer to the same geometry: it follows, or the geometry is refused
    if (MeshShape* shape = dynamic_cast<MeshShape*>(this)) shape->mMesh = fitting<zor::geom::Mesh>(pGeometry);
    else if (SplineShape* shape = dynamic_cast<SplineShape*>(this)) shape->mSpline = fitting<zor::geom::Spline>(pGeometry);
    else if (SplineGroupShape* shape = dynamic_cast<SplineGroupShape*>(this)) shape->mSplineGroup = fitting<zor::geom::SplineGroup>(pGeometry);
    else if (LineShape* shape = dynamic_cast<LineShape*>(this)) shape->mLine = fitting<zor::geom::Line>(pGeometry);
    // Assigned last: if fitting() throws, neither the typed pointer nor this one has changed.
    mGeometry = pGeometry;
}

Rectangle<float> SpaceShape::AABB() const
{
    checkGeometry("AABB");
    // Per world axis, each object axis adds the smaller (lower corner) or the larger (upper
    // corner) of its two ends' contributions: the box of all 2^dim mapped corners, summed in the
    // order MatrixH::multiply uses, so an axis-aligned transform gives the mapped corners exactly.
    const unsigned int dim = mDim;
    const float* low = mOcAABB.minPos().values();
    const float* high = mOcAABB.maxPos().values();
    Vector<float> lo(dim);
    Vector<float> hi(dim);
    for (unsigned int i = 0; i < dim; ++i)
    {
        float lower = 0.0f;
        float upper = 0.0f;
        for (unsigned int j = 0; j < dim; ++j)
        {
            const float m = mMatrix(i, j);
            // A negative element swaps which end is lower. With row elements 0 and -1, translation
            // 10 and an object box from (1, 0) to (3, 2), the second axis contributes -2 and 0, so
            // this world axis runs from 8 to 10.
            const float a = low[j] * m;
            const float b = high[j] * m;
            lower = (a < b ? a : b) + lower;
            upper = (a < b ? b : a) + upper;
        }
        // The last column holds the translation, which shifts both corners alike and so needs no
        // comparison.
        const float t = mMatrix(i, dim);
        lo[i] = t * 1.0f + lower;
        hi[i] = t * 1.0f + upper;
    }
    return Rectangle<float>(lo, hi);
}

void SpaceShape::closestPoint(const Vector<float>& pPoint, Vector<float>& pResult)
{
    checkGeometry("closestPoint");
    // The query is moved into object coordinates because the geometry knows nothing of its
    // placement. The 1.0f is the extra homogeneous component that lets the translation take part.
    const Vector<float> objectPoint = mW2oMatrix.multiply(pPoint, 1.0f);
    // Sized from pResult, so the caller has to pass a vector of the shape's dimension. pResult
    // itself is written only at the end, and an exception from the geometry leaves it alone.
    Vector<float> closest(pResult.dim());
    mGeometry->closestPoint(objectPoint, closest);
    pResult = mMatrix.multiply(closest, 1.0f);
}

// Has to run after every change to one of the three source matrices, since queries read only the
// combined ones. With scale 2 and translation 5, object coordinate 1 maps to 1 * 2 + 5 = 7; the
// inverse has factor 0.5 and offset 0.5 * -5 = -2.5, which takes 7 back to 1.
void SpaceShape::updateMatrix()
{
    const unsigned int n = mMatrix.dim().x;
    // matrix = translation x orientation x scale; the scale is diagonal, so its product scales
    // the columns
    multiplyInto(
        n, [this](unsigned int i, unsigned int j) { return mTranslation(i, j); }, [this](unsigned int i, unsigned int j) { return mOrientation(i, j); }, mMatrix);
    for (unsigned int i = 0; i < n; ++i)
    {
        // The last column is multiplied by the corner of mScale, which has to stay 1 for the
        // translation to remain unscaled.
        for (unsigned int j = 0; j < n; ++j) mMatrix(i, j) = mMatrix(i, j) * mScale(j, j);
    }

    // world to object = inverse scale x inverse orientation x inverse translation, the inverse
    // scale diagonal (it scales the rows); built without temporaries
    mInverseScale.setIdentity();
    // The corner is left at the 1 set by setIdentity(). Scale entries must be nonzero for the
    // inverse to be finite.
    for (unsigned int i = 0; i + 1 < n; ++i) mInverseScale(i, i) = 1.0f / mScale(i, i);
    // Orientation and translation are inverted as separate factors because inverseAt() cannot
    // invert their product.
    multiplyInto(
        n, [this](unsigned int i, unsigned int j) { return inverseAt(mOrientation, i, j); }, [this](unsigned int i, unsigned int j) { return inverseAt(mTranslation, i, j); }, mW2oMatrix);
    for (unsigned int i = 0; i < n; ++i)
    {
        for (unsigned int j = 0; j < n; ++j) mW2oMatrix(i, j) = mInverseScale(i, i) * mW2oMatrix(i, j);
    }
}

void SpaceShape::updateAABB()
{
    checkGeometry("updateAABB");
    if (mGeometry->dim() == mDim)
    {
        mOcAABB.set(mGeometry->minPos(), mGeometry->maxPos());
        return;
    }
    // Only the axes both have are written; the others keep the values the box already holds. A
    // two-dimensional geometry in a three-dimensional shape sets axes 0 and 1 and leaves axis 2.
    const unsigned int shared = std::min(mDim, mGeometry->dim());
    for (unsigned int d = 0; d < shared; ++d)
    {
        mOcAABB.minPos()[d] = mGeometry->minPos()[d];
        mOcAABB.maxPos()[d] = mGeometry->maxPos()[d];
    }
}

void SpaceShape::setBox(const Vector<float>& pLow, const Vector<float>& pHigh)
{
    mOcAABB.set(pLow, pHigh);
}

QString SpaceShape::info(int pDepth) const
{
    const unsigned int rows = mMatrix.dim().x;
    const unsigned int columns = mMatrix.dim().y;
    QString text("translation : \n");
    text += matrixText(mTranslation, rows, columns);
    text += "rotation : \n" + matrixText(mOrientation, rows, columns);
    text += "scale : \n" + matrixText(mScale, rows, columns);
    text += "transformation matrix : \n" + matrixText(mMatrix, rows, columns);
    if (mGeometry != nullptr)
    {
        const Rectangle<float> box = AABB();
        text += "AABB : " + cornerText(box.minPos()) + " ] " + cornerText(box.maxPos()) + " ]\n";
    }
    else
    {
        // a placeholder has no world box
        text += "AABB : none\n";
    }
    // Depth 0 ends the output here; any other value hands a depth one lower to the neighbors.
    if (pDepth != 0) text += QString("\nNeighbors\n") + mNeighbors->info(pDepth - 1);
    return text;
}

namespace
{

// the box of a walk over points: every component of every point, starting from an empty box
// (largest float below, its negative above), so no point leaves it reversed and set() refuses
class PointBox
{
public:
    explicit PointBox(unsigned int pDim)
        : mLow(pDim, std::numeric_limits<float>::max())
        , mHigh(pDim, -std::numeric_limits<float>::max())
    {}
    template <typename Point>
    void add(const Point& pPoint, unsigned int pDim)
    {
        for (unsigned int d = 0; d < pDim; ++d)
        {
            // Two separate tests, because the first point must set both bounds. The values 2 and
            // then -1 move the low bound to 2 and then -1, while the high bound becomes 2 and
            // stays there.
            if (mLow[d] >= pPoint[d]) mLow[d] = pPoint[d];
            if (pPoint[d] >= mHigh[d]) mHigh[d] = pPoint[d];
        }
    }
    void addAll(const QVector<Vector<float>>& pPoints, unsigned int pDim)
    {
        // Limited by the point's own size, so a shorter point is not read past its end and leaves
        // the higher axes untouched.
        for (const Vector<float>& point : pPoints) add(point.values(), std::min(pDim, point.dim()));
    }
    const Vector<float>& low() const { return mLow; }
    const Vector<float>& high() const { return mHigh; }

private:
    Vector<float> mLow;
    Vector<float> mHigh;
};

}

MeshShape::MeshShape(zor::geom::Mesh* pMesh)
    : SpaceShape(pMesh)
    , mMesh(pMesh)
{
    // The base constructor could only run SpaceShape::updateAABB(), as mMesh was not set yet. This
    // call replaces that box with the one of the vertices.
    MeshShape::updateAABB();
}

MeshShape::~MeshShape()
{}

void MeshShape::updateAABB()
{
    // Tests mGeometry on behalf of mMesh too: the constructor and setGeometry() keep both on the
    // same object.
    checkGeometry("updateAABB");
    PointBox box(mDim);
    // mesh points have three components
    const unsigned int dim = std::min(mDim, 3u);
    auto vertex = mMesh->enumVertices();
    OpenMesh::VertexHandle handle;
    while (mMesh->nextVertexHandle(vertex, handle)) box.add(mMesh->point(handle), dim);
    setBox(box.low(), box.high());
}

SplineShape::SplineShape(zor::geom::Spline* pSpline)
    : SpaceShape(pSpline)
    , mSpline(pSpline)
{
    SplineShape::updateAABB();
}

SplineShape::~SplineShape()
{}

void SplineShape::updateAABB()
{
    checkGeometry("updateAABB");
    PointBox box(mDim);
    // Comes before splinePoints() so that the box is built from refreshed samples; computing the
    // box therefore also updates the spline.
    mSpline->update();
    box.addAll(mSpline->splinePoints(), mDim);
    setBox(box.low(), box.high());
}

SplineGroupShape::SplineGroupShape(zor::geom::SplineGroup* pSplineGroup)
    : SpaceShape(pSplineGroup)
    , mSplineGroup(pSplineGroup)
{
    SplineGroupShape::updateAABB();
}

SplineGroupShape::~SplineGroupShape()
{}

void SplineGroupShape::updateAABB()
{
    checkGeometry("updateAABB");
    // One box gathers all the splines, so a spline without samples adds nothing and does no harm
    // while another has some.
    PointBox box(mDim);
    for (unsigned int i = 0; i < mSplineGroup->splineCount(); ++i)
    {
        zor::geom::Spline* spline = mSplineGroup->spline(i);
        spline->update();
        box.addAll(spline->splinePoints(), mDim);
    }
    setBox(box.low(), box.high());
}

LineShape::LineShape(zor::geom::Line* pLine)
    : SpaceShape(pLine)
    , mLine(pLine)
{
    LineShape::updateAABB();
}

LineShape::~LineShape()
{}

void LineShape::updateAABB()
{
    checkGeometry("updateAABB");
    const Vector<float>& v0 = mLine->v0();
    const Vector<float>& v1 = mLine->v1();
    // Bounded by the size of v0 alone, so v1 must have at least as many components.
    const unsigned int dim = std::min(mDim, v0.dim());
    for (unsigned int d = 0; d < dim; ++d)
    {
        // The ends may come in any order on each axis: (4, 1) and (2, 3) give the box from (2, 1)
        // to (4, 3).
        mOcAABB.minPos()[d] = std::min(v0[d], v1[d]);
        mOcAABB.maxPos()[d] = std::max(v0[d], v1[d]);
    }
}
