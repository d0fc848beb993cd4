#include "zor_space_cluster_analyzer.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

#include <QMutexLocker>

#include "zor_space_neighbor_group.h"
#include "zor_space_neighbor_relation.h"
#include "zor_space_proxy_object.h"

using namespace zor::space;

namespace
{

// Slots of the distinct space objects of a group: open addressing over a table of at least twice
// their number, so a lookup of a neighbour costs one or two probes of adjacent entries.
class ObjectSlots
{
public:
    explicit ObjectSlots(unsigned int pCapacity)
    {
        size_t size = 16;
        mShift = 60;
        while (size < 2 * static_cast<size_t>(pCapacity))
        {
            size *= 2;
            --mShift;
        }
        mMask = size - 1;
        mObjects.assign(size, nullptr);
        mSlots.resize(size);
    }
    // the slot of an object, given the next free one if it is new; true when it was new
    bool insert(const SpaceObject* pObject, unsigned int pNewSlot, unsigned int& pSlot)
    {
        for (size_t i = home(pObject);; i = (i + 1) & mMask)
        {
            if (mObjects[i] == pObject)
            {
                pSlot = mSlots[i];
                return false;
            }
            if (mObjects[i] == nullptr)
            {
                mObjects[i] = pObject;
                mSlots[i] = pSlot = pNewSlot;
                return true;
            }
        }
    }
    // the slot of an object, or -1 when it holds none
    long find(const SpaceObject* pObject) const
    {
        for (size_t i = home(pObject);; i = (i + 1) & mMask)
        {
            if (mObjects[i] == pObject) return mSlots[i];
            if (mObjects[i] == nullptr) return -1;
        }
    }

private:
    size_t home(const SpaceObject* pObject) const
    {
        // Fibonacci hashing: the top bits of the product spread neighbouring addresses apart
        return static_cast<size_t>((reinterpret_cast<uint64_t>(pObject) * 0x9E3779B97F4A7C15ull) >> mShift) & mMask;
    }

    std::vector<const SpaceObject*> mObjects;
    std::vector<unsigned int> mSlots;
    size_t mMask;
    unsigned int mShift;
};

}

SpaceClusterAnalyzer::SpaceClusterAnalyzer(const QString& pName)
    : SpaceObjectsAnalyzer(pName)
{}

SpaceClusterAnalyzer::SpaceClusterAnalyzer()
    : SpaceObjectsAnalyzer()
{}

SpaceClusterAnalyzer::~SpaceClusterAnalyzer() {}

void SpaceClusterAnalyzer::addObjectGroup(const QString& pGroupName)
{
    QMutexLocker locker(&mLock);
    assert(mSpaceObjectGroups.size() == 0 && "only one space object group is allowed for this type of analyzer");
    createObjectGroup(pGroupName);
}

void SpaceClusterAnalyzer::addObject(unsigned int, const SpaceObject*) {}

void SpaceClusterAnalyzer::addObjects(unsigned int, const QVector<const SpaceObject*>&) {}

void SpaceClusterAnalyzer::addObject(const QString&, const SpaceObject*) {}

void SpaceClusterAnalyzer::addObjects(const QString&, const QVector<const SpaceObject*>&) {}

// Every member opens a cluster unless an earlier member already drew it into one, and draws its
// neighbours into its own cluster. Objects are labelled, not members: a space object held by
// several members carries one label, and its position is that of its last member. Neighbours that
// are not members of the group are not followed and appear in no result.
void SpaceClusterAnalyzer::analyze()
{
    QMutexLocker locker(&mLock);
    if (mSpaceObjectGroups.size() == 0) return;
    clearResults();

    const SpaceProxyObjectGroup* group = mSpaceObjectGroups[0u];
    const unsigned int memberCount = group->objectCount();

    // one slot per distinct space object, in the order of first appearance
    ObjectSlots slotOfObject(memberCount);
    std::vector<NeighborGroup*> memberGroups(memberCount);
    std::vector<unsigned int> memberSlots(memberCount);
    std::vector<unsigned int> slotPositions;
    slotPositions.reserve(memberCount);
    for (unsigned int i = 0; i < memberCount; ++i)
    {
        SpaceProxyObject* proxy = group->proxyObject(i);
        memberGroups[i] = proxy->neighborGroup();
        if (slotOfObject.insert(proxy->spaceObject(), static_cast<unsigned int>(slotPositions.size()), memberSlots[i]))
            slotPositions.push_back(i);
        else
            slotPositions[memberSlots[i]] = i;
    }

    std::vector<int> slotLabels(slotPositions.size(), -1);
    int lastCluster = -1;
    for (unsigned int i = 0; i < memberCount; ++i)
    {
        int& label = slotLabels[memberSlots[i]];
        if (label < 0) label = ++lastCluster;
        const int memberLabel = label;
        for (SpaceNeighborRelation* relation : memberGroups[i]->neighborRelations())
        {
            const long slot = slotOfObject.find(relation->neighbor());
            if (slot >= 0) slotLabels[static_cast<size_t>(slot)] = memberLabel;
        }
    }

    // clusters that lost every object to later ones leave no gap in the names
    std::vector<unsigned int> clusterSizes(static_cast<size_t>(lastCluster + 1), 0u);
    for (int label : slotLabels) ++clusterSizes[static_cast<size_t>(label)];
    std::vector<zor::math::Vector<float>*> clusters(clusterSizes.size(), nullptr);
    for (size_t id = 0; id < clusterSizes.size(); ++id)
    {
        if (clusterSizes[id] == 0) continue;
        clusters[id] = new zor::math::Vector<float>(clusterSizes[id]);
        mResults.add(QString("cluster%1").arg(mResults.size()), *clusters[id]);
    }
    // reused as the fill level of each cluster
    std::fill(clusterSizes.begin(), clusterSizes.end(), 0u);
    for (size_t slot = 0; slot < slotLabels.size(); ++slot)
    {
        const size_t id = static_cast<size_t>(slotLabels[slot]);
        clusters[id]->values()[clusterSizes[id]++] = static_cast<float>(slotPositions[slot]);
    }
}
