#ifndef ANALYZER_TEST_SUPPORT_H
#define ANALYZER_TEST_SUPPORT_H

// Helpers shared by the analyzer tests.
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include <QString>

#include "zor_space.h"
#include "zor_space_alg.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_object.h"
#include "zor_space_objects_analyzer.h"
#include "zor_test_vectors.h"

// Members of one plane whose neighbour lists the test writes itself: the space's own algorithm
// searches nothing. The space goes before its objects.
class LinkedPlane
{
public:
    LinkedPlane()
        : space("plane", new zor::space::SpaceAlg(2u))
    {}
    // a new member at (x, 0) with a policy that takes every neighbour
    zor::space::SpaceObject* add(float pX = 0.0f)
    {
        objects.emplace_back(new zor::space::SpaceObject(vec({pX, 0.0f})));
        space.addObject(objects.back().get(), true, new zor::space::NeighborGroupAlg(-1.0f, -1, false));
        return objects.back().get();
    }
    zor::space::NeighborGroup* group(zor::space::SpaceObject* pObject) { return pObject->neighborGroup("plane"); }
    zor::space::NeighborGroup* group(size_t pIndex) { return group(objects[pIndex].get()); }
    // pTo enters pFrom's neighbour list
    void link(size_t pFrom, size_t pTo) { group(pFrom)->addNeighbor(objects[pTo].get()); }

    std::vector<std::unique_ptr<zor::space::SpaceObject>> objects;
    zor::space::Space space;
};

// Opens an analyzer's groups to the tests and lets them forbid manual group changes.
template <typename Analyzer>
class OpenAnalyzer : public Analyzer
{
public:
    using Analyzer::Analyzer;
    const zor::space::SpaceProxyObjectGroup& group(const QString& pGroupName) { return *this->mSpaceObjectGroups[pGroupName]; }
    unsigned int groupCount() const { return this->mSpaceObjectGroups.size(); }
    void forbidChanges() { this->mModifiable = false; }
};

// The members of a group as (object, neighbour group) pairs, in member order.
inline std::vector<std::pair<const zor::space::SpaceObject*, const zor::space::NeighborGroup*>>
members(const zor::space::SpaceProxyObjectGroup& pGroup)
{
    std::vector<std::pair<const zor::space::SpaceObject*, const zor::space::NeighborGroup*>> result;
    for (unsigned int i = 0; i < pGroup.objectCount(); ++i) result.emplace_back(pGroup.spaceObject(i), pGroup.neighborGroup(i));
    return result;
}

typedef std::multiset<std::multiset<int>> Clusters;

// The results of a cluster analysis as sets of member positions, their order inside a result
// and among results left aside; the names must run from "cluster0" without a gap.
inline Clusters clusters(const zor::space::SpaceObjectsAnalyzer& pAnalyzer)
{
    Clusters result;
    const zor::space::SpaceObjectsAnalyzer::Results& results = pAnalyzer.results();
    for (unsigned int k = 0; k < results.size(); ++k)
    {
        EXPECT_EQ(results.key(k).toStdString(), QString("cluster%1").arg(k).toStdString());
        std::multiset<int> positions;
        const zor::math::Vector<float>& cluster = *results[k];
        for (unsigned int i = 0; i < cluster.dim(); ++i) positions.insert(static_cast<int>(cluster[i]));
        result.insert(positions);
    }
    return result;
}

#endif
