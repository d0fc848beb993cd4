/*
 * Recycles nodes through a queue: they leave at the front and return at the back, so the one that
 * has waited longest is reused first. The list grows in batches when it runs empty.
 */
#include "zor_space_ntree_node_pool.h"

#include "zor_space_ntree_node.h"

namespace zor
{
namespace space
{

unsigned int NTreeNodePool::sStartPoolSize = 1000;
unsigned int NTreeNodePool::sPoolSizeIncrement = 100;

NTreeNodePool::NTreeNodePool(unsigned int pDim, unsigned int pStartPoolSize, unsigned int pPoolSizeIncrement)
    : mDim(pDim)
    , mPoolSizeIncrement(pPoolSizeIncrement)
{
    grow(pStartPoolSize);
}

NTreeNodePool::NTreeNodePool(unsigned int pDim)
    : NTreeNodePool(pDim, sStartPoolSize, sPoolSizeIncrement)
{}

NTreeNodePool::NTreeNodePool()
    : mDim(0)
    , mPoolSizeIncrement(0)
{}

NTreeNodePool::~NTreeNodePool()
{
    for (NTreeNode* node : mFreeNodes) delete node;
    mFreeNodes.clear();
}

void NTreeNodePool::grow(unsigned int pCount)
{
    mFreeNodes.reserve(mFreeNodes.size() + pCount);
    for (unsigned int i = 0; i < pCount; ++i) mFreeNodes.append(new NTreeNode(mDim));
}

NTreeNode* NTreeNodePool::retrieve()
{
    // With an increment of 100, an empty list gains 100 nodes and keeps 99 after this call.
    if (mFreeNodes.isEmpty()) grow(mPoolSizeIncrement > 0 ? mPoolSizeIncrement : 1);
    return mFreeNodes.takeFirst();
}

void NTreeNodePool::release(NTreeNode* pNode)
{
    // The node still has its old level and box, so whoever retrieves it must set both.
    mFreeNodes.append(pNode);
}

QString NTreeNodePool::info() const
{
    return QString("NTreeNodePool:\n    poolSize %1\n    poolSizeIncrement: %2\n").arg(mFreeNodes.size()).arg(mPoolSizeIncrement);
}

}
}
