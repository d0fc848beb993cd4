#include "zor_space_cluster_analyzer.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>
#include <vector>

#include <QMutexLocker>

#include "zor_space_neighbor_group.h"
#include "zor_space_neighbor_relation.h"
#include "zor_space_proxy_object.h"

using namespace zor::space;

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
    std::unordered_map<const SpaceObject*, unsigned int> slotOfObject;
    slotOfObject.reserve(memberCount);
    std::vector<NeighborGroup*> memberGroups(memberCount);
    std::vector<unsigned int> memberSlots(memberCount);
    std::vector<unsigned int> slotPositions;
    slotPositions.reserve(memberCount);
    for (unsigned int i = 0; i < memberCount; ++i)
    {
        SpaceProxyObject* proxy = group->proxyObject(i);
        memberGroups[i] = proxy->neighborGroup();
        const auto entry = slotOfObject.emplace(proxy->spaceObject(), static_cast<unsigned int>(slotPositions.size()));
        if (entry.second) slotPositions.push_back(i);
        else slotPositions[entry.first->second] = i;
        memberSlots[i] = entry.first->second;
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
            const auto found = slotOfObject.find(relation->neighbor());
            if (found != slotOfObject.end()) slotLabels[found->second] = memberLabel;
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
