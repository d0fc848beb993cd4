// N-tree search: node, pool, tree and visitor records, tree shape and in-place update, the
// order of offers a search makes (which decides ties and the early stop), and a brute-force
// oracle over random and lattice point sets.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "space_test_support.h"
#include "zor_test_space_oracle.h"

#include "zor_math_vector.h"
#include "zor_space.h"
#include "zor_space_exception.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_ntree.h"
#include "zor_space_ntree_alg.h"
#include "zor_space_ntree_node.h"
#include "zor_space_ntree_node_pool.h"
#include "zor_space_ntree_visitor.h"
#include "zor_space_object.h"
#include "zor_space_proxy_object.h"

using zor::math::Vector;
using namespace zor::space;

namespace
{

// exposes the tree an NTreeAlg keeps
class OpenNTreeAlg : public NTreeAlg
{
public:
    using NTreeAlg::NTreeAlg;
    NTree& tree() { return mTree; }
};

// A space with an n-tree over a box and named members; members leave before the space goes.
class NTreeSpace : public ::testing::Test
{
protected:
    void makeSpace(const Vector<float>& pMin, const Vector<float>& pMax)
    {
        mAlg = new OpenNTreeAlg(pMin, pMax);
        mSpace.reset(new Space("ntree", mAlg));
    }
    SpaceObject* add(const Vector<float>& pPosition, bool pVisible = true, NeighborGroupAlg* pPolicy = nullptr)
    {
        mObjects.emplace_back(new SpaceObject(pPosition));
        mSpace->addObject(mObjects.back().get(), pVisible, pPolicy);
        return mObjects.back().get();
    }
    std::vector<SpaceObject*> neighbors(SpaceObject* pObject)
    {
        std::vector<SpaceObject*> result;
        NeighborGroup* group = pObject->neighborGroup("ntree");
        for (unsigned int i = 0; i < group->neighborCount(); ++i) result.push_back(group->neighbor(i));
        return result;
    }
    RecordingAlg* recorder(SpaceObject* pObject)
    {
        return static_cast<RecordingAlg*>(pObject->neighborGroup("ntree")->neighborGroupAlg());
    }

    OpenNTreeAlg* mAlg = nullptr;
    std::unique_ptr<Space> mSpace;
    std::vector<std::unique_ptr<SpaceObject>> mObjects;
};

unsigned int deepestLevel(const NTreeNode* pNode)
{
    unsigned int level = pNode->mLevel;
    if (pNode->mChildren[0] == nullptr) return level;
    for (unsigned int i = 0; i < pNode->mChildrenCount; ++i) level = std::max(level, deepestLevel(pNode->mChildren[i]));
    return level;
}

}

// ---------------------------------------------------------------- records

TEST(NTreeNodeTest, ConstructionAndClear)
{
    NTreeNode node(3);
    EXPECT_EQ(node.childrenCount(), 8u);
    EXPECT_EQ(node.dim(), 3u);
    EXPECT_EQ(node.level(), 0u);
    EXPECT_EQ(node.objectCount(), 0u);
    EXPECT_EQ(node.mParent, nullptr);
    EXPECT_EQ(node.mVisitMark, nullptr);
    for (unsigned int i = 0; i < 8; ++i) EXPECT_EQ(node.mChildren[i], nullptr);
    EXPECT_EQ(node.mMinPos.dim(), 3u);
    EXPECT_EQ(node.mMaxPos[2], 0.0f);

    NTreeNode plain;
    EXPECT_EQ(plain.dim(), 1u);
    EXPECT_EQ(plain.childrenCount(), 2u);

    // clear() forgets the children without deleting them and keeps level and box
    NTreeNode parent(1);
    NTreeNode first(1), second(1);
    parent.mChildren[0] = &first;
    parent.mChildren[1] = &second;
    parent.mParent = &first;
    parent.mLevel = 2;
    parent.mMaxPos[0] = 4.0f;
    parent.clear();
    EXPECT_EQ(parent.mChildren[0], nullptr);
    EXPECT_EQ(parent.mChildren[1], nullptr);
    EXPECT_EQ(parent.mParent, nullptr);
    EXPECT_EQ(parent.level(), 2u);
    EXPECT_EQ(parent.mMaxPos[0], 4.0f);
}

