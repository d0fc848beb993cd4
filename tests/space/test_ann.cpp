// Approximate k-nearest search: the count limit and the radius, the member itself skipped
// wherever it shows up (so an invisible member gets its full count), no radius limit, empty and
// single-member structures, relations replaced at every update, and random sets checked against
// brute force (exactly where the search is exact, by their properties where it approximates).

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "space_test_support.h"
#include "zor_test_space_oracle.h"

#include "zor_math_vector.h"
#include "zor_space.h"
#include "zor_space_alg_kdtree.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_object.h"
#include "zor_space_proxy_object.h"

using zor::math::Vector;
using namespace zor::space;

namespace
{

// A space searched by an ANNAlg.
class ANNSpace : public SearchedSpaceTest
{
protected:
    ANNSpace()
        : SearchedSpaceTest("ann")
    {}
};

}

TEST(ANNAlgTest, ConstructionAndText)
{
    ANNAlg fixed(vec({0, 0, 0}), vec({1, 2, 3}));
    EXPECT_TRUE(fixed.fixedSize());
    EXPECT_EQ(fixed.dim(), 3u);
    EXPECT_EQ(fixed.info(), "ANNAlg\n" + fixed.SpaceAlg::info());

    ANNAlg growing(4);
    EXPECT_FALSE(growing.fixedSize());
    EXPECT_EQ(growing.dim(), 4u);

    ANNAlg plain;
    EXPECT_EQ(plain.dim(), 2u);
    EXPECT_EQ(plain.info(), "ANNAlg\nminPos [ 0 0  ]\nmaxPos [ 0 0  ]\n");
}

