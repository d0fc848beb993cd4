/*
 * Collects space objects and neighbour groups in named lists and writes a trace of them. An
 * analyzer finds a list by name or position under its own lock; the list then wraps each pointer
 * in a proxy, or deletes the matching proxies, under a second lock. Code that needs both locks
 * takes them in that order, and since neither is recursive, the helpers called with the analyzer's
 * lock held do not take it again. The objects themselves stay with the host and must outlive their
 * membership. Results are only stored, handed out and cleared here; computing them is left to
 * subclasses.
 */
#include "zor_space_objects_analyzer.h"

#include <cassert>
#include <iostream>
#include <sstream>

#include <QMutexLocker>

#include "zor_space_neighbor_group.h"
#include "zor_space_object.h"
#include "zor_space_proxy_object.h"

using namespace zor::space;

namespace
{

// The group keeps every object handed over read-only, in order.
template <typename Object>
void addAll(SpaceProxyObjectGroup* pGroup, const QVector<const Object*>& pObjects)
{
    // The template type selects the addObject() overload, so one loop serves both plain objects
    // and neighbour groups. The group's lock is taken anew for each element; the analyzer's lock,
    // held by the caller, keeps the batch together.
    for (const Object* object : pObjects)
        pGroup->addObject(const_cast<Object*>(object));
}

} // namespace

SpaceProxyObjectGroup::SpaceProxyObjectGroup() {}

SpaceProxyObjectGroup::~SpaceProxyObjectGroup()
{
    // Deletes the proxies but not what they point to. No lock may be held here, because
    // removeObjects() takes it.
    removeObjects();
}

// The count may be outdated as soon as the lock is released, so a loop over the members needs an
// outer lock, as analyze() has.
unsigned int SpaceProxyObjectGroup::objectCount() const
{
    QMutexLocker locker(&mLock);
    return static_cast<unsigned int>(mSpaceObjects.size());
}

// The lock covers only the lookup: the returned proxy lives until its member is removed. Removing
// a member moves the later ones down by one index.
SpaceProxyObject* SpaceProxyObjectGroup::proxyObject(unsigned int pIndex) const
{
    QMutexLocker locker(&mLock);
    assert(pIndex < mSpaceObjects.size() && "index out of range!");
    return mSpaceObjects[pIndex];
}

SpaceObject* SpaceProxyObjectGroup::spaceObject(unsigned int pIndex) const
{
    QMutexLocker locker(&mLock);
    assert(pIndex < mSpaceObjects.size() && "index out of range!");
    return mSpaceObjects[pIndex]->spaceObject();
}

NeighborGroup* SpaceProxyObjectGroup::neighborGroup(unsigned int pIndex) const
{
    QMutexLocker locker(&mLock);
    assert(pIndex < mSpaceObjects.size() && "index out of range!");
    return mSpaceObjects[pIndex]->neighborGroup();
}

void SpaceProxyObjectGroup::addObject(SpaceObject* pSpaceObject)
{
    // The null group marks a plain object, and removeObject() relies on that mark. The proxy is
    // built before locking, so the lock covers only the append.
    SpaceProxyObject* proxy = new SpaceProxyObject(pSpaceObject, nullptr);
    QMutexLocker locker(&mLock);
    mSpaceObjects.append(proxy);
}

void SpaceProxyObjectGroup::addObject(NeighborGroup* pNeighborGroup)
{
    // The neighbour group is read here to get its object, so it must be alive and not null.
    SpaceProxyObject* proxy = new SpaceProxyObject(pNeighborGroup->spaceObject(), pNeighborGroup);
    QMutexLocker locker(&mLock);
    mSpaceObjects.append(proxy);
}

void SpaceProxyObjectGroup::removeObject(SpaceObject* pSpaceObject)
{
    QMutexLocker locker(&mLock);
    // An empty group asserts, while an object missing from a group with other members is simply
    // not found.
    assert(mSpaceObjects.size() > 0 && "space data group is empty!");
    // Going backwards, a removal shifts only members already checked. With A, B, A and A to
    // remove, index 2 goes, index 1 stays, index 0 goes, and B is left. The index must be signed,
    // or the test for i >= 0 would never end the loop.
    for (qsizetype i = mSpaceObjects.size() - 1; i >= 0; --i)
    {
        SpaceProxyObject* proxy = mSpaceObjects[i];
        // Without the null test, removing an object would also drop the members that were added
        // through one of its neighbour groups.
        if (proxy->spaceObject() == pSpaceObject && proxy->neighborGroup() == nullptr)
        {
            mSpaceObjects.removeAt(i);
            delete proxy;
        }
    }
}

