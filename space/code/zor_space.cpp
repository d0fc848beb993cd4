#include "zor_space.h"

#include "zor_space_alg.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_object.h"
#include "zor_space_proxy_object.h"

using namespace zor::space;
using zor::math::Vector;

const QString Space::sClassName = "Space";

Space::Space(const QString& pName, SpaceAlg* pSpaceAlg)
    : mName(pName)
    , mSpaceAlg(pSpaceAlg)
    , mNewMinPos(pSpaceAlg->dim())
    , mNewMaxPos(pSpaceAlg->dim())
{}

Space::~Space()
{
    delete mSpaceAlg;
    mSpaceAlg = nullptr;
    mVisibleObjects.clear();
    mNeighborObjects.clear();
    // every member goes, so no relation to a leaving member needs to be searched for
    while (mObjects.isEmpty() == false) removeMember(mObjects.first()->spaceObject(), false);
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
    return mProxies.value(pObject, nullptr);
}

void Space::addObject(SpaceObject* pObject, bool pVisible, NeighborGroupAlg* pNeighborGroupAlg)
{
    if (pObject->dim() != dim())
        throw SpaceException("ERR_SPACE_DIM", QString("Space Object Dimension (%1) doesn't match Space %2 dimension (%3)").arg(QString::number(pObject->dim()), mName, QString::number(dim())), __FILE__, "addObject", __LINE__);
    if (checkObject(pObject))
        throw SpaceException("ERR_SPACE_OBJECT_STORE", QString("Space Object Already Stored in Space %1").arg(mName), __FILE__, "addObject", __LINE__);

    NeighborGroup* group = new NeighborGroup(pObject, this, pVisible, pNeighborGroupAlg);
    pObject->addNeighborGroup(group);
    SpaceProxyObject* proxy = new SpaceProxyObject(pObject, group);
    mObjects.append(proxy);
    mProxies.insert(pObject, proxy);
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
    removeMember(pObject, true);
}

void Space::removeMember(SpaceObject* pObject, bool pRemoveRelationsToIt)
{
    const auto found = mProxies.find(pObject);
    if (found == mProxies.end()) return;
    SpaceProxyObject* proxy = found.value();
    mProxies.erase(found);
    // the list keeps the order members joined in
    mObjects.removeAt(mObjects.indexOf(proxy));

    NeighborGroup* group = proxy->neighborGroup();
    pObject->removeNeighborGroup(group);
    delete proxy;
    delete group;

    // no relation may outlive its neighbour; searches and hosts may append relations straight
    // into a list, bypassing the policy, so only a scan of every list finds them all
    if (pRemoveRelationsToIt == false) return;
    for (SpaceProxyObject* member : mObjects)
    {
        QVector<SpaceNeighborRelation*>& relations = member->neighborGroup()->neighborRelations();
        for (qsizetype i = relations.size() - 1; i >= 0; --i)
        {
            if (relations.at(i)->neighbor() == pObject) delete relations.takeAt(i);
        }
    }
}

void Space::update()
{
    updateObjects();
    mSpaceAlg->updateStructure(mVisibleObjects);
    mSpaceAlg->updateNeighbors(mNeighborObjects);
}

void Space::updateObjects()
{
    mVisibleObjects.clear();
    mNeighborObjects.clear();

    const Vector<float>& minPos = mSpaceAlg->minPos();
    const Vector<float>& maxPos = mSpaceAlg->maxPos();
    const unsigned int dim = minPos.dim();
    const float* boxMin = minPos.values();
    const float* boxMax = maxPos.values();

    if (mSpaceAlg->fixedSize())
    {
        for (SpaceProxyObject* proxy : mObjects)
        {
            const float* position = proxy->position().values();
            bool inside = true;
            for (unsigned int d = 0; d < dim && inside; ++d) inside = position[d] >= boxMin[d] && position[d] <= boxMax[d];
            if (inside == false) continue;

            if (proxy->visible()) mVisibleObjects.append(proxy);
            // as in a growing space, a policy without a count limit takes part too
            if (proxy->canHaveNeighbors()) mNeighborObjects.append(proxy);
        }
        return;
    }

    mNewMinPos = minPos;
    mNewMaxPos = maxPos;
    float* newMin = mNewMinPos.values();
    float* newMax = mNewMaxPos.values();
    for (SpaceProxyObject* proxy : mObjects)
    {
        const float* position = proxy->position().values();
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
    text += mSpaceAlg->SpaceAlg::info();
    text += QString("objectCount %1\n").arg(mObjects.size());
    if (pDepth != 0)
    {
        for (const SpaceProxyObject* proxy : mObjects) text += QString("object %1 ").arg(proxy->info(pDepth - 1)) + "\n";
    }
    return text;
}
