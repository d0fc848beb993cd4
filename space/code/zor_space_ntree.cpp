#include "zor_space_ntree.h"

#include <cassert>

namespace zor
{
namespace space
{

NTree::NTree(const zor::math::Vector<float>& pMinPos, const zor::math::Vector<float>& pMaxPos)
    : mMaxDepth(3)
    , mMaxObjectCount(~0u)
    , mMinPos(pMinPos)
    , mMaxPos(pMaxPos)
    , mRootNode(nullptr)
{}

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