TEST(NTreeNodePoolTest, RetrieveReleaseAndGrowth)
{
    NTreeNodePool pool(2, 3, 2);
    EXPECT_EQ(pool.info(), "NTreeNodePool:\n    poolSize 3\n    poolSizeIncrement: 2\n");
    std::vector<NTreeNode*> nodes;
    for (int i = 0; i < 3; ++i) nodes.push_back(pool.retrieve());
    EXPECT_EQ(pool.poolSize(), 0u);
    nodes.push_back(pool.retrieve()); // grows by 2, hands out the first
    EXPECT_EQ(pool.poolSize(), 1u);
    EXPECT_EQ(nodes.back()->dim(), 2u);
    EXPECT_EQ(nodes.back()->childrenCount(), 4u);

    // released nodes queue up behind the free ones
    NTreeNode* released = nodes.front();
    nodes.erase(nodes.begin());
    pool.release(released);
    EXPECT_EQ(pool.poolSize(), 2u);
    NTreeNode* next = pool.retrieve();
    EXPECT_NE(next, released);
    EXPECT_EQ(pool.retrieve(), released);
    nodes.push_back(next);
    nodes.push_back(released);
    for (NTreeNode* node : nodes) delete node;

    NTreeNodePool standard(3);
    EXPECT_EQ(standard.info(), "NTreeNodePool:\n    poolSize 1000\n    poolSizeIncrement: 100\n");

    // an empty pool without increment still hands out a node of its dimension
    NTreeNodePool empty;
    EXPECT_EQ(empty.poolSize(), 0u);
    NTreeNode* node = empty.retrieve();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->dim(), 0u);
    EXPECT_EQ(empty.poolSize(), 0u);
    delete node;
}

TEST(NTreeTest, DefaultsAndResize)
{
    NTree tree(vec({0, 0}), vec({8, 8}));
    EXPECT_EQ(tree.mMaxDepth, 3u);
    EXPECT_EQ(tree.mMaxObjectCount, ~0u);
    EXPECT_EQ(tree.rootNode(), nullptr);
    EXPECT_EQ(tree.info(), "NTree:\n");
    tree.resize(vec({-1, -2}), vec({3, 4}));
    EXPECT_EQ(tree.mMinPos[1], -2.0f);
    EXPECT_EQ(tree.mMaxPos[0], 3.0f);

    NTree plain;
    EXPECT_EQ(plain.mMinPos.dim(), 1u);
}

TEST(NTreeDeathTest, Assertions)
{
    EXPECT_DEATH(
        {
            NTree tree(vec({0, 0}), vec({1, 1}));
            tree.resize(vec({0, 0, 0}), vec({1, 1, 1}));
        },
        "new min and max positions must be of the same dimension as the previous ones!");
    EXPECT_DEATH(
        {
            NTree tree(vec({0, 0}), vec({1, 1}));
            NTreeVisitor visitor(3);
            QVector<SpaceProxyObject*> none;
            visitor.buildTree(tree, none);
        },
        "Ntree dimension doesn't match visitor dimension");
    EXPECT_DEATH(
        {
            Space space("s", new NTreeAlg(3));
            SpaceObject object(3);
            space.addObject(&object, true, nullptr);
            NTree tree(vec({0, 0}), vec({1, 1}));
            NTreeVisitor visitor(2);
            visitor.buildTree(tree, space.objects());
        },
        "space object dimensions don't match visitor dimension");
}

// ---------------------------------------------------------------- shape and update

class NTreeShape : public NTreeSpace
{
protected:
    void SetUp() override { makeSpace(vec({0, 0}), vec({8, 8})); }
    void TearDown() override
    {
        mVisitor.clearTree(mTree);
    }
    NTree mTree{vec({0, 0}), vec({8, 8})};
    NTreeVisitor mVisitor{2};
};

