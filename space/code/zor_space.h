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
    QVector<SpaceProxyObject*>& objects() { return mObjects; }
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
    // ignores an object that is not a member; the relations other members hold to it go too
    // throws SpaceException (declared; raises none)
    virtual void removeObject(SpaceObject* pObject);

    // throws SpaceException
    void update();
    // throws SpaceException
    void updateObjects();

    QString info(int pDepth) const;

    static const QString sClassName;

protected:
    void removeMember(SpaceObject* pObject, bool pRemoveRelationsToIt);

    QString mName;
    SpaceAlg* mSpaceAlg;
    QVector<SpaceProxyObject*> mObjects;
    // the proxy of each member, so that membership needs no search of mObjects
    QHash<const SpaceObject*, SpaceProxyObject*> mProxies;
    QVector<SpaceProxyObject*> mVisibleObjects;
    QVector<SpaceProxyObject*> mNeighborObjects;
    // box widened by the members of a growing space; kept between updates
    zor::math::Vector<float> mNewMinPos;
    zor::math::Vector<float> mNewMaxPos;
};

}
}

#endif
