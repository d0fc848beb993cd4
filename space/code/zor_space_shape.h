#ifndef ZOR_SPACE_SHAPE_H
#define ZOR_SPACE_SHAPE_H

#include <QString>

#include "zor_math_matrixh.h"
#include "zor_math_quaternion.h"
#include "zor_math_rectangle.h"
#include "zor_math_vector.h"
#include "zor_space_export.h"
#include "zor_space_object.h"

namespace zor
{
namespace geom
{
class Geometry;
class Line;
class Mesh;
class Spline;
class SplineGroup;
}

namespace space
{

// A space object that stands for an extended body: a geometry in its own object coordinates,
// placed in the space by a translation (the object's position), a rotation and a scale. The
// shape keeps the geometry's box in object coordinates (ocAABB(), recomputed only by
// updateAABB(), which the host calls after changing the geometry); the world box AABB() follows
// every move, turn and scale at once. The shape never owns its geometry.
//
// A shape built without a geometry is a placeholder of dimension 1: its box and closest-point
// queries raise "ERR_SPACE" "shape has no geometry".
class ZOR_SPACE_EXPORT SpaceShape : public SpaceObject
{
public:
    // declared exceptions of the two: SpaceException (no geometry), MathException (its box)
    SpaceShape(zor::geom::Geometry* pGeometry, unsigned int pDim);
    explicit SpaceShape(zor::geom::Geometry* pGeometry);
    SpaceShape();
    ~SpaceShape() override;

    void setPosition(const zor::math::Vector<float>& pPosition) override;
    // declared exceptions: MathException (a placeholder has no room for a translation; nothing moves)
    void changePosition(const zor::math::Vector<float>& pOffset) override;

    void setScale(float pScale);
    void changeScale(float pScale);
    // declared exceptions: MathException (a placeholder's scale has no entries; nothing changes)
    void setScale(const zor::math::Vector<float>& pScale);
    // a vector of another dimension is reported on standard output and changes nothing
    void changeScale(const zor::math::Vector<float>& pScale);
    // the rotation by pAngle (radians) about pAxis, for dimensions 2 to 6
    // declared exceptions: MathException (another dimension; nothing changes)
    void setOrientation(float pAngle, const zor::math::Vector<float>& pAxis);
    void changeOrientation(float pAngle, const zor::math::Vector<float>& pAxis);
    // three-dimensional shapes only
    // declared exceptions: MathException ("ERR_MATRIX_MATRIX_MISMATCH" for another dimension; nothing changes)
    void setOrientation(const zor::math::Quaternion<float>& pOrientation);

    zor::geom::Geometry* geometry() { return mGeometry; }
    // Replaces the geometry. A mesh, spline, spline group or line shape takes only a geometry
    // of its own kind (and its typed pointer follows); the object box changes only through
    // updateAABB().
    // declared exceptions: SpaceException ("ERR_SPACE": a geometry that does not fit; nothing changes)
    void setGeometry(zor::geom::Geometry* pGeometry);

    const zor::math::MatrixH<float>& translation() const { return mTranslation; }
    const zor::math::MatrixH<float>& orientation() const { return mOrientation; }
    const zor::math::MatrixH<float>& scale() const { return mScale; }
    // object to world (translation x orientation x scale)
    const zor::math::MatrixH<float>& matrix() const { return mMatrix; }
    const zor::math::MatrixH<float>& o2wMatrix() const { return mMatrix; }
    // world to object, the inverse of matrix()
    const zor::math::MatrixH<float>& w2oMatrix() const { return mW2oMatrix; }

    zor::math::Rectangle<float> ocAABB() const { return mOcAABB; }
    // The world box: the exact box of the object box under matrix(), so that it holds the shape
    // under every rotation.
    // declared exceptions: SpaceException (no geometry)
    zor::math::Rectangle<float> AABB() const;
    // the point of the shape nearest to pPoint, both in world coordinates
    // declared exceptions: SpaceException (no geometry), MathException (vectors not of dim(), the geometry's errors)
    void closestPoint(const zor::math::Vector<float>& pPoint, zor::math::Vector<float>& pResult);

    // rebuilds matrix() and w2oMatrix() from translation, orientation and scale
    void updateMatrix();
    // recomputes the object box from the geometry's box
    // declared exceptions: SpaceException (no geometry), MathException (a reversed box)
    virtual void updateAABB();

    QString info(int pDepth) const override;

    static const QString sClassName;

protected:
    // raises "ERR_SPACE" "shape has no geometry" in pFunction when there is none
    void checkGeometry(const char* pFunction) const;
    // sets the object box from a box of points; declared exceptions: MathException (no points)
    void setBox(const zor::math::Vector<float>& pLow, const zor::math::Vector<float>& pHigh);

    zor::geom::Geometry* mGeometry;
    zor::math::Rectangle<float> mOcAABB;
    zor::math::MatrixH<float> mOrientation;
    zor::math::MatrixH<float> mScale;
    zor::math::MatrixH<float> mTranslation;
    zor::math::MatrixH<float> mMatrix;
    zor::math::MatrixH<float> mW2oMatrix;
    zor::math::MatrixH<float> mInverseScale;
};

// A shape over a triangle mesh (three dimensions); its object box holds every vertex.
class ZOR_SPACE_EXPORT MeshShape : public SpaceShape
{
public:
    // declared exceptions: SpaceException (no mesh), MathException (a mesh without vertices)
    explicit MeshShape(zor::geom::Mesh* pMesh);
    ~MeshShape() override;
    void updateAABB() override;

protected:
    friend class SpaceShape;
    zor::geom::Mesh* mMesh;
};

// A shape over a spline; its object box holds every sample of the spline, which it updates first.
class ZOR_SPACE_EXPORT SplineShape : public SpaceShape
{
public:
    // declared exceptions: SpaceException (no spline), MathException (a spline without points)
    explicit SplineShape(zor::geom::Spline* pSpline);
    ~SplineShape() override;
    void updateAABB() override;

protected:
    friend class SpaceShape;
    zor::geom::Spline* mSpline;
};

// A shape over a group of splines; its object box holds every sample of every spline.
class ZOR_SPACE_EXPORT SplineGroupShape : public SpaceShape
{
public:
    // declared exceptions: SpaceException (no group), MathException (no spline with points)
    explicit SplineGroupShape(zor::geom::SplineGroup* pSplineGroup);
    ~SplineGroupShape() override;
    void updateAABB() override;

protected:
    friend class SpaceShape;
    zor::geom::SplineGroup* mSplineGroup;
};

// A shape over a line segment; its object box is the box of the two end points.
class ZOR_SPACE_EXPORT LineShape : public SpaceShape
{
public:
    // declared exceptions: SpaceException (no line)
    explicit LineShape(zor::geom::Line* pLine);
    ~LineShape() override;
    void updateAABB() override;

protected:
    friend class SpaceShape;
    zor::geom::Line* mLine;
};

}
}

#endif
