#ifndef ZOR_SPACE_NEIGHBOR_RELATION_H
#define ZOR_SPACE_NEIGHBOR_RELATION_H

#include <cassert>
#include <cstdint>

#include <QString>

#include "zor_math_vector.h"
#include "zor_space_export.h"

namespace zor
{
namespace space
{

class SpaceObject;
class NeighborGroup;

// One neighbour of an object in one space: the neighbour, a value, the direction towards it and
// the distance the list is sorted by. Owned by the object's neighbour group; owns no object.
//
// A relation is registered with its neighbour (SpaceObject::incomingRelations) so that a
// neighbour that leaves a space or is destroyed finds every relation that points at it: at once
// when it is made with a neighbour or given one (relink), and for the relations a search writes
// while its space updates (reset without relink, which keeps the search lean), when a member
// next leaves that space (Space indexes its lists then). A registration may be stale (the
// relation has had another neighbour since); it is dropped when the relation is deleted or
// registered anew. A relation kept outside the lists must not outlive the object it belongs to.
class ZOR_SPACE_EXPORT SpaceNeighborRelation
{
public:
    // measures the neighbour's position minus the object's
    SpaceNeighborRelation(SpaceObject* pObject, SpaceObject* pNeighborObject);
    // value and direction are copies of the direction
    SpaceNeighborRelation(SpaceObject* pObject, SpaceObject* pNeighborObject, float pDistance, const zor::math::Vector<float>& pDirection);
    SpaceNeighborRelation(SpaceObject* pObject, SpaceObject* pNeighborObject, const zor::math::Vector<float>& pValue, const zor::math::Vector<float>& pDirection, float pDistance);
    SpaceNeighborRelation(unsigned int pDim);
    SpaceNeighborRelation();
    virtual ~SpaceNeighborRelation();
    // a copy is registered with the neighbour on its own and belongs to no list
    SpaceNeighborRelation(const SpaceNeighborRelation& pRelation);
    SpaceNeighborRelation& operator=(const SpaceNeighborRelation& pRelation);

    void set(SpaceObject* pObject, SpaceObject* pNeighborObject);

    SpaceObject* neighbor() { return mNeighborObject; }
    const SpaceObject* neighbor() const { return mNeighborObject; }
    SpaceObject* object() { return mObject; }
    const zor::math::Vector<float>& value() const { return mValue; }
    const zor::math::Vector<float>& direction() const { return mDirection; }
    float distance() const { return mDistance; }
    void setDistance(float pDistance) { mDistance = pDistance; }
    void setValue(zor::math::Vector<float> pValue);
    void setDirection(zor::math::Vector<float> pDirection);
    void setNeighbor(SpaceObject* pNeighborObject);

    // refill a relation in place (reused ones, so that steady updates allocate nothing): as the
    // (object, neighbour, distance, direction) and the value constructors do, but the
    // registration with the new neighbour is left to the caller (relink)
    void reset(SpaceObject* pObject, SpaceObject* pNeighborObject, float pDistance, const float* pDirection, unsigned int pDim);
    void reset(SpaceObject* pObject, SpaceObject* pNeighborObject, const zor::math::Vector<float>& pValue, const zor::math::Vector<float>& pDirection, float pDistance);
    // the group whose list the library put this relation into (it may have left the list since,
    // into the group's spare relations); null for relations added straight into a list
    NeighborGroup* listGroup() const { return mListGroup; }
    void setListGroup(NeighborGroup* pGroup) { mListGroup = pGroup; }
    // registers the relation with its present neighbour, unless it is registered there already
    void relink();
    // takes back the registration (the relation is found again once relinked)
    void unlink();
    // takes back the registration and forgets the neighbour (one that is going away)
    void dropNeighbor();
    // the object the relation is registered with (null: none), and its place there
    SpaceObject* registeredWith() const { return mRegisteredWith; }
    // measures direction and distance again from the object at pPosition to the neighbour, in
    // place (the value stays)
    void refresh(const float* pPosition);

    virtual QString info(int pDepth) const;

    static const QString sClassName;

protected:
    // What a search refills and a list reads lies in as few cache lines as the vectors allow:
    // first the registration (a search that takes relations back reads it beside the type), then
    // the objects, then the vectors. The distance and the registry slot sit in the vectors' tail
    // padding: a relation of 120 bytes takes a heap block of 128, where 128 bytes would take
    // 144, and a group's relations, made one after the other, lie that much closer together.
    SpaceObject* mRegisteredWith = nullptr;
    NeighborGroup* mListGroup = nullptr;
    SpaceObject* mObject;
    SpaceObject* mNeighborObject;
    [[no_unique_address]] zor::math::Vector<float> mValue;
    float mDistance;
    [[no_unique_address]] zor::math::Vector<float> mDirection;
    // the relation's place in the list of the object it is registered with
    std::uint32_t mIncomingSlot = 0;
};
// every search refills relations through this one: here, so that it is inlined there
inline void SpaceNeighborRelation::reset(SpaceObject* pObject, SpaceObject* pNeighborObject, float pDistance, const float* pDirection, unsigned int pDim)
{
    mObject = pObject;
    mNeighborObject = pNeighborObject;
    assert(mObject != mNeighborObject && "space object and neighbor can't refer to one and the same object");

    if (mValue.dim() != pDim) mValue.setDim(pDim);
    if (mDirection.dim() != pDim) mDirection.setDim(pDim);
    float* value = mValue.values();
    float* direction = mDirection.values();
    for (unsigned int d = 0; d < pDim; ++d)
    {
        value[d] = pDirection[d];
        direction[d] = pDirection[d];
    }
    mDistance = pDistance;
}
}
}

#endif
