#ifndef ZOR_SPACE_GRID_TOOLS_H
#define ZOR_SPACE_GRID_TOOLS_H

#include "zor_math_vector.h"
#include "zor_math_vector3.h"
#include "zor_math_vector_field.h"
#include "zor_space_export.h"
#include "zor_space_grid.h"

namespace zor
{
namespace space
{

class MeshShape;
class SpaceShape;

// Fills space grids with distance vectors: at every grid point, the vector from the point to the
// nearest point of a shape, in world coordinates. Grid point k of axis d lies at
// minPos[d] + k * (maxPos[d] - minPos[d]) / (n[d] - 1), or on minPos[d] where the axis has one
// point. A singleton without state; it keeps nothing of the grids, shapes and scale fields it is
// given. Not guarded: get() and destroy() are called from one thread.
class ZOR_SPACE_EXPORT SpaceGridTools
{
public:
    static SpaceGridTools* get();
    // does nothing when there is no instance
    static void destroy();

    SpaceGridTools(const SpaceGridTools&) = delete;
    SpaceGridTools& operator=(const SpaceGridTools&) = delete;

    // Overwrites every value of the grid with the distance vector of its grid point times the one
    // component of the scale field's value at the same point. The grid and the field have the
    // shape's dimension as grid and value dimension and the same points per axis (asserted).
    // declared exceptions: MathException (from the shape's closest point; the points visited
    // before keep their new values)
    void createDistanceGrid(SpaceGrid& pSpaceGrid, SpaceShape& pShape, zor::math::VectorField<float>& pScale);
    // the same without a scale
    // declared exceptions: MathException (as above)
    void createDistanceGrid(SpaceGrid& pSpaceGrid, SpaceShape& pShape);
    // A new three-dimensional grid of three-component values over the box, with the distance
    // vectors to the mesh.
    // declared exceptions: MathException (from the mesh's closest point or the shape's transforms)
    SpaceGrid createDistanceGrid(const zor::math::Vector3<unsigned int>& pSubdivisionCount,
                                 const zor::math::Vector3<float>& pMinPos, const zor::math::Vector3<float>& pMaxPos,
                                 MeshShape& pShape);

protected:
    SpaceGridTools();
    ~SpaceGridTools();

    // the two filling forms; pScale may be null
    void fill(SpaceGrid& pSpaceGrid, SpaceShape& pShape, const zor::math::VectorField<float>* pScale);

    static SpaceGridTools* sSpaceGridTools;
};

}
}

#endif