TEST_F(NTreeShape, ChildBoxesFollowTheBitsOfTheIndex)
{
    Space space3("cube", new NTreeAlg(vec({0, 0, 0}), vec({8, 8, 8})));
    SpaceObject a(vec({1, 1, 1})), b(vec({7, 7, 7}));
    space3.addObject(&a, true, nullptr);
    space3.addObject(&b, true, nullptr);
    NTree tree(vec({0, 0, 0}), vec({8, 8, 8}));
    NTreeVisitor visitor(3);
    visitor.buildTree(tree, space3.objects());
    // child 5: upper half in dimensions 0 and 2, lower half in dimension 1
    NTreeNode* five = tree.rootNode()->mChildren[5];
    EXPECT_EQ(five->mMinPos[0], 4.0f);
    EXPECT_EQ(five->mMaxPos[0], 8.0f);
    EXPECT_EQ(five->mMinPos[1], 0.0f);
    EXPECT_EQ(five->mMaxPos[1], 4.0f);
    EXPECT_EQ(five->mMinPos[2], 4.0f);
    EXPECT_EQ(five->mMaxPos[2], 8.0f);
    EXPECT_EQ(five->level(), 1u);
    EXPECT_EQ(five->mParent, tree.rootNode());
    EXPECT_EQ(tree.rootNode()->mChildren[0]->objectCount(), 1u);
    EXPECT_EQ(tree.rootNode()->mChildren[7]->objectCount(), 1u);
    visitor.clearTree(tree);
    EXPECT_EQ(tree.rootNode(), nullptr);
}

TEST_F(NTreeShape, LimitsDecideHowDeepNodesSplit)
{
    struct Case
    {
        const char* name;
        unsigned int maxDepth;
        unsigned int maxObjectCount;
        unsigned int deepest;
    };
    const Case cases[] = {
        {"defaults split to level 3", 3, ~0u, 3},
        {"depth limit 1", 1, ~0u, 1},
        {"object count 2 keeps the root a leaf", 3, 2, 0},
        {"object count 1 is the one-object rule", 3, 1, 3},
        {"no depth limit splits until separated", ~0u, ~0u, 4},
    };
    add(vec({1.25f, 1.25f}));
    add(vec({1.75f, 1.75f}));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mTree.mMaxDepth = c.maxDepth;
        mTree.mMaxObjectCount = c.maxObjectCount;
        mVisitor.buildTree(mTree, mSpace->objects());
        EXPECT_EQ(deepestLevel(mTree.rootNode()), c.deepest);
        mVisitor.clearTree(mTree);
    }
}

TEST_F(NTreeShape, ObjectsOnSplitPlanesBelongToEveryTouchingChild)
{
    SpaceObject* center = add(vec({4, 4}));
    SpaceObject* edge = add(vec({4, 1}));
    mVisitor.buildTree(mTree, mSpace->objects());
    NTreeNode* root = mTree.rootNode();
    for (unsigned int i = 0; i < 4; ++i)
    {
        ASSERT_GE(root->mChildren[i]->objectCount(), 1u) << i;
        EXPECT_EQ(root->mChildren[i]->mObjects[0]->spaceObject(), center) << i;
    }
    // (4, 1) touches only the two lower children in y
    EXPECT_EQ(root->mChildren[0]->objectCount(), 2u);
    EXPECT_EQ(root->mChildren[1]->objectCount(), 2u);
    EXPECT_EQ(root->mChildren[2]->objectCount(), 1u);
    EXPECT_EQ(root->mChildren[3]->objectCount(), 1u);
    EXPECT_EQ(root->mChildren[1]->mObjects[1]->spaceObject(), edge);
}

TEST_F(NTreeShape, UpdateKeepsNodesAndFollowsCounts)
{
    SpaceObject* a = add(vec({1, 1}));
    SpaceObject* b = add(vec({7, 7}));
    mVisitor.updateTree(mTree, mSpace->objects()); // no root yet: builds
    NTreeNode* root = mTree.rootNode();
    NTreeNode* lower = root->mChildren[0];
    NTreeNode* upper = root->mChildren[3];
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower->mChildren[0], nullptr);
    lower->mVisitMark = mSpace->objects()[0];

    // b joins a's quarter: the same nodes, and a subtree under that quarter
    b->setPosition(vec({1.5f, 1.5f}));
    mVisitor.updateTree(mTree, mSpace->objects());
    EXPECT_EQ(mTree.rootNode(), root);
    EXPECT_EQ(root->mChildren[0], lower);
    EXPECT_EQ(root->mChildren[3], upper);
    EXPECT_EQ(lower->mVisitMark, nullptr);
    EXPECT_EQ(upper->objectCount(), 0u);
    ASSERT_NE(lower->mChildren[0], nullptr);
    NTreeNode* subtree = lower->mChildren[0];
    EXPECT_EQ(deepestLevel(root), 3u);

    // unchanged positions: every node stays where it is
    mVisitor.updateTree(mTree, mSpace->objects());
    EXPECT_EQ(lower->mChildren[0], subtree);

    // b leaves again: the quarter is a leaf once more
    b->setPosition(vec({7, 7}));
    mVisitor.updateTree(mTree, mSpace->objects());
    EXPECT_EQ(lower->mChildren[0], nullptr);
    EXPECT_EQ(lower->objectCount(), 1u);
    EXPECT_EQ(lower->mObjects[0]->spaceObject(), a);

    // all but one gone: the root becomes a leaf holding that one
    QVector<SpaceProxyObject*> one{mSpace->objects()[1]};
    mVisitor.updateTree(mTree, one);
    EXPECT_EQ(root->mChildren[0], nullptr);
    EXPECT_EQ(root->objectCount(), 1u);
}

