// R-tree index: volumes, branch choice, the quadratic split worked out by hand and with degenerate
// measures, touching boxes, emptying and refilling from the pool, and a brute-force oracle over
// random boxes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include <QVector>

#include "zor_space_rtree.h"

using namespace zor::space;

namespace
{

typedef RTree<SpaceProxyObject*, float, float, 8, 4> LibraryTree;

// the tree never follows its data, so numbers serve as data
SpaceProxyObject* tag(int pIndex) { return reinterpret_cast<SpaceProxyObject*>(static_cast<std::uintptr_t>(pIndex + 1)); }
int untag(SpaceProxyObject* pData) { return static_cast<int>(reinterpret_cast<std::uintptr_t>(pData)) - 1; }

struct Box
{
    std::vector<float> mMin;
    std::vector<float> mMax;
};

// the library's tree with its nodes and internal steps opened up
class OpenTree : public LibraryTree
{
public:
    using LibraryTree::LibraryTree;

    void insert(const Box& pBox, int pIndex) { Insert(coords(pBox.mMin), coords(pBox.mMax), tag(pIndex)); }
    std::vector<int> search(const Box& pBox)
    {
        QVector<SpaceProxyObject*> results;
        Search(coords(pBox.mMin), coords(pBox.mMax), results);
        std::vector<int> indices;
        for (SpaceProxyObject* data : results) indices.push_back(untag(data));
        return indices;
    }

    int rootLevel() const { return mRoot->mLevel; }
    int rootCount() const { return mRoot->mCount; }
    size_t pooledNodes() const { return mNodes.size(); }

    // the data of each leaf in slot order, leaves in depth-first order
    std::vector<std::vector<int>> leaves() const
    {
        std::vector<std::vector<int>> result;
        collect(mRoot, result);
        return result;
    }

    float volume(Box pBox) const
    {
        Rect rect;
        rect.bind(mDim, nullptr);
        rect.mMin = pBox.mMin.data();
        rect.mMax = pBox.mMax.data();
        return RectSphericalVolume(rect);
    }

    // PickBranch on a node made of these boxes
    int pickBranch(const std::vector<Box>& pBranches, Box pBox)
    {
        Node* node = AllocNode();
        node->mLevel = 1;
        for (const Box& branch : pBranches)
        {
            Rect rect = BranchRect(node, node->mCount++);
            std::copy(branch.mMin.begin(), branch.mMin.end(), rect.mMin);
            std::copy(branch.mMax.begin(), branch.mMax.end(), rect.mMax);
        }
        Rect rect;
        rect.bind(mDim, nullptr);
        rect.mMin = pBox.mMin.data();
        rect.mMax = pBox.mMax.data();
        return PickBranch(rect, node);
    }

    // every node's shape: leaves all at level 0, children one level down, node fill between
    // MINNODES and MAXNODES below the root, each branch's box exactly its child's cover
    void checkStructure() const { check(mRoot, true); }

private:
    // a box of dimension 0 still passes arrays
    static const float* coords(const std::vector<float>& pCoords)
    {
        static const float none = 0;
        return pCoords.empty() ? &none : pCoords.data();
    }

    void collect(const Node* pNode, std::vector<std::vector<int>>& pResult) const
    {
        if (pNode->mLevel == 0)
        {
            pResult.emplace_back();
            for (int i = 0; i < pNode->mCount; ++i) pResult.back().push_back(untag(pNode->mWord[i].mData));
            return;
        }
        for (int i = 0; i < pNode->mCount; ++i) collect(pNode->mWord[i].mChild, pResult);
    }

    void check(const Node* pNode, bool pRoot) const
    {
        ASSERT_GE(pNode->mLevel, 0);
        ASSERT_LE(pNode->mCount, MAXNODES);
        if (!pRoot)
        {
            ASSERT_GE(pNode->mCount, MINNODES);
        }
        if (pNode->mLevel == 0) return;
        ASSERT_GE(pNode->mCount, 2);
        for (int i = 0; i < pNode->mCount; ++i)
        {
            const Node* child = pNode->mWord[i].mChild;
            const Rect rect = BranchRect(pNode, i);
            ASSERT_EQ(child->mLevel, pNode->mLevel - 1);
            std::vector<float> coords(2 * mDim);
            Rect cover;
            cover.bind(mDim, coords.data());
            NodeCover(child, cover);
            for (unsigned int d = 0; d < mDim; ++d)
            {
                ASSERT_EQ(cover.mMin[d], rect.mMin[d]);
                ASSERT_EQ(cover.mMax[d], rect.mMax[d]);
            }
            check(child, false);
        }
    }
};

Box cube(const std::vector<float>& pCenter, float pHalfWidth)
{
    Box box;
    for (float c : pCenter)
    {
        box.mMin.push_back(c - pHalfWidth);
        box.mMax.push_back(c + pHalfWidth);
    }
    return box;
}

std::vector<int> sorted(std::vector<int> pValues)
{
    std::sort(pValues.begin(), pValues.end());
    return pValues;
}

}

