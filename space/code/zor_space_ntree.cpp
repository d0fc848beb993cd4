/*
 * Holds the box and subdivision limits of an n-tree and refuses dimensions above the limit. No
 * nodes are made here: the root stays null until NTreeVisitor builds one.
 */
#include "zor_space_ntree.h"

#include <cassert>

#include "zor_space_exception.h"

namespace zor
{
namespace space
{

unsigned int NTree::checkedDim(unsigned int pDim, const char* pFunction)
{
    if (pDim > sMaxDim)
        throw SpaceException("ERR_SPACE_DIM", QString("n-tree dimension (%1) exceeds the limit of %2").arg(pDim).arg(sMaxDim), __FILE__, pFunction, __LINE__);
    return pDim;
}

// The depth limit of 3 allows levels 0 to 3, so a tree of dimension 2 has at most 4 * 4 * 4 = 64
// leaves.
NTree::NTree(const zor::math::Vector<float>& pMinPos, const zor::math::Vector<float>& pMaxPos)
    : mMaxDepth(3)
    , mMaxObjectCount(~0u)
    , mMinPos(pMinPos)
    , mMaxPos(pMaxPos)
    , mRootNode(nullptr)
{
    checkedDim(mMinPos.dim(), "NTree");
}

NTree::NTree()
    : mMaxDepth(3)
    , mMaxObjectCount(~0u)
    , mMinPos(1)
    , mMaxPos(1)
    , mRootNode(nullptr)
{}

NTree::~NTree()
{}

void NTree::resize(const zor::math::Vector<float>& pMinPos, const zor::math::Vector<float>& pMaxPos)
{
    assert(pMinPos.dim() == mMinPos.dim() && pMaxPos.dim() == mMaxPos.dim() && "new min and max positions must be of the same dimension as the previous ones!");
    mMinPos = pMinPos;
    mMaxPos = pMaxPos;
}

QString NTree::info() const
{
    return "NTree:\n";
}

}
}