TEST_F(NTreeShape, UpdateDistributesOnlyVisibleObjects)
{
    add(vec({1, 1}));
    SpaceObject* hidden = add(vec({1.5f, 1.5f}));
    add(vec({7, 7}));
    mVisitor.buildTree(mTree, mSpace->objects());
    EXPECT_EQ(mTree.rootNode()->mChildren[0]->objectCount(), 2u); // building does not look
    hidden->setVisible("ntree", false);
    mVisitor.updateTree(mTree, mSpace->objects());
    EXPECT_EQ(mTree.rootNode()->objectCount(), 3u); // the root keeps the list as given
    EXPECT_EQ(mTree.rootNode()->mChildren[0]->objectCount(), 1u);
}

TEST_F(NTreeShape, PooledNodesServeRepeatedBuilds)
{
    mVisitor.createNodePool();
    mVisitor.createNodePool(); // a second call keeps the first pool
    add(vec({1, 1}));
    add(vec({1.5f, 1.5f}));
    add(vec({7, 7}));
    mVisitor.buildTree(mTree, mSpace->objects());
    const QString first = mVisitor.info(mTree);
    for (int round = 0; round < 3; ++round)
    {
        mVisitor.clearTree(mTree);
        mVisitor.buildTree(mTree, mSpace->objects());
        mVisitor.updateTree(mTree, mSpace->objects());
    }
    EXPECT_EQ(mVisitor.info(mTree), first);
}

TEST_F(NTreeShape, TextForms)
{
    EXPECT_EQ(mVisitor.info(mTree), "");
    add(vec({1, 2}));
    add(vec({7, 7}));
    mVisitor.buildTree(mTree, mSpace->objects());
    NTreeNode* root = mTree.rootNode();
    NTreeNode* lower = root->mChildren[0];
    const QString lowerText = "NTreeNode:\n    level 1\n    minPos 0 0 \n    maxPos 4 4 \n    objectCount 1\n" + mSpace->objects()[0]->info(0) + "\n";
    EXPECT_EQ(lower->info(), lowerText);
    // children first, empty nodes left out, then the root with its objects
    EXPECT_EQ(mVisitor.info(mTree), lowerText + "\n" + root->mChildren[3]->info() + "\n" + root->info() + "\n");
    EXPECT_TRUE(root->info().startsWith("NTreeNode:\n    level 0\n    minPos 0 0 \n    maxPos 8 8 \n    objectCount 2\n"));

    // printing goes node first, every node, empty ones included
    testing::internal::CaptureStdout();
    mVisitor.printTree(mTree);
    const std::string printed = testing::internal::GetCapturedStdout();
    std::string expected = root->info().toStdString() + "\n";
    for (unsigned int i = 0; i < 4; ++i) expected += root->mChildren[i]->info().toStdString() + "\n";
    EXPECT_EQ(printed, expected);

    // a tree whose nodes hold no objects prints nothing
    QVector<SpaceProxyObject*> none;
    mVisitor.updateTree(mTree, none);
    EXPECT_EQ(mVisitor.info(mTree), "");
}

// ---------------------------------------------------------------- search order