void SpaceProxyObjectGroup::removeObject(NeighborGroup* pNeighborGroup)
{
    QMutexLocker locker(&mLock);
    assert(mSpaceObjects.size() > 0 && "space data group is empty!");
    // The argument must not be null: plain members hold null as their group and would all match.
    for (qsizetype i = mSpaceObjects.size() - 1; i >= 0; --i)
    {
        SpaceProxyObject* proxy = mSpaceObjects[i];
        // a member made from this group holds the group's object too; the group itself is not
        // read, so a host may remove a group that its space has already deleted
        if (proxy->neighborGroup() == pNeighborGroup)
        {
            mSpaceObjects.removeAt(i);
            delete proxy;
        }
    }
}

void SpaceProxyObjectGroup::removeObjects()
{
    QMutexLocker locker(&mLock);
    // qDeleteAll() frees the proxies but leaves their pointers in the vector, so the clear has to
    // follow.
    qDeleteAll(mSpaceObjects);
    mSpaceObjects.clear();
}

SpaceObjectsAnalyzer::SpaceObjectsAnalyzer(const QString& pName)
    : mName(pName)
    , mModifiable(true)
{}

// The name is left unset; a subclass using this constructor has to assign mName before the manager
// reads name() as the key.
SpaceObjectsAnalyzer::SpaceObjectsAnalyzer()
    : mModifiable(true)
{}

// Takes no lock, so no other thread may still be using the analyzer.
SpaceObjectsAnalyzer::~SpaceObjectsAnalyzer()
{
    for (unsigned int i = 0; i < mSpaceObjectGroups.size(); ++i) delete mSpaceObjectGroups[i];
    mSpaceObjectGroups.clear();
    clearResults();
}

// The reference is to a vector the analyzer owns, and clearResults() deletes it; copy the value to
// keep it longer.
const zor::math::Vector<float>& SpaceObjectsAnalyzer::result(unsigned int pResultIndex) const
{
    assert(mResults.size() > pResultIndex && "analyzer result index out of bounds!");
    return *mResults[pResultIndex];
}

const zor::math::Vector<float>& SpaceObjectsAnalyzer::result(const QString& pResultName) const
{
    assert(mResults.contains(pResultName) && "analyzer result name not found!");
    return *mResults[pResultName];
}

SpaceProxyObjectGroup* SpaceObjectsAnalyzer::objectGroup(const QString& pGroupName) const
{
    assert(mSpaceObjectGroups.contains(pGroupName) && "object group name not found!");
    return mSpaceObjectGroups[pGroupName];
}

SpaceProxyObjectGroup* SpaceObjectsAnalyzer::objectGroup(unsigned int pGroupIndex) const
{
    assert(mSpaceObjectGroups.size() > pGroupIndex && "object group index out of bounds!");
    return mSpaceObjectGroups[pGroupIndex];
}

// Does not look at mModifiable, so a subclass can set up its own fixed groups while
// addObjectGroup() refuses new ones from outside.
void SpaceObjectsAnalyzer::createObjectGroup(const QString& pGroupName)
{
    assert(mSpaceObjectGroups.contains(pGroupName) == false && "object group name already exists!");
    mSpaceObjectGroups.add(pGroupName, *new SpaceProxyObjectGroup());
}

void SpaceObjectsAnalyzer::clearResults()
{
    for (unsigned int i = 0; i < mResults.size(); ++i) delete mResults[i];
    mResults.clear();
}

void SpaceObjectsAnalyzer::addObjectGroup(const QString& pGroupName)
{
    QMutexLocker locker(&mLock);
    assert(mModifiable && "this analyzer doesn't permit to manually add object groups");
    createObjectGroup(pGroupName);
}

void SpaceObjectsAnalyzer::removeObjectGroup(unsigned int pGroupIndex)
{
    QMutexLocker locker(&mLock);
    assert(mModifiable && "this analyzer doesn't permit to manually remove object groups");
    // Fetched before the removal, since afterwards the index no longer leads to this group.
    // Deleting the group frees its proxies and leaves the host's objects alone.
    SpaceProxyObjectGroup* group = objectGroup(pGroupIndex);
    mSpaceObjectGroups.remove(pGroupIndex);
    delete group;
}

void SpaceObjectsAnalyzer::removeObjectGroup(const QString& pGroupName)
{
    QMutexLocker locker(&mLock);
    assert(mModifiable && "this analyzer doesn't permit to manually remove object groups");
    SpaceProxyObjectGroup* group = objectGroup(pGroupName);
    mSpaceObjectGroups.remove(pGroupName);
    delete group;
}

// The groups keep the objects they are given for the host, which hands them over as read-only;
// the analyzers themselves never change an object.
void SpaceObjectsAnalyzer::addObject(unsigned int pGroupIndex, const SpaceObject* pSpaceObject)
{
    // mModifiable is not checked: it fixes the set of groups, not their members.
    QMutexLocker locker(&mLock);
    objectGroup(pGroupIndex)->addObject(const_cast<SpaceObject*>(pSpaceObject));
}

