#ifndef ZOR_SPACE_OBJECTS_ANALYZER_H
#define ZOR_SPACE_OBJECTS_ANALYZER_H

#include <QMutex>
#include <QString>
#include <QVector>

#include "zor_data_indexhash.h"
#include "zor_math_vector.h"
#include "zor_space_export.h"

namespace zor
{
namespace space
{

class NeighborGroup;
class SpaceObject;
class SpaceProxyObject;

// A list of space objects for an analyzer: each member is a proxy the group makes itself, either
// (object, null) for a plain object or (its object, the group) for a neighbour group. Owns the
// proxies, not what they point to; the host removes objects and groups before they go away.
// Every operation takes the group's lock (not recursive).
class ZOR_SPACE_EXPORT SpaceProxyObjectGroup
{
public:
    SpaceProxyObjectGroup();
    // owns its proxies
    SpaceProxyObjectGroup(const SpaceProxyObjectGroup&) = delete;
    SpaceProxyObjectGroup& operator=(const SpaceProxyObjectGroup&) = delete;
    ~SpaceProxyObjectGroup();

    unsigned int objectCount() const;
    SpaceProxyObject* proxyObject(unsigned int pIndex) const;
    SpaceObject* spaceObject(unsigned int pIndex) const;
    // null for a plain space object
    NeighborGroup* neighborGroup(unsigned int pIndex) const;

    // duplicates are allowed
    void addObject(SpaceObject* pSpaceObject);
    void addObject(NeighborGroup* pNeighborGroup);
    // every member holding the object without a neighbour group
    void removeObject(SpaceObject* pSpaceObject);
    // every member holding that neighbour group
    void removeObject(NeighborGroup* pNeighborGroup);
    void removeObjects();

protected:
    QVector<SpaceProxyObject*> mSpaceObjects;
    mutable QMutex mLock;
};

// Named groups of space objects and the named result vectors of an analysis over them. Owns the
// groups and the results. Group and object operations and analyze() take the analyzer's lock and
// then the group's (neither lock is recursive); the accessors take none, so results are read only
// while no analyze() of this analyzer runs.
class ZOR_SPACE_EXPORT SpaceObjectsAnalyzer
{
public:
    typedef zor::data::IndexHash<QString, zor::math::Vector<float>> Results;

    SpaceObjectsAnalyzer(const QString& pName);
    SpaceObjectsAnalyzer();
    // owns its groups and results
    SpaceObjectsAnalyzer(const SpaceObjectsAnalyzer&) = delete;
    SpaceObjectsAnalyzer& operator=(const SpaceObjectsAnalyzer&) = delete;
    virtual ~SpaceObjectsAnalyzer();

    const QString& name() const { return mName; }
    bool modifiable() const { return mModifiable; }
    const Results& results() const { return mResults; }
    const zor::math::Vector<float>& result(unsigned int pResultIndex) const;
    const zor::math::Vector<float>& result(const QString& pResultName) const;
    bool checkObjectGroup(const QString& pGroupName) const { return mSpaceObjectGroups.contains(pGroupName); }

    virtual void addObjectGroup(const QString& pGroupName);
    virtual void removeObjectGroup(unsigned int pGroupIndex);
    virtual void removeObjectGroup(const QString& pGroupName);

    virtual void addObject(unsigned int pGroupIndex, const SpaceObject* pSpaceObject);
    virtual void addObjects(unsigned int pGroupIndex, const QVector<const SpaceObject*>& pSpaceObjects);
    virtual void addObject(const QString& pGroupName, const SpaceObject* pSpaceObject);
    virtual void addObjects(const QString& pGroupName, const QVector<const SpaceObject*>& pSpaceObjects);
    virtual void addObject(unsigned int pGroupIndex, const NeighborGroup* pNeighborGroup);
    virtual void addObjects(unsigned int pGroupIndex, const QVector<const NeighborGroup*>& pNeighborGroups);
    virtual void addObject(const QString& pGroupName, const NeighborGroup* pNeighborGroup);
    virtual void addObjects(const QString& pGroupName, const QVector<const NeighborGroup*>& pNeighborGroups);

    // the base class writes a trace of its groups to standard output; subclasses compute results
    virtual void analyze();

    void removeObject(unsigned int pGroupIndex, const SpaceObject* pSpaceObject);
    void removeObject(const QString& pGroupName, const SpaceObject* pSpaceObject);
    void removeObject(unsigned int pGroupIndex, const NeighborGroup* pNeighborGroup);
    void removeObject(const QString& pGroupName, const NeighborGroup* pNeighborGroup);
    // the group stays, empty
    void removeObjects(unsigned int pGroupIndex);
    void removeObjects(const QString& pGroupName);

protected:
    // the group of a name or position; asserts that it exists. The caller holds mLock.
    SpaceProxyObjectGroup* objectGroup(const QString& pGroupName) const;
    SpaceProxyObjectGroup* objectGroup(unsigned int pGroupIndex) const;
    // creates an empty group under a new name; the caller holds mLock
    void createObjectGroup(const QString& pGroupName);
    // deletes every result vector and empties the results; the caller holds mLock
    void clearResults();

    zor::data::IndexHash<QString, SpaceProxyObjectGroup> mSpaceObjectGroups;
    Results mResults;
    QString mName;
    bool mModifiable;
    QMutex mLock;
};

}
}

#endif
