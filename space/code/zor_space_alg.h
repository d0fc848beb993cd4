#ifndef ZOR_SPACE_ALG_H
#define ZOR_SPACE_ALG_H

#include <QString>
#include <QVector>

#include "zor_math_vector.h"
#include "zor_space_exception.h"
#include "zor_space_export.h"

namespace zor
{
namespace space
{

class SpaceProxyObject;

// Base of the neighbour-search algorithms. Holds the box (fixed, or growing under the space's
// control) and declares the two steps a space drives at every update. Owned by its space.
class ZOR_SPACE_EXPORT SpaceAlg
{
public:
    // fixed-size box, a copy of the two corners (of one dimension; not tested)
    SpaceAlg(const zor::math::Vector<float>& pMinPos, const zor::math::Vector<float>& pMaxPos);
    // growing box at the origin of this dimension
    SpaceAlg(unsigned int pDim);
    // growing box of dimension 3
    SpaceAlg();
    virtual ~SpaceAlg();

    bool fixedSize() const { return mFixedSize; }
    const zor::math::Vector<float>& minPos() const { return mMinPos; }
    const zor::math::Vector<float>& maxPos() const { return mMaxPos; }
    unsigned int dim() const { return mMinPos.dim(); }

    // throws SpaceException; the box is unchanged on failure
    virtual void resize(const zor::math::Vector<float>& pMinPos, const zor::math::Vector<float>& pMaxPos);
    // visible members of the space; the base does nothing
    virtual void updateStructure(QVector<SpaceProxyObject*>& pObjects);
    // members whose relations are rebuilt; the base does nothing
    virtual void updateNeighbors(QVector<SpaceProxyObject*>& pObjects);

    // what an update does with a member; the roles combine
    enum MemberRole : unsigned int
    {
        RoleNone = 0, // outside a fixed box, or without a finite position
        RoleVisible = 1, // written into the structure
        RoleSearched = 2 // offered neighbours
    };
    // A member's role in an update. One without a finite position also loses its relations,
    // unless pKeepsRelations: a search would only fill them with undefined distances.
    unsigned int role(SpaceProxyObject* pProxy, bool pKeepsRelations) const;
    // True for a member without a finite position, which takes no part in an update; it loses
    // its relations as role() says.
    bool outOfSearch(SpaceProxyObject* pProxy, bool pKeepsRelations) const;
    // For a fixed box: the whole update in one walk over the space's members (no emptied proxy
    // among them), each taken by its role() in their order, as updateStructure and
    // updateNeighbors would take the two lists. False (the base) leaves the update to those.
    virtual bool updateMembers(QVector<SpaceProxyObject*>& pMembers, bool pKeepsRelations);

    // the two box lines
    QString info() const;

protected:
    bool mFixedSize;
    zor::math::Vector<float> mMinPos;
    zor::math::Vector<float> mMaxPos;
};

// Keeps the relations the host made and refreshes only their direction and distance. A member
// whose position is not finite is not refreshed, and its relations stay as the host left them.
class ZOR_SPACE_EXPORT PermanentNeighborsAlg : public SpaceAlg
{
public:
    PermanentNeighborsAlg(const zor::math::Vector<float>& pMinPos, const zor::math::Vector<float>& pMaxPos);
    PermanentNeighborsAlg(unsigned int pDim);
    PermanentNeighborsAlg();
    virtual ~PermanentNeighborsAlg();

    // throws SpaceException
    virtual void updateNeighbors(QVector<SpaceProxyObject*>& pObjects) override;

    QString info() const;
};

}
}

#endif
