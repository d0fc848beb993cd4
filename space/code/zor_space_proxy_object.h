#ifndef ZOR_SPACE_PROXY_OBJECT_H
#define ZOR_SPACE_PROXY_OBJECT_H

#include <cassert>

#include <QString>

#include "zor_math_vector.h"
#include "zor_space_export.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_object.h"

namespace zor
{
namespace space
{

// A member of one space as its algorithm sees it: the object and its neighbour group there.
// Owns neither. The forwarders below are what every search reads positions and offers
// candidates through.
class ZOR_SPACE_EXPORT SpaceProxyObject
{
public:
    SpaceProxyObject(SpaceObject* pSpaceObject, NeighborGroup* pNeighborGroup)
        : mSpaceObject(pSpaceObject)
        , mNeighborGroup(pNeighborGroup)
    {}
    // not to be used
    SpaceProxyObject();
    virtual ~SpaceProxyObject() {}

    SpaceObject* spaceObject() { return mSpaceObject; }
    SpaceObject* spaceObject() const { return mSpaceObject; }
    NeighborGroup* neighborGroup() { return mNeighborGroup; }
    NeighborGroup* neighborGroup() const { return mNeighborGroup; }

    unsigned int dim() const { return mSpaceObject->dim(); }
    zor::math::Vector<float>& position() { return mSpaceObject->position(); }
    bool visible() const { return mNeighborGroup->mVisible; }

    bool canHaveNeighbors() const
    {
        return mNeighborGroup->mNeighborGroupAlg != nullptr && mNeighborGroup->mNeighborGroupAlg->maxNeighborCount() != 0;
    }
    int maxNeighborCount() const
    {
        assert(mNeighborGroup->mNeighborGroupAlg != nullptr && "neighbor collection alg is nullptr");
        return mNeighborGroup->mNeighborGroupAlg->maxNeighborCount();
    }
    float neighborRadius() const
    {
        assert(mNeighborGroup->mNeighborGroupAlg != nullptr && "neighbor collection alg is nullptr");
        return mNeighborGroup->mNeighborGroupAlg->neighborRadius();
    }
    bool neighborListFull() const
    {
        assert(mNeighborGroup->mNeighborGroupAlg != nullptr && "neighbor collection alg is nullptr");
        return mNeighborGroup->mNeighborGroupAlg->full();
    }
    void removeNeighbors()
    {
        if (mNeighborGroup->mNeighborGroupAlg != nullptr) mNeighborGroup->mNeighborGroupAlg->removeNeighbors();
    }
    // the policy measures direction and distance itself
    bool addNeighbor(SpaceObject* pNeighborObject)
    {
        assert(mNeighborGroup->mNeighborGroupAlg != nullptr && "neighbor collection alg is nullptr");
        return mNeighborGroup->mNeighborGroupAlg->createNeighbor(mSpaceObject, pNeighborObject);
    }
    bool addNeighbor(SpaceObject* pNeighborObject, float pDistance, const zor::math::Vector<float>& pDirection)
    {
        assert(mNeighborGroup->mNeighborGroupAlg != nullptr && "neighbor collection alg is nullptr");
        return mNeighborGroup->mNeighborGroupAlg->createNeighbor(mSpaceObject, pNeighborObject, pDistance, pDirection);
    }
    bool addNeighbor(SpaceObject* pNeighborObject, const zor::math::Vector<float>& pValue, const zor::math::Vector<float>& pDirection, float pDistance)
    {
        assert(mNeighborGroup->mNeighborGroupAlg != nullptr && "neighbor collection alg is nullptr");
        return mNeighborGroup->mNeighborGroupAlg->createNeighbor(mSpaceObject, pNeighborObject, pValue, pDirection, pDistance);
    }

    // the object's text at the same depth
    virtual QString info(int pDepth) const;

    // for the space: the member has left, and the proxy refers to nothing any more
    void clear()
    {
        mSpaceObject = nullptr;
        mNeighborGroup = nullptr;
    }

protected:
    SpaceObject* mSpaceObject;
    NeighborGroup* mNeighborGroup;
};

}
}

#endif
