/*
 * Keeps the members of a space and drives the neighbour search over them. The list mObjects holds
 * the member order, while the map mProxies leads from an object to its proxy and list index.
 * Removal takes a member out of the map at once but leaves its emptied proxy in the list, counted
 * in mRemovedCount, until compactMembers() deletes it; a walk over the list must therefore compact
 * first or skip emptied entries. An update sorts the members into visible and searching ones, then
 * has the algorithm build its structure before it looks for neighbours.
 */
#include "zor_space.h"

#include "zor_space_alg.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_object.h"
#include "zor_space_proxy_object.h"

using namespace zor::space;
using zor::math::Vector;

const QString Space::sClassName = "Space";

// pSpaceAlg is dereferenced to size the two bound vectors, so it must not be null. The space takes
// ownership and deletes it in the destructor.
Space::Space(const QString& pName, SpaceAlg* pSpaceAlg)
    : mName(pName)
    , mSpaceAlg(pSpaceAlg)
    , mNewMinPos(pSpaceAlg->dim())
    , mNewMaxPos(pSpaceAlg->dim())
{}

Space::~Space()
{
    // From here on nothing may call dim(), minPos() or maxPos(), which all go through the
    // algorithm.
    delete mSpaceAlg;
    mSpaceAlg = nullptr;
    mVisibleObjects.clear();
    mNeighborObjects.clear();
    // every member goes, in member order, so no relation to a leaving member needs to be
    // searched for in this space
    for (qsizetype i = 0; i < mObjects.size(); ++i)
    {
        // Removal empties the entry without shrinking the list, so the index loop stays valid.
        if (mObjects[i]->spaceObject() != nullptr) removeMember(mObjects[i]->spaceObject(), false, true);
    }
    // members whose proxy an edited list lost
    while (!mProxies.isEmpty()) removeMember(mProxies.begin().value().mProxy->spaceObject(), false, false);
    compactMembers();
}

QVector<SpaceProxyObject*>& Space::objects()
{
    // Callers get the list itself and may edit it, so emptied proxies are dropped first. Later
    // edits can make the stored indices stale, which removeMember() allows for.
    compactMembers();
    return mObjects;
}

// Closes the gaps in place and keeps the member order. With the entries A, emptied, C, the emptied
// proxy is deleted, C moves from index 2 to 1 and the list shrinks to two.
void Space::compactMembers()
{
    if (mRemovedCount == 0) return;
    qsizetype kept = 0;
    for (SpaceProxyObject* proxy : mObjects)
    {
        if (proxy->spaceObject() == nullptr)
        {
            delete proxy;
            continue;
        }
        // The stored index must follow the move, or the next removal would have to search the
        // whole list.
        mProxies[proxy->spaceObject()].mIndex = kept;
        mObjects[kept++] = proxy;
    }
    mObjects.resize(kept);
    mRemovedCount = 0;
}

unsigned int Space::dim() const
{
    return mSpaceAlg->dim();
}

const Vector<float>& Space::minPos() const
{
    return mSpaceAlg->minPos();
}

const Vector<float>& Space::maxPos() const
{
    return mSpaceAlg->maxPos();
}

bool Space::checkObject(SpaceObject* pObject) const
{
    return mProxies.contains(pObject);
}

SpaceProxyObject* Space::object(SpaceObject* pObject)
{
    const auto found = mProxies.constFind(pObject);
    return found != mProxies.constEnd() ? found.value().mProxy : nullptr;
}

void Space::addObject(SpaceObject* pObject, bool pVisible, NeighborGroupAlg* pNeighborGroupAlg)
{
    // Both checks come before any allocation or registration, so a refused object leaves the space
    // unchanged.
    if (pObject->dim() != dim())
        throw SpaceException("ERR_SPACE_DIM", QString("Space Object Dimension (%1) doesn't match Space %2 dimension (%3)").arg(QString::number(pObject->dim()), mName, QString::number(dim())), __FILE__, "addObject", __LINE__);
    if (checkObject(pObject))
        throw SpaceException("ERR_SPACE_OBJECT_STORE", QString("Space Object Already Stored in Space %1").arg(mName), __FILE__, "addObject", __LINE__);

    NeighborGroup* group = new NeighborGroup(pObject, this, pVisible, pNeighborGroupAlg);
    pObject->addNeighborGroup(group);
    SpaceProxyObject* proxy = new SpaceProxyObject(pObject, group);
    // The size before the append is the index the proxy is about to get; appending first would
    // store one too many.
    mProxies.insert(pObject, Member{proxy, mObjects.size()});
    mObjects.append(proxy);
}

void Space::setObject(SpaceObject* pObject, bool pVisible, NeighborGroupAlg* pNeighborGroupAlg)
{
    SpaceProxyObject* proxy = object(pObject);
    if (proxy == nullptr)
        throw SpaceException("ERR_SPACE_OBJECT_STORE", QString("Space Object Not Stored in Space %1").arg(mName), __FILE__, "setObject", __LINE__);

    NeighborGroup* group = proxy->neighborGroup();
    group->setVisible(pVisible);
    group->setNeighborGroupAlg(pNeighborGroupAlg);
}

void Space::removeObject(SpaceObject* pObject)
{
    removeMember(pObject, true, true);
}

// Unlike removeObject(), this accepts a member whose proxy is gone from the list.
void Space::endMembership(SpaceObject* pObject)
{
    removeMember(pObject, true, false);
}