// Others at 0.8, 0.1, 0.4 and 0.2 from a member at the origin, far enough apart for the error
// bound of a tenth of the radius.
TEST_F(ANNSpace, CountLimitAndRadius)
{
    struct Case
    {
        float radius;
        int maxCount;
        bool replace;
        std::vector<float> kept;
    };
    const Case cases[] = {
        {1.0f, -1, false, {0.1f, 0.2f, 0.4f, 0.8f}},
        {1.0f, 2, false, {0.1f, 0.2f}},
        {1.0f, 2, true, {0.1f, 0.2f}},
        {0.3f, -1, false, {0.1f, 0.2f}},
        {0.2f, 10, false, {0.1f, 0.2f}}, // exactly at the radius
        {0.0999f, 10, false, {}},
        {-1.0f, -1, false, {0.1f, 0.2f, 0.4f, 0.8f}},
        {-1.0f, 3, false, {0.1f, 0.2f, 0.4f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("radius " + std::to_string(c.radius) + " maxCount " + std::to_string(c.maxCount));
        mObjects.clear();
        makeSpace(new ANNAlg(2));
        SpaceObject* member = add(vec({0, 0}), true, new NeighborGroupAlg(c.radius, c.maxCount, c.replace));
        for (float y : {0.8f, 0.1f, 0.4f, 0.2f}) add(vec({0, -y}));
        mSpace->update();
        EXPECT_EQ(distances(member), c.kept);
        for (unsigned int i = 0; i < group(member)->neighborCount(); ++i)
        {
            EXPECT_EQ(group(member)->direction(i)[1], -c.kept[i]);
            EXPECT_EQ(group(member)->direction(i)[0], 0.0f);
            EXPECT_FALSE(group(member)->value(i) != group(member)->direction(i));
        }
        mSpace.reset();
    }
}

TEST_F(ANNSpace, TheMemberItselfIsSkippedWhereverItShowsUp)
{
    makeSpace(new ANNAlg(2));
    // alone in the tree: one result is asked for, and it is the member
    SpaceObject* member = add(vec({1, 1}), true, new NeighborGroupAlg(5.0f, 3, false));
    mSpace->update();
    EXPECT_TRUE(neighbors(member).empty());

    // a twin at the same place may come first; either way the twin is a neighbour at 0
    SpaceObject* twin = add(vec({1, 1}), true, new NeighborGroupAlg(5.0f, 1, false));
    add(vec({2, 1}));
    mSpace->update();
    EXPECT_EQ(neighbors(twin), (std::vector<SpaceObject*>{member}));
    ASSERT_EQ(neighbors(member).size(), 2u);
    EXPECT_EQ(neighbors(member)[0], twin);
    EXPECT_EQ(distances(member)[0], 0.0f);

    // not in the tree, a member gets its full count: all four with no limit, or four of four
    struct Case
    {
        int maxCount;
        unsigned int expected;
    };
    for (const Case& c : {Case{-1, 4}, Case{4, 4}, Case{2, 2}})
    {
        SCOPED_TRACE("maxCount " + std::to_string(c.maxCount));
        SpaceObject* hidden = add(vec({1.5f, 1.5f}), false, new NeighborGroupAlg(5.0f, c.maxCount, false));
        add(vec({0, 0}));
        mSpace->update();
        EXPECT_EQ(neighbors(hidden).size(), c.expected);
        mSpace->removeObject(hidden);
        mSpace->removeObject(mObjects.back().get());
    }
}

TEST_F(ANNSpace, RelationsAreReplacedAtEveryUpdate)
{
    makeSpace(new ANNAlg(2));
    SpaceObject* member = add(vec({0, 0}), true, new NeighborGroupAlg(5.0f, 2, false));
    SpaceObject* near = add(vec({1, 0}));
    SpaceObject* far = add(vec({3, 0}));
    // a relation of the host's own goes with the first update
    group(member)->addNeighbor(far);
    for (int round = 0; round < 3; ++round)
    {
        mSpace->update();
        EXPECT_EQ(neighbors(member), (std::vector<SpaceObject*>{near, far}));
    }
    near->setPosition(vec({4, 0}));
    mSpace->update();
    EXPECT_EQ(neighbors(member), (std::vector<SpaceObject*>{far, near}));
    EXPECT_EQ(distances(member), (std::vector<float>{3, 4}));

    // a member who leaves is gone from the next lists
    mSpace->removeObject(far);
    mSpace->update();
    EXPECT_EQ(neighbors(member), (std::vector<SpaceObject*>{near}));
}

TEST_F(ANNSpace, AnEmptyStructureLeavesEveryListAsItWas)
{
    makeSpace(new ANNAlg(2));
    // nothing at all, then nothing visible before any tree was built
    mSpace->update();
    SpaceObject* a = add(vec({0, 0}), false, new NeighborGroupAlg(5.0f, -1, false));
    mSpace->update();
    EXPECT_TRUE(neighbors(a).empty());

    SpaceObject* b = add(vec({1, 0}), true, new NeighborGroupAlg(5.0f, -1, false));
    mSpace->update();
    EXPECT_EQ(neighbors(a), (std::vector<SpaceObject*>{b}));
    mSpace->setObject(b, false, new NeighborGroupAlg(5.0f, -1, false));
    mSpace->update();
    EXPECT_EQ(neighbors(a), (std::vector<SpaceObject*>{b}));
}

// ---------------------------------------------------------------- brute-force oracle

namespace
{

struct OracleCase
{
    const char* name;
    unsigned int dim;
    unsigned int count;
    float radius;
    int maxCount;
};

class ANNOracle : public ANNSpace, public ::testing::WithParamInterface<OracleCase>
{
};

}

TEST_P(ANNOracle, AgreesWithBruteForce)
{
    const OracleCase& c = GetParam();
    std::mt19937 random(c.count + 17 * c.dim);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    std::bernoulli_distribution invisible(0.25);
    auto position = [&]() {
        Vector<float> p(c.dim);
        for (unsigned int d = 0; d < c.dim; ++d) p[d] = uniform(random);
        return p;
    };
    makeSpace(new ANNAlg(c.dim));
    for (unsigned int i = 0; i < c.count; ++i) add(position(), !invisible(random), new NeighborGroupAlg(c.radius, c.maxCount, false));

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        mSpace->update();
        for (auto& object : mObjects)
        {
            SpaceObject* o = object.get();
            const std::vector<std::pair<double, SpaceObject*>> all = bruteForceNeighbours(*mSpace, o, -1.0f, -1, trueDistance);
            const std::size_t limit = c.maxCount < 0 ? all.size() : std::min<std::size_t>(all.size(), c.maxCount);

            std::vector<SpaceObject*> found = neighbors(o);
            if (c.radius < 0.0f)
            {
                // no radius, no error bound: the exact nearest
                std::vector<SpaceObject*> expected;
                for (std::size_t k = 0; k < limit; ++k) expected.push_back(all[k].second);
                ASSERT_EQ(found, expected) << "object " << o->id();
                continue;
            }
            // approximate: sorted, true distances within the radius, each once, never itself
            ASSERT_LE(found.size(), limit);
            for (unsigned int k = 0; k < found.size(); ++k)
            {
                const double d = trueDistance(o->position(), found[k]->position());
                ASSERT_NE(found[k], o);
                ASSERT_TRUE(group(found[k])->visible());
                ASSERT_LE(d, c.radius);
                ASSERT_EQ(group(o)->distance(k), float(d));
                if (k > 0)
                {
                    ASSERT_LE(group(o)->distance(k - 1), group(o)->distance(k));
                }
            }
            std::sort(found.begin(), found.end());
            ASSERT_TRUE(std::adjacent_find(found.begin(), found.end()) == found.end());
        }
        for (auto& object : mObjects) object->setPosition(position());
    }
}

INSTANTIATE_TEST_SUITE_P(RandomSets, ANNOracle,
                         ::testing::Values(OracleCase{"plane", 2, 500, 0.08f, 10},
                                           OracleCase{"cube", 3, 800, 0.12f, -1},
                                           OracleCase{"cubeNoRadius", 3, 300, -1.0f, 8},
                                           OracleCase{"fiveDNoRadius", 5, 200, -1.0f, -1}),
                         [](const ::testing::TestParamInfo<OracleCase>& pInfo) { return std::string(pInfo.param.name); });
