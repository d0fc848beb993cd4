#include "zor_space_ntree_visitor.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <typeinfo>

#include "zor_space_ntree.h"
#include "zor_space_ntree_node.h"
#include "zor_space_ntree_node_pool.h"
#include "zor_space_neighbor_group.h"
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

void NTreeVisitor::distribute(NTreeNode* pNode, bool pVisibleOnly)
{
    // Child i takes the upper half in dimension d when bit d is set. Comparing with the centre
    // gives the one child of an object, or, for an object on split planes, the set of children
    // that differ only in the bits of those planes.
    const float* minPos = pNode->mMinPos.values();
    const float* maxPos = pNode->mMaxPos.values();
    const float* center = mCenterPos.values();
    NTreeNode** children = pNode->mChildren;
    const unsigned int count = pNode->mObjects.size();
    SpaceProxyObject* const* objects = pNode->mObjects.constData();
    // the cached positions are used only while they match the node's list
    const float* positions = pNode->mPositions.size() == std::size_t(count) * mDim ? pNode->mPositions.data() : nullptr;
    for (unsigned int k = 0; k < count; ++k)
    {
        SpaceProxyObject* object = objects[k];
        if (pVisibleOnly && !object->visible()) continue;
        const float* position = positions != nullptr ? positions + std::size_t(k) * mDim : object->position().values();
        unsigned int upper = 0;
        unsigned int tie = 0;
        bool inside = true;
        bool border = false;
        for (unsigned int d = 0; d < mDim; ++d)
        {
            const float value = position[d];
            if (!(value >= minPos[d] && value <= maxPos[d]))
            {
                inside = false;
                break;
            }
            if (value > center[d]) upper |= 1u << d;
            else if (value == center[d]) tie |= 1u << d;
            if (value == minPos[d] || value == maxPos[d]) border = true;
        }
        if (!inside) continue;
        border = border || tie != 0;
        unsigned int subset = tie;
        while (true)
        {
            NTreeNode* child = children[upper | subset];
            child->mObjects.append(object);
            child->mPositions.insert(child->mPositions.end(), position, position + mDim);
            child->mSpaceObjects.push_back(object->spaceObject());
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
    pRoot->mPositions.clear();
    pRoot->mSpaceObjects.clear();
    for (SpaceProxyObject* object : pObjects)
    {
        const float* position = object->position().values();
        pRoot->mPositions.insert(pRoot->mPositions.end(), position, position + mDim);
        pRoot->mSpaceObjects.push_back(object->spaceObject());
    }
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
    searchList(pNode, list.mItems.data(), list.mPositions.data(), count, 1);
}

void NTreeVisitor::searchList(NTreeNode* pNode, SpaceProxyObject* const* pObjects, const float* pPositions, unsigned int pCount, unsigned int pDepth)
{
    if (pNode->isLeaf())
    {
        float* boxMin = mBoxMinPos.values();
        float* boxMax = mBoxMaxPos.values();
        for (unsigned int k = 0; k < pCount; ++k)
        {
            // the members' records lie scattered in memory: fetch the next ones ahead
            if (k + 2 < pCount) __builtin_prefetch(pObjects[k + 2]);
            if (k + 1 < pCount) __builtin_prefetch(pObjects[k + 1]->neighborGroup());
            SpaceProxyObject* object = pObjects[k];
            const float radius = object->neighborRadius();
            if (radius >= 0.0f)
            {
                const float* position = pPositions + std::size_t(k) * mDim;
                for (unsigned int d = 0; d < mDim; ++d)
                {
                    boxMin[d] = position[d] - radius;
                    boxMax[d] = position[d] + radius;
                }
            }
            else
            {
                for (unsigned int d = 0; d < mDim; ++d)
                {
                    boxMin[d] = -FLT_MAX;
                    boxMax[d] = FLT_MAX;
                }
            }
            object->removeNeighbors();
            calcNeighbors(pNode, object);
        }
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
    for (unsigned int d = 0; d < mDim; ++d) center[d] = 0.5f * (minPos[d] + maxPos[d]);
    for (unsigned int k = 0; k < pCount; ++k)
    {
        const float* position = pPositions + std::size_t(k) * mDim;
        unsigned int child = 0;
        for (unsigned int d = 0; d < mDim; ++d)
        {
            const float value = position[d];
            if (!(value >= minPos[d] && value <= maxPos[d]))
            {
                child = sNoChild;
                break;
            }
            if (value > center[d]) child |= 1u << d;
        }
        shares.mChildOf[k] = child;
        if (child != sNoChild) ++shares.mOffsets[child + 1];
    }
    for (unsigned int i = 0; i < childCount; ++i) shares.mOffsets[i + 1] += shares.mOffsets[i];
    shares.mItems.resize(shares.mOffsets[childCount]);
    shares.mPositions.resize(std::size_t(shares.mOffsets[childCount]) * mDim);
    {
        // the offsets double as write cursors and are restored afterwards
        std::vector<unsigned int>& cursor = shares.mOffsets;
        for (unsigned int k = 0; k < pCount; ++k)
        {
            const unsigned int child = shares.mChildOf[k];
            if (child == sNoChild) continue;
            const unsigned int at = cursor[child]++;
            shares.mItems[at] = pObjects[k];
            std::copy(pPositions + std::size_t(k) * mDim, pPositions + std::size_t(k + 1) * mDim, shares.mPositions.begin() + std::size_t(at) * mDim);
        }
        for (unsigned int i = childCount; i > 0; --i) cursor[i] = cursor[i - 1];
        cursor[0] = 0;
    }

    for (unsigned int i = 0; i < childCount; ++i)
    {
        const unsigned int begin = shares.mOffsets[i];
        const unsigned int count = shares.mOffsets[i + 1] - begin;
        if (count > 0) searchList(pNode->mChildren[i], shares.mItems.data() + begin, shares.mPositions.data() + std::size_t(begin) * mDim, count, pDepth + 1);
    }
}

void NTreeVisitor::calcNeighbors(NTreeNode* pNode, SpaceProxyObject* pObject)
{
    mOfferedBorderObjects.clear();

    // A policy of exactly the base class rejects a candidate beyond its radius, any candidate
    // once a non-replacing list is full, and, once a replacing list is full, any candidate
    // farther than its last relation, and leaves no trace of it; for such a policy the search
    // screens candidates and nodes itself. Other policies measure in their own way
    // (a shape policy to the shape) and are offered every candidate.
    mScreen = false;
    mStopWhenFull = false;
    mNarrowWhenFull = false;
    mPlainPolicy = false;
    NeighborGroup* group = pObject->neighborGroup();
    const NeighborGroupAlg* policy = group != nullptr ? group->neighborGroupAlg() : nullptr;
    if (policy != nullptr && typeid(*policy) == typeid(NeighborGroupAlg))
    {
        mPlainPolicy = true;
        const float radius = policy->neighborRadius();
        if (radius >= 0.0f)
        {
            // a little wider than the radius: the policy's own measure decides at the border
            mScreen = true;
            mScreenSquared = radius * radius * 1.0001f;
        }
        mStopWhenFull = policy->maxNeighborCount() >= 0 && !policy->replaceNeighborMode();
        mNarrowWhenFull = policy->maxNeighborCount() > 0 && policy->replaceNeighborMode();
        mMaxCount = policy->maxNeighborCount();
        mRadius = radius;
    }

    // A full replacing list takes in many candidates that nearer ones push out again. Starting
    // from an empty list, the plain policy's choice is made in the scratch below and only the
    // final relations are written.
    mDeferred = mNarrowWhenFull && group->neighborCount() == 0;
    mKeptCount = 0;
    visit(pNode, pObject);
    if (mDeferred)
    {
        NeighborGroupAlg* writer = group->neighborGroupAlg();
        SpaceObject* object = pObject->spaceObject();
        for (unsigned int k = 0; k < mKeptCount; ++k) writer->appendRelation(object, mKeptObjects[k], mKeptDistances[k], mKeptDirections.data() + std::size_t(k) * mDim, mDim);
        mDeferred = false;
    }
}

bool NTreeVisitor::keep(SpaceObject* pNeighborObject, float pDistance, const float* pDirection)
{
    // the policy's sorted insertion and trim, on the scratch
    const unsigned int count = mKeptCount;
    unsigned int at = 0;
    // in front of an equally far first one, else behind the last one not farther (written as
    // the policy's tests, which also place an undefined distance)
    if (count > 0 && !(mKeptDistances[0] >= pDistance))
    {
        at = count - 1;
        while (at > 0 && mKeptDistances[at] > pDistance) --at;
        ++at;
    }
    unsigned int size = count;
    if (count >= static_cast<unsigned int>(mMaxCount))
    {
        // behind the last one it is trimmed at once; otherwise the last one makes room
        if (at == count) return false;
        --size;
    }
    if (mKeptDistances.size() < std::size_t(size) + 1)
    {
        mKeptDistances.resize(std::size_t(size) + 1);
        mKeptObjects.resize(std::size_t(size) + 1);
        mKeptDirections.resize((std::size_t(size) + 1) * mDim);
    }
    for (unsigned int k = size; k > at; --k)
    {
        mKeptDistances[k] = mKeptDistances[k - 1];
        mKeptObjects[k] = mKeptObjects[k - 1];
        std::copy(mKeptDirections.begin() + std::size_t(k - 1) * mDim, mKeptDirections.begin() + std::size_t(k) * mDim, mKeptDirections.begin() + std::size_t(k) * mDim);
    }
    mKeptDistances[at] = pDistance;
    mKeptObjects[at] = pNeighborObject;
    std::copy(pDirection, pDirection + mDim, mKeptDirections.begin() + std::size_t(at) * mDim);
    mKeptCount = size + 1;
    return true;
}

void NTreeVisitor::visit(NTreeNode* pNode, SpaceProxyObject* pObject)
{
    if (pNode->mVisitMark == pObject) return;
    pNode->mVisitMark = pObject;

    // a plain policy is full only when it stops when full (the policy's own full() otherwise)
    if (mPlainPolicy ? mStopWhenFull && pObject->neighborGroup()->neighborCount() >= static_cast<unsigned int>(mMaxCount) : pObject->neighborListFull()) return;

    const float* nodeMin = pNode->mMinPos.values();
    const float* nodeMax = pNode->mMaxPos.values();
    const float* boxMin = mBoxMinPos.values();
    const float* boxMax = mBoxMaxPos.values();
    for (unsigned int d = 0; d < mDim; ++d)
    {
        if (nodeMin[d] > boxMax[d] || boxMin[d] > nodeMax[d]) return;
    }

    if (pNode->isLeaf())
    {
        offer(pNode, pObject);
    }
    else
    {
        for (unsigned int i = 0; i < pNode->mChildrenCount; ++i)
        {
            NTreeNode* child = pNode->mChildren[i];
            if (child->mVisitMark != pObject) visit(child, pObject);
        }
    }

    NTreeNode* parent = pNode->mParent;
    if (parent == nullptr || parent->mVisitMark == pObject) return;
    for (unsigned int d = 0; d < mDim; ++d)
    {
        if (nodeMin[d] > boxMin[d] || boxMax[d] > nodeMax[d])
        {
            visit(parent, pObject);
            return;
        }
    }
}

void NTreeVisitor::offer(NTreeNode* pNode, SpaceProxyObject* pObject)
{
    SpaceProxyObject* const* objects = pNode->mObjects.constData();
    const unsigned int count = pNode->mObjects.size();
    // the cached positions are used only while they match the node's list
    const float* positions = pNode->mPositions.size() == std::size_t(count) * mDim ? pNode->mPositions.data() : nullptr;
    SpaceObject* const* spaceObjects = pNode->mSpaceObjects.size() == std::size_t(count) ? pNode->mSpaceObjects.data() : nullptr;
    const float* own = pObject->position().values();
    const float* nodeMin = pNode->mMinPos.values();
    const float* nodeMax = pNode->mMaxPos.values();
    const bool border = pNode->mBorderObjectCount != 0;
    NeighborGroup* group = pObject->neighborGroup();

    // A plain policy is handed the distance and direction measured here: the same differences,
    // squares summed in the same order and square root as its own measure, without reading the
    // candidate's object.
    const bool measure = positions != nullptr && (mScreen || mPlainPolicy);
    const unsigned int maxCount = static_cast<unsigned int>(mMaxCount);
    float* direction = mDirection.values();
    for (unsigned int k = 0; k < count; ++k)
    {
        SpaceProxyObject* candidate = objects[k];
        if (candidate == pObject) continue;
        const float* position = positions != nullptr ? positions + std::size_t(k) * mDim : nullptr;
        float squaredLength = 0.0f;
        if (measure)
        {
            // the common case with a constant dimension, so the compiler unrolls it
            squaredLength = mDim == 3 ? NeighborGroupAlg::measure(own, position, direction, 3)
                                      : NeighborGroupAlg::measure(own, position, direction, mDim);
            if (mScreen && squaredLength > mScreenSquared) continue;
        }
        if (border)
        {
            // an object on the leaf's boundary may sit in a leaf visited before
            if (position == nullptr) position = candidate->position().values();
            bool onBoundary = false;
            for (unsigned int d = 0; d < mDim && !onBoundary; ++d) onBoundary = position[d] == nodeMin[d] || position[d] == nodeMax[d];
            if (onBoundary && !mOfferedBorderObjects.insert(candidate)) continue;
        }
        if (mDeferred)
        {
            if (!measure)
            {
                // the policy's measure, from the object itself
                squaredLength = NeighborGroupAlg::measure(own, candidate->position().values(), direction, mDim);
            }
            const float distance = std::sqrt(squaredLength);
            if (mRadius >= 0.0f && distance > mRadius) continue;
            if (mKeptCount >= maxCount && distance > mKeptDistances[mKeptCount - 1]) continue;
            if (!keep(spaceObjects != nullptr ? spaceObjects[k] : candidate->spaceObject(), distance, direction)) continue;
            if (mKeptCount >= maxCount) narrow(pObject, mKeptDistances[mKeptCount - 1]);
            continue;
        }
        bool added = false;
        if (measure && mPlainPolicy)
        {
            // the plain policy's own tests, here where the candidate's record need not be read
            const float distance = std::sqrt(squaredLength);
            if (mRadius >= 0.0f && distance > mRadius) continue;
            if (mNarrowWhenFull && group->neighborCount() >= static_cast<unsigned int>(mMaxCount) && distance > group->neighborRelations().constLast()->distance()) continue;
            added = pObject->addNeighbor(spaceObjects != nullptr ? spaceObjects[k] : candidate->spaceObject(), distance, mDirection);
        }
        else
        {
            added = pObject->addNeighbor(candidate->spaceObject());
        }
        if (!added) continue;
        if (mStopWhenFull)
        {
            if (group->neighborCount() >= static_cast<unsigned int>(mMaxCount)) return;
        }
        else if (mNarrowWhenFull && group->neighborCount() >= static_cast<unsigned int>(mMaxCount))
        {
            narrow(pObject, group->neighborRelations().constLast()->distance());
        }
    }
}

void NTreeVisitor::narrow(SpaceProxyObject* pObject, float pReach)
{
    // A full replacing plain policy rejects every candidate farther than its last relation, so
    // the screen and the search box shrink to that distance (with a margin, and rounded
    // outwards, so that a candidate the policy would take always passes).
    const float squared = pReach * pReach * 1.0001f;
    if (mScreen && squared >= mScreenSquared) return;
    mScreen = true;
    mScreenSquared = squared;
    const double reach = static_cast<double>(pReach) * 1.0001;
    const float* position = pObject->position().values();
    float* boxMin = mBoxMinPos.values();
    float* boxMax = mBoxMaxPos.values();
    for (unsigned int d = 0; d < mDim; ++d)
    {
        const float low = stepDown(static_cast<float>(position[d] - reach));
        const float high = stepUp(static_cast<float>(position[d] + reach));
        if (low > boxMin[d]) boxMin[d] = low;
        if (high < boxMax[d]) boxMax[d] = high;
    }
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
