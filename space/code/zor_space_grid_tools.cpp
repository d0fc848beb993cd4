/*
 * Computes the vectors from grid points to the closest points of a shape and writes them into the
 * grid's flat value array. Two overloads check the dimensions and pass an existing grid to fill(),
 * which asks the shape for each closest point. The mesh overload makes its own grid and queries
 * the mesh tools directly, in object space. Both loops advance axis 0 fastest, and the place of a
 * value in the array depends on that order.
 */
#include "zor_space_grid_tools.h"

#include <cassert>

#include "zor_geom_mesh.h"
#include "zor_math_matrixh.h"
#include "zor_space_shape.h"

using namespace zor::space;
using zor::math::Vector;

SpaceGridTools* SpaceGridTools::sSpaceGridTools = nullptr;

// Creates the instance on the first call, and again on the first call after destroy(), which
// leaves pointers returned earlier dangling.
SpaceGridTools* SpaceGridTools::get()
{
    if (sSpaceGridTools == nullptr) sSpaceGridTools = new SpaceGridTools();
    return sSpaceGridTools;
}

void SpaceGridTools::destroy()
{
    delete sSpaceGridTools;
    sSpaceGridTools = nullptr;
}

SpaceGridTools::SpaceGridTools() {}

SpaceGridTools::~SpaceGridTools() {}

void SpaceGridTools::createDistanceGrid(SpaceGrid& pSpaceGrid, SpaceShape& pShape, zor::math::VectorField<float>& pScale)
{
    [[maybe_unused]] const unsigned int dim = pShape.dim();
    assert(pSpaceGrid.gridDim() == dim && pSpaceGrid.valueDim() == dim && pScale.fieldDim() == dim && "dimension mismatch error");
    assert(pScale.vectorDim() == 1 && "dimension of scale values must be 1");
    assert(pScale.size() == pSpaceGrid.subdivisionCount() && "size of scale and spacegrid must be identical");
    fill(pSpaceGrid, pShape, &pScale);
}

void SpaceGridTools::createDistanceGrid(SpaceGrid& pSpaceGrid, SpaceShape& pShape)
{
    [[maybe_unused]] const unsigned int dim = pShape.dim();
    assert(pSpaceGrid.gridDim() == dim && pSpaceGrid.valueDim() == dim && "dimension mismatch error");
    fill(pSpaceGrid, pShape, nullptr);
}

// Positions are built by adding the cell size to the lower corner, one axis carrying into the
// next, so the grid points are visited in linear order (axis 0 fastest) without a division.
void SpaceGridTools::fill(SpaceGrid& pSpaceGrid, SpaceShape& pShape, const zor::math::VectorField<float>* pScale)
{
    const unsigned int dim = pShape.dim();
    const Vector<unsigned int>& counts = pSpaceGrid.subdivisionCount();
    const Vector<float>& minPos = pSpaceGrid.minPos();
    const Vector<float>& maxPos = pSpaceGrid.maxPos();

    Vector<float> cell(dim);
    unsigned long pointCount = 1;
    for (unsigned int d = 0; d < dim; ++d)
    {
        // An axis with one point is skipped, as n - 1 would divide by zero. With 5 points from 0
        // to 10 the cell is 10 / 4 = 2.5, so both ends carry a point.
        if (static_cast<float>(counts[d]) > 1.0f)
            cell[d] = static_cast<float>(static_cast<double>(maxPos[d] - minPos[d]) / (static_cast<double>(counts[d]) - 1.0));
        // A count of 0 on one axis makes the product 0, and the loop over the points does not run.
        pointCount *= counts[d];
    }

    Vector<unsigned int> counter(dim);
    Vector<float> position(dim);
    for (unsigned int d = 0; d < dim; ++d) position[d] = minPos[d];
    Vector<float> closest(dim);
    float* values = pSpaceGrid.vectorField().values();
    // one scale value per point
    const float* scales = pScale != nullptr ? pScale->values() : nullptr;

    for (unsigned long index = 0; index < pointCount; ++index)
    {
        pShape.closestPoint(position, closest);
        float* value = values + index * dim;
        const float factor = scales != nullptr ? scales[index] : 1.0f;
        for (unsigned int d = 0; d < dim; ++d)
        {
            value[d] = closest[d] - position[d];
            if (scales != nullptr) value[d] *= factor;
        }

        ++counter[0];
        position[0] += cell[0];
        // With counts (3, 2), the step after point 2 brings the counter to (3, 0), and the carry
        // turns it into (0, 1), which is point 3. Resetting to minPos also keeps the rounding
        // errors of one row out of the next. The last axis has nowhere to carry to; it passes its
        // end only after the last point, when pointCount ends the loop.
        for (unsigned int d = 0; d + 1 < dim && counter[d] >= counts[d]; ++d)
        {
            counter[d] = 0;
            position[d] = minPos[d];
            ++counter[d + 1];
            position[d + 1] += cell[d + 1];
        }
    }
}

SpaceGrid SpaceGridTools::createDistanceGrid(const zor::math::Vector3<unsigned int>& pSubdivisionCount,
                                             const zor::math::Vector3<float>& pMinPos,
                                             const zor::math::Vector3<float>& pMaxPos, MeshShape& pShape)
{
    SpaceGrid grid(3, pSubdivisionCount, pMinPos, pMaxPos);

    float cell[3] = {0.0f, 0.0f, 0.0f};
    float counts[3];
    for (unsigned int d = 0; d < 3; ++d)
    {
        counts[d] = static_cast<float>(pSubdivisionCount[d]);
        if (counts[d] > 1.0f) cell[d] = (pMaxPos[d] - pMinPos[d]) / (counts[d] - 1.0f);
    }

    // a mesh shape takes no other kind of geometry
    const zor::geom::Mesh& mesh = *static_cast<const zor::geom::Mesh*>(pShape.geometry());
    const zor::math::MatrixH<float>& o2w = pShape.o2wMatrix();
    const zor::math::MatrixH<float> w2o(pShape.w2oMatrix());
    const zor::geom::MeshTools* meshTools = zor::geom::MeshTools::get();

    float* values = grid.vectorField().values();
    Vector<float> position(3u);
    unsigned long index = 0;
    for (unsigned int k2 = 0; static_cast<float>(k2) < counts[2]; ++k2)
    {
        position[2] = cell[2] * static_cast<float>(k2) + pMinPos[2];
        for (unsigned int k1 = 0; static_cast<float>(k1) < counts[1]; ++k1)
        {
            position[1] = cell[1] * static_cast<float>(k1) + pMinPos[1];
            for (unsigned int k0 = 0; static_cast<float>(k0) < counts[0]; ++k0, ++index)
            {
                position[0] = cell[0] * static_cast<float>(k0) + pMinPos[0];
                // The mesh is queried in object coordinates, so the grid point goes there through
                // w2o, and the closest point returns through o2w before the world position is
                // subtracted.
                const Vector<float> objectPoint = w2o.multiply(position, 1.0f);
                const Vector<float> worldPoint = o2w.multiply(meshTools->closestPoint(objectPoint, mesh), 1.0f);
                // The index rises with k0 and is not reset between rows, so it equals k0 + n0 *
                // (k1 + n1 * k2), and each point owns three consecutive floats.
                float* value = values + 3 * index;
                for (unsigned int d = 0; d < 3; ++d) value[d] = worldPoint[d] - position[d];
            }
        }
    }
    return grid;
}
