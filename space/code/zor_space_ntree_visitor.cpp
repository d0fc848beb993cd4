#include "zor_space_ntree_visitor.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <type_traits>

#include "zor_space_ntree.h"
#include "zor_space_ntree_node.h"
#include "zor_space_ntree_node_pool.h"
#include "zor_space_neighbor_group.h"
#include "zor_space_prefetch.h"
#include "zor_space_proxy_object.h"

namespace zor
{
namespace space
{

namespace
{
const unsigned int sNoChild = ~0u;

// std::nextafter(pValue, -FLT_MAX) and std::nextafter(pValue, FLT_MAX), without the library
// call for the finite values of every search
inline float stepDown(float pValue)
{
    if (!(pValue > -FLT_MAX && pValue <= FLT_MAX)) return std::nextafter(pValue, -FLT_MAX);
    if (pValue == 0.0f) return -std::numeric_limits<float>::denorm_min();
    std::uint32_t bits;
    std::memcpy(&bits, &pValue, sizeof bits);
    bits = pValue > 0.0f ? bits - 1u : bits + 1u;
    std::memcpy(&pValue, &bits, sizeof bits);
    return pValue;
}

inline float stepUp(float pValue)
{
    if (!(pValue < FLT_MAX && pValue >= -FLT_MAX)) return std::nextafter(pValue, FLT_MAX);
    if (pValue == 0.0f) return std::numeric_limits<float>::denorm_min();
    std::uint32_t bits;
    std::memcpy(&bits, &pValue, sizeof bits);
    bits = pValue > 0.0f ? bits + 1u : bits - 1u;
    std::memcpy(&pValue, &bits, sizeof bits);
    return pValue;
}
}

NTreeVisitor::NTreeVisitor(unsigned int pDim)
    : mDim(pDim)
    , mCenterPos(pDim)
    , mBoxMinPos(pDim)
    , mBoxMaxPos(pDim)
    , mDirection(pDim)
    , mNodePool(nullptr)
{}

NTreeVisitor::NTreeVisitor()
    : NTreeVisitor(0)
{}

NTreeVisitor::~NTreeVisitor()
{
    delete mNodePool;
}

void NTreeVisitor::createNodePool()
{
    if (mNodePool == nullptr) mNodePool = new NTreeNodePool(mDim);
}

NTreeNode* NTreeVisitor::takeNode()
{
    if (mNodePool != nullptr) return mNodePool->retrieve();
    return new NTreeNode(mDim);
}

bool NTreeVisitor::isLeafByRule(const NTree& pTree, const NTreeNode* pNode) const
{
    const int count = pNode->mObjects.size();
    if (count <= 1) return true;
    if (pTree.mMaxDepth != ~0u && pTree.mMaxDepth <= pNode->mLevel) return true;
    if (pTree.mMaxObjectCount != ~0u && count <= static_cast<int>(pTree.mMaxObjectCount)) return true;
    return false;
}

void NTreeVisitor::setCenter(const NTreeNode* pNode)
{
    const float* minPos = pNode->mMinPos.values();
    const float* maxPos = pNode->mMaxPos.values();
    float* center = mCenterPos.values();
    for (unsigned int d = 0; d < mDim; ++d) center[d] = 0.5f * (minPos[d] + maxPos[d]);
}

template <class Step>
void NTreeVisitor::forDim(Step&& pStep) const
{
    // the common dimensions with a constant, so that the compiler unrolls the axis loops
    switch (mDim)
    {
    case 2: pStep(std::integral_constant<unsigned int, 2>()); break;
    case 3: pStep(std::integral_constant<unsigned int, 3>()); break;
    default: pStep(std::integral_constant<unsigned int, 0>()); break;
    }
}

void NTreeVisitor::distribute(NTreeNode* pNode, bool pVisibleOnly)
{
    forDim([&](auto pDim) { distributeIn<pDim()>(pNode, pVisibleOnly); });
}

template <unsigned int D>
void NTreeVisitor::distributeIn(NTreeNode* pNode, bool pVisibleOnly)
{
    const unsigned int dim = D != 0 ? D : mDim;
    // Child i takes the upper half in dimension d when bit d is set. Comparing with the centre
    // gives the one child of an object, or, for an object on split planes, the set of children
    // that differ only in the bits of those planes.
    const float* minPos = pNode->mMinPos.values();
    const float* maxPos = pNode->mMaxPos.values();
    const float* center = mCenterPos.values();
    NTreeNode** children = pNode->mChildren;
    const unsigned int count = pNode->mObjects.size();
    SpaceProxyObject* const* objects = pNode->mObjects.constData();
    // the cached positions, objects and visibility are used only while they match the node's
    // list; the proxies' records lie scattered in memory
    const float* positions = pNode->mPositions.size() == std::size_t(count) * dim ? pNode->mPositions.data() : nullptr;
    SpaceObject* const* spaceObjects = pNode->mSpaceObjects.size() == std::size_t(count) ? pNode->mSpaceObjects.data() : nullptr;
    const unsigned char* visible = pVisibleOnly && pNode == mRootVisibleFor && mRootVisible.size() == std::size_t(count) ? mRootVisible.data() : nullptr;
    mRootVisibleFor = nullptr;
    for (unsigned int k = 0; k < count; ++k)
    {
        SpaceProxyObject* object = objects[k];
        if (pVisibleOnly && !(visible != nullptr ? visible[k] != 0 : object->visible())) continue;
        const float* position = positions != nullptr ? positions + std::size_t(k) * dim : object->position().values();
        SpaceObject* spaceObject = spaceObjects != nullptr ? spaceObjects[k] : object->spaceObject();
        unsigned int upper = 0;
        unsigned int tie = 0;
        bool inside = true;
        bool border = false;
        for (unsigned int d = 0; d < dim; ++d)
        {
            const float value = position[d];
            inside = inside && value >= minPos[d] && value <= maxPos[d];
            upper |= static_cast<unsigned int>(value > center[d]) << d;
            tie |= static_cast<unsigned int>(value == center[d]) << d;
            border = border || value == minPos[d] || value == maxPos[d];
        }
        if (!inside) continue;
        border = border || tie != 0;
        unsigned int subset = tie;
        while (true)
        {
            NTreeNode* child = children[upper | subset];
            child->mObjects.append(object);
            appendPosition<D>(child->mPositions, position);
            child->mSpaceObjects.push_back(spaceObject);
            if (border) ++child->mBorderObjectCount;
            if (subset == 0) break;
            subset = (subset - 1) & tie;
        }
    }
}

void NTreeVisitor::setRootObjects(NTreeNode* pRoot, const QVector<SpaceProxyObject*>& pObjects)
{
    // copied into the root's own buffers, which keep their capacity from update to update
    pRoot->mObjects.clear();
    pRoot->mObjects.append(pObjects);
    pRoot->mBorderObjectCount = 0;
    // with the visibility, so that distributing the root reads no proxy again
    const unsigned int count = pObjects.size();
    pRoot->mPositions.resize(std::size_t(count) * mDim);
    pRoot->mSpaceObjects.resize(count);
    mRootVisible.resize(count);
    float* positions = pRoot->mPositions.data();
    SpaceProxyObject* const* objects = pObjects.constData();
    for (unsigned int k = 0; k < count; ++k)
    {
        SpaceProxyObject* object = objects[k];
        const float* position = object->position().values();
        for (unsigned int d = 0; d < mDim; ++d) positions[std::size_t(k) * mDim + d] = position[d];
        pRoot->mSpaceObjects[k] = object->spaceObject();
        mRootVisible[k] = object->visible() ? 1 : 0;
    }
    mRootVisibleFor = pRoot;
}

void NTreeVisitor::buildTree(NTree& pTree, QVector<SpaceProxyObject*>& pObjects)
{
    assert(pTree.mMinPos.dim() == mDim && "Ntree dimension doesn't match visitor dimension");
    assert((pObjects.isEmpty() || pObjects[0]->dim() == mDim) && "space object dimensions don't match visitor dimension");

    // a tree built twice must not lose its old nodes
    clearTree(pTree);

    NTreeNode* root = takeNode();
    root->mMinPos = pTree.mMinPos;
    root->mMaxPos = pTree.mMaxPos;
    root->mParent = nullptr;
    root->mVisitMark = nullptr;
    root->mLevel = 0;
    setRootObjects(root, pObjects);
    pTree.mRootNode = root;

    buildTree(pTree, root);
}

void NTreeVisitor::buildTree(NTree& pTree, NTreeNode* pNode)
{
    // a node that still has children would lose them
    if (!pNode->isLeaf())
    {
        for (unsigned int i = 0; i < pNode->mChildrenCount; ++i)
        {
            clearTree(pNode->mChildren[i]);
            pNode->mChildren[i] = nullptr;
        }
    }

    if (isLeafByRule(pTree, pNode)) return;

    setCenter(pNode);
    const float* minPos = pNode->mMinPos.values();
    const float* maxPos = pNode->mMaxPos.values();
    const float* center = mCenterPos.values();
    for (unsigned int i = 0; i < pNode->mChildrenCount; ++i)
    {
        NTreeNode* child = takeNode();
        float* childMin = child->mMinPos.values();
        float* childMax = child->mMaxPos.values();
        for (unsigned int d = 0; d < mDim; ++d)
        {
            if (i & (1u << d))
            {
                childMin[d] = center[d];
                childMax[d] = maxPos[d];
            }
            else
            {
                childMin[d] = minPos[d];
                childMax[d] = center[d];
            }
        }
        child->mParent = pNode;
        child->mVisitMark = nullptr;
        child->mLevel = pNode->mLevel + 1;
        child->mObjects.clear();
        child->mBorderObjectCount = 0;
        child->mPositions.clear();
        child->mSpaceObjects.clear();
        pNode->mChildren[i] = child;
    }
    distribute(pNode, false);

    for (unsigned int i = 0; i < pNode->mChildrenCount; ++i) buildTree(pTree, pNode->mChildren[i]);
}

void NTreeVisitor::updateTree(NTree& pTree, QVector<SpaceProxyObject*>& pObjects)
{
    NTreeNode* root = pTree.mRootNode;
    if (root == nullptr)
    {
        buildTree(pTree, pObjects);
        return;
    }
    root->mVisitMark = nullptr;
    setRootObjects(root, pObjects);
    if (!root->isLeaf()) updateTree(pTree, root);
    else buildTree(pTree, root);
}

void NTreeVisitor::updateTree(NTree& pTree, NTreeNode* pNode)
{
    updateNode(pTree, pNode, true);
}

void NTreeVisitor::updateNode(NTree& pTree, NTreeNode* pNode, bool pTestVisible)
{
    if (pNode->isLeaf())
    {
        buildTree(pTree, pNode);
        return;
    }

    if (isLeafByRule(pTree, pNode))
    {
        for (unsigned int i = 0; i < pNode->mChildrenCount; ++i)
        {
            clearTree(pNode->mChildren[i]);
            pNode->mChildren[i] = nullptr;
        }
        return;
    }

    for (unsigned int i = 0; i < pNode->mChildrenCount; ++i)
    {
        NTreeNode* child = pNode->mChildren[i];
        child->mVisitMark = nullptr;
        child->mObjects.clear();
        child->mBorderObjectCount = 0;
        child->mPositions.clear();
        child->mSpaceObjects.clear();
    }
    setCenter(pNode);
    distribute(pNode, pTestVisible);

    // the children now hold only visible objects, and no visibility changes during an update
    for (unsigned int i = 0; i < pNode->mChildrenCount; ++i)
    {
        NTreeNode* child = pNode->mChildren[i];
        if (!child->isLeaf()) updateNode(pTree, child, false);
        else buildTree(pTree, child);
    }
}

void NTreeVisitor::clearTree(NTree& pTree)
{
    if (pTree.mRootNode == nullptr) return;
    clearTree(pTree.mRootNode);
    pTree.mRootNode = nullptr;
}

void NTreeVisitor::clearTree(NTreeNode* pNode)
{
    if (pNode == nullptr) return;
    for (unsigned int i = 0; i < pNode->mChildrenCount; ++i)
    {
        if (pNode->mChildren[i] != nullptr) clearTree(pNode->mChildren[i]);
    }
    pNode->clear();
    if (mNodePool != nullptr) mNodePool->release(pNode);
    else delete pNode;
}

void NTreeVisitor::calcNeighbors(NTree& pTree, QVector<SpaceProxyObject*>& pObjects)
{
    if (pTree.mRootNode == nullptr) return;
    calcNeighbors(pTree.mRootNode, pObjects);
}

void NTreeVisitor::calcNeighbors(NTreeNode* pNode, QVector<SpaceProxyObject*>& pObjects)
{
    // Each position is read once and travels with its proxy down the tree.
    if (mShares.empty()) mShares.emplace_back();
    Shares& list = mShares[0];
    const unsigned int count = pObjects.size();
    // constData: the list may be shared, and reading must not detach it
    list.mItems.assign(pObjects.constData(), pObjects.constData() + count);
    list.mPositions.resize(std::size_t(count) * mDim);
    for (unsigned int k = 0; k < count; ++k)
    {
        const float* position = list.mItems[k]->position().values();
        std::copy(position, position + mDim, list.mPositions.begin() + std::size_t(k) * mDim);
    }
    mServes.clear();
    mServePositions.clear();
    forDim([&](auto pDim) {
        searchList<pDim()>(pNode, list.mItems.data(), list.mPositions.data(), count, 1);
        serve<pDim()>();
    });
}

template <unsigned int D>
void NTreeVisitor::serve()
{
    const unsigned int dim = D != 0 ? D : mDim;
    float* boxMin = mBoxMinPos.values();
    float* boxMax = mBoxMaxPos.values();
    const std::size_t count = mServes.size();
    const Serve* serves = mServes.data();
    // How many searches ahead each record is fetched: the proxy, its group, its policy, then the
    // stages of the policy's own records (see NeighborGroupAlg::prefetch). That pays where the
    // relations are written as candidates come; a replacing list's choice fetches its relations
    // as it begins, and its longer search runs best with only the next proxies and groups fetched.
    // A few thousand members' records stay in the caches from one update to the next; there the
    // deep fetches cost more than they save.
    const std::size_t ahead[6] = {16, 13, 10, 8, 5, 2};
    const bool deep = count > 2048;
    for (std::size_t k = 0; k < count; ++k)
    {
        SpaceProxyObject* object = serves[k].mObject;
        const NeighborGroupAlg* own = object->neighborGroup()->neighborGroupAlg();
        if (!deep || (own != nullptr && own->replaceNeighborMode()))
        {
            if (k + 2 < count) ZOR_PREFETCH(serves[k + 2].mObject);
            if (k + 1 < count) ZOR_PREFETCH(serves[k + 1].mObject->neighborGroup());
        }
        else
        {
            if (k + ahead[0] < count) ZOR_PREFETCH(serves[k + ahead[0]].mObject);
            if (k + ahead[1] < count) ZOR_PREFETCH(serves[k + ahead[1]].mObject->neighborGroup());
            if (k + ahead[2] < count) ZOR_PREFETCH(serves[k + ahead[2]].mObject->neighborGroup()->neighborGroupAlg());
            for (int stage = 0; stage < 3; ++stage)
            {
                if (k + ahead[3 + stage] >= count) continue;
                const NeighborGroupAlg* policy = serves[k + ahead[3 + stage]].mObject->neighborGroup()->neighborGroupAlg();
                if (policy != nullptr) policy->prefetch(stage);
            }
        }
        const float* position = mServePositions.data() + k * dim;
        const float radius = object->neighborRadius();
        if (radius >= 0.0f)
        {
            for (unsigned int d = 0; d < dim; ++d)
            {
                boxMin[d] = position[d] - radius;
                boxMax[d] = position[d] + radius;
            }
        }
        else
        {
            for (unsigned int d = 0; d < dim; ++d)
            {
                boxMin[d] = -FLT_MAX;
                boxMax[d] = FLT_MAX;
            }
        }
        object->removeNeighbors();
        search<D>(serves[k].mLeaf, object, position);
    }
}

template <unsigned int D>
void NTreeVisitor::appendPosition(std::vector<float>& pPositions, const float* pPosition) const
{
    const unsigned int dim = D != 0 ? D : mDim;
    const std::size_t at = pPositions.size();
    pPositions.resize(at + dim);
    float* target = pPositions.data() + at;
    for (unsigned int d = 0; d < dim; ++d) target[d] = pPosition[d];
}

template <unsigned int D>
void NTreeVisitor::searchList(NTreeNode* pNode, SpaceProxyObject* const* pObjects, const float* pPositions, unsigned int pCount, unsigned int pDepth)
{
    const unsigned int dim = D != 0 ? D : mDim;
    if (pNode->isLeaf())
    {
        for (unsigned int k = 0; k < pCount; ++k) mServes.push_back(Serve{pNode, pObjects[k]});
        mServePositions.insert(mServePositions.end(), pPositions, pPositions + std::size_t(pCount) * dim);
        return;
    }

    // Each proxy goes to the lowest-index child holding it: ties with the centre take the lower
    // half. A stable counting sort keeps the list order within every share.
    while (mShares.size() <= pDepth) mShares.emplace_back();
    Shares& shares = mShares[pDepth];
    const unsigned int childCount = pNode->mChildrenCount;
    shares.mChildOf.resize(pCount);
    shares.mOffsets.assign(childCount + 1, 0);

    const float* minPos = pNode->mMinPos.values();
    const float* maxPos = pNode->mMaxPos.values();
    float* center = mCenterPos.values();
    for (unsigned int d = 0; d < dim; ++d) center[d] = 0.5f * (minPos[d] + maxPos[d]);
    for (unsigned int k = 0; k < pCount; ++k)
    {
        const float* position = pPositions + std::size_t(k) * dim;
        unsigned int child = 0;
        bool inside = true;
        for (unsigned int d = 0; d < dim; ++d)
        {
            const float value = position[d];
            inside = inside && value >= minPos[d] && value <= maxPos[d];
            child |= static_cast<unsigned int>(value > center[d]) << d;
        }
        if (!inside) child = sNoChild;
        shares.mChildOf[k] = child;
        if (child != sNoChild) ++shares.mOffsets[child + 1];
    }
    for (unsigned int i = 0; i < childCount; ++i) shares.mOffsets[i + 1] += shares.mOffsets[i];
    shares.mItems.resize(shares.mOffsets[childCount]);
    shares.mPositions.resize(std::size_t(shares.mOffsets[childCount]) * dim);
    {
        // the offsets double as write cursors and are restored afterwards
        std::vector<unsigned int>& cursor = shares.mOffsets;
        float* positions = shares.mPositions.data();
        for (unsigned int k = 0; k < pCount; ++k)
        {
            const unsigned int child = shares.mChildOf[k];
            if (child == sNoChild) continue;
            const unsigned int at = cursor[child]++;
            shares.mItems[at] = pObjects[k];
            const float* from = pPositions + std::size_t(k) * dim;
            float* to = positions + std::size_t(at) * dim;
            for (unsigned int d = 0; d < dim; ++d) to[d] = from[d];
        }
        for (unsigned int i = childCount; i > 0; --i) cursor[i] = cursor[i - 1];
        cursor[0] = 0;
    }

    for (unsigned int i = 0; i < childCount; ++i)
    {
        const unsigned int begin = shares.mOffsets[i];
        const unsigned int count = shares.mOffsets[i + 1] - begin;
        if (count > 0) searchList<D>(pNode->mChildren[i], shares.mItems.data() + begin, shares.mPositions.data() + std::size_t(begin) * dim, count, pDepth + 1);
    }
}

void NTreeVisitor::calcNeighbors(NTreeNode* pNode, SpaceProxyObject* pObject)
{
    forDim([&](auto pDim) { search<pDim()>(pNode, pObject, pObject->position().values()); });
}

template <unsigned int D>
void NTreeVisitor::search(NTreeNode* pNode, SpaceProxyObject* pObject, const float* pPosition)
{
    mOfferedBorderObjects.clear();
    mOwnPosition = pPosition;

    // A policy that measures plainly (see NeighborGroupAlg::plainMeasure) rejects a candidate
    // beyond its radius, any candidate once a non-replacing list is full, and, once a replacing
    // list is full, any candidate farther than its last relation, and leaves no trace of it; for
    // such a policy the search measures and screens candidates and nodes itself. Other policies
    // measure in their own way (a shape policy to the shape) and are offered every candidate.
    NeighborGroup* group = pObject->neighborGroup();
    mPolicy = group != nullptr ? group->neighborGroupAlg() : nullptr;
    mPlainPolicy = mPolicy != nullptr && mPolicy->plainMeasure();
    mScreen = false;
    mNarrowWhenFull = false;
    if (mPlainPolicy)
    {
        const float radius = mPolicy->neighborRadius();
        if (radius >= 0.0f)
        {
            // a little wider than the radius: the policy's own measure decides at the border
            mScreen = true;
            mScreenSquared = radius * radius * (1.0f + NeighborGroupAlg::sMeasureMargin);
        }
        mNarrowWhenFull = mPolicy->maxNeighborCount() > 0 && mPolicy->replaceNeighborMode();
    }
    mBoxStale = false;
    // a replacing list that starts empty: only the final choice is written
    mDeferred = mNarrowWhenFull && mPolicy->beginChoice(mChoice);
    visit<D>(pNode, pObject);
    if (mDeferred)
    {
        mPolicy->endChoice(pObject->spaceObject(), mOwnPosition);
        mDeferred = false;
    }
    mPolicy = nullptr;
}

template <unsigned int D>
void NTreeVisitor::visit(NTreeNode* pNode, SpaceProxyObject* pObject)
{
    const unsigned int dim = D != 0 ? D : mDim;
    if (pNode->mVisitMark == pObject) return;
    pNode->mVisitMark = pObject;

    if (pObject->neighborListFull()) return;

    if (mBoxStale) shrinkBox<D>();
    const float* nodeMin = pNode->mMinPos.values();
    const float* nodeMax = pNode->mMaxPos.values();
    const float* boxMin = mBoxMinPos.values();
    const float* boxMax = mBoxMaxPos.values();
    if (apart<D>(nodeMin, nodeMax)) return;

    if (pNode->isLeaf())
    {
        offer<D>(pNode, pObject);
    }
    else
    {
        // The children are the halves of this box at its centre (child i the upper half in
        // dimension d when bit d is set), so which of them meet the search box, and how far
        // each lies from the searching proxy, follows from this box alone, without touching
        // the children that are not visited.
        unsigned int lowMeets = 0;
        unsigned int highMeets = 0;
        // per axis the squared gap to the lower half, then to the upper one (on the stack: the
        // visits of the children below reuse nothing of it; a node of more than 16 dimensions
        // has over 65 000 children, and its visit may allocate)
        const unsigned int stackDims = D != 0 ? D : 16;
        float stackGaps[2 * stackDims];
        std::vector<float> heapGaps(dim > stackDims ? 2 * std::size_t(dim) : 0);
        float* gapSquares = dim > stackDims ? heapGaps.data() : stackGaps;
        const float* own = mOwnPosition;
        for (unsigned int d = 0; d < dim; ++d)
        {
            const float center = 0.5f * (nodeMin[d] + nodeMax[d]);
            lowMeets |= static_cast<unsigned int>(!((nodeMin[d] > boxMax[d]) | (boxMin[d] > center))) << d;
            highMeets |= static_cast<unsigned int>(!((center > boxMax[d]) | (boxMin[d] > nodeMax[d]))) << d;
            const float lowGap = own[d] < nodeMin[d] ? nodeMin[d] - own[d] : (own[d] > center ? own[d] - center : 0.0f);
            const float highGap = own[d] < center ? center - own[d] : (own[d] > nodeMax[d] ? own[d] - nodeMax[d] : 0.0f);
            gapSquares[2 * d] = lowGap * lowGap;
            gapSquares[2 * d + 1] = highGap * highGap;
        }
        const unsigned int allAxes = dim >= 32 ? ~0u : (1u << dim) - 1u;
        for (unsigned int i = 0; i < pNode->mChildrenCount; ++i)
        {
            // A child outside the search box, or wholly beyond the screen, holds only
            // candidates the search drops. It is left unvisited; nothing else reaches it (its
            // own children lie inside it), and a narrowing search never takes it in again.
            if ((((i & highMeets) | (~i & lowMeets)) & allAxes) != allAxes) continue;
            // A lower bound of what the policy's measure gives for any point of the child: the
            // same operations on the gaps to it (0 inside it), which are never larger than a
            // point's differences, shrunk by the margin for rounding.
            float squared = 0.0f;
            for (unsigned int d = 0; d < dim; ++d) squared += gapSquares[2 * d + ((i >> d) & 1u)];
            if (mScreen && squared * (1.0f - NeighborGroupAlg::sMeasureMargin) > mScreenSquared) continue;
            NTreeNode* child = pNode->mChildren[i];
            if (child->mVisitMark == pObject) continue;
            visit<D>(child, pObject);
        }
    }

    NTreeNode* parent = pNode->mParent;
    if (parent == nullptr || parent->mVisitMark == pObject) return;
    if (mBoxStale) shrinkBox<D>();
    bool within = true;
    for (unsigned int d = 0; d < dim; ++d) within = within & (nodeMin[d] <= boxMin[d]) & (boxMax[d] <= nodeMax[d]);
    if (!within) visit<D>(parent, pObject);
}

template <unsigned int D>
bool NTreeVisitor::apart(const float* pNodeMin, const float* pNodeMax) const
{
    const unsigned int dim = D != 0 ? D : mDim;
    const float* boxMin = mBoxMinPos.values();
    const float* boxMax = mBoxMaxPos.values();
    bool apart = false;
    for (unsigned int d = 0; d < dim; ++d) apart = apart | (pNodeMin[d] > boxMax[d]) | (boxMin[d] > pNodeMax[d]);
    return apart;
}

template <unsigned int D>
void NTreeVisitor::offer(NTreeNode* pNode, SpaceProxyObject* pObject)
{
    const unsigned int dim = D != 0 ? D : mDim;
    Leaf leaf;
    leaf.mObjects = pNode->mObjects.constData();
    leaf.mCount = pNode->mObjects.size();
    // the cached positions are used only while they match the node's list
    leaf.mPositions = pNode->mPositions.size() == std::size_t(leaf.mCount) * dim ? pNode->mPositions.data() : nullptr;
    leaf.mSpaceObjects = pNode->mSpaceObjects.size() == std::size_t(leaf.mCount) ? pNode->mSpaceObjects.data() : nullptr;
    leaf.mMinPos = pNode->mMinPos.values();
    leaf.mMaxPos = pNode->mMaxPos.values();
    leaf.mBorder = pNode->mBorderObjectCount != 0;

    // For a plain policy the whole leaf is measured first, in a loop without branches, with the
    // policy's own operations; then the candidates that pass the screen are listed, also without
    // branches: which ones pass is as good as random, and the steps below go only through those.
    const bool measured = leaf.mPositions != nullptr && mPlainPolicy;
    if (mSquared.size() < leaf.mCount)
    {
        mSquared.resize(leaf.mCount);
        mPassed.resize(leaf.mCount);
    }
    unsigned int* passed = mPassed.data();
    unsigned int passedCount = 0;
    if (measured)
    {
        float* squared = mSquared.data();
        const float* own = mOwnPosition;
        for (unsigned int k = 0; k < leaf.mCount; ++k) squared[k] = NeighborGroupAlg::squaredDistance(own, leaf.mPositions + std::size_t(k) * dim, dim);
        if (mScreen)
        {
            const float screenSquared = mScreenSquared;
            for (unsigned int k = 0; k < leaf.mCount; ++k)
            {
                passed[passedCount] = k;
                passedCount += static_cast<unsigned int>(!(squared[k] > screenSquared));
            }
        }
    }
    if (!measured || !mScreen)
    {
        for (unsigned int k = 0; k < leaf.mCount; ++k) passed[k] = k;
        passedCount = leaf.mCount;
    }

    if (mDeferred) offerDeferred<D>(leaf, pObject, passedCount, measured);
    else if (measured) offerMeasured<D>(leaf, pObject, passedCount);
    else offerLiteral<D>(leaf, pObject, passedCount);
}

template <unsigned int D>
inline bool NTreeVisitor::offeredBefore(const Leaf& pLeaf, SpaceProxyObject* pCandidate, const float*& pPosition)
{
    // an object on the leaf's boundary may sit in a leaf visited before
    if (!pLeaf.mBorder) return false;
    const unsigned int dim = D != 0 ? D : mDim;
    if (pPosition == nullptr) pPosition = pCandidate->position().values();
    bool onBoundary = false;
    for (unsigned int d = 0; d < dim; ++d) onBoundary = onBoundary || pPosition[d] == pLeaf.mMinPos[d] || pPosition[d] == pLeaf.mMaxPos[d];
    return onBoundary && !mOfferedBorderObjects.insert(pCandidate);
}

template <unsigned int D>
void NTreeVisitor::offerMeasured(const Leaf& pLeaf, SpaceProxyObject* pObject, unsigned int pPassedCount)
{
    // A plain policy is handed the distance and direction measured here: the same differences,
    // squares summed in the same order and square root as its own measure, without reading the
    // candidate's object.
    const unsigned int dim = D != 0 ? D : mDim;
    const float* squared = mSquared.data();
    const unsigned int* passed = mPassed.data();
    float* direction = mDirection.values();
    SpaceObject* object = pObject->spaceObject();
    float worst = mPolicy->worstDistance();
    for (unsigned int p = 0; p < pPassedCount; ++p)
    {
        const unsigned int k = passed[p];
        // the screen narrows while the leaf is offered
        if (mScreen && squared[k] > mScreenSquared) continue;
        SpaceProxyObject* candidate = pLeaf.mObjects[k];
        if (candidate == pObject) continue;
        const float* position = pLeaf.mPositions + std::size_t(k) * dim;
        if (offeredBefore<D>(pLeaf, candidate, position)) continue;
        const float distance = std::sqrt(squared[k]);
        if (distance > worst) continue;
        NeighborGroupAlg::measure(mOwnPosition, position, direction, dim);
        SpaceObject* neighbor = pLeaf.mSpaceObjects != nullptr ? pLeaf.mSpaceObjects[k] : candidate->spaceObject();
        if (!mPolicy->take(object, neighbor, distance, direction)) continue;
        if (mPolicy->full()) return;
        worst = mPolicy->worstDistance();
        if (mNarrowWhenFull) narrow(worst);
    }
}

template <unsigned int D>
void NTreeVisitor::offerDeferred(const Leaf& pLeaf, SpaceProxyObject* pObject, unsigned int pPassedCount, bool pMeasured)
{
    // the plain policy's choice, made before any relation is written (see search)
    const unsigned int dim = D != 0 ? D : mDim;
    const float* squared = mSquared.data();
    const unsigned int* passed = mPassed.data();
    float worst = mPolicy->worstDistance();
    for (unsigned int p = 0; p < pPassedCount; ++p)
    {
        const unsigned int k = passed[p];
        if (pMeasured && mScreen && squared[k] > mScreenSquared) continue;
        SpaceProxyObject* candidate = pLeaf.mObjects[k];
        if (candidate == pObject) continue;
        const float* position = pLeaf.mPositions != nullptr ? pLeaf.mPositions + std::size_t(k) * dim : nullptr;
        if (offeredBefore<D>(pLeaf, candidate, position)) continue;
        // without cached positions, the policy's measure from the object itself
        if (position == nullptr) position = candidate->position().values();
        const float distance = std::sqrt(pMeasured ? squared[k] : NeighborGroupAlg::squaredDistance(mOwnPosition, position, dim));
        if (distance > worst) continue;
        SpaceObject* neighbor = pLeaf.mSpaceObjects != nullptr ? pLeaf.mSpaceObjects[k] : candidate->spaceObject();
        if (!mPolicy->choose(neighbor, distance, position)) continue;
        worst = mPolicy->worstDistance();
        narrow(worst);
    }
}

template <unsigned int D>
void NTreeVisitor::offerLiteral(const Leaf& pLeaf, SpaceProxyObject* pObject, unsigned int pPassedCount)
{
    // every candidate to the policy's own measure, in the leaf's order
    const unsigned int* passed = mPassed.data();
    for (unsigned int p = 0; p < pPassedCount; ++p)
    {
        SpaceProxyObject* candidate = pLeaf.mObjects[passed[p]];
        if (candidate == pObject) continue;
        const float* position = nullptr;
        if (offeredBefore<D>(pLeaf, candidate, position)) continue;
        if (!pObject->addNeighbor(candidate->spaceObject())) continue;
        // a plain policy without the leaf's positions still stops and narrows as above
        if (!mPlainPolicy) continue;
        if (mPolicy->full()) return;
        if (mNarrowWhenFull) narrow(mPolicy->worstDistance());
    }
}

void NTreeVisitor::narrow(float pReach)
{
    // A full replacing plain policy rejects every candidate farther than its last relation, so
    // the screen and the search box shrink to that distance (with a margin, and rounded
    // outwards, so that a candidate the policy would take always passes). Only visits read the
    // box, so it shrinks when the next one needs it: the last reach gives the same box as
    // every reach since, as reaches only shrink.
    if (!(pReach < std::numeric_limits<float>::infinity())) return;
    const float squared = pReach * pReach * (1.0f + NeighborGroupAlg::sMeasureMargin);
    if (mScreen && squared >= mScreenSquared) return;
    mScreen = true;
    mScreenSquared = squared;
    mReach = pReach;
    mBoxStale = true;
}

template <unsigned int D>
void NTreeVisitor::shrinkBox()
{
    const unsigned int dim = D != 0 ? D : mDim;
    const double reach = static_cast<double>(mReach) * (1.0 + NeighborGroupAlg::sMeasureMargin);
    const float* position = mOwnPosition;
    float* boxMin = mBoxMinPos.values();
    float* boxMax = mBoxMaxPos.values();
    for (unsigned int d = 0; d < dim; ++d)
    {
        const float low = stepDown(static_cast<float>(position[d] - reach));
        const float high = stepUp(static_cast<float>(position[d] + reach));
        if (low > boxMin[d]) boxMin[d] = low;
        if (high < boxMax[d]) boxMax[d] = high;
    }
    mBoxStale = false;
}

void NTreeVisitor::OfferedSet::clear()
{
    mSize = 0;
    if (++mStamp == 0)
    {
        // after 2^32 searches the stamps start over
        std::fill(mStamps.begin(), mStamps.end(), 0u);
        mStamp = 1;
    }
}

bool NTreeVisitor::OfferedSet::insert(const SpaceProxyObject* pObject)
{
    if (2 * (mSize + 1) > mObjects.size()) grow();
    const std::size_t mask = mObjects.size() - 1;
    std::uint64_t hash = (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pObject)) >> 3) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 32;
    std::size_t slot = static_cast<std::size_t>(hash) & mask;
    while (mStamps[slot] == mStamp)
    {
        if (mObjects[slot] == pObject) return false;
        slot = (slot + 1) & mask;
    }
    mStamps[slot] = mStamp;
    mObjects[slot] = pObject;
    ++mSize;
    return true;
}