void Space::removeMember(SpaceObject* pObject, bool pRemoveRelationsToIt, bool pRefuseMissing)
{
    const auto found = mProxies.find(pObject);
    // An object that is not a member is ignored without an error.
    if (found == mProxies.end()) return;
    SpaceProxyObject* proxy = found.value().mProxy;
    // the relations the last update wrote are found through their neighbours from now on
    if (pRemoveRelationsToIt && !mRelationsIndexed) indexRelations();
    qsizetype index = found.value().mIndex;
    // the list may have been edited from outside: then the proxy is looked for
    if (index >= mObjects.size() || mObjects[index] != proxy) index = mObjects.indexOf(proxy);
    // Thrown before the map entry is erased, so the object is still a member afterwards.
    if (index < 0 && pRefuseMissing)
        throw SpaceException("ERR_SPACE_OBJECT_STORE", QString("Space Object Missing from the Member List of Space %1").arg(mName), __FILE__, "removeObject", __LINE__);
    mProxies.erase(found);

    // The group is fetched before the proxy is cleared, and deleted only after the object has let
    // go of it.
    NeighborGroup* group = proxy->neighborGroup();
    pObject->removeNeighborGroup(group);
    // the proxy stays in the list, emptied, until the list is compacted
    proxy->clear();
    // A listed proxy is left for compactMembers() to delete; one outside the list would never be
    // reached there, so it goes now.
    if (index >= 0) ++mRemovedCount;
    else delete proxy;
    delete group;

    // no relation may outlive its neighbour: each one is registered with it
    if (pRemoveRelationsToIt) pObject->removeIncomingRelations(this);
}

void Space::update()
{
    // also when the algorithm throws
    struct Searching
    {
        explicit Searching(Space& pSpace)
            : mSpace(pSpace)
        {
            mSpace.mSearching = true;
            // The coming search writes new relations, so the first removal after it has to index
            // them again.
            mSpace.mRelationsIndexed = false;
        }
        ~Searching() { mSpace.mSearching = false; }
        Space& mSpace;
    };
    if (mSpaceAlg->fixedSize())
    {
        // the algorithm may take the members by their roles in a walk of its own
        compactMembers();
        Searching searching(*this);
        // True means the algorithm did the whole update, so the two lists are emptied rather than
        // left with entries from an earlier one. False falls through to the general path.
        if (mSpaceAlg->updateMembers(mObjects, keepsRelations()))
        {
            mVisibleObjects.clear();
            mNeighborObjects.clear();
            return;
        }
    }
    updateObjects();
    Searching searching(*this);
    mSpaceAlg->updateStructure(mVisibleObjects);
    mSpaceAlg->updateNeighbors(mNeighborObjects);
}

bool Space::keepsRelations() const
{
    // the host's relations of a member with a position that is not finite stay where the
    // algorithm keeps them; a search would only fill them with undefined distances
    return dynamic_cast<PermanentNeighborsAlg*>(mSpaceAlg) != nullptr;
}

void Space::indexRelations()
{
    for (SpaceProxyObject* proxy : mObjects)
    {
        NeighborGroup* group = proxy->neighborGroup();
        // Emptied proxies may still be in the list, as removal calls this without compacting.
        if (group == nullptr) continue;
        for (SpaceNeighborRelation* relation : group->neighborRelations()) relation->relink();
    }
    mRelationsIndexed = true;
}

void Space::updateObjects()
{
    compactMembers();
    mVisibleObjects.clear();
    mNeighborObjects.clear();

    const Vector<float>& minPos = mSpaceAlg->minPos();
    const Vector<float>& maxPos = mSpaceAlg->maxPos();
    const unsigned int dim = minPos.dim();

    const bool keepsRelations = this->keepsRelations();

    if (mSpaceAlg->fixedSize())
    {
        for (SpaceProxyObject* proxy : mObjects)
        {
            // as in a growing space, a policy without a count limit takes part too
            const unsigned int role = mSpaceAlg->role(proxy, keepsRelations);
            if (role & SpaceAlg::RoleVisible) mVisibleObjects.append(proxy);
            if (role & SpaceAlg::RoleSearched) mNeighborObjects.append(proxy);
        }
        return;
    }

    // Starting from the present bounds means the box can grow but never shrink. With bounds 0 to
    // 10 on an axis, a member at 12 gives 0 to 12, and one at 5 changes nothing.
    mNewMinPos = minPos;
    mNewMaxPos = maxPos;
    float* newMin = mNewMinPos.values();
    float* newMax = mNewMaxPos.values();
    for (SpaceProxyObject* proxy : mObjects)
    {
        const float* position = proxy->position().values();
        // Skipped before the bounds are touched, so a member outside the search cannot stretch the
        // box.
        if (mSpaceAlg->outOfSearch(proxy, keepsRelations)) continue;
        for (unsigned int d = 0; d < dim; ++d)
        {
            if (newMin[d] > position[d]) newMin[d] = position[d];
            if (position[d] > newMax[d]) newMax[d] = position[d];
        }
        if (proxy->visible()) mVisibleObjects.append(proxy);
        if (proxy->canHaveNeighbors()) mNeighborObjects.append(proxy);
    }
    if (mNewMinPos != minPos || mNewMaxPos != maxPos) mSpaceAlg->resize(mNewMinPos, mNewMaxPos);
}

QString Space::info(int pDepth) const
{
    QString text = QString("name: %1\n").arg(mName);
    // The qualified call always runs the SpaceAlg version, even if a derived algorithm overrides
    // it.
    text += mSpaceAlg->SpaceAlg::info();
    // A const method cannot compact, so emptied entries are subtracted: five entries with two
    // emptied give 3.
    text += QString("objectCount %1\n").arg(mObjects.size() - mRemovedCount);
    // Zero leaves the members out; each nested call gets one level less.
    if (pDepth != 0)
    {
        for (const SpaceProxyObject* proxy : mObjects)
        {
            if (proxy->spaceObject() != nullptr) text += QString("object %1 ").arg(proxy->info(pDepth - 1)) + "\n";
        }
    }
    return text;
}
