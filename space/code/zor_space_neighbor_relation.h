#ifndef ZOR_SPACE_NEIGHBOR_RELATION_H
#define ZOR_SPACE_NEIGHBOR_RELATION_H

#include <QString>

#include "zor_math_vector.h"
#include "zor_space_export.h"

namespace zor
{
namespace space
{

class SpaceObject;

// One neighbour of an object in one space: the neighbour, a value, the direction towards it and
// the distance the list is sorted by. Owned by the object's neighbour group; owns no object.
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
    // (object, neighbour, distance, direction) and the value constructors do
    void reset(SpaceObject* pObject, SpaceObject* pNeighborObject, float pDistance, const float* pDirection, unsigned int pDim);
    void reset(SpaceObject* pObject, SpaceObject* pNeighborObject, const zor::math::Vector<float>& pValue, const zor::math::Vector<float>& pDirection, float pDistance);
    // measures direction and distance again from the object at pPosition to the neighbour, in
    // place (the value stays)
    void refresh(const float* pPosition);

    virtual QString info(int pDepth) const;

    static const QString sClassName;

protected:
    SpaceObject* mObject;
    SpaceObject* mNeighborObject;
    // next to the neighbour: the sorted insertion reads the distances of a whole list
    float mDistance;
    zor::math::Vector<float> mValue;
    zor::math::Vector<float> mDirection;
};
}
}

#endif