// ---------------------------------------------------------------- measures

TEST(RTreeTest, SphericalVolume)
{
    struct Case
    {
        unsigned int mDim;
        Box mBox;
        float mVolume;
    };
    const Case cases[] = {
        {2, {{0, 0}, {2, 2}}, 6.283186f},
        {3, {{0, 0, 0}, {2, 2, 2}}, 21.76559f},
        {1, {{0}, {1}}, 1.0f},
        {1, {{-3}, {1}}, 4.0f},
        {0, {{}, {}}, 0.0f},
        // the radius is half the diagonal: sqrt(4) = 2 in four dimensions
        {4, {{0, 0, 0, 0}, {2, 2, 2, 2}}, 16.0f * 4.934802f},
        {3, {{1, 1, 1}, {1, 1, 1}}, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mDim);
        OpenTree tree(c.mDim);
        EXPECT_FLOAT_EQ(tree.volume(c.mBox), c.mVolume);
    }
    EXPECT_EQ(OpenTree::UNIT_SPHERE_VOLUMES[0], 0.0f);
    EXPECT_EQ(OpenTree::UNIT_SPHERE_VOLUMES[20], 0.025807f);
}

TEST(RTreeTest, PickBranchByGrowthThenVolumeThenSlot)
{
    struct Case
    {
        const char* mWhat;
        std::vector<Box> mBranches;
        Box mBox;
        int mExpected;
    };
    const Case cases[] = {
        {"least growth", {{{0, 0}, {1, 1}}, {{5, 5}, {6, 6}}, {{2, 2}, {3, 3}}}, {{5.5f, 5.5f}, {7, 7}}, 1},
        {"no growth in two: smaller volume", {{{0, 0}, {10, 10}}, {{0, 0}, {4, 4}}, {{-1, -1}, {6, 6}}}, {{1, 1}, {2, 2}}, 1},
        {"no growth, equal volumes: earlier slot", {{{0, 0}, {4, 4}}, {{-1, -1}, {3, 3}}, {{0, 0}, {10, 10}}}, {{1, 1}, {2, 2}}, 0},
        {"equal growth: smaller volume", {{{0, 0}, {2, 2}}, {{0, 0}, {1, 1}}}, {{0, 0}, {0, 0}}, 1},
        {"single branch", {{{0, 0}, {1, 1}}}, {{9, 9}, {10, 10}}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        OpenTree tree(2);
        EXPECT_EQ(tree.pickBranch(c.mBranches, c.mBox), c.mExpected);
    }
}

// ---------------------------------------------------------------- insertion and split

TEST(RTreeTest, EmptyTreeAndSearchEmptiesItsList)
{
    OpenTree tree(2);
    EXPECT_TRUE(tree.search({{-1e30f, -1e30f}, {1e30f, 1e30f}}).empty());
    EXPECT_EQ(tree.rootLevel(), 0);

    QVector<SpaceProxyObject*> results{tag(7), tag(8)};
    const float low[] = {0, 0}, high[] = {1, 1};
    tree.Search(low, high, results);
    EXPECT_TRUE(results.isEmpty());

    tree.insert({{5, 5}, {6, 6}}, 0);
    results = {tag(7)};
    tree.Search(low, high, results);
    EXPECT_TRUE(results.isEmpty());
}

TEST(RTreeTest, NinthBoxSplitsTheRootLeaf)
{
    OpenTree tree(2);
    std::vector<int> all;
    for (int i = 0; i < 8; ++i)
    {
        tree.insert(cube({float(i), float(i % 3)}, 0.5f), i);
        all.push_back(i);
    }
    EXPECT_EQ(tree.rootLevel(), 0);
    EXPECT_EQ(tree.rootCount(), 8);

    tree.insert(cube({8, 2}, 0.5f), 8);
    all.push_back(8);
    EXPECT_EQ(tree.rootLevel(), 1);
    ASSERT_EQ(tree.rootCount(), 2);
    const std::vector<std::vector<int>> leaves = tree.leaves();
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(std::min(leaves[0].size(), leaves[1].size()), 4u);
    EXPECT_EQ(std::max(leaves[0].size(), leaves[1].size()), 5u);
    EXPECT_EQ(sorted(tree.search({{-1, -1}, {9, 3}})), all);
    tree.checkStructure();
}

// Nine intervals of length 1, so that every volume is a length; the seeds are the pair with the
// most waste, then the entry with the largest difference of growth goes next.
//
// First case. Seeds [0,1] and [106,107]. Then [2,3] (102; [104,105] ties for a group of equal
// count and the earlier entry stays), [104,105] (100, ties with [4,5] and goes to the smaller
// group), [102,103] (98), [4,5] (96, ties with [100,101] and goes to the smaller group),
// [100,101] (94), [10,11] (84), and [50,51] (10) fills group 0 to five.
//
// Second case. Seeds [0,1] and [104,105]. Then [2,3] (100), [102,103] (98, the smaller group on
// a tie with [4,5]), [100,101] (96), [4,5], [6,7] and [8,9] fill group 0 to five, and [10,11],
// left over, goes to group 1 to fill it to its minimum.
TEST(RTreeTest, QuadraticSplitWorkedOutByHand)
{
    struct Case
    {
        std::vector<float> mStarts;
        std::vector<int> mOldLeaf;
        std::vector<int> mNewLeaf;
    };
    const Case cases[] = {
        {{0, 10, 100, 2, 102, 4, 104, 50, 106}, {0, 1, 3, 5, 7}, {2, 4, 6, 8}},
        {{0, 100, 2, 4, 102, 6, 8, 104, 10}, {0, 2, 3, 5, 6}, {1, 4, 7, 8}},
    };
    for (const Case& c : cases)
    {
        OpenTree tree(1);
        for (int i = 0; i < 9; ++i) tree.insert({{c.mStarts[i]}, {c.mStarts[i] + 1}}, i);
        ASSERT_EQ(tree.rootLevel(), 1);
        const std::vector<std::vector<int>> leaves = tree.leaves();
        ASSERT_EQ(leaves.size(), 2u);
        // each leaf is loaded in buffer order: the old node takes group 0, the new one group 1
        EXPECT_EQ(leaves[0], c.mOldLeaf);
        EXPECT_EQ(leaves[1], c.mNewLeaf);
        // depth-first, slot by slot
        std::vector<int> all = c.mOldLeaf;
        all.insert(all.end(), c.mNewLeaf.begin(), c.mNewLeaf.end());
        EXPECT_EQ(tree.search({{-1}, {200}}), all);
        tree.checkStructure();
    }
    OpenTree tree(1);
    for (int i = 0; i < 9; ++i) tree.insert({{cases[0].mStarts[i]}, {cases[0].mStarts[i] + 1}}, i);
    EXPECT_EQ(tree.search({{45}, {101}}), (std::vector<int>{7, 2}));
}

// Nine boxes at one spot waste alike for every pair: the first pair seeds the split, the next
// four entries fill group 0 and the rest go to group 1. Large boxes used to choose no seeds at
// all (the start value sank below every waste in floats), high dimensions overflow to infinite
// volumes and NaN measures; the split has to come out the same for all.
TEST(RTreeTest, SplitCompletesWithHugeAndNonFiniteMeasures)
{
    struct Case
    {
        unsigned int mDim;
        float mHalfWidth;
    };
    const Case cases[] = {{3, 1.0f}, {3, 92.0f}, {3, 115.0f}, {3, 1e6f}, {3, 1e30f}, {20, 1.0f}, {20, 1e30f}, {0, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mDim << " " << c.mHalfWidth);
        OpenTree tree(c.mDim);
        const Box box = cube(std::vector<float>(c.mDim, 3.0f), c.mHalfWidth);
        for (int i = 0; i < 9; ++i) tree.insert(box, i);
        const std::vector<std::vector<int>> leaves = tree.leaves();
        ASSERT_EQ(leaves.size(), 2u);
        EXPECT_EQ(leaves[0], (std::vector<int>{0, 2, 3, 4, 5}));
        EXPECT_EQ(leaves[1], (std::vector<int>{1, 6, 7, 8}));

        // and many more: every split on the way places every entry
        for (int i = 9; i < 300; ++i) tree.insert(box, i);
        EXPECT_EQ(tree.search(box).size(), 300u);
        tree.checkStructure();
    }
}

TEST(RTreeTest, NaNMeasuresAmongFiniteOnes)
{
    // boxes so large in 20 dimensions that their volumes overflow, mixed with small ones
    OpenTree tree(20);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(-10, 10);
    std::vector<Box> boxes;
    for (int i = 0; i < 200; ++i)
    {
        std::vector<float> center(20);
        for (float& c : center) c = position(random);
        boxes.push_back(cube(center, i % 3 == 0 ? 1e30f : 0.5f));
        tree.insert(boxes.back(), i);
    }
    tree.checkStructure();
    for (int i = 0; i < 200; ++i)
    {
        const std::vector<int> found = tree.search(boxes[i]);
        EXPECT_NE(std::find(found.begin(), found.end(), i), found.end()) << i;
    }
}

TEST(RTreeTest, TouchingBoxesOverlap)
{
    struct Case
    {
        const char* mWhat;
        Box mQuery;
        bool mFound;
    };
    const Box stored{{0, 0, 0}, {1, 1, 1}};
    const Case cases[] = {
        {"face", {{1, 0.2f, 0.2f}, {2, 0.8f, 0.8f}}, true},
        {"face from below", {{-1, 0.2f, 0.2f}, {0, 0.8f, 0.8f}}, true},
        {"edge", {{1, 1, 0}, {2, 2, 1}}, true},
        {"corner", {{1, 1, 1}, {2, 2, 2}}, true},
        {"point on the corner", {{0, 0, 0}, {0, 0, 0}}, true},
        {"gap on one axis", {{1.0001f, 0, 0}, {2, 1, 1}}, false},
        {"inside", {{0.4f, 0.4f, 0.4f}, {0.6f, 0.6f, 0.6f}}, true},
        {"around", {{-5, -5, -5}, {5, 5, 5}}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        OpenTree tree(3);
        tree.insert(stored, 0);
        EXPECT_EQ(tree.search(c.mQuery).size(), c.mFound ? 1u : 0u);
        // the same below an inner node
        for (int i = 1; i < 40; ++i) tree.insert(cube({10.0f + i, 10, 10}, 0.5f), i);
        EXPECT_EQ(tree.search(c.mQuery).size(), c.mFound ? 1u : 0u);
    }
}

// ---------------------------------------------------------------- emptying and refilling

TEST(RTreeTest, RemoveAllKeepsThePool)
{
    OpenTree tree(3);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> position(0, 100);
    std::vector<Box> boxes;
    for (int i = 0; i < 1000; ++i) boxes.push_back(cube({position(random), position(random), position(random)}, 1.0f));
    for (int i = 0; i < 1000; ++i) tree.insert(boxes[i], i);
    ASSERT_GE(tree.rootLevel(), 2);
    const std::vector<std::vector<int>> leaves = tree.leaves();
    const size_t pooled = tree.pooledNodes();

    tree.RemoveAll();
    EXPECT_EQ(tree.rootLevel(), 0);
    EXPECT_EQ(tree.rootCount(), 0);
    EXPECT_TRUE(tree.search({{-1e9f, -1e9f, -1e9f}, {1e9f, 1e9f, 1e9f}}).empty());
    EXPECT_EQ(tree.pooledNodes(), pooled);

    // the same boxes again: the same tree, from the nodes kept
    for (int i = 0; i < 1000; ++i) tree.insert(boxes[i], i);
    EXPECT_EQ(tree.leaves(), leaves);
    EXPECT_EQ(tree.pooledNodes(), pooled);
    tree.checkStructure();
}

TEST(RTreeDeathTest, DimensionAboveTheTable)
{
    EXPECT_DEATH(OpenTree tree(21), "rtree dimension above 20");
}

// ---------------------------------------------------------------- oracle

TEST(RTreeTest, SearchMatchesBruteForce)
{
    for (unsigned int dim : {1u, 2u, 3u, 5u})
    {
        SCOPED_TRACE(dim);
        std::mt19937 random(11 + dim);
        std::uniform_real_distribution<float> position(0, 100);
        std::uniform_real_distribution<float> extent(0, 6);
        // integer corners now and then, so that boxes touch
        auto randomBox = [&](float pScale) {
            Box box;
            for (unsigned int d = 0; d < dim; ++d)
            {
                float low = position(random);
                float high = low + pScale * extent(random);
                if (random() % 4 == 0)
                {
                    low = std::floor(low);
                    high = std::ceil(high);
                }
                box.mMin.push_back(low);
                box.mMax.push_back(high);
            }
            return box;
        };
        OpenTree tree(dim);
        std::vector<Box> boxes;
        for (int round = 0; round < 2; ++round)
        {
            tree.RemoveAll();
            boxes.clear();
            for (int i = 0; i < 3000; ++i)
            {
                boxes.push_back(randomBox(1.0f));
                tree.insert(boxes.back(), i);
            }
            tree.checkStructure();
            for (int q = 0; q < 300; ++q)
            {
                const Box query = randomBox(q % 10 == 0 ? 5.0f : 1.0f);
                std::vector<int> expected;
                for (int i = 0; i < int(boxes.size()); ++i)
                {
                    bool overlap = true;
                    for (unsigned int d = 0; d < dim; ++d) overlap = overlap && boxes[i].mMin[d] <= query.mMax[d] && query.mMin[d] <= boxes[i].mMax[d];
                    if (overlap) expected.push_back(i);
                }
                // each entry once
                ASSERT_EQ(sorted(tree.search(query)), expected);
            }
        }
    }
}
