#ifndef ZOR_SPACE_NEIGHBOR_GROUP_SHAPE_ALG_H
#define ZOR_SPACE_NEIGHBOR_GROUP_SHAPE_ALG_H

#include "zor_space_export.h"
#include "zor_space_neighbor_group.h"

namespace zor
{
namespace space
{

class SpaceObject;

// The neighbour policy of a member whose neighbours are shapes: a candidate offered without a
// distance is measured to the nearest point of the shape's world box, so a large shape counts
// as near wherever the member is near any part of its box. The relation's direction points at
// that point. Everything else (radius, count, replace mode, sorted insertion) is the plain
// policy's. Every candidate offered without a distance must be a shape, unless the list is full
// and not replacing.
class ZOR_SPACE_EXPORT NeighborGroupShapeAlg : public NeighborGroupAlg
{
public:
    NeighborGroupShapeAlg(float pNeighborRadius, int pMaxNeighborCount, bool pReplaceNeighborMode);
    NeighborGroupShapeAlg();
    ~NeighborGroupShapeAlg() override;

    using NeighborGroupAlg::createNeighbor;
    // declared exceptions: SpaceException (a shape without geometry), MathException (a shape of
    // another dimension)
    bool createNeighbor(SpaceObject* pObject, SpaceObject* pNeighborObject) override;
};

}
}

#endif