// Box [0, 8]^2 split to unit leaves where needed. P at (1.5, 1.5) shares its leaf [1, 2]^2
// with A and A2 (same distance, 0.354); C sits in [0, 1]^2 (1.25 away), B in [2, 4]x[0, 2] and
// B2 in [0, 2]x[2, 4] (both 0.75 away), E in [2, 4]^2 (2.83), F in the upper quarter (4.95).
// Radius 1 gives the search box [0.5, 2.5]^2: start leaf, then its siblings, then the
// quarter's other children; the quarter holds the box, so F's quarter is never entered.
class NTreeOffers : public NTreeSpace
{
protected:
    void SetUp() override { makeSpace(vec({0, 0}), vec({8, 8})); }
    void place(NeighborGroupAlg* pPolicy)
    {
        P = add(vec({1.5f, 1.5f}), true, pPolicy);
        A = add(vec({1.25f, 1.75f}));
        A2 = add(vec({1.75f, 1.25f}));
        B = add(vec({2.25f, 1.5f}));
        B2 = add(vec({1.5f, 2.25f}));
        C = add(vec({0.75f, 0.5f}));
        E = add(vec({3.5f, 3.5f}));
        F = add(vec({5, 5}));
    }
    std::string names(const std::vector<SpaceObject*>& pObjects)
    {
        const std::pair<SpaceObject*, const char*> known[] = {{P, "P"}, {A, "A"}, {A2, "A2"}, {B, "B"}, {B2, "B2"}, {C, "C"}, {E, "E"}, {F, "F"}};
        std::string text;
        for (SpaceObject* object : pObjects)
        {
            for (const auto& entry : known)
            {
                if (entry.first == object) text += std::string(text.empty() ? "" : " ") + entry.second;
            }
        }
        return text;
    }
    SpaceObject *P, *A, *A2, *B, *B2, *C, *E, *F;
};