void SpaceObjectsAnalyzer::addObjects(unsigned int pGroupIndex, const QVector<const SpaceObject*>& pSpaceObjects)
{
    // One lock for the whole batch, so analyze() sees either none or all of these objects.
    QMutexLocker locker(&mLock);
    addAll(objectGroup(pGroupIndex), pSpaceObjects);
}

void SpaceObjectsAnalyzer::addObject(const QString& pGroupName, const SpaceObject* pSpaceObject)
{
    QMutexLocker locker(&mLock);
    objectGroup(pGroupName)->addObject(const_cast<SpaceObject*>(pSpaceObject));
}

void SpaceObjectsAnalyzer::addObjects(const QString& pGroupName, const QVector<const SpaceObject*>& pSpaceObjects)
{
    QMutexLocker locker(&mLock);
    addAll(objectGroup(pGroupName), pSpaceObjects);
}

void SpaceObjectsAnalyzer::addObject(unsigned int pGroupIndex, const NeighborGroup* pNeighborGroup)
{
    QMutexLocker locker(&mLock);
    objectGroup(pGroupIndex)->addObject(const_cast<NeighborGroup*>(pNeighborGroup));
}

void SpaceObjectsAnalyzer::addObjects(unsigned int pGroupIndex, const QVector<const NeighborGroup*>& pNeighborGroups)
{
    QMutexLocker locker(&mLock);
    addAll(objectGroup(pGroupIndex), pNeighborGroups);
}

void SpaceObjectsAnalyzer::addObject(const QString& pGroupName, const NeighborGroup* pNeighborGroup)
{
    QMutexLocker locker(&mLock);
    objectGroup(pGroupName)->addObject(const_cast<NeighborGroup*>(pNeighborGroup));
}

void SpaceObjectsAnalyzer::addObjects(const QString& pGroupName, const QVector<const NeighborGroup*>& pNeighborGroups)
{
    QMutexLocker locker(&mLock);
    addAll(objectGroup(pGroupName), pNeighborGroups);
}

void SpaceObjectsAnalyzer::removeObject(unsigned int pGroupIndex, const SpaceObject* pSpaceObject)
{
    QMutexLocker locker(&mLock);
    objectGroup(pGroupIndex)->removeObject(const_cast<SpaceObject*>(pSpaceObject));
}

void SpaceObjectsAnalyzer::removeObject(const QString& pGroupName, const SpaceObject* pSpaceObject)
{
    QMutexLocker locker(&mLock);
    objectGroup(pGroupName)->removeObject(const_cast<SpaceObject*>(pSpaceObject));
}

void SpaceObjectsAnalyzer::removeObject(unsigned int pGroupIndex, const NeighborGroup* pNeighborGroup)
{
    QMutexLocker locker(&mLock);
    objectGroup(pGroupIndex)->removeObject(const_cast<NeighborGroup*>(pNeighborGroup));
}

void SpaceObjectsAnalyzer::removeObject(const QString& pGroupName, const NeighborGroup* pNeighborGroup)
{
    QMutexLocker locker(&mLock);
    objectGroup(pGroupName)->removeObject(const_cast<NeighborGroup*>(pNeighborGroup));
}

void SpaceObjectsAnalyzer::removeObjects(unsigned int pGroupIndex)
{
    QMutexLocker locker(&mLock);
    objectGroup(pGroupIndex)->removeObjects();
}

void SpaceObjectsAnalyzer::removeObjects(const QString& pGroupName)
{
    QMutexLocker locker(&mLock);
    objectGroup(pGroupName)->removeObjects();
}

void SpaceObjectsAnalyzer::analyze()
{
    // held so that group changes from another thread cannot delete what the trace reads
    QMutexLocker locker(&mLock);
    // The text is gathered in memory and handed to std::cout in one piece at the end.
    std::ostringstream trace;
    trace << "SpaceDataAnalyzer " << mName.toStdString() << " analyze "
          << "\n";
    for (unsigned int i = 0; i < mSpaceObjectGroups.size(); ++i)
    {
        trace << i << ". objectGroup " << mSpaceObjectGroups.key(i).toStdString() << "\n";
        const SpaceProxyObjectGroup* group = mSpaceObjectGroups[i];
        // Reading the count once is enough, because the analyzer's add and remove operations wait
        // for mLock.
        const unsigned int objectCount = group->objectCount();
        for (unsigned int j = 0; j < objectCount; ++j)
        {
            SpaceProxyObject* proxy = group->proxyObject(j);
            // Both branches read the host's data, so a member whose object or group is already
            // gone must have been removed before. Numbering restarts in each group: a first group
            // g holding one neighbour group n gives "0. objectGroup g" and then "0. neigborGroup
            // n".
            if (proxy->neighborGroup() != nullptr)
                trace << j << ". neigborGroup " << proxy->neighborGroup()->name().toStdString() << "\n";
            else
                trace << j << ". spaceObject " << proxy->position() << "\n";
        }
    }
    std::cout << trace.str() << std::flush;
}
