#ifndef ZOR_SPACE_NEIGHBOR_RELATION_H
#define ZOR_SPACE_NEIGHBOR_RELATION_H

#include <QString>

#include "zor_math_vector.h"

namespace zor
{
namespace space
{

class SpaceObject;
class NeighborGroupAlg;
class NeighborGroup;
class PermanentNeighborsAlg;

// One neighbour of an object in one space: the neighbour, a value, the direction towards it and
// the distance the list is sorted by. Owned by the object's neighbour group; owns no object.
class SpaceNeighborRelation
{
    friend class NeighborGroupAlg;
    friend class NeighborGroup;
    // refreshes direction and distance in place, without a temporary per relation
    friend class PermanentNeighborsAlg;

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
    const zor::math::Vector<float>& value() const { return mValue; }
    const zor::math::Vector<float>& direction() const { return mDirection; }
    float distance() const { return mDistance; }
    void setDistance(float pDistance) { mDistance = pDistance; }
    void setValue(zor::math::Vector<float> pValue);
    void setDirection(zor::math::Vector<float> pDirection);
    void setNeighbor(SpaceObject* pNeighborObject);

    virtual QString info(int pDepth) const;

    static const QString sClassName;

protected:
    // refills a recycled relation as the (object, neighbour, distance, direction) constructor does
    void reset(SpaceObject* pObject, SpaceObject* pNeighborObject, float pDistance, const float* pDirection, unsigned int pDim);
    void reset(SpaceObject* pObject, SpaceObject* pNeighborObject, const zor::math::Vector<float>& pValue, const zor::math::Vector<float>& pDirection, float pDistance);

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
