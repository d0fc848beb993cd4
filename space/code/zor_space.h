#ifndef ZOR_SPACE_H
#define ZOR_SPACE_H

#include <QHash>
#include <QString>
#include <QVector>

#include "zor_math_vector.h"
#include "zor_space_exception.h"
#include "zor_space_export.h"

namespace zor
{
namespace space
{

class SpaceAlg;
class SpaceObject;
class SpaceProxyObject;
class NeighborGroupAlg;

// A named set of space objects of one dimension with the algorithm that rebuilds their
// neighbour relations. Owns its algorithm, its member proxies and their neighbour groups;
// never the objects.
class ZOR_SPACE_EXPORT Space
{
public:
    // takes ownership of the algorithm, which must not be null
    Space(const QString& pName, SpaceAlg* pSpaceAlg);
    // owns its algorithm, proxies and groups
    Space(const Space&) = delete;
    Space& operator=(const Space&) = delete;
    virtual ~Space();

    const QString& name() const { return mName; }
    SpaceAlg* spaceAlg() { return mSpaceAlg; }
    // The member proxies in member order. For reading: a host must not edit the list (add and
    // remove members through addObject and removeObject).
    QVector<SpaceProxyObject*>& objects();
    unsigned int dim() const;
    const zor::math::Vector<float>& minPos() const;
    const zor::math::Vector<float>& maxPos() const;

    bool checkObject(SpaceObject* pObject) const;
    // the member's proxy, or null
    SpaceProxyObject* object(SpaceObject* pObject);

    // throws SpaceException; on failure the policy stays the caller's
    virtual void addObject(SpaceObject* pObject, bool pVisible, NeighborGroupAlg* pNeighborGroupAlg);
    // throws SpaceException; on failure the policy stays the caller's
    virtual void setObject(SpaceObject* pObject, bool pVisible, NeighborGroupAlg* pNeighborGroupAlg);
    // ignores an object that is not a member; the relations other members hold to it go too.
    // Costs time in proportion to the relations that point at the object (the first removal
    // after an update also registers the relations that update wrote, once).
    // throws SpaceException "ERR_SPACE_OBJECT_STORE" for a member whose proxy is no longer in
    // the member list (a list edited from outside); nothing changes then
    virtual void removeObject(SpaceObject* pObject);
    // ends the membership of an object that is being destroyed, also where removeObject refused
    // (its proxy is gone from an edited member list)
    void endMembership(SpaceObject* pObject);

    // A member whose position is not finite (a NaN or an infinite coordinate) takes no part in
    // the search: it is in neither list, a growing space does not widen its box for it, and
    // unless the algorithm keeps the host's relations (PermanentNeighborsAlg) its own relations
    // are cleared.
    // throws SpaceException
    void update();
    // throws SpaceException
    void updateObjects();

    QString info(int pDepth) const;

    // true while update() runs: relations written then are registered with their neighbours
    // only when a member next leaves (see SpaceNeighborRelation)
    bool searching() const { return mSearching; }

    static const QString sClassName;

protected:
    // pRefuseMissing: throw when the proxy is missing from the list, else end the membership
    void removeMember(SpaceObject* pObject, bool pRemoveRelationsToIt, bool pRefuseMissing);
    // drops the proxies of removed members from the list, keeping the order of the others
    void compactMembers();
    // registers every relation of the members' lists with its neighbour
    void indexRelations();
    // the algorithm keeps the host's relations of members it does not search
    bool keepsRelations() const;

    QString mName;
    SpaceAlg* mSpaceAlg;
    // Removed members leave their proxy here, emptied, until the list is next read or updated,
    // so that removing many members one by one costs no shifting of the list per removal.
    QVector<SpaceProxyObject*> mObjects;
    qsizetype mRemovedCount = 0;
    bool mSearching = false;
    // no update has written relations since the lists were last indexed
    bool mRelationsIndexed = true;
    // the proxy of each member and its place in mObjects, so that membership needs no search
    struct Member
    {
        SpaceProxyObject* mProxy;
        qsizetype mIndex;
    };
    QHash<const SpaceObject*, Member> mProxies;
    QVector<SpaceProxyObject*> mVisibleObjects;
    QVector<SpaceProxyObject*> mNeighborObjects;
    // box widened by the members of a growing space; kept between updates
    zor::math::Vector<float> mNewMinPos;
    zor::math::Vector<float> mNewMaxPos;
};

}
}

#endif