void NTreeVisitor::OfferedSet::grow()
{
    std::vector<const SpaceProxyObject*> objects;
    std::vector<unsigned int> stamps;
    objects.swap(mObjects);
    stamps.swap(mStamps);
    const std::size_t capacity = std::max<std::size_t>(64, 2 * objects.size());
    mObjects.assign(capacity, nullptr);
    mStamps.assign(capacity, 0u);
    const unsigned int stamp = mStamp;
    mSize = 0;
    for (std::size_t i = 0; i < objects.size(); ++i)
    {
        if (stamps[i] == stamp) insert(objects[i]);
    }
}

QString NTreeVisitor::info(const NTree& pTree) const
{
    if (pTree.mRootNode == nullptr) return QString();
    return info(pTree.mRootNode);
}

QString NTreeVisitor::info(const NTreeNode* pNode) const
{
    QString text;
    for (unsigned int i = 0; i < pNode->mChildrenCount; ++i)
    {
        if (pNode->mChildren[i] != nullptr) text += info(pNode->mChildren[i]);
    }
    if (pNode->mObjects.size() > 0) text += pNode->info() + "\n";
    return text;
}

void NTreeVisitor::printTree(const NTree& pTree) const
{
    if (pTree.mRootNode != nullptr) printTree(pTree.mRootNode);
}

void NTreeVisitor::printTree(const NTreeNode* pNode) const
{
    std::cout << *pNode << "\n";
    for (unsigned int i = 0; i < pNode->mChildrenCount; ++i)
    {
        if (pNode->mChildren[i] != nullptr) printTree(pNode->mChildren[i]);
    }
}

}
}