TEST_F(NTreeOffers, OrderTiesAndEarlyStop)
{
    struct Case
    {
        const char* name;
        float radius;
        int maxCount;
        bool replace;
        const char* offers;
        const char* list;
    };
    const Case cases[] = {
        {"no count limit: tie with the first goes in front, later ties behind", 1, -1, false, "A A2 C B B2 E", "A2 A B B2"},
        {"replace, 3: the tie with the last is trimmed again", 1, 3, true, "A A2 C B B2 E", "A2 A B"},
        {"replace, 2: farther candidates are refused", 1, 2, true, "A A2 C B B2 E", "A2 A"},
        {"replace, 1: an equally far candidate goes in front and pushes the old one out", 1, 1, true, "A A2 C B B2 E", "A2"},
        {"1, no replace: a leaf offers all it holds, then the search stops", 1, 1, false, "A A2", "A"},
        {"3, no replace: stops at the first node entered with a full list", 1, 3, false, "A A2 C B", "A2 A B"},
        {"box inside the start leaf never leaves it", 0.5f, -1, false, "A A2", "A2 A"},
        {"no radius limit climbs to the root", -1, -1, false, "A A2 C B B2 E F", "A2 A B B2 C E F"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        mObjects.clear();
        place(new RecordingAlg(c.radius, c.maxCount, c.replace));
        mSpace->update();
        EXPECT_EQ(names(recorder(P)->mOffers), c.offers);
        EXPECT_EQ(names(neighbors(P)), c.list);

        // a plain policy, whose candidates the leaves screen themselves, ends with the same list
        mObjects.clear();
        place(new NeighborGroupAlg(c.radius, c.maxCount, c.replace));
        mSpace->update();
        EXPECT_EQ(names(neighbors(P)), c.list);
    }
}

TEST_F(NTreeOffers, RelationsAreRebuiltEveryUpdate)
{
    place(new NeighborGroupAlg(1, -1, false));
    mSpace->update();
    EXPECT_EQ(neighbors(P).size(), 4u);
    mSpace->update(); // nothing piles up
    EXPECT_EQ(neighbors(P).size(), 4u);
    EXPECT_FLOAT_EQ(P->neighborGroup("ntree")->distance(2), 0.75f);
    A->setPosition(vec({6, 6}));
    mSpace->update();
    EXPECT_EQ(neighbors(P), (std::vector<SpaceObject*>{A2, B, B2}));
}

// 1-D: box [0, 8]; P at 1.5 with X at 0.5 in its half-quarter and Y alone in [4, 8]. Radius
// 2.5 makes the search box [-1, 4], which leaves the lower half and touches Y's node at 4.
TEST_F(NTreeSpace, ABoxTouchingANodeVisitsIt)
{
    struct Case
    {
        float radius;
        bool offersY;
    };
    for (const Case c : {Case{2.5f, true}, Case{2.4f, false}})
    {
        SCOPED_TRACE(c.radius);
        mObjects.clear();
        makeSpace(vec({0}), vec({8}));
        SpaceObject* p = add(vec({1.5f}), true, new RecordingAlg(c.radius, -1, false));
        SpaceObject* x = add(vec({0.5f}));
        SpaceObject* y = add(vec({4.5f}));
        mSpace->update();
        std::vector<SpaceObject*> expected{x};
        if (c.offersY) expected.push_back(y);
        EXPECT_EQ(recorder(p)->mOffers, expected);
        EXPECT_EQ(neighbors(p), std::vector<SpaceObject*>{x});
    }
}

// Q at the centre (4, 4) lies in all four quarters; R at (3, 3) and S at (5, 5) lie on the
// split planes one level further down. Each is met in several leaves but offered once.
TEST_F(NTreeSpace, ObjectsOnSplitPlanesAreOfferedOnce)
{
    makeSpace(vec({0, 0}), vec({8, 8}));
    SpaceObject* q = add(vec({4, 4}), true, new RecordingAlg(-1, -1, false));
    SpaceObject* r = add(vec({3, 3}), true, new RecordingAlg(-1, -1, false));
    SpaceObject* s = add(vec({5, 5}));
    mSpace->update();
    // Q is searched from the lowest-index quarter holding it, so R comes before S
    EXPECT_EQ(recorder(q)->mOffers, (std::vector<SpaceObject*>{r, s}));
    EXPECT_EQ(recorder(r)->mOffers, (std::vector<SpaceObject*>{q, s}));
    // R and S are equally far from Q: the later tie with the first goes in front
    EXPECT_EQ(neighbors(q), (std::vector<SpaceObject*>{s, r}));
    EXPECT_EQ(neighbors(r), (std::vector<SpaceObject*>{q, s}));
}

TEST_F(NTreeSpace, CornerCases)
{
    makeSpace(vec({0, 0}), vec({8, 8}));
    // hidden member with a policy: searched, never found; alone it loses what it had
    SpaceObject* hidden = add(vec({2, 2}), false, new NeighborGroupAlg(-1, -1, false));
    SpaceObject* lone = add(vec({6, 6}), false, nullptr);
    hidden->addNeighbor("ntree", lone);
    ASSERT_EQ(hidden->neighborCount("ntree"), 1u);
    mSpace->update();
    ASSERT_NE(mAlg->tree().rootNode(), nullptr);
    EXPECT_EQ(mAlg->tree().rootNode()->objectCount(), 0u);
    EXPECT_EQ(mAlg->tree().rootNode()->mChildren[0], nullptr);
    EXPECT_EQ(hidden->neighborCount("ntree"), 0u);

    // a single visible member is not its own neighbour
    SpaceObject* single = add(vec({3, 3}), true, new NeighborGroupAlg(-1, -1, false));
    mSpace->update();
    EXPECT_EQ(single->neighborCount("ntree"), 0u);
    EXPECT_EQ(neighbors(hidden), std::vector<SpaceObject*>{single});

    // two members at one position split to level 3 and find each other at distance 0
    SpaceObject* twin = add(vec({3, 3}), true, new NeighborGroupAlg(1, 10, false));
    mSpace->update();
    EXPECT_EQ(deepestLevel(mAlg->tree().rootNode()), 3u);
    EXPECT_EQ(neighbors(single), std::vector<SpaceObject*>{twin});
    EXPECT_EQ(neighbors(twin), std::vector<SpaceObject*>{single});
    EXPECT_EQ(twin->neighborGroup("ntree")->distance(0), 0.0f);
}

// ---------------------------------------------------------------- the algorithm in a space

TEST(NTreeAlgTest, ConstructionAndText)
{
    NTreeAlg growing;
    EXPECT_EQ(growing.dim(), 2u);
    EXPECT_FALSE(growing.fixedSize());
    EXPECT_EQ(growing.info(), "NTreeAlg\nminPos [ 0 0  ]\nmaxPos [ 0 0  ]\n");
    NTreeAlg fixed(vec({0, 0, 0}), vec({1, 2, 3}));
    EXPECT_TRUE(fixed.fixedSize());
    EXPECT_EQ(fixed.info(), "NTreeAlg\nminPos [ 0 0 0  ]\nmaxPos [ 1 2 3  ]\n");
}

TEST_F(NTreeSpace, ResizeReleasesTheTreeAndRefusalsKeepIt)
{
    mAlg = new OpenNTreeAlg(2u);
    mSpace.reset(new Space("ntree", mAlg));
    SpaceObject* a = add(vec({1, 1}), true, new NeighborGroupAlg(5, 10, false));
    SpaceObject* b = add(vec({2, 2}), true, new NeighborGroupAlg(5, 10, false));
    mSpace->update(); // grows the box to [1, 2]^2 and builds over it
    EXPECT_EQ(mAlg->tree().mMaxPos[0], 2.0f);
    ASSERT_NE(mAlg->tree().rootNode(), nullptr);
    EXPECT_EQ(neighbors(a), std::vector<SpaceObject*>{b});

    mAlg->resize(vec({-4, -4}), vec({4, 4}));
    EXPECT_EQ(mAlg->tree().rootNode(), nullptr);
    EXPECT_EQ(mAlg->tree().mMinPos[0], -4.0f);
    QVector<SpaceProxyObject*> all = mSpace->objects();
    mAlg->updateNeighbors(all); // no root: nothing changes
    EXPECT_EQ(neighbors(a), std::vector<SpaceObject*>{b});

    // a member beyond the box widens it; the rebuilt tree finds it
    b->setPosition(vec({6, 1}));
    mSpace->update();
    EXPECT_EQ(mAlg->tree().mMaxPos[0], 6.0f);
    EXPECT_EQ(mAlg->tree().rootNode()->mMaxPos[0], 6.0f);
    EXPECT_EQ(neighbors(a), std::vector<SpaceObject*>{b});

    // refused: the tree stays as it was
    NTreeNode* root = mAlg->tree().rootNode();
    try
    {
        mAlg->resize(vec({0, 0, 0}), vec({1, 1, 1}));
        FAIL() << "no exception";
    }
    catch (const SpaceException& e)
    {
        EXPECT_EQ(e.type(), "Space Dimension Error");
        EXPECT_EQ(e.message(), "dimension of min pos (3) doesn't match space dimension (2)");
    }
    EXPECT_EQ(mAlg->tree().rootNode(), root);

    OpenNTreeAlg fixed(vec({0, 0}), vec({1, 1}));
    try
    {
        fixed.resize(vec({0, 0}), vec({1, 1}));
        FAIL() << "no exception";
    }
    catch (const SpaceException& e)
    {
        EXPECT_EQ(e.type(), "Space Size Error");
        EXPECT_EQ(e.message(), "space size is fixed and cannot be resized");
    }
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
    bool replace;
    bool lattice; // positions on a half-unit lattice: many on split planes, many ties
};

void PrintTo(const OracleCase& pCase, std::ostream* pStream)
{
    *pStream << pCase.name;
}
}

