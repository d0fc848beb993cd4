/*
 * Puts a shape into a member's neighbour list by the nearest point of its box instead of by its
 * position. The two-argument offer finds that point and passes the difference and its length to
 * the plain policy, which decides and inserts.
 */
#include "zor_space_neighbor_group_shape_alg.h"

#include <cassert>

#include "zor_geom_cuboid.h"
#include "zor_math_rectangle.h"
#include "zor_math_vector.h"
#include "zor_space_object.h"
#include "zor_space_shape.h"

using namespace zor::space;
using zor::math::Vector;

NeighborGroupShapeAlg::NeighborGroupShapeAlg(float pNeighborRadius, int pMaxNeighborCount, bool pReplaceNeighborMode)
    : NeighborGroupAlg(pNeighborRadius, pMaxNeighborCount, pReplaceNeighborMode)
{}

NeighborGroupShapeAlg::NeighborGroupShapeAlg()
    : NeighborGroupAlg()
{}

NeighborGroupShapeAlg::~NeighborGroupShapeAlg()
{}

bool NeighborGroupShapeAlg::createNeighbor(SpaceObject* pObject, SpaceObject* pNeighborObject)
{
    // a full list that does not replace refuses before the candidate is looked at
    if (full()) return false;

    SpaceShape* shape = dynamic_cast<SpaceShape*>(pNeighborObject);
    assert(shape != nullptr && "object 2 is not a space shape");

    // For a member at (0, 0) and a box from (3, -1) to (5, 1) the closest point is (3, 0), so the
    // direction is (3, 0), not the (4, 0) towards the box centre.
    const zor::geom::Cuboid box(shape->AABB());
    const Vector<float>& position = pObject->position();
    Vector<float> closest(pObject->dim());
    zor::geom::CuboidTools::get()->closestPoint(position, closest, box);
    const Vector<float> direction = closest - position;
    return NeighborGroupAlg::createNeighbor(pObject, pNeighborObject, direction.length(), direction);
}