// Of another class than the plain policy, so that the search offers it every candidate.
class UnscreenedAlg : public NeighborGroupAlg
{
public:
    using NeighborGroupAlg::NeighborGroupAlg;
};

class NTreeOracle : public NTreeSpace, public ::testing::WithParamInterface<OracleCase>
{
};

// Every member also joins a second space whose policies are of another class: the search
// there follows the offer order literally, and both spaces must end with the same lists. Where
// the lists do not depend on the offer order (no count limit, or replace mode without ties)
// they must also be the brute-force nearest neighbours.
TEST_P(NTreeOracle, FindsTheBruteForceNeighbours)
{
    const OracleCase& c = GetParam();
    std::mt19937 random(1234 + c.dim * 7 + c.count);
    std::uniform_real_distribution<float> uniform(0.0f, 8.0f);
    std::uniform_int_distribution<int> step(0, 16);
    makeSpace(Vector<float>(c.dim, 0.0f), Vector<float>(c.dim, 8.0f));
    Space literal("literal", new NTreeAlg(Vector<float>(c.dim, 0.0f), Vector<float>(c.dim, 8.0f)));
    std::vector<SpaceObject*> members;
    for (unsigned int i = 0; i < c.count; ++i)
    {
        Vector<float> position(c.dim);
        for (unsigned int d = 0; d < c.dim; ++d) position[d] = c.lattice ? 0.5f * step(random) : uniform(random);
        const bool visible = i % 5 != 4;
        members.push_back(add(position, visible, new NeighborGroupAlg(c.radius, c.maxCount, c.replace)));
        literal.addObject(members.back(), visible, new UnscreenedAlg(c.radius, c.maxCount, c.replace));
    }
    const bool orderFree = c.maxCount < 0 || (c.replace && !c.lattice);
    for (int round = 0; round < 2; ++round)
    {
        mSpace->update();
        literal.update();
        for (SpaceObject* member : members)
        {
            std::vector<std::pair<float, SpaceObject*>> found;
            std::vector<std::pair<float, SpaceObject*>> offeredAll;
            NeighborGroup* group = member->neighborGroup("ntree");
            NeighborGroup* literalGroup = member->neighborGroup("literal");
            for (unsigned int k = 0; k < group->neighborCount(); ++k) found.emplace_back(group->distance(k), group->neighbor(k));
            for (unsigned int k = 0; k < literalGroup->neighborCount(); ++k) offeredAll.emplace_back(literalGroup->distance(k), literalGroup->neighbor(k));
            ASSERT_EQ(found, offeredAll) << "member " << member->id();
            for (unsigned int k = 0; k < group->neighborCount(); ++k)
            {
                // the search's own measure of a neighbour is the policy's, to the bit
                ASSERT_EQ(group->direction(k), literalGroup->direction(k)) << "member " << member->id() << " neighbour " << k;
                ASSERT_EQ(group->value(k), literalGroup->value(k)) << "member " << member->id() << " neighbour " << k;
            }
            ASSERT_TRUE(std::is_sorted(found.begin(), found.end(), [](auto& l, auto& r) { return l.first < r.first; }));
            if (!orderFree) continue;

            // replace mode keeps the nearest; random distances have no ties
            std::vector<std::pair<float, SpaceObject*>> expected = bruteForceNeighbours(*mSpace, member, c.radius, c.maxCount, policyDistance);
            std::sort(expected.begin(), expected.end());
            std::sort(found.begin(), found.end());
            ASSERT_EQ(found, expected) << "member " << member->id();
        }
        // everyone moves to a new place in the box; the trees update in place
        for (SpaceObject* member : members)
        {
            Vector<float> position = member->position();
            for (unsigned int d = 0; d < c.dim; ++d) position[d] = c.lattice ? 0.5f * step(random) : uniform(random);
            member->setPosition(position);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RandomSets, NTreeOracle,
                         ::testing::Values(OracleCase{"line", 1, 60, 0.7f, -1, false, false},
                                           OracleCase{"plane", 2, 300, 1.1f, -1, false, false},
                                           OracleCase{"cube", 3, 400, 1.6f, -1, false, false},
                                           OracleCase{"cube_no_radius", 3, 80, -1.0f, -1, false, false},
                                           OracleCase{"four_dims", 4, 200, 2.5f, -1, false, false},
                                           OracleCase{"four_dims_nearest_four", 4, 200, 2.5f, 4, true, false},
                                           OracleCase{"four_dims_lattice_nearest_three", 4, 200, 2.0f, 3, true, true},
                                           OracleCase{"plane_lattice_nearest_three", 2, 200, 1.0f, 3, true, true},
                                           OracleCase{"cube_nearest_five", 3, 400, 2.0f, 5, true, false},
                                           OracleCase{"cube_first_ten", 3, 400, 1.6f, 10, false, false},
                                           OracleCase{"cube_lattice_first_four", 3, 300, 1.5f, 4, false, true},
                                           OracleCase{"cube_lattice_nearest_six", 3, 300, 1.5f, 6, true, true},
                                           OracleCase{"plane_lattice", 2, 200, 1.0f, -1, false, true},
                                           OracleCase{"cube_lattice", 3, 300, 1.5f, -1, false, true}),
                         [](const ::testing::TestParamInfo<OracleCase>& info) { return std::string(info.param.name); });

// A node has 2^dim children: the n-tree refuses dimensions above 16, naming the limit.
TEST(NTreeAlgTest, DimensionsAboveSixteenAreRefused)
{
    for (unsigned int dim : {17u, 32u, 40u})
    {
        SCOPED_TRACE(dim);
        for (int form = 0; form < 3; ++form)
        {
            try
            {
                if (form == 0) NTreeAlg alg(dim);
                else if (form == 1) NTreeAlg alg(Vector<float>(dim, 0.0f), Vector<float>(dim, 1.0f));
                else NTree tree(Vector<float>(dim, 0.0f), Vector<float>(dim, 1.0f));
                ADD_FAILURE() << "no exception";
            }
            catch (const SpaceException& e)
            {
                EXPECT_EQ(e.type(), SpaceException("ERR_SPACE_DIM", "", "", "", 0).type());
                EXPECT_TRUE(e.message().contains("16")) << e.message().toStdString();
            }
        }
    }
    NTreeAlg sixteen(16u);
    EXPECT_EQ(sixteen.dim(), 16u);
}
